#pragma once

// The readers of the catalogue and the transfer file take a path: each input goes through a
// file of this process's own in the temporary folder.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

inline std::string FuzzInputFile(const char* stem, const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() /
         (std::string(stem) + "-" + std::to_string(static_cast<long>(getpid()))))
            .string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return {};
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return {};
    return path;
}
