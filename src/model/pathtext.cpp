/*
 * Converts between UTF-8 text and std::filesystem paths and opens files by UTF-8 path, using
 * _wfopen on Windows and std::fopen elsewhere.
 */
#include "model/pathtext.h"

std::filesystem::path PathFromUtf8(const std::string& path) {
    return std::filesystem::u8path(path);
}

std::string PathToUtf8(const std::filesystem::path& path) {
    return path.u8string();
}

std::FILE* OpenFileUtf8(const std::string& path, const char* mode) {
#ifdef _WIN32
    // Each byte of mode becomes one wide character, which keeps ASCII mode letters such as "rb"
    // unchanged.
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(PathFromUtf8(path).c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}
