/*
 * Checks the animation transfer file and its use from a working set. The file holds the word
 * count, the frame count, the keyframe words and then the 40-byte record, all low byte first, so
 * its size is 48 + 2 * count. Export and import take a list position and go through AnimOrder to
 * the loaded animation, and Reordered makes the two orders differ so that this step shows. A
 * failed read or a bad position must leave the working set and the target animation untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "test_anim_fixtures.h"

#include "anim/working.h"
#include "anim/transfer.h"

using animtest::Load;
using animtest::MakeSet;
using animtest::SetKeyframeRuns;
using animtest::TempFolder;

namespace {

// Reads the file as raw bytes so that the tests can compare exact layouts.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes in binary mode and replaces any file at the path; used to plant hand-made or lengthened
// files.
void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Every field differs from the others: the frame count's bytes come out as 04 03 02 01 in the
// file, the words cover a positive, a negative and a small value, and record byte b holds 0xA0 +
// b, so any byte that is misplaced or swapped shows up.
WorkAnimation ThreeWords() {
    WorkAnimation w;
    w.KeyframeWordCount = 3;
    w.FrameCount = 0x01020304;
    w.KeyframeWords = {0x0102, -2, 7};
    for (size_t b = 0; b < w.Animation.Bytes.size(); ++b) {
        w.Animation.Bytes[b] = static_cast<uint8_t>(0xA0 + b);
    }
    return w;
}

// The count is 3, then the frames low byte first, then 0x0102 as 02 01, -2 as FE FF and 7 as 07
// 00, then the 40 record bytes: 4 + 4 + 6 + 40 = 54 bytes.
TEST(TransferFile, LaysOutCountFramesWordsAndRecord) {
    TempFolder dir;
    const std::string path = dir.File("three.trl");
    FileError err;
    ASSERT_TRUE(WriteTransferFile(path, ThreeWords(), err)) << err.Description;
    Bytes expected = {3, 0, 0, 0, 4, 3, 2, 1, 0x02, 0x01, 0xFE, 0xFF, 7, 0};
    for (uint8_t b = 0; b < 40; ++b) expected.push_back(static_cast<uint8_t>(0xA0 + b));
    EXPECT_EQ(ReadAll(path), expected);
}

// The count and the words written follow KeyframeWords, not KeyframeWordCount. With 9 declared and
// 2 held the file is 48 + 2 * 2 = 52 bytes and its count reads 2, and every case reads back.
TEST(TransferFile, WritesTheWordsItHolds) {
    struct Case {
        const char* Name;
        int32_t DeclaredCount;
        size_t WordsHeld;
        size_t FileBytes;
    };
    const std::vector<Case> cases = {
        {"no words", 0, 0, 48},
        {"negative count", -4, 0, 48},
        {"count above the words held", 9, 2, 52},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        WorkAnimation w;
        w.KeyframeWordCount = c.DeclaredCount;
        w.KeyframeWords.assign(c.WordsHeld, int16_t{5});
        const std::string path = dir.File("held.trl");
        FileError err;
        ASSERT_TRUE(WriteTransferFile(path, w, err)) << c.Name;
        const Bytes bytes = ReadAll(path);
        EXPECT_EQ(bytes.size(), c.FileBytes) << c.Name;
        EXPECT_EQ(GetI32(bytes.data()), static_cast<int32_t>(c.WordsHeld)) << c.Name;
        WorkAnimation back;
        EXPECT_TRUE(ReadTransferFile(path, back, err)) << c.Name;
    }
}

// Five bytes after the record are ignored, because reading stops at 48 + 2 * count.
TEST(TransferFile, ReadsOnlyTheDeclaredContent) {
    TempFolder dir;
    const std::string path = dir.File("long.trl");
    FileError err;
    ASSERT_TRUE(WriteTransferFile(path, ThreeWords(), err));
    Bytes bytes = ReadAll(path);
    bytes.insert(bytes.end(), {9, 9, 9, 9, 9});
    WriteAll(path, bytes);
    WorkAnimation w;
    ASSERT_TRUE(ReadTransferFile(path, w, err)) << err.Description;
    EXPECT_EQ(w, ThreeWords());
}

// A 500-byte file at the path is cut to the new 54 bytes, not overwritten in place.
TEST(TransferFile, ReplacesALongerFile) {
    TempFolder dir;
    const std::string path = dir.File("old.trl");
    WriteAll(path, Bytes(500, 1));
    FileError err;
    ASSERT_TRUE(WriteTransferFile(path, ThreeWords(), err));
    EXPECT_EQ(ReadAll(path).size(), 54u);
}

// The parent folder does not exist, so the write fails and the error names the file.
TEST(TransferFile, UnwritablePlaceIsAnError) {
    TempFolder dir;
    const std::string path = dir.File("missing-folder/a.trl");
    FileError err;
    EXPECT_FALSE(WriteTransferFile(path, ThreeWords(), err));
    EXPECT_FALSE(err.Description.empty());
    EXPECT_NE(err.File.find("a.trl"), std::string::npos);
}

// A working set with three animations, the list reordered.
WorkingSet Reordered() {
    WadObjectSet set = MakeSet({0}, 4);
    SetKeyframeRuns(set, {2, 3, 4, 5});
    WorkingSet ws;
    Load(ws, set, 0);
    ws.AnimOrder = {3, 0, 2, 1};
    return ws;
}

// Importing back what was just exported changes no data, yet KeyframesChanged is still set.
TEST(TransferFile, ExportImportLeavesTheAnimationAsItWas) {
    TempFolder dir;
    const std::string path = dir.File("round.trl");
    WorkingSet ws = Reordered();
    const WorkingSet before = ws;
    FileError err;
    ASSERT_TRUE(ExportAnimation(ws, 0, path, err)) << err.Description;
    // The line "Animation 3" is at position 0: the file holds the animation loaded as 3.
    EXPECT_EQ(ReadAll(path).size(), 48u + 2 * 5);
    ASSERT_TRUE(ImportAnimation(ws, 0, path, err)) << err.Description;
    EXPECT_EQ(ws.WorkAnims, before.WorkAnims);
    EXPECT_EQ(ws.AnimOrder, before.AnimOrder);
    EXPECT_TRUE(ws.KeyframesChanged);
}

// Position 3 holds loaded index 1 (AnimOrder {3, 0, 2, 1}), so WorkAnims[1] is the one replaced.
TEST(TransferFile, ImportReplacesTheSelectedAnimation) {
    TempFolder dir;
    const std::string path = dir.File("three.trl");
    FileError err;
    ASSERT_TRUE(WriteTransferFile(path, ThreeWords(), err));
    WorkingSet ws = Reordered();
    const WorkingSet before = ws;
    ASSERT_TRUE(ImportAnimation(ws, 3, path, err));
    EXPECT_EQ(ws.WorkAnims[1], ThreeWords());
    for (size_t i : {0u, 2u, 3u}) EXPECT_EQ(ws.WorkAnims[i], before.WorkAnims[i]) << i;
}

// A run of zeros whose first four bytes, when there are four, hold count.
Bytes TransferBytes(int32_t count, size_t totalBytes) {
    Bytes b(totalBytes, 0);
    if (totalBytes >= 4) PutI32(b.data(), count);
    return b;
}

// Each file is shorter than 48 + 2 * count, or its count is negative or too large: 47 bytes lack
// the record, and 53 bytes fall one short of the 54 that three words need. Both the import at
// position 1 and the direct read must fail and name the path.
TEST(TransferFile, BadFileChangesNothing) {
    struct Case {
        const char* Name;
        bool Exists;
        Bytes Content;
    };
    const std::vector<Case> cases = {
        {"missing", false, {}},
        {"empty", true, {}},
        {"shorter than the header", true, TransferBytes(0, 6)},
        {"shorter than the record", true, TransferBytes(0, 47)},
        {"words cut short", true, TransferBytes(3, 53)},
        {"negative count", true, TransferBytes(-1, 100)},
        {"most negative count", true, TransferBytes(INT32_MIN, 100)},
        {"impossible count", true, TransferBytes(INT32_MAX, 100)},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("bad.trl");
        std::filesystem::remove(path);
        if (c.Exists) WriteAll(path, c.Content);
        WorkingSet ws = Reordered();
        const WorkingSet before = ws;
        FileError err;
        EXPECT_FALSE(ImportAnimation(ws, 1, path, err)) << c.Name;
        EXPECT_EQ(err.File, path) << c.Name;
        EXPECT_FALSE(err.Description.empty()) << c.Name;
        EXPECT_EQ(ws.WorkAnims, before.WorkAnims) << c.Name;
        EXPECT_FALSE(ws.KeyframesChanged) << c.Name;

        WorkAnimation out = ThreeWords();
        EXPECT_FALSE(ReadTransferFile(path, out, err)) << c.Name;
        EXPECT_EQ(out, ThreeWords()) << c.Name;
    }
}

// A short file's message gives the size needed (54) and the size found (53). A negative count's
// message gives the count itself.
TEST(TransferFile, ErrorsSayWhatIsWrong) {
    TempFolder dir;
    const std::string path = dir.File("short.trl");
    WriteAll(path, TransferBytes(3, 53));
    WorkAnimation out;
    FileError err;
    ASSERT_FALSE(ReadTransferFile(path, out, err));
    EXPECT_EQ(err.Number, kErrorTruncated);
    EXPECT_NE(err.Description.find("54"), std::string::npos) << err.Description;
    EXPECT_NE(err.Description.find("53"), std::string::npos) << err.Description;

    WriteAll(path, TransferBytes(-2, 60));
    ASSERT_FALSE(ReadTransferFile(path, out, err));
    EXPECT_EQ(err.Number, kErrorOutOfRange);
    EXPECT_NE(err.Description.find("-2"), std::string::npos) << err.Description;
}

// Positions before the list, at its length and far past it fail for both directions, and the
// export creates no file.
TEST(TransferFile, NoAnimationAtThePositionChangesNothing) {
    TempFolder dir;
    const std::string path = dir.File("none.trl");
    FileError err;
    ASSERT_TRUE(WriteTransferFile(path, ThreeWords(), err));
    WorkingSet ws = Reordered();
    const WorkingSet before = ws;
    for (int32_t p : {-1, 4, INT32_MAX}) {
        EXPECT_FALSE(ImportAnimation(ws, p, path, err)) << p;
        EXPECT_FALSE(ExportAnimation(ws, p, dir.File("out.trl"), err)) << p;
    }
    EXPECT_EQ(ws.WorkAnims, before.WorkAnims);
    EXPECT_FALSE(ws.KeyframesChanged);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.trl")));
}

// The expectations show a space before a non-negative StateID and the minus sign in its place for
// a negative one. WorkAnimAt gives nullptr once AnimOrder names an index past WorkAnims.
TEST(AnimListLine, NamesTheLoadedIndexAndStateID) {
    WorkingSet ws = Reordered();
    ws.WorkAnims[3].Animation.SetStateID(12);
    ws.WorkAnims[0].Animation.SetStateID(-5);
    EXPECT_EQ(AnimListLine(ws, 0), "Animation 3 - StateID 12");
    EXPECT_EQ(AnimListLine(ws, 1), "Animation 0 - StateID-5");
    EXPECT_EQ(AnimListLine(ws, 4), "");
    EXPECT_EQ(AnimListLine(ws, -1), "");
    EXPECT_EQ(WorkAnimAt(ws, 2), &ws.WorkAnims[2]);
    ws.AnimOrder[2] = 9;
    EXPECT_EQ(WorkAnimAt(ws, 2), nullptr);
}

}  // namespace
