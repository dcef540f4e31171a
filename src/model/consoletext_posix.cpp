// The command line's arguments and output on POSIX systems: bytes, UTF-8 already.

#include "model/consoletext.h"

std::vector<std::string> ArgumentsUtf8(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
}

void UseUtf8Output() {}
