#pragma once

// Texts as the settings readers hand them over, shared by the settings and every module that
// reads a setting (the catalogue's path, the folders, the recent sets).

#include <string>

// What the registry readers return when a key or a value cannot be read; callers compare it
// without regard to case.
constexpr const char* kRegErr = "Err";
// True for "Err" in any case.
bool IsRegErr(const std::string& text);

// True when two texts differ at most in the case of ASCII letters: the one case-blind
// comparison (names on disk, extensions, object names, settings).
bool SameIgnoringCase(const std::string& a, const std::string& b);

// A text used as a path ends at its first zero byte, as the platform's C strings do.
std::string UpToFirstZero(const std::string& text);
