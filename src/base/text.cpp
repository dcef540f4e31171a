#include "base/text.h"

bool IsRegErr(const std::string& text) {
    return text.size() == 3 && (text[0] == 'E' || text[0] == 'e') &&
           (text[1] == 'R' || text[1] == 'r') && (text[2] == 'R' || text[2] == 'r');
}

std::string UpToFirstZero(const std::string& text) {
    return text.substr(0, text.find('\0'));
}
