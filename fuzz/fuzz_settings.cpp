// libFuzzer target for the settings file's reader and writer: whatever the reader keeps of a
// file, the writer's text reads back whole and writes again as itself.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t skipped = 0;
    const std::string first =
        RewriteStoreText(std::string(reinterpret_cast<const char*>(data), size), skipped);
    const std::string second = RewriteStoreText(first, skipped);
    if (skipped != 0) {
        std::fprintf(stderr, "the written text has %zu lines that do not read\n", skipped);
        std::abort();
    }
    if (second != first) {
        std::fprintf(stderr, "the second write differs from the first\n");
        std::abort();
    }
    return 0;
}
