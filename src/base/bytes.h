#pragma once

// Little-endian byte access shared by every file format of the program: one bounded reader
// over a byte span, and a sink interface that the writers fill.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct ByteSpan {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

inline ByteSpan SpanOf(const Bytes& b) {
    return ByteSpan{b.data(), b.size()};
}

// The error numbers of every failed file read or write (FileError::Number), each once.
enum ErrorNumber : int32_t {
    kErrorCountTooLarge = 6,  // a count whose size leaves the 32-bit range
    kErrorOutOfMemory = 7,
    kErrorOutOfRange = 9,     // a negative count, or a position that names nothing
    kErrorCannotOpen = 53,
    kErrorTruncated = 62,     // the data ends before what it declares
};

// Why a read of file data failed; the text names the section and the byte offset.
struct ReadFailure : std::runtime_error {
    ReadFailure(int32_t number, const std::string& text)
        : std::runtime_error(text), Number(number) {}
    int32_t Number;
};

// The data ends before what a read needs.
struct ShortRead : ReadFailure {
    ShortRead(const std::string& section, size_t offset, size_t needed, size_t remaining);
    std::string Section;
    size_t Offset;
};

inline int16_t GetI16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}
inline void PutI16(uint8_t* p, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}
inline void PutI32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

// Copies little-endian 16- or 32-bit words between file bytes and host integers as one block.
void CopyWordsFromLE(const uint8_t* src, int16_t* dst, size_t count);
void CopyWordsFromLE(const uint8_t* src, int32_t* dst, size_t count);
void CopyWordsToLE(const int16_t* src, uint8_t* dst, size_t count);
void CopyWordsToLE(const int32_t* src, uint8_t* dst, size_t count);
// Turns words that were copied as little-endian bytes into host order, in place.
void WordsFromLE(int16_t* words, size_t count);
void WordsFromLE(int32_t* words, size_t count);

// Sequential reader that checks what remains before every read. A count is checked against
// remaining / elementSize before anything is allocated, so no input makes it allocate more
// than the data it was given. It reads from memory, or straight from a file of known size into
// the arrays that keep the data, so a large file is not held twice while it is parsed.
class ByteReader {
  public:
    explicit ByteReader(ByteSpan data) : data_(data), size_(data.Size) {}
    // Reads size bytes of file from its current position.
    ByteReader(std::FILE* file, size_t size) : file_(file), size_(size) {}

    size_t Offset() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }

    // Copies the next n bytes to dst.
    void ReadInto(void* dst, size_t n, const char* section);
    int32_t ReadI32(const char* section);
    int16_t ReadI16(const char* section);
    // A section count: a signed 32-bit value that must not be negative.
    int32_t ReadCount(const char* name);
    // Checks that count elements of elementSize bytes remain (count must be >= 0).
    void Require(int64_t count, size_t elementSize, const char* section) const;

    // Reads count fixed-size records (T is a byte block with a Bytes member) as one block.
    template <class T>
    std::vector<T> ReadRecords(int32_t count, const char* section) {
        static_assert(sizeof(T) == sizeof(T::Bytes), "records are plain byte blocks");
        Require(count, sizeof(T), section);
        std::vector<T> out(static_cast<size_t>(count));
        ReadInto(out.data(), out.size() * sizeof(T), section);
        return out;
    }
    template <class Word>
    std::vector<Word> ReadWords(int32_t count, const char* section) {
        Require(count, sizeof(Word), section);
        std::vector<Word> out(static_cast<size_t>(count));
        ReadInto(out.data(), out.size() * sizeof(Word), section);
        WordsFromLE(out.data(), out.size());
        return out;
    }
    Bytes ReadBytes(size_t n, const char* section);
    Bytes ReadRest();

  private:
    ByteSpan data_;
    std::FILE* file_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
};

// Where the writers put their bytes. Write returns false once the sink has failed; the
// writers stop at the first failure and report it.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool Write(const void* data, size_t size) = 0;
};

class MemorySink : public ByteSink {
  public:
    bool Write(const void* data, size_t size) override;
    Bytes Data;
};

// Small helpers the writers share.
bool WriteI32(ByteSink& sink, int32_t v);
template <class T>
bool WriteRecords(ByteSink& sink, const std::vector<T>& records) {
    return records.empty() || sink.Write(records.data(), records.size() * sizeof(T));
}
bool WriteWords(ByteSink& sink, const std::vector<int16_t>& words);
bool WriteWords(ByteSink& sink, const std::vector<int32_t>& words);
inline bool WriteBytes(ByteSink& sink, const Bytes& b) {
    return b.empty() || sink.Write(b.data(), b.size());
}
