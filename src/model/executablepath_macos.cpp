// The running executable's path on macOS, from dyld.

#include <mach-o/dyld.h>

#include <cstdint>

#include "model/consoletext.h"

std::string ExecutablePathUtf8() {
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buf(size, '\0');
    if (_NSGetExecutablePath(buf.data(), &size) != 0) return std::string();
    return buf.c_str();
}
