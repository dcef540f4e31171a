#pragma once

// What diskops.cpp asks of the platform's file (diskops_posix.cpp or diskops_win32.cpp).

#include <cstdio>
#include <string>

// Opens path for reading, never waiting on a FIFO, and checks on the opened file that it is a
// plain file; null with number and reason otherwise.
std::FILE* OpenOpenedPlainFile(const std::string& path, int& number, std::string& reason);
