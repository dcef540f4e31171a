#pragma once

#include <QString>
#include <string>

// Catalogue names are bytes of the Windows-1252 code page: each byte becomes one character,
// a zero byte included. The five bytes that code page leaves undefined keep their own value.
QString FromWindows1252(const std::string& bytes);
