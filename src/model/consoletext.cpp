/*
 * Gives the command-line programs UTF-8 arguments, UTF-8 output and the executable's path. The
 * Windows branches use wide Win32 calls, macOS asks the loader, Linux reads /proc, and argv is
 * passed through as it is wherever no Windows branch applies.
 */
#include "model/consoletext.h"

#include <cstdio>
#include <cstdlib>

#include "model/pathtext.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#ifdef _WIN32
namespace {

std::string WideToUtf8(const wchar_t* text) {
    return PathToUtf8(std::filesystem::path(text));
}

// The code page to restore at exit; 0 while this program has not changed it.
UINT g_consoleCodePage = 0;

void RestoreConsoleCodePage() {
    if (g_consoleCodePage != 0) SetConsoleOutputCP(g_consoleCodePage);
}

}  // namespace
#endif

std::vector<std::string> ArgumentsUtf8(int argc, char** argv) {
#ifdef _WIN32
    int n = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
        std::vector<std::string> args;
        for (int i = 0; i < n; ++i) args.push_back(WideToUtf8(wide[i]));
        LocalFree(wide);
        // A wide list whose count differs from argc is dropped, and the process code page argv is
        // used instead.
        if (n == argc) return args;
    }
#endif
    // A negative argc gives no arguments.
    return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
}

void UseUtf8Output() {
#ifdef _WIN32
    // Binary mode stops the C runtime from turning "\n" into "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The console's code page outlives the program in the console window: put it back.
    const UINT old = GetConsoleOutputCP();
    // The old page is kept and restored at exit only when the switch to UTF-8 actually happened.
    if (old != 0 && old != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        g_consoleCodePage = old;
        std::atexit(RestoreConsoleCodePage);
    }
#endif
}

std::string ExecutablePathUtf8() {
#if defined(_WIN32)
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::string();
        // n equal to the buffer size means the path was cut; the buffer doubles from MAX_PATH
        // until it reaches 32768 or more.
        if (n < buf.size()) return WideToUtf8(buf.substr(0, n).c_str());
        if (buf.size() >= 32768) return std::string();  // the longest path Windows has
        buf.resize(buf.size() * 2);
    }
#elif defined(__APPLE__)
    uint32_t size = 0;
    // The first call only reports the size needed, terminator included.
    _NSGetExecutablePath(nullptr, &size);
    std::string buf(size, '\0');
    if (_NSGetExecutablePath(buf.data(), &size) != 0) return std::string();
    // c_str drops the terminating zero that size counted.
    return buf.c_str();
#else
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : PathToUtf8(self);
#endif
}
