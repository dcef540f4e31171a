// The command line's arguments and output on POSIX systems: bytes, UTF-8 already.

#include <filesystem>

#include "model/consoletext.h"
#include "model/pathtext.h"

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

std::vector<std::string> ArgumentsUtf8(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
}

void UseUtf8Output() {}

std::string ExecutablePathUtf8() {
#ifdef __APPLE__
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buf(size, '\0');
    if (_NSGetExecutablePath(buf.data(), &size) != 0) return std::string();
    return buf.c_str();
#else
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : PathToUtf8(self);
#endif
}
