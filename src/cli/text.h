#pragma once

// Turning the program's texts into output: catalogue names are bytes of Windows-1252, and
// everything the command line prints is UTF-8.

#include <string>

// Each byte as the Windows-1252 character it stands for, encoded as UTF-8. The five bytes that
// Windows-1252 leaves undefined map to the code points of the same value, as Windows does.
std::string Cp1252ToUtf8(const std::string& bytes);

// Plain text output: as Cp1252ToUtf8, with control characters shown as "?" so that a name
// never breaks its line or its tab-separated fields.
std::string PlainName(const std::string& bytes);

// A JSON string literal, quotes included, for a text that is meant to be UTF-8 (paths,
// messages). Bytes that do not form valid UTF-8 become U+FFFD.
std::string JsonString(const std::string& utf8);

// A catalogue name as a JSON string literal: every character kept, converted from Windows-1252.
inline std::string JsonName(const std::string& bytes) {
    return JsonString(Cp1252ToUtf8(bytes));
}

// Line feeds and carriage returns become blanks, so a message stays on one line.
std::string OneLine(std::string text);
// Each line feed becomes separator.
std::string JoinLines(const std::string& text, const std::string& separator);
