/*
 * Case-blind comparison folds only ASCII A to Z; lengths must match first, and every other byte
 * must be equal.
 */
#include "base/text.h"

#include <algorithm>

bool IsRegErr(const std::string& text) {
    return SameIgnoringCase(text, kRegErr);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

std::string UpToFirstZero(const std::string& text) {
    // With no zero byte, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}
