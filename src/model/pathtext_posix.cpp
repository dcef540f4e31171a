// Paths as UTF-8 text on POSIX systems, where the system's paths are bytes.

#include "model/pathtext.h"

std::filesystem::path PathFromUtf8(const std::string& path) {
    return std::filesystem::u8path(path);
}

std::string PathToUtf8(const std::filesystem::path& path) {
    return path.u8string();
}

std::FILE* OpenFileUtf8(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}
