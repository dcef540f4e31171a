// The .wad reader and writer: exact round trips, the texture row rule, empty sections, the
// statics count, trailing bytes and every kind of malformed input.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "model/wad.h"
#include "test_model_support.h"

using namespace modeltest;

namespace {

// The extreme int32 values, used below as counts that no file could satisfy and as the most
// negative counts.
constexpr int32_t kMinI32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxI32 = std::numeric_limits<int32_t>::max();

// A .wad image with every section empty; the texture count and the statics count chosen.
Bytes MinimalWad(int32_t numTextureBytes, size_t textureRows, int32_t numStatics) {
    WadObjectSet s;
    s.Version = 129;
    s.NumTextureBytes = numTextureBytes;
    s.TextureData.assign(textureRows * kTextureRowBytes, 0xAB);
    s.NumStatics = numStatics;
    return WadImage(s);
}

// EXPECT_TRUE rather than ASSERT: a failed parse is recorded but the test goes on with whatever
// the set holds.
WadObjectSet Parsed(const Bytes& image) {
    WadObjectSet s;
    FileError err;
    EXPECT_TRUE(ParseWAD(SpanOf(image), s, err)) << err.Description;
    return s;
}

class WadRoundTrip : public testing::TestWithParam<NamedShape> {};

// Each generated shape must survive write, read and write again: the parsed set equals the
// generated one, and the second image equals the first byte for byte.
TEST_P(WadRoundTrip, WritesBackEveryByteItRead) {
    const WadObjectSet generated = GenerateObjectSet(GetParam().Shape).WadData;
    const Bytes image = WadImage(generated);

    WadObjectSet parsed;
    FileError err;
    ASSERT_TRUE(ParseWAD(SpanOf(image), parsed, err)) << err.Description;
    EXPECT_TRUE(parsed == generated);
    EXPECT_EQ(WadImage(parsed), image);
    // Whatever walks records goes by the arrays: the read leaves every count equal to its own.
    const std::vector<std::pair<int32_t, int64_t>> counts = {
        {parsed.NumTextureSamples, Held(parsed.TextureSamples)},
        {parsed.NumMeshPointers, Held(parsed.MeshPointers)},
        {parsed.NumAnimations, Held(parsed.Animations)},
        {parsed.NumStateChanges, Held(parsed.StateChanges)},
        {parsed.NumDispatches, Held(parsed.Dispatches)},
        {parsed.NumAnimCommandWords, Held(parsed.AnimCommands)},
        {parsed.NumLinks, Held(parsed.Links)},
        {parsed.NumKeyframeWords, Held(parsed.Keyframes)},
        {parsed.NumMoveables, Held(parsed.Moveables)},
        {std::max(parsed.NumStatics, 0), Held(parsed.Statics)}};
    // The index i stands in for the section's name in failure messages. NumStatics is clamped at
    // zero because a negative statics count reads as no records.
    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ(counts[i].first, counts[i].second) << "section " << i;
}

// ShapeName turns each shape into the test's name.
INSTANTIATE_TEST_SUITE_P(Shapes, WadRoundTrip, testing::ValuesIn(Shapes()), ShapeName);

struct TextureCase {
    int32_t NumTextureBytes;
    int64_t Rows;
};

// gtest prints the parameter with this in failure output. Only the count is shown, since Rows is
// what the count is checked against.
void PrintTo(const TextureCase& c, std::ostream* os) {
    *os << "NumTextureBytes " << c.NumTextureBytes;
}

class WadTextureRows : public testing::TestWithParam<TextureCase> {};

// The stored count goes back as held with R rows of data, and a second read consumes exactly
// what was written: no byte is left over as trailing.
TEST_P(WadTextureRows, ReadsRRowsAndWritesTheCountAsHeld) {
    const TextureCase c = GetParam();
    // TextureRows turns the stored byte count into the number of rows the reader takes.
    EXPECT_EQ(TextureRows(c.NumTextureBytes), c.Rows);

    // The image holds exactly the rows the count implies, so any mismatch in the reader leaves
    // bytes over or runs short.
    const Bytes image = MinimalWad(c.NumTextureBytes, static_cast<size_t>(c.Rows), 0);
    const WadObjectSet s = Parsed(image);
    EXPECT_EQ(s.NumTextureBytes, c.NumTextureBytes);
    // The data read is Rows whole rows, not NumTextureBytes bytes. For example, 383 bytes give no
    // data at all.
    EXPECT_EQ(s.TextureData.size(), static_cast<size_t>(c.Rows) * kTextureRowBytes);
    EXPECT_TRUE(s.TrailingBytes.empty());

    const Bytes written = WadImage(s);
    EXPECT_EQ(written, image);
    const WadObjectSet again = Parsed(written);
    EXPECT_TRUE(again == s);
    EXPECT_TRUE(again.TrailingBytes.empty());
}

// In units of 768 the count rounds to the nearest row, and an exact half goes to the odd
// neighbour. So 384 (0.5) gives 1, 1152 (1.5) gives 1, 1920 (2.5) gives 3 and 3456 (4.5) gives 5.
INSTANTIATE_TEST_SUITE_P(Cases, WadTextureRows,
                         testing::Values(TextureCase{0, 0}, TextureCase{383, 0},
                                         TextureCase{384, 1}, TextureCase{768, 1},
                                         TextureCase{1152, 1},                        // 1.5 x 768
                                         TextureCase{1536, 2}, TextureCase{1920, 3},  // 2.5 x 768
                                         TextureCase{2304, 3}, TextureCase{2688, 3},  // 3.5 x 768
                                         TextureCase{3456, 5}));                      // 4.5 x 768

// Unlike the statics count, a negative texture count is an out-of-range error whose description
// names NumTextureBytes.
TEST(WadTextureRows, NegativeNumTextureBytesFails) {
    for (const int32_t n : {-1, -768, kMinI32}) {
        WadObjectSet s;
        FileError err;
        EXPECT_FALSE(ParseWAD(SpanOf(MinimalWad(n, 0, 0)), s, err)) << n;
        EXPECT_EQ(err.Number, kErrorOutOfRange) << n;
        EXPECT_NE(err.Description.find("NumTextureBytes"), std::string::npos) << err.Description;
    }
}

TEST(WadEmptySections, AllCountsZeroIsAValidFileThatEndsAfterNumStatics) {
    const Bytes image = MinimalWad(0, 0, 0);
    // With no records, the image is only its thirteen four-byte header words, ending with
    // NumStatics.
    ASSERT_EQ(image.size(), 13u * 4u);
    const WadObjectSet s = Parsed(image);
    EXPECT_TRUE(s.Animations.empty());
    EXPECT_TRUE(s.Dispatches.empty());
    EXPECT_TRUE(s.Statics.empty());
    EXPECT_EQ(WadImage(s), image);
}

// The raw negative count is kept as read, so rewriting the set gives back the identical image even
// though no statics were read.
TEST(WadStatics, NegativeCountBehavesAsZeroAndIsWrittenBackUnchanged) {
    for (const int32_t n : {-1, -32, kMinI32}) {
        const Bytes image = MinimalWad(0, 0, n);
        const WadObjectSet s = Parsed(image);
        EXPECT_EQ(s.NumStatics, n);
        EXPECT_TRUE(s.Statics.empty());
        EXPECT_EQ(WadImage(s), image);
    }
}

TEST(WadTrailingBytes, AreKeptAndWrittenAfterTheStatics) {
    // The counts 0, -3 and 2 check that trailing bytes are found after no statics, after a
    // negative count and after real records.
    for (const int32_t statics : {0, -3, 2}) {
        SetShape shape;
        shape.Statics = statics > 0 ? statics : 0;
        WadObjectSet generated = GenerateObjectSet(shape).WadData;
        // The count is overwritten after generation because the shape only makes non-negative
        // numbers of statics.
        generated.NumStatics = statics;
        Bytes image = WadImage(generated);
        // Seven arbitrary bytes, deliberately not a multiple of four, appended after the last
        // section.
        const Bytes tail{0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2};
        image.insert(image.end(), tail.begin(), tail.end());

        const WadObjectSet s = Parsed(image);
        EXPECT_EQ(s.TrailingBytes, tail) << statics;
        EXPECT_EQ(WadImage(s), image) << statics;
    }
}

// A generated set whose every section holds something, so each field has a boundary of its own.
WadObjectSet FullWad() {
    SetShape shape;
    // Two texture rows make the texture field non-empty, so it has boundaries that can be cut.
    shape.TextureRows = 2;
    return GenerateObjectSet(shape).WadData;
}

TEST(WadMalformed, CutAnywhereInAFieldNamesThatFieldAndWhereItStarts) {
    const WadObjectSet full = FullWad();
    const Bytes image = WadImage(full);
    const std::vector<Field> fields = WadLayout(full);
    // The layout must tile the whole image, with its last field ending exactly at the last byte.
    ASSERT_EQ(fields.back().Offset + fields.back().Size, image.size());

    for (const Field& f : fields) {
        // Each field needs at least two bytes so that a cut one byte inside it is still inside it.
        ASSERT_GT(f.Size, 1u) << f.Name << " is empty; the shape should fill it";
        // The three cuts are: the field missing entirely, one byte of it present, and one byte
        // short of complete.
        for (const size_t cut : {f.Offset, f.Offset + 1, f.Offset + f.Size - 1}) {
            const Bytes truncated(image.begin(), image.begin() + static_cast<ptrdiff_t>(cut));
            WadObjectSet s = full;
            FileError err;
            ASSERT_FALSE(ParseWAD(SpanOf(truncated), s, err)) << f.Name << " cut at " << cut;
            EXPECT_EQ(err.Number, kErrorTruncated) << f.Name;
            EXPECT_NE(err.Description.find(f.Name), std::string::npos) << err.Description;
            // The error names where the field starts, not where the data was cut.
            EXPECT_NE(err.Description.find("byte offset " + std::to_string(f.Offset)),
                      std::string::npos)
                << err.Description;
            EXPECT_TRUE(s == full) << "a failed read must leave the record untouched";
        }
    }
}

// Value builds the bad count from its field and from the bytes that follow it. Number is the error
// expected.
struct CountCase {
    const char* Name;
    int32_t (*Value)(const Field& count, size_t remaining);  // remaining after the count
    int32_t Number;
    bool NamesSection;  // the error names the counted section rather than the count
};

const CountCase kCountCases[] = {
    {"OneMoreThanRemains",
     [](const Field& c, size_t remaining) {
         // One more element than all the remaining bytes could hold. For example, 100 bytes with
         // 8-byte elements gives 13, which needs 104 bytes.
         return static_cast<int32_t>(remaining / c.ElementSize + 1);
     },
     kErrorTruncated, true},
    {"Largest", [](const Field&, size_t) { return kMaxI32; }, kErrorTruncated, true},
    {"MinusOne", [](const Field&, size_t) { return -1; }, kErrorOutOfRange, false},
    {"MostNegative", [](const Field&, size_t) { return kMinI32; }, kErrorOutOfRange, false},
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.Name;
}

class WadBadCount : public testing::TestWithParam<CountCase> {};

TEST_P(WadBadCount, FailsNamingTheCountOrSection) {
    const CountCase c = GetParam();
    const WadObjectSet full = FullWad();
    const Bytes image = WadImage(full);
    const std::vector<Field> fields = WadLayout(full);
    for (const Field& count : fields) {
        // NumStatics is skipped because a negative statics count is valid. Its too-large case is
        // tested separately below.
        if (!count.IsCount || count.Name == "NumStatics") continue;
        // Bytes after this four-byte count up to the end of the image.
        const size_t remaining = image.size() - count.Offset - 4;
        int32_t value = c.Value(count, remaining);
        // NumTextureBytes counts bytes, not elements, so a positive element count is scaled by the
        // row size in 64 bits and clamped to kMaxI32 so that it cannot overflow.
        if (count.Name == "NumTextureBytes" && value > 0) {
            value = static_cast<int32_t>(
                std::min<int64_t>(kMaxI32, int64_t{value} * int64_t{kTextureRowBytes}));
        }
        const Bytes bad = WithI32At(image, count.Offset, value);
        WadObjectSet s;
        FileError err;
        ASSERT_FALSE(ParseWAD(SpanOf(bad), s, err)) << count.Name << " = " << value;

        // The section this count governs, which the positive cases expect the error to name
        // together with its offset.
        const Field section = SectionAfter(fields, count);
        // For NumMeshWords, a value above half of kMaxI32 is reported as kErrorCountTooLarge
        // naming the count, instead of the case's usual error.
        if (count.Name == "NumMeshWords" && value > kMaxI32 / 2) {
            EXPECT_EQ(err.Number, kErrorCountTooLarge);
            EXPECT_NE(err.Description.find(count.Name), std::string::npos) << err.Description;
            continue;
        }
        EXPECT_EQ(err.Number, c.Number) << count.Name << ": " << err.Description;
        const Field& named = c.NamesSection ? section : count;
        EXPECT_NE(err.Description.find(named.Name), std::string::npos) << err.Description;
        EXPECT_NE(err.Description.find("byte offset " + std::to_string(named.Offset)),
                  std::string::npos)
            << err.Description;
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, WadBadCount, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<CountCase>& i) { return i.param.Name; });

TEST(WadStatics, PositiveCountLargerThanWhatRemainsFails) {
    const WadObjectSet full = FullWad();
    const Bytes image = WadImage(full);
    const Field count = FieldNamed(WadLayout(full), "NumStatics");
    // The limits tested are one record beyond what the file holds, and the largest int32.
    for (const int32_t n : {full.NumStatics + 1, kMaxI32}) {
        WadObjectSet s;
        FileError err;
        EXPECT_FALSE(ParseWAD(SpanOf(WithI32At(image, count.Offset, n)), s, err));
        EXPECT_NE(err.Description.find("Statics"), std::string::npos) << err.Description;
    }
}

TEST(WadFile, ReadWADNamesTheFileAndCarriesNumberAndDescription) {
    TempDir dir;
    const std::string path = dir / "cut.wad";
    const Bytes image = WadImage(FullWad());
    // Only the first 100 bytes are written, so reading fails partway through.
    PutFile(path, Bytes(image.begin(), image.begin() + 100));

    WadObjectSet s;
    FileError err;
    EXPECT_FALSE(ReadWAD(path, s, err));
    EXPECT_EQ(err.File, path);
    EXPECT_EQ(err.Number, kErrorTruncated);
    EXPECT_FALSE(err.Description.empty());

    FileError missing;
    // A missing file also fails with its path recorded and a nonzero error number.
    EXPECT_FALSE(ReadWAD(dir / "none.wad", s, missing));
    EXPECT_EQ(missing.File, dir / "none.wad");
    EXPECT_NE(missing.Number, 0);
    EXPECT_FALSE(missing.Description.empty());
}

}  // namespace
