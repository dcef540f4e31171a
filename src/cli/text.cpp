/*
 * Converts catalogue names held as Windows-1252 bytes into UTF-8 for printing, and builds JSON
 * string literals and one-line messages from UTF-8 text. Cp1252ToUtf8 and PlainName map each byte
 * through Windows1252CodePoint and AppendUtf8. JsonString instead walks its input with the local
 * decoder, escaping what JSON needs and turning each byte that starts no valid sequence into
 * U+FFFD. OneLine and JoinLines work on raw bytes and touch only line feeds and carriage returns.
 */
#include "text.h"

#include <cstdint>

#include "base/codepage.h"

namespace {

// Covers the C0 controls, DEL and the whole C1 block 0x80–0x9F, so PlainName also hides code
// points that come from bytes mapped to their own value in that block.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not valid
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t DecodeUtf8(const std::string& text, size_t i, char32_t& c) {
    // The lead byte sets the length and the payload bits. For example, 0xC3 matches 110xxxxx,
    // giving len 2 and c = 0x03; a following 0xA9 then makes c = (0x03 << 6) | 0x29 = 0xE9.
    const auto b0 = static_cast<uint8_t>(text[i]);
    size_t len = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        // Continuation bytes (10xxxxxx) and 0xF8–0xFF cannot start a sequence.
        return 0;
    }
    // Callers keep i < text.size(), so the subtraction cannot wrap. A sequence cut off by the end
    // of the text fails here.
    if (text.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80. The other two tests
    // reject values past U+10FFFF and UTF-16 surrogate values.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

std::string Cp1252ToUtf8(const std::string& bytes) {
    std::string out;
    // Only a lower bound: bytes above 0x7F take two or three UTF-8 bytes.
    out.reserve(bytes.size());
    for (char ch : bytes) AppendUtf8(out, Windows1252CodePoint(static_cast<uint8_t>(ch)));
    return out;
}

std::string PlainName(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const char32_t c = Windows1252CodePoint(static_cast<uint8_t>(ch));
        AppendUtf8(out, IsControl(c) ? U'?' : c);
    }
    return out;
}

std::string JsonString(const std::string& utf8) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    // i moves on by a whole valid sequence or by a single bad byte, so every input byte is
    // consumed exactly once.
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const size_t len = DecodeUtf8(utf8, i, c);
        if (len == 0) {
            // Only the bad lead byte is replaced, and the bytes after it are tried again as new
            // sequences. A trailing E2 82 therefore yields two U+FFFD: E2 is too short, and 82 is
            // a lone continuation byte.
            AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    // Copies the original bytes of the sequence instead of re-encoding c. For
                    // valid input the two are the same.
                    out.append(utf8, i, len);
                }
        }
        i += len;
    }
    out += '"';
    return out;
}

// Working byte by byte is exact for UTF-8, because 0x0A and 0x0D never occur inside a multibyte
// sequence.
std::string OneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return text;
}

// Carriage returns are kept as they are. For example, "a\nb" with separator ", " gives "a, b".
std::string JoinLines(const std::string& text, const std::string& separator) {
    std::string out;
    for (char ch : text) {
        if (ch == '\n')
            out += separator;
        else
            out += ch;
    }
    return out;
}
