#pragma once

// A JSON text read into one flat array of values, for the glTF file's JSON chunk. A file of
// 710 animations holds some 300,000 values; a tree of maps and strings for them cost most of an
// import, where this reads them in a few milliseconds. Nesting is bounded, every value takes
// at least one character of the text, so what it holds never outgrows the text it read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonIn;
class JsonReader;

// One value of a JsonIn, or none (a member that is missing, an element past the end, or a
// value of another kind asked for what it holds). A JsonRef lives as long as its JsonIn.
class JsonRef {
  public:
    JsonRef() = default;

    bool Exists() const { return doc_ != nullptr; }
    bool IsObject() const;
    bool IsArray() const;
    bool IsNumber() const;
    bool IsString() const;

    // A number's value; otherwise for any other value or none.
    double Number(double otherwise = 0) const;
    // A string's text with its escapes undone; empty for any other value.
    std::string_view Text() const;
    // Elements of an array or members of an object; 0 for any other value.
    size_t Size() const;

    // The member named key of an object (the first, if named twice), or none.
    JsonRef Get(std::string_view key) const;
    bool Has(std::string_view key) const { return Get(key).Exists(); }
    // The elements of an array, in order; none for any other value.
    std::vector<JsonRef> Items() const;

  private:
    friend class JsonIn;
    JsonRef(const JsonIn* doc, uint32_t at) : doc_(doc), at_(at) {}
    const JsonIn* doc_ = nullptr;
    uint32_t at_ = 0;
};

class JsonIn {
  public:
    // Values nested deeper than this are refused: no glTF file comes near it.
    static constexpr int kMostDepth = 64;

    // Reads text as one JSON value, with only white space (and the zeros some writers pad
    // with) after it. False with problem, saying what and at which byte, otherwise; the
    // document is then empty.
    bool Read(std::string_view text, std::string& problem);
    // The value read; none before a successful Read.
    JsonRef Root() const { return nodes_.empty() ? JsonRef() : JsonRef(this, 0); }

  private:
    friend class JsonRef;
    friend class JsonReader;
    enum class Kind : uint8_t { Null, False, True, Number, String, Array, Object };
    // An object's members follow it as key and value, one after another; every value's
    // descendants follow it, and End is the index just past them.
    struct Node {
        Kind Type = Kind::Null;
        uint32_t End = 0;
        uint32_t Count = 0;   // elements or members
        uint32_t TextAt = 0;  // a string's text in strings_
        uint32_t TextLength = 0;
        double Value = 0;
    };
    std::vector<Node> nodes_;
    std::string strings_;
};
