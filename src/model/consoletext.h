#pragma once

// The command-line programs' arguments and output as UTF-8 on every system, so names outside
// ASCII reach the core as they do elsewhere and the output is the same bytes everywhere.
// One file per platform: consoletext_posix.cpp, consoletext_win32.cpp (with the executable's
// path there; executablepath_linux.cpp and executablepath_macos.cpp elsewhere).

#include <string>
#include <vector>

// The arguments as UTF-8 text. On Windows argv holds them in the process code page, which
// cannot spell every name, so they are read again from the wide command line there.
std::vector<std::string> ArgumentsUtf8(int argc, char** argv);

// Standard output and error pass the program's bytes on unchanged: UTF-8 with "\n" line ends
// (no "\r" added on Windows), and a Windows console shows them as UTF-8 until the program ends.
void UseUtf8Output();

// The path of the running executable as UTF-8, or empty when the system cannot tell.
std::string ExecutablePathUtf8();
