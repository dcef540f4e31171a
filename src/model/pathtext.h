#pragma once

// Paths travel through the program as UTF-8 text. These turn them into the platform's own path
// form and back, so a folder named "café" or "水" works the same on every system: on Windows the
// narrow C runtime calls would read the text in the process code page instead.
// One file per platform: pathtext_posix.cpp, pathtext_win32.cpp.

#include <cstdio>
#include <filesystem>
#include <string>

std::filesystem::path PathFromUtf8(const std::string& path);
std::string PathToUtf8(const std::filesystem::path& path);

// std::fopen for a UTF-8 path (the wide call on Windows).
std::FILE* OpenFileUtf8(const std::string& path, const char* mode);
