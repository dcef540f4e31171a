#include "ui/CodePage.h"

#include "base/codepage.h"

QString FromWindows1252(const std::string& bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Every Windows-1252 character lies in the Basic Multilingual Plane: one UTF-16 unit.
        const char32_t c = Windows1252CodePoint(static_cast<uint8_t>(bytes[i]));
        text[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(c));
    }
    return text;
}
