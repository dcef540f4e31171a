/*
 * Writes and reads the small text record a save keeps while it replaces a set's member files, and
 * decides what a damaged record means. FormatCommitRecord builds the header line, one line per
 * member in kMembers order and a closing "end " line holding a checksum of everything before it.
 * ParseCommitRecord first checks that closing line; if it is wrong, IsCutShortRecord tells a
 * record cut short while being written (Incomplete) from anything else (Unreadable). Both paths
 * check each name with NameFitsMember against the name the caller expects for that member.
 */
#include "model/commitrecord.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/text.h"
#include "model/fileio.h"
#include "model/objectset.h"

namespace {

const char kFirstLine[] = "tessivane-commit-record 1";
const char kEndTag[] = "end ";
constexpr size_t kExtensionChars = 3;
constexpr size_t kMaxName = 4096;

// FNV-1a: enough to tell a record written whole from one cut short or overwritten by chance.
std::string Checksum(const std::string& text) {
    // The checksum is taken over the text up to and including the last member line's "\n", in both
    // the writer and the parser.
    uint64_t h = 14695981039346656037ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// A name that is one file in one folder: no separator, not "." or "..", no control bytes.
bool IsPlainName(const std::string& name) {
    // Names longer than kMaxName are refused, which bounds the text a record line can carry.
    if (name.empty() || name.size() > kMaxName || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// The lines a record of this set may hold before its checksum line, one of the two for each
// member (existed or absent).
bool LineFits(size_t line, const std::string& text, const std::array<std::string, 5>& expected,
              bool ignoresCase, bool whole) {
    // With whole false, text is the last line with no "\n" after it; a text no longer than head
    // must be a prefix of head. This holds for both heads, so "swd a" fits the absent head.
    const auto startsLike = [&](const std::string& head, const std::string& rest) {
        if (!whole && text.size() <= head.size()) return head.compare(0, text.size(), text) == 0;
        if (text.compare(0, head.size(), head) != 0) return false;
        const std::string name = text.substr(head.size());
        if (whole) return NameFitsMember(name, rest, ignoresCase);
        // A name cut short: what there is must begin a name that fits.
        return name.size() <= rest.size() &&
               NameFitsMember(name + rest.substr(name.size()), rest, ignoresCase);
    };
    if (line == 0) return whole ? text == kFirstLine : startsLike(kFirstLine, "");
    if (line <= kMembers.size()) {
        const std::string ext = MemberExtension(kMembers[line - 1]);
        return startsLike(ext + " existed ", expected[line - 1]) ||
               startsLike(ext + " absent ", expected[line - 1]);
    }
    return false;
}

// Whether text is what a write of this set's record can leave when it is cut short: nothing,
// zeros (blocks that a power cut left unwritten), or the start of a record of this set.
bool IsCutShortRecord(const std::string& text, const std::array<std::string, 5>& expected,
                      bool ignoresCase) {
    // This also covers empty text.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == '\0'; })) return true;
    size_t start = 0, line = 0;
    // Every line that ends in "\n" must be a whole valid line. Only the text after the last "\n"
    // may be partial.
    for (;; ++line) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        if (!LineFits(line, text.substr(start, end - start), expected, ignoresCase, true))
            return false;
        start = end + 1;
    }
    const std::string partial = text.substr(start);
    // The text ended right after a complete line: the header, or the header and all member lines,
    // are cut short before the checksum line.
    if (partial.empty()) return line <= kMembers.size() + 1;
    if (line == kMembers.size() + 1) {
        // The checksum line, cut short.
        const std::string tag = kEndTag;
        const size_t head = std::min(partial.size(), tag.size());
        // A partial checksum line is a prefix of "end " and then at most 16 lowercase hex digits.
        // Example: "end 0a" passes, "end 0A" fails.
        return partial.size() <= tag.size() + 16 && tag.compare(0, head, partial, 0, head) == 0 &&
               std::all_of(partial.begin() + static_cast<std::ptrdiff_t>(head), partial.end(),
                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    }
    return LineFits(line, partial, expected, ignoresCase, false);
}

}  // namespace

bool NameFitsMember(const std::string& name, const std::string& expected, bool ignoresCase) {
    // An exact match is accepted before the plain-name and length tests.
    if (name == expected) return true;
    if (!IsPlainName(name) || name.size() != expected.size()) return false;
    if (ignoresCase) return SameIgnoringCase(name, expected);
    // Without ignoresCase, only the last kExtensionChars characters may differ in case. Example:
    // expected "set.swd": "set.SWD" fits (the stem "set." matches), "Set.swd" does not.
    if (name.size() < kExtensionChars) return false;
    const size_t stem = name.size() - kExtensionChars;
    return name.compare(0, stem, expected, 0, stem) == 0 &&
           SameIgnoringCase(name.substr(stem), expected.substr(stem));
}

std::string FormatCommitRecord(const CommitRecord& record) {
    std::string text = std::string(kFirstLine) + "\n";
    for (size_t i = 0; i < kMembers.size(); ++i) {
        const RecordMember& m = record.Members[i];
        text += std::string(MemberExtension(kMembers[i])) + (m.Existed ? " existed " : " absent ") +
                m.Name + "\n";
    }
    return text + kEndTag + Checksum(text) + "\n";
}

RecordState ParseCommitRecord(const std::string& text, const std::array<std::string, 5>& expected,
                              bool ignoresCase, CommitRecord& out, std::string& why) {
    // The checksum line: "end " and 16 digits, the last line.
    const size_t endLine = text.size() >= 22 ? text.size() - 21 : std::string::npos;
    if (endLine == std::string::npos || text.back() != '\n' ||
        text.compare(endLine, 4, kEndTag) != 0 ||
        text.compare(endLine + 4, 16, Checksum(text.substr(0, endLine))) != 0) {
        if (IsCutShortRecord(text, expected, ignoresCase)) {
            why = "it was not completely written";
            return RecordState::Incomplete;
        }
        why = "its checksum line is missing or wrong";
        return RecordState::Unreadable;
    }
    const std::string body = text.substr(0, endLine);
    if (!body.empty() && body.back() != '\n') {
        why = "its last line is not a line of its own";
        return RecordState::Unreadable;
    }
    CommitRecord record;
    size_t start = 0, line = 0;
    while (start < body.size()) {
        const size_t end = body.find('\n', start);  // body ends in '\n': always found
        const std::string l = body.substr(start, end - start);
        start = end + 1;
        if (line == 0) {
            if (l != kFirstLine) {
                why = "it does not start with \"" + std::string(kFirstLine) + "\"";
                return RecordState::Unreadable;
            }
        } else {
            if (line > kMembers.size()) {
                why = "it has more lines than the set has members";
                return RecordState::Unreadable;
            }
            const size_t i = line - 1;
            const std::string ext = MemberExtension(kMembers[i]);
            RecordMember& m = record.Members[i];
            std::string rest;
            // 9 and 8 are the lengths of " existed " and " absent "; the existed head is tried
            // first.
            if (l.compare(0, ext.size() + 9, ext + " existed ") == 0) {
                m.Existed = true;
                rest = l.substr(ext.size() + 9);
            } else if (l.compare(0, ext.size() + 8, ext + " absent ") == 0) {
                rest = l.substr(ext.size() + 8);
            } else {
                why = "line " + std::to_string(line + 1) + " is not the ." + ext + " member's";
                return RecordState::Unreadable;
            }
            if (!NameFitsMember(rest, expected[i], ignoresCase)) {
                why = "line " + std::to_string(line + 1) + " names \"" + rest +
                      "\", which is not this set's ." + ext + " member (" + expected[i] + ")";
                return RecordState::Unreadable;
            }
            m.Name = rest;
        }
        ++line;
    }
    // The header plus exactly one line per member is required; extra lines were refused in the
    // loop.
    if (line != kMembers.size() + 1) {
        why = "it does not name all five members";
        return RecordState::Unreadable;
    }
    // out is written only for a complete record; on any other result it keeps what the caller
    // passed in.
    out = record;
    return RecordState::Complete;
}
