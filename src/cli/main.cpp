#include <cstdio>

int main() {
    std::puts("tessivane-cli: not yet");
    return 2;
}
