/*
 * Encodes bytes as padded base64 and decodes them back, treating each group of three bytes as a
 * 24-bit value split into four 6-bit digits. Decoding is strict: the length must be a multiple of
 * four, '=' is accepted only at the end of the final group, and any other character outside the
 * alphabet fails and empties out.
 */
#include "gltf/base64.h"

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kDigits; -1 for anything else, '=' and white space included.
int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
    std::string out;
    // Exact size. For example, 4 bytes give (6 / 3) * 4 = 8 characters, the last group padded.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // Missing bytes count as zero. A single byte 0x4D gives v = 0x4D0000, whose top digits are
        // 19 and 16, so the output is "TQ==".
        const uint32_t v = uint32_t(bytes[i]) << 16 | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (left > 2 ? uint32_t(bytes[i + 2]) : 0);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += left > 1 ? kDigits[(v >> 6) & 63] : '=';
        out += left > 2 ? kDigits[v & 63] : '=';
    }
    return out;
}

bool Base64Decode(std::string_view text, std::vector<unsigned char>& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Counts '=' from the end of the last group only: "xy==" gives 2, "xyz=" gives 1. In
        // "xy=z" pad is 0, so the '=' reaches ValueOf and fails.
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            // Padded positions add zero bits, so v keeps the same layout as for a full group.
            const int d = k >= size_t(4 - pad) ? 0 : ValueOf(text[i + k]);
            if (d < 0) {
                out.clear();
                return false;
            }
            v = v << 6 | uint32_t(d);
        }
        // pad 2 yields one byte, pad 1 yields two, and no padding yields three.
        out.push_back(uint8_t(v >> 16));
        if (pad < 2) out.push_back(uint8_t(v >> 8));
        if (pad < 1) out.push_back(uint8_t(v));
    }
    return true;
}
