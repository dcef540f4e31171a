#include "model/wad.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/numbers.h"

int64_t TextureRows(int32_t numTextureBytes) {
    return static_cast<int64_t>(RoundHalfEven(numTextureBytes / 256.0 / 3.0 - 1)) + 1;
}

namespace {

// How the reader takes one section of the file.
enum class Read {
    Value,        // a 32-bit value
    Count,        // a count that must not be negative
    WordCount,    // a count of 16-bit words whose bytes stay in the 32-bit range
    Optional,     // a count of 0 or below: nothing follows (kept as read)
    Records,      // the previous count's records or words
    TextureRows,  // TextureRows(previous count) rows of kTextureRowBytes
    MeshWords,    // the previous count's 16-bit words, as bytes
    Rest,         // whatever follows
};

struct Section {
    const char* Name;
    Read How;
};

// The .wad file's sections in file order. The reader, the writer and == walk this one list,
// with the members of WadObjectSet that Members gives in the same order.
constexpr std::array<Section, 26> kSections{{
    {"Version", Read::Value},
    {"NumTextureSamples", Read::Count},
    {"TextureSamples", Read::Records},
    {"NumTextureBytes", Read::Count},
    {"TextureData", Read::TextureRows},
    {"NumMeshPointers", Read::Count},
    {"MeshPointers", Read::Records},
    {"NumMeshWords", Read::WordCount},
    {"MeshData", Read::MeshWords},
    {"NumAnimations", Read::Count},
    {"Animations", Read::Records},
    {"NumStateChanges", Read::Count},
    {"StateChanges", Read::Records},
    {"NumDispatches", Read::Count},
    {"Dispatches", Read::Records},
    {"NumAnimCommandWords", Read::Count},
    {"AnimCommands", Read::Records},
    {"NumLinks", Read::Count},
    {"Links", Read::Records},
    {"NumKeyframeWords", Read::Count},
    {"Keyframes", Read::Records},
    {"NumMoveables", Read::Count},
    {"Moveables", Read::Records},
    {"NumStatics", Read::Optional},
    {"Statics", Read::Records},
    {"trailing bytes", Read::Rest},
}};

template <class Set>
auto Members(Set& s) {
    return std::tie(s.Version, s.NumTextureSamples, s.TextureSamples, s.NumTextureBytes,
                    s.TextureData, s.NumMeshPointers, s.MeshPointers, s.NumMeshWords, s.MeshData,
                    s.NumAnimations, s.Animations, s.NumStateChanges, s.StateChanges,
                    s.NumDispatches, s.Dispatches, s.NumAnimCommandWords, s.AnimCommands,
                    s.NumLinks, s.Links, s.NumKeyframeWords, s.Keyframes, s.NumMoveables,
                    s.Moveables, s.NumStatics, s.Statics, s.TrailingBytes);
}
static_assert(std::tuple_size_v<decltype(Members(std::declval<WadObjectSet&>()))> ==
              kSections.size());

// Reads one section; count is the last count read, which the records after it use.
void ReadSection(ByteReader& r, const Section& at, int32_t& value, int32_t& count) {
    const size_t offset = r.Offset();
    const bool isCount = at.How == Read::Count || at.How == Read::WordCount;
    value = isCount ? r.ReadCount(at.Name) : r.ReadI32(at.Name);
    count = at.How == Read::Optional ? std::max(value, 0) : value;
    if (at.How == Read::WordCount && value > INT32_MAX / 2) {
        throw ReadFailure(kErrorCountTooLarge, std::string(at.Name) + " is " + std::to_string(value) +
                                                   " at byte offset " + std::to_string(offset) +
                                                   "; twice that leaves the 32-bit range");
    }
}
void ReadSection(ByteReader& r, const Section& at, Bytes& bytes, int32_t& count) {
    if (at.How == Read::Rest) {
        bytes = r.ReadRest();
        return;
    }
    const int64_t units = at.How == Read::TextureRows ? TextureRows(count) : count;
    const size_t unitBytes = at.How == Read::TextureRows ? kTextureRowBytes : 2;
    r.Require(units, unitBytes, at.Name);
    bytes = r.ReadBytes(static_cast<size_t>(units) * unitBytes, at.Name);
}
template <class Word>
void ReadSection(ByteReader& r, const Section& at, std::vector<Word>& words, int32_t& count) {
    if constexpr (std::is_integral_v<Word>) {
        words = r.ReadWords<Word>(count, at.Name);
    } else {
        words = r.ReadRecords<Word>(count, at.Name);
    }
}

bool WriteSection(ByteSink& sink, int32_t value) {
    return WriteI32(sink, value);
}
bool WriteSection(ByteSink& sink, const Bytes& bytes) {
    return WriteBytes(sink, bytes);
}
template <class Word>
bool WriteSection(ByteSink& sink, const std::vector<Word>& words) {
    if constexpr (std::is_integral_v<Word>) {
        return WriteWords(sink, words);
    } else {
        return WriteRecords(sink, words);
    }
}

WadObjectSet ParseWADFrom(ByteReader& r) {
    WadObjectSet s;
    int32_t count = 0;
    size_t i = 0;
    std::apply([&](auto&... member) { (ReadSection(r, kSections[i++], member, count), ...); },
               Members(s));
    return s;
}

}  // namespace

bool WadObjectSet::operator==(const WadObjectSet& o) const {
    return Members(*this) == Members(o);
}

bool ParseWAD(ByteSpan data, WadObjectSet& out, FileError& err) {
    ByteReader r(data);
    return RunParser(r, err, [&] { out = ParseWADFrom(r); });
}

bool ReadWAD(const std::string& path, WadObjectSet& out, FileError& err) {
    return ParseFile(path, err, [&](ByteReader& r) { out = ParseWADFrom(r); });
}

bool WriteWAD(ByteSink& sink, const WadObjectSet& s) {
    return std::apply([&](const auto&... member) { return (WriteSection(sink, member) && ...); },
                      Members(s));
}

bool WriteWAD(const std::string& path, const WadObjectSet& set, FileError& err) {
    return WriteFileAtomically(
        path, [&](ByteSink& sink) { return WriteWAD(sink, set); }, err);
}
