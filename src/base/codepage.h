#pragma once

// Catalogue names, sound names and messages are bytes of the Windows-1252 code page: every
// byte, 0 included, is one character.

#include <cstdint>
#include <string>

// The Unicode code point of a Windows-1252 byte. The five bytes the code page leaves undefined
// map to the code points of the same value, as Windows does.
char32_t Windows1252CodePoint(uint8_t byte);

// Appends the code point c encoded as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
