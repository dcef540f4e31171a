/*
 * Converts between little-endian file bytes and host integers, and supplies the reader and sink
 * primitives the file code builds on. The host order is fixed at compile time: on a little-endian
 * host word copies reduce to memcpy, otherwise each word goes through GetI16/GetI32 or
 * PutI16/PutI32. ByteReader reads from memory or from an open file, advancing one position, and
 * reports running out of bytes by throwing ShortRead and a negative count by throwing ReadFailure.
 * Write helpers report failure as false from the sink.
 */
#include "base/bytes.h"

namespace {

// Without both compiler macros, little-endian is assumed.
constexpr bool HostIsLittleEndian() {
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && \
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return false;
#else
    return true;
#endif
}

std::string ShortReadText(const std::string& section, size_t offset, size_t needed,
                          size_t remaining) {
    return "the file ends inside " + section + " at byte offset " + std::to_string(offset) + " (" +
           std::to_string(needed) + " bytes needed, " + std::to_string(remaining) + " remain)";
}

template <class Word>
void CopyFromLE(const uint8_t* src, Word* dst, size_t count) {
    if (HostIsLittleEndian()) {
        // memcpy is skipped for zero words, so an empty vector's possibly null data pointer never
        // reaches it.
        if (count > 0) std::memcpy(dst, src, count * sizeof(Word));
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        if constexpr (sizeof(Word) == 2) {
            dst[i] = GetI16(src + 2 * i);
        } else {
            dst[i] = GetI32(src + 4 * i);
        }
    }
}

template <class Word>
void CopyToLE(const Word* src, uint8_t* dst, size_t count) {
    if (HostIsLittleEndian()) {
        if (count > 0) std::memcpy(dst, src, count * sizeof(Word));
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        if constexpr (sizeof(Word) == 2) {
            PutI16(dst + 2 * i, src[i]);
        } else {
            PutI32(dst + 4 * i, src[i]);
        }
    }
}

template <class Word>
bool WriteWordVector(ByteSink& sink, const std::vector<Word>& words) {
    if (words.empty()) return true;
    if (HostIsLittleEndian()) return sink.Write(words.data(), words.size() * sizeof(Word));
    // Big-endian hosts convert into a temporary buffer before one write.
    Bytes le(words.size() * sizeof(Word));
    CopyToLE(words.data(), le.data(), words.size());
    return sink.Write(le.data(), le.size());
}

}  // namespace

// Example text: section "keyframes", offset 100, 8 needed, 3 remaining reads "the file ends inside
// keyframes at byte offset 100 (8 bytes needed, 3 remain)".
ShortRead::ShortRead(const std::string& section, size_t offset, size_t needed, size_t remaining)
    : ReadFailure(kErrorTruncated, ShortReadText(section, offset, needed, remaining)),
      Section(section),
      Offset(offset) {}

void CopyWordsFromLE(const uint8_t* src, int16_t* dst, size_t count) {
    CopyFromLE(src, dst, count);
}
void CopyWordsFromLE(const uint8_t* src, int32_t* dst, size_t count) {
    CopyFromLE(src, dst, count);
}
void CopyWordsToLE(const int16_t* src, uint8_t* dst, size_t count) {
    CopyToLE(src, dst, count);
}
void CopyWordsToLE(const int32_t* src, uint8_t* dst, size_t count) {
    CopyToLE(src, dst, count);
}

void WordsFromLE(int16_t* words, size_t count) {
    // In place, each word is read before it is overwritten and touches only its own bytes, so
    // source and destination may alias.
    if (!HostIsLittleEndian()) CopyFromLE(reinterpret_cast<const uint8_t*>(words), words, count);
}
void WordsFromLE(int32_t* words, size_t count) {
    if (!HostIsLittleEndian()) CopyFromLE(reinterpret_cast<const uint8_t*>(words), words, count);
}

void ByteReader::ReadInto(void* dst, size_t n, const char* section) {
    // The length is checked first, so a short read throws before any byte is copied or the
    // position moves.
    if (n > Remaining()) throw ShortRead(section, pos_, n, Remaining());
    if (n == 0) return;
    // A null file_ means the reader walks the in-memory data_.
    if (file_ == nullptr) {
        std::memcpy(dst, data_.Data + pos_, n);
    } else if (std::fread(dst, 1, n, file_) != n) {
        // The file became shorter than it was when it was opened.
        throw ShortRead(section, pos_, n, 0);
    }
    pos_ += n;
}

int32_t ByteReader::ReadI32(const char* section) {
    uint8_t b[4];
    ReadInto(b, sizeof b, section);
    return GetI32(b);
}
int16_t ByteReader::ReadI16(const char* section) {
    uint8_t b[2];
    ReadInto(b, sizeof b, section);
    return GetI16(b);
}

int32_t ByteReader::ReadCount(const char* name) {
    // Saved before the read so the message names where the count starts.
    const size_t at = pos_;
    const int32_t n = ReadI32(name);
    if (n < 0) {
        throw ReadFailure(kErrorOutOfRange, std::string(name) + " is " + std::to_string(n) +
                                                   " at byte offset " + std::to_string(at) +
                                                   "; a count cannot be negative");
    }
    return n;
}

void ByteReader::Require(int64_t count, size_t elementSize, const char* section) const {
    // Compared as a count of elements, never as count * size, which could overflow.
    if (count < 0 || static_cast<uint64_t>(count) > Remaining() / elementSize) {
        const uint64_t needed = count < 0 ? 0 : static_cast<uint64_t>(count) * elementSize;
        throw ShortRead(section, pos_, static_cast<size_t>(needed), Remaining());
    }
}

Bytes ByteReader::ReadBytes(size_t n, const char* section) {
    Require(static_cast<int64_t>(n), 1, section);
    Bytes out(n);
    ReadInto(out.data(), n, section);
    return out;
}

Bytes ByteReader::ReadRest() {
    // With nothing left this yields empty Bytes.
    return ReadBytes(Remaining(), "trailing bytes");
}

bool MemorySink::Write(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    Data.insert(Data.end(), p, p + size);
    // A memory sink cannot refuse a write.
    return true;
}

bool WriteI32(ByteSink& sink, int32_t v) {
    uint8_t b[4];
    PutI32(b, v);
    return sink.Write(b, 4);
}

bool WriteWords(ByteSink& sink, const std::vector<int16_t>& words) {
    return WriteWordVector(sink, words);
}
bool WriteWords(ByteSink& sink, const std::vector<int32_t>& words) {
    return WriteWordVector(sink, words);
}
