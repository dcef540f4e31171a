// Paths as UTF-8 text with the wide Win32 calls.

#include "model/pathtext.h"

#include <windows.h>

namespace {

std::wstring Widen(const std::string& text, UINT codePage, DWORD flags) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), n);
    return wide;
}

}  // namespace

// Text that is not UTF-8 came from an 8-bit source in the system code page (a registry value
// written by another program, say): it is read that way rather than failing.
std::filesystem::path PathFromUtf8(const std::string& path) {
    const std::wstring wide = Widen(path, CP_UTF8, MB_ERR_INVALID_CHARS);
    if (!wide.empty() || path.empty()) return std::filesystem::path(wide);
    return std::filesystem::path(Widen(path, CP_ACP, 0));
}

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
    return text;
}

std::FILE* OpenFileUtf8(const std::string& path, const char* mode) {
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(PathFromUtf8(path).c_str(), wideMode.c_str());
}
