/*
 * Parses JSON text into a flat array of nodes in document order, and answers lookups on that array
 * through small handles. JsonReader walks the text by recursive descent and appends one node per
 * value. Each node's End is the index just past its whole subtree, and containers store their
 * member or element Count. String contents are unescaped into one shared buffer and found by
 * offset and length. An object's children alternate name string and value, and JsonRef reaches the
 * next sibling by jumping to End rather than keeping child lists.
 */
#include "gltf/json_in.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/codepage.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Gives -1 for any non-hexadecimal character, which Hex4 treats as an error.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The reader proper: a recursive descent over the text, one node per value.
class JsonReader {
  public:
    using Node = JsonIn::Node;
    using Kind = JsonIn::Kind;

    // Writes straight into the caller's node and string containers; the reader owns neither.
    JsonReader(std::string_view text, std::vector<Node>& nodes, std::string& strings)
        : text_(text), nodes_(nodes), strings_(strings) {}

    bool Document(std::string& problem) {
        // Node offsets and indices are 32-bit, so text whose length reaches the uint32_t maximum
        // is refused before any parsing.
        if (text_.size() >= std::numeric_limits<uint32_t>::max()) return Fail("too long", problem);
        SkipSpace();
        // Value records only a short reason in what_; Fail then adds the byte offset where reading
        // stopped.
        if (!Value(0)) return Fail(what_, problem);
        SkipSpace();
        while (at_ < text_.size() && text_[at_] == '\0') ++at_;
        // Trailing NUL bytes are skipped first, so a zero-padded buffer still counts as complete.
        if (at_ != text_.size()) return Fail("more text after the value", problem);
        return true;
    }

  private:
    bool Fail(const char* what, std::string& problem) const {
        problem = std::string("the JSON is not valid: ") + what + " at byte " + std::to_string(at_);
        return false;
    }
    // Returns false so a failing step can be written as one return; every caller unwinds without
    // adding text.
    bool Error(const char* what) {
        what_ = what;
        return false;
    }

    void SkipSpace() {
        while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    }
    // The first letter chose the word, so "nul" or "trux" fails here rather than as a number.
    bool Literal(std::string_view word, Kind kind) {
        if (text_.substr(at_, word.size()) != word) return Error("an unknown word");
        at_ += word.size();
        Push(kind);
        return true;
    }
    // A new node starts as a leaf whose End is its own index plus one; Container overwrites End
    // once its children are in.
    size_t Push(Kind kind) {
        Node n;
        n.Type = kind;
        nodes_.push_back(n);
        nodes_.back().End = uint32_t(nodes_.size());
        return nodes_.size() - 1;
    }

    // Anything not opening a container, string or literal goes to Number, which reports it if it
    // is not a number either.
    bool Value(int depth) {
        if (at_ >= text_.size()) return Error("the text ends where a value should be");
        switch (text_[at_]) {
            case '{':
                return Container(depth, true);
            case '[':
                return Container(depth, false);
            case '"':
                return String();
            case 't':
                return Literal("true", Kind::True);
            case 'f':
                return Literal("false", Kind::False);
            case 'n':
                return Literal("null", Kind::Null);
            default:
                return Number();
        }
    }

    // Depth counts containers above this one; the top value is read at depth 0, so at most
    // kMostDepth containers nest.
    bool Container(int depth, bool object) {
        if (depth >= JsonIn::kMostDepth) return Error("values nested too deep");
        // The container's node is pushed before its children so it precedes them, keeping the
        // preorder that End relies on.
        const size_t self = Push(object ? Kind::Object : Kind::Array);
        ++at_;
        SkipSpace();
        const char close = object ? '}' : ']';
        uint32_t count = 0;
        // An immediate close gives an empty container. A comma directly before the close is
        // refused: the loop then calls Value on ']' or expects a quoted name before '}'.
        if (at_ < text_.size() && text_[at_] == close) {
            ++at_;
        } else {
            for (;;) {
                if (object) {
                    if (at_ >= text_.size() || text_[at_] != '"')
                        return Error("a member without a name");
                    if (!String()) return false;
                    SkipSpace();
                    if (at_ >= text_.size() || text_[at_] != ':')
                        return Error("a name without ':'");
                    ++at_;
                    SkipSpace();
                }
                if (!Value(depth + 1)) return false;
                // For objects Count is members, not nodes: {"a":1} has Count 1 but two child
                // nodes.
                ++count;
                SkipSpace();
                if (at_ < text_.size() && text_[at_] == ',') {
                    ++at_;
                    SkipSpace();
                    continue;
                }
                if (at_ < text_.size() && text_[at_] == close) {
                    ++at_;
                    break;
                }
                return Error(object ? "an object not closed" : "an array not closed");
            }
        }
        nodes_[self].Count = count;
        // End is set after all descendants are pushed, so it points one past the last of them.
        nodes_[self].End = uint32_t(nodes_.size());
        return true;
    }

    bool String() {
        ++at_;  // the opening quote
        // The unescaped text is appended to the shared buffer, so the node records where this
        // string began in it.
        const size_t start = strings_.size();
        for (;;) {
            // The plain run up to the next quote, escape or control character at once.
            size_t run = at_;
            while (run < text_.size() && text_[run] != '"' && text_[run] != '\\' &&
                   static_cast<unsigned char>(text_[run]) >= 0x20)
                ++run;
            strings_.append(text_.data() + at_, run - at_);
            at_ = run;
            if (at_ >= text_.size()) return Error("a string not closed");
            const char c = text_[at_];
            if (c == '"') break;
            // Raw bytes below 0x20 stopped the plain run; JSON allows them only escaped.
            if (c != '\\') return Error("a control character in a string");
            if (++at_ >= text_.size()) return Error("a string not closed");
            const char e = text_[at_++];
            switch (e) {
                case '"':
                    strings_ += '"';
                    break;
                case '\\':
                    strings_ += '\\';
                    break;
                case '/':
                    strings_ += '/';
                    break;
                case 'b':
                    strings_ += '\b';
                    break;
                case 'f':
                    strings_ += '\f';
                    break;
                case 'n':
                    strings_ += '\n';
                    break;
                case 'r':
                    strings_ += '\r';
                    break;
                case 't':
                    strings_ += '\t';
                    break;
                case 'u': {
                    uint32_t code = 0;
                    if (!Hex4(code)) return false;
                    if (code >= 0xD800 && code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
                        const size_t back = at_;
                        at_ += 2;
                        uint32_t low = 0;
                        if (!Hex4(low)) return false;
                        if (low >= 0xDC00 && low < 0xE000)
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        else
                            at_ = back;  // a lone half: kept as it is, the next escape read alone
                    }
                    AppendUtf8(strings_, char32_t(code));
                    break;
                }
                default:
                    return Error("an unknown escape in a string");
            }
        }
        ++at_;  // the closing quote
        // The string node is pushed only after its closing quote, so an object name lands directly
        // before its value.
        const size_t self = Push(Kind::String);
        nodes_[self].TextAt = uint32_t(start);
        nodes_[self].TextLength = uint32_t(strings_.size() - start);
        return true;
    }

    // Reads four hex digits into code, which must start at 0: "1a2B" gives 0x1A2B. The size check
    // cannot wrap because at_ never passes the end.
    bool Hex4(uint32_t& code) {
        if (text_.size() - at_ < 4) return Error("a short \\u escape");
        for (int i = 0; i < 4; ++i) {
            const int h = HexValue(text_[at_++]);
            if (h < 0) return Error("a \\u escape that is not hexadecimal");
            code = code * 16 + uint32_t(h);
        }
        return true;
    }

    // JSON's number grammar: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    bool Number() {
        const size_t start = at_;
        auto digits = [&] {
            const size_t from = at_;
            while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
            return at_ > from;
        };
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        // A leading 0 takes no more digits, so "01" stops after the 0 and the 1 is refused by the
        // caller as stray text.
        if (at_ < text_.size() && text_[at_] == '0') {
            ++at_;
        } else if (!digits()) {
            return Error("a value that is not JSON");
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (!digits()) return Error("a number without digits after its point");
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (!digits()) return Error("a number without digits in its exponent");
        }
        double v = 0;
        // The grammar has already been checked, so from_chars sees exactly the matched characters
        // and must use them all.
        const auto r = std::from_chars(text_.data() + start, text_.data() + at_, v);
        // Out of a double's range: as large as a double goes, or zero, as most readers do.
        if (r.ec == std::errc::result_out_of_range)
            v = text_[start] == '-' ? -std::numeric_limits<double>::max()
                                    : std::numeric_limits<double>::max();
        else if (r.ec != std::errc() || r.ptr != text_.data() + at_)
            return Error("a number that cannot be read");
        const size_t self = Push(Kind::Number);
        nodes_[self].Value = v;
        return true;
    }

    // The text is not copied; it must outlive the reader.
    std::string_view text_;
    std::vector<Node>& nodes_;
    std::string& strings_;
    // Byte offset of the next character to read; Fail reports it.
    size_t at_ = 0;
    const char* what_ = "";
};

// Each Read replaces the previous content, so earlier JsonRef handles and Text views refer to the
// new nodes or dangle.
bool JsonIn::Read(std::string_view text, std::string& problem) {
    nodes_.clear();
    strings_.clear();
    // About one value per eight characters in a glTF file.
    nodes_.reserve(text.size() / 8 + 16);
    JsonReader reader(text, nodes_, strings_);
    if (reader.Document(problem)) return true;
    // On failure the partial nodes are dropped, so the document never holds half a parse.
    nodes_.clear();
    strings_.clear();
    return false;
}

bool JsonRef::IsObject() const {
    return doc_ && doc_->nodes_[at_].Type == JsonIn::Kind::Object;
}
bool JsonRef::IsArray() const {
    return doc_ && doc_->nodes_[at_].Type == JsonIn::Kind::Array;
}
bool JsonRef::IsNumber() const {
    return doc_ && doc_->nodes_[at_].Type == JsonIn::Kind::Number;
}
bool JsonRef::IsString() const {
    return doc_ && doc_->nodes_[at_].Type == JsonIn::Kind::String;
}

// Returns the fallback for a null handle and for any non-number kind, including strings holding
// digits.
double JsonRef::Number(double otherwise) const {
    return IsNumber() ? doc_->nodes_[at_].Value : otherwise;
}

// The view points into the document's string buffer and is valid only until the next Read.
std::string_view JsonRef::Text() const {
    if (!IsString()) return {};
    const JsonIn::Node& n = doc_->nodes_[at_];
    return std::string_view(doc_->strings_).substr(n.TextAt, n.TextLength);
}

size_t JsonRef::Size() const {
    return IsObject() || IsArray() ? doc_->nodes_[at_].Count : 0;
}

// Walks members in order and returns the first whose name matches, so with duplicate names the
// earlier one wins. Missing keys and non-objects give a null handle.
JsonRef JsonRef::Get(std::string_view key) const {
    if (!IsObject()) return {};
    const auto& nodes = doc_->nodes_;
    uint32_t i = at_ + 1;
    for (uint32_t m = 0; m < nodes[at_].Count; ++m) {
        // The name is a string leaf, so its value node always follows at the next index.
        const uint32_t value = i + 1;
        if (JsonRef(doc_, i).Text() == key) return JsonRef(doc_, value);
        // Jumping to the value's End skips its whole subtree and lands on the next member's name.
        i = nodes[value].End;
    }
    return {};
}

std::vector<JsonRef> JsonRef::Items() const {
    std::vector<JsonRef> out;
    if (!IsArray()) return out;
    const auto& nodes = doc_->nodes_;
    out.reserve(nodes[at_].Count);
    // Each element's End is the index of the following element, so the loop visits Count elements
    // without entering any of them.
    for (uint32_t i = at_ + 1, e = 0; e < nodes[at_].Count; ++e, i = nodes[i].End)
        out.push_back(JsonRef(doc_, i));
    return out;
}
