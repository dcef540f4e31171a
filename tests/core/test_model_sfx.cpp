// The .sfx reader and writer, and the SampleToInfo table built from its sound infos.

#include <gtest/gtest.h>

#include <limits>

#include "model/sfx.h"
#include "test_model_support.h"

using namespace modeltest;

namespace {

// Extremes of a 32-bit count, written into the image to test the readers' range checks.
constexpr int32_t kMinI32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxI32 = std::numeric_limits<int32_t>::max();

// A sound info with only its first sample and flags set; FillSampleToInfo takes the range it
// covers from these two.
SfxSoundInfo Info(int16_t firstSample, uint8_t flags) {
    SfxSoundInfo info;
    info.SetFirstSample(firstSample);
    info.SetFlags(flags);
    return info;
}

// The sound map is filled with -1 and NumSoundInfos is set from the vector, so the count and the
// contents agree.
SfxSoundSet WithInfos(std::vector<SfxSoundInfo> infos) {
    SfxSoundSet s;
    s.SoundMap.fill(-1);
    s.NumSoundInfos = static_cast<int32_t>(infos.size());
    s.SoundInfos = std::move(infos);
    return s;
}

// Puts a sample count into bits 2 to 6 of the flags: for example, 3 gives 0x0C. These are the bits
// the 0x7C mask case below reads as 31 samples.
uint8_t SamplesFlag(int n) {
    return static_cast<uint8_t>(n << 2);
}

class SfxRoundTrip : public testing::TestWithParam<NamedShape> {};

TEST_P(SfxRoundTrip, WritesBackEveryByteItRead) {
    const SfxSoundSet generated = GenerateObjectSet(GetParam().Shape).SfxData;
    const Bytes image = SfxImage(generated);

    SfxSoundSet parsed;
    FileError err;
    ASSERT_TRUE(ParseSFX(SpanOf(image), parsed, err)) << err.Description;
    // The parsed set must equal the generated one field by field, and writing it again must give
    // the same bytes.
    EXPECT_TRUE(parsed == generated);
    EXPECT_EQ(SfxImage(parsed), image);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SfxRoundTrip, testing::ValuesIn(Shapes()), ShapeName);

// Real sets have no sound infos and no samples, with bytes after the sample count.
TEST(SfxEmptySections, NoInfosNoSamplesAndTrailingBytesRoundTrip) {
    // Checks an image with no trailing bytes and one with 12.
    for (const size_t tail : {size_t{0}, size_t{12}}) {
        SfxSoundSet s = WithInfos({});
        s.TrailingBytes.assign(tail, 0);
        const Bytes image = SfxImage(s);
        // 748 is the 740-byte SoundMap plus the two 4-byte counts, with both sections empty.
        ASSERT_EQ(image.size(), 748u + tail);

        SfxSoundSet parsed;
        FileError err;
        ASSERT_TRUE(ParseSFX(SpanOf(image), parsed, err)) << err.Description;
        EXPECT_EQ(parsed.NumSoundInfos, 0);
        EXPECT_EQ(parsed.NumSamples, 0);
        EXPECT_EQ(parsed.TrailingBytes.size(), tail);
        EXPECT_EQ(SfxImage(parsed), image);
    }
}

TEST(SfxMalformed, CutAnywhereInAFieldNamesThatFieldAndWhereItStarts) {
    const SfxSoundSet full = GenerateObjectSet(SetShape{}).SfxData;
    const Bytes image = SfxImage(full);
    const std::vector<Field> fields = SfxLayout(full);
    for (const Field& f : fields) {
        // Cuts at the first byte of the field and at its last byte, so the field is incomplete in
        // both cases.
        for (const size_t cut : {f.Offset, f.Offset + f.Size - 1}) {
            const Bytes truncated(image.begin(), image.begin() + static_cast<ptrdiff_t>(cut));
            SfxSoundSet s = full;
            FileError err;
            ASSERT_FALSE(ParseSFX(SpanOf(truncated), s, err)) << f.Name << " cut at " << cut;
            EXPECT_EQ(err.Number, kErrorTruncated);
            EXPECT_NE(err.Description.find(f.Name), std::string::npos) << err.Description;
            EXPECT_NE(err.Description.find("byte offset " + std::to_string(f.Offset)),
                      std::string::npos)
                << err.Description;
            // s starts as full, and a failed parse must leave it unchanged.
            EXPECT_TRUE(s == full);
        }
    }
}

// The count of elements that fit in the bytes after the 4-byte count, plus one. For example, 40
// bytes left with 8-byte elements gives 40 / 8 + 1 = 6: one more than fits.
int32_t OneMoreThanRemains(const Bytes& image, const Field& count) {
    return static_cast<int32_t>((image.size() - count.Offset - 4) / count.ElementSize + 1);
}

TEST(SfxMalformed, BadCountsFail) {
    const SfxSoundSet full = GenerateObjectSet(SetShape{}).SfxData;
    const Bytes image = SfxImage(full);
    const std::vector<Field> fields = SfxLayout(full);
    struct Case {
        const char* Count;
        int32_t Value;
        int32_t Number;
    };
    // A negative count is out of range and names the count itself. A count too large for the file
    // is reported as truncation, naming the section that follows.
    const Case cases[] = {
        {"NumSoundInfos", -1, kErrorOutOfRange},
        {"NumSoundInfos", kMinI32, kErrorOutOfRange},
        {"NumSoundInfos", kMaxI32, kErrorTruncated},
        {"NumSoundInfos", OneMoreThanRemains(image, FieldNamed(fields, "NumSoundInfos")),
         kErrorTruncated},
        {"NumSamples", -1, kErrorOutOfRange},
        {"NumSamples", kMinI32, kErrorOutOfRange},
        {"NumSamples", kMaxI32, kErrorTruncated},
        {"NumSamples", OneMoreThanRemains(image, FieldNamed(fields, "NumSamples")),
         kErrorTruncated},
    };
    for (const Case& c : cases) {
        const Field count = FieldNamed(fields, c.Count);
        SfxSoundSet s;
        FileError err;
        EXPECT_FALSE(ParseSFX(SpanOf(WithI32At(image, count.Offset, c.Value)), s, err))
            << c.Count << " = " << c.Value;
        EXPECT_EQ(err.Number, c.Number) << c.Count << " = " << c.Value << ": " << err.Description;
        // Out-of-range errors name the count field; truncation names the section after it.
        const Field& named = c.Number == kErrorOutOfRange ? count : SectionAfter(fields, count);
        EXPECT_NE(err.Description.find(named.Name), std::string::npos) << err.Description;
    }
}

struct SampleCase {
    const char* Name;
    std::vector<SfxSoundInfo> Infos;
    std::vector<std::pair<int, int32_t>> Expected;  // sample, info index
    std::vector<int> Untouched;                     // samples that keep their old entry
};

void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.Name;
}

class SampleToInfoCases : public testing::TestWithParam<SampleCase> {};

TEST_P(SampleToInfoCases, RecordsTheOwningInfo) {
    const SampleCase& c = GetParam();
    SampleToInfoTable table;
    table.fill(-7);  // entries that no info covers keep this
    FillSampleToInfo(WithInfos(c.Infos), table);
    for (const auto& [sample, info] : c.Expected) {
        EXPECT_EQ(table[static_cast<size_t>(sample)], info) << "sample " << sample;
    }
    for (const int sample : c.Untouched) {
        EXPECT_EQ(table[static_cast<size_t>(sample)], -7) << "sample " << sample;
    }
}

std::vector<SampleCase> SampleCases() {
    std::vector<SampleCase> cases;
    // 0x83 & 0x7C is 0, so the info covers no sample, and samples 4 to 6 keep -7.
    cases.push_back({"FlagsWithoutCountBitsCoverNothing", {Info(5, 0x83)}, {}, {4, 5, 6}});

    // Bits 2 to 6 all set give 31 samples, so samples 10 to 40 belong to info 0, and 9 and 41 are
    // not touched.
    SampleCase all{"FlagsMaskGives31Samples", {Info(10, 0x7C)}, {}, {9, 41}};
    for (int s = 10; s <= 40; ++s) all.Expected.push_back({s, 0});
    cases.push_back(all);

    // Info 0 covers samples 5 and 6 and info 1 covers 6, so 6 ends up with 1 because it was
    // written last.
    cases.push_back({"LaterInfoWinsWhereRangesOverlap",
                     {Info(5, SamplesFlag(2)), Info(6, SamplesFlag(1))},
                     {{5, 0}, {6, 1}},
                     {4, 7}});
    // Info 0 covers 399 to 402, of which 399 and 400 are checked. Info 1 covers -2 to 1, so only 0
    // and 1 are written. The two extreme infos write nothing, since 2 and 398 stay -7.
    cases.push_back({"SamplesOutsideTheTableAreSkipped",
                     {Info(399, SamplesFlag(4)), Info(-2, SamplesFlag(4)),
                      Info(std::numeric_limits<int16_t>::max(), 0x7C),
                      Info(std::numeric_limits<int16_t>::min(), 0x7C)},
                     {{399, 0}, {400, 0}, {0, 1}, {1, 1}},
                     {2, 398}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleToInfoCases, testing::ValuesIn(SampleCases()),
                         [](const testing::TestParamInfo<SampleCase>& i) { return i.param.Name; });

// A second fill writes only the samples its infos cover; entries from the first fill stay
// everywhere else.
TEST(SampleToInfo, ASecondFillKeepsTheEntriesItDoesNotCover) {
    SampleToInfoTable table{};
    // First file: infos 0..6 cover samples 0 to 20, three each.
    std::vector<SfxSoundInfo> first;
    for (int i = 0; i < 7; ++i) first.push_back(Info(static_cast<int16_t>(3 * i), SamplesFlag(3)));
    FillSampleToInfo(WithInfos(first), table);
    // Second file: one info covering samples 0 to 9.
    FillSampleToInfo(WithInfos({Info(0, SamplesFlag(10))}), table);

    for (int s = 0; s <= 9; ++s) EXPECT_EQ(table[static_cast<size_t>(s)], 0) << s;
    // Samples 10 to 20 keep the first file's owner, for example 10 / 3 = 3 and 20 / 3 = 6.
    for (int s = 10; s <= 20; ++s) EXPECT_EQ(table[static_cast<size_t>(s)], s / 3) << s;
    // Sample 21 was covered by neither fill, so it keeps the 0 from table{}.
    EXPECT_EQ(table[21], 0);
}

}  // namespace
