/*
 * Reads one JSON text into a JsonValue tree by recursive descent. ParseJson builds a Parser over
 * the caller's string. Document parses a single value between optional white space, and Value
 * picks the object, array, string, literal or number reader from the first byte. All readers
 * advance one shared byte cursor and return false at the first fault, which Fail records with the
 * cursor's offset, so the false result unwinds the whole call chain. The tree reaches the caller
 * only when the whole text parsed.
 */
#include "json_check.h"

#include <cstdint>
#include <cstdlib>

// Linear search in document order; ObjectValue keeps duplicate names, so with duplicates the first
// one wins.
const JsonValue* JsonValue::Get(const std::string& key) const {
    for (const auto& [name, value] : Members)
        if (name == key) return &value;
    return nullptr;
}

namespace {

class Parser {
  public:
    explicit Parser(const std::string& text) : s_(text) {}

    bool Document(JsonValue& out) {
        Space();
        if (!Value(out, 0)) return false;
        Space();
        // Fail always returns false, so this is true only at the end of the text: "1 2" fails here
        // at byte 2.
        return i_ == s_.size() || Fail("text after the document");
    }

    std::string Error;

  private:
    bool Fail(const std::string& what) {
        // Keeps the first message: when Hex4 fails while reading a low surrogate, the caller's
        // later "lone surrogate" does not replace it.
        if (Error.empty()) Error = what + " at byte " + std::to_string(i_);
        return false;
    }
    void Space() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }
    bool Literal(const char* word) {
        const std::string w = word;
        // A tail shorter than the word compares unequal, so "tru" at the end fails. Only the word
        // is matched, so "truex" passes here and fails at the caller on the x.
        if (s_.compare(i_, w.size(), w) != 0) return Fail("unexpected text");
        i_ += w.size();
        return true;
    }

    bool Value(JsonValue& v, int depth) {
        // Depth is 0 for the top value and one more per enclosing container, so 65 nested arrays
        // still parse and a 66th level fails.
        if (depth > 64) return Fail("nesting too deep");
        if (i_ >= s_.size()) return Fail("missing value");
        // Any other first byte, such as '+', ']' or a letter, goes to NumberValue and fails as
        // "bad number"; "[1,]" ends that way.
        switch (s_[i_]) {
            case '{':
                return ObjectValue(v, depth);
            case '[':
                return ArrayValue(v, depth);
            case '"':
                v.Type = JsonValue::String;
                return StringValue(v.Text);
            case 't':
                v.Type = JsonValue::Bool;
                v.Boolean = true;
                return Literal("true");
            case 'f':
                v.Type = JsonValue::Bool;
                return Literal("false");
            case 'n':
                v.Type = JsonValue::Null;
                return Literal("null");
            default:
                return NumberValue(v);
        }
    }

    bool ObjectValue(JsonValue& v, int depth) {
        v.Type = JsonValue::Object;
        ++i_;
        Space();
        if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
        while (true) {
            std::string key;
            JsonValue member;
            Space();
            // Reached again after each ',', so a trailing comma as in {"a":1,} fails here.
            if (i_ >= s_.size() || s_[i_] != '"') return Fail("expected a member name");
            if (!StringValue(key)) return false;
            Space();
            if (i_ >= s_.size() || s_[i_] != ':') return Fail("expected ':'");
            ++i_;
            Space();
            if (!Value(member, depth + 1)) return false;
            v.Members.emplace_back(key, std::move(member));
            Space();
            if (i_ < s_.size() && s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
            return Fail("expected ',' or '}'");
        }
    }

    bool ArrayValue(JsonValue& v, int depth) {
        v.Type = JsonValue::Array;
        ++i_;
        Space();
        if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
        while (true) {
            JsonValue item;
            Space();
            if (!Value(item, depth + 1)) return false;
            v.Items.push_back(std::move(item));
            Space();
            if (i_ < s_.size() && s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
            return Fail("expected ',' or ']'");
        }
    }

    bool NumberValue(JsonValue& v) {
        const size_t start = i_;
        // Accepted: an optional '-', then a digit run with no leading zero before another digit,
        // an optional '.' with at least one digit, and an optional exponent with an optional sign.
        // "01", "1." and "1e" all fail.
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        if (i_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[i_])))
            return Fail("bad number");
        if (s_[i_] == '0' && i_ + 1 < s_.size() && isdigit(static_cast<unsigned char>(s_[i_ + 1])))
            return Fail("leading zero");
        const auto digits = [&] {
            const size_t from = i_;
            while (i_ < s_.size() && isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            return i_ > from;
        };
        digits();
        if (i_ < s_.size() && s_[i_] == '.' && (++i_, !digits())) return Fail("bad fraction");
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (!digits()) return Fail("bad exponent");
        }
        v.Type = JsonValue::Num;
        // Only the checked span is converted, e.g. "-0.5e+3" gives -500.
        v.Number = std::strtod(s_.substr(start, i_ - start).c_str(), nullptr);
        return true;
    }

    static void Append(std::string& out, uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    bool Hex4(uint32_t& c) {
        // Each of the four digits shifts the value four bits up, so "00e9" gives 0xE9; a non-hex
        // digit fails.
        if (s_.size() - i_ < 4) return Fail("short \\u escape");
        c = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s_[i_++];
            c <<= 4;
            if (h >= '0' && h <= '9')
                c |= static_cast<uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                c |= static_cast<uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                c |= static_cast<uint32_t>(h - 'A' + 10);
            else
                return Fail("bad \\u escape");
        }
        return true;
    }

    // One UTF-8 sequence, copied as it stands; rejects overlong forms and surrogates.
    bool Utf8(std::string& out) {
        const auto b0 = static_cast<uint8_t>(s_[i_]);
        // Reached only for a byte of 0x80 or more. A lead byte of 0xC2 to 0xDF gives length 2, so
        // the overlong starters 0xC0 and 0xC1 and stray continuation bytes 0x80 to 0xBF get 0 and
        // fail.
        size_t len = b0 >= 0xF0 && b0 <= 0xF4  ? 4
                     : b0 >= 0xE0              ? 3
                     : b0 >= 0xC2 && b0 < 0xE0 ? 2
                                               : 0;
        if (len == 0 || s_.size() - i_ < len) return Fail("invalid UTF-8");
        // 0x7F >> len keeps the lead byte's payload bits: 0x1F for 2 bytes and 0x0F for 3. For C3
        // A9, c starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
        uint32_t c = b0 & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            const auto b = static_cast<uint8_t>(s_[i_ + k]);
            if ((b & 0xC0) != 0x80) return Fail("invalid UTF-8");
            c = (c << 6) | (b & 0x3F);
        }
        // Overlong 3- and 4-byte forms decode below their ranges, and encoded surrogates land in
        // 0xD800 to 0xDFFF; 4-byte values past 0x10FFFF are refused as well.
        if ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (len == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return Fail("invalid UTF-8");
        out.append(s_, i_, len);
        i_ += len;
        return true;
    }

    bool StringValue(std::string& out) {
        ++i_;
        while (true) {
            if (i_ >= s_.size()) return Fail("unterminated string");
            const auto c = static_cast<uint8_t>(s_[i_]);
            if (c == '"') return ++i_, true;
            if (c < 0x20) return Fail("raw control character in a string");
            if (c >= 0x80) {
                if (!Utf8(out)) return false;
                continue;
            }
            ++i_;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size()) return Fail("unterminated escape");
            const char e = s_[i_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        uint32_t low = 0;
                        if (s_.compare(i_, 2, "\\u") != 0) return Fail("lone surrogate");
                        i_ += 2;
                        if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                            return Fail("lone surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return Fail("lone surrogate");
                    }
                    Append(out, cp);
                    break;
                }
                default:
                    return Fail("bad escape");
            }
        }
    }

    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

bool ParseJson(const std::string& text, JsonValue& out, std::string& error) {
    Parser p(text);
    JsonValue v;
    // On failure only error is written and out keeps what it held; on success only out is written.
    if (!p.Document(v)) {
        error = p.Error;
        return false;
    }
    out = std::move(v);
    return true;
}
