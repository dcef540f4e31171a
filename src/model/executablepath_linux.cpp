// The running executable's path on Linux (and other systems with /proc/self/exe).

#include <filesystem>

#include "model/consoletext.h"
#include "model/pathtext.h"

std::string ExecutablePathUtf8() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : PathToUtf8(self);
}
