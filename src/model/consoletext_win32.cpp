// The command line's arguments and output as UTF-8 with the wide Win32 calls.

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "model/consoletext.h"
#include "model/pathtext.h"

namespace {

std::string WideToUtf8(const wchar_t* text) {
    return PathToUtf8(std::filesystem::path(text));
}

UINT g_consoleCodePage = 0;

void RestoreConsoleCodePage() {
    if (g_consoleCodePage != 0) SetConsoleOutputCP(g_consoleCodePage);
}

}  // namespace

std::vector<std::string> ArgumentsUtf8(int argc, char** argv) {
    int n = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
        std::vector<std::string> args;
        for (int i = 0; i < n; ++i) args.push_back(WideToUtf8(wide[i]));
        LocalFree(wide);
        if (n == argc) return args;
    }
    return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
}

void UseUtf8Output() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The console's code page outlives the program in the console window: put it back.
    const UINT old = GetConsoleOutputCP();
    if (old != 0 && old != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        g_consoleCodePage = old;
        std::atexit(RestoreConsoleCodePage);
    }
}

std::string ExecutablePathUtf8() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::string();
        if (n < buf.size()) return WideToUtf8(buf.substr(0, n).c_str());
        if (buf.size() >= 32768) return std::string();  // the longest path Windows has
        buf.resize(buf.size() * 2);
    }
}
