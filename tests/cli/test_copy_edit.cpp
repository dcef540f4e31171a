// copy, edit and export against what the core itself does with the same set, and against bytes
// written out by hand for a small set.

#include "anim/load.h"
#include "anim/ranges.h"
#include "anim/store.h"
#include "anim/transfer.h"
#include "anim/working.h"
#include "cli_harness.h"
#include "model/objectset.h"

namespace {

struct LoadedSet {
    ObjectSet Set;
    SampleToInfoTable SampleToInfo{};
};

LoadedSet Load(const std::string& was) {
    LoadedSet s;
    SetError err;
    EXPECT_TRUE(LoadObjectSet(was, s.Set, s.SampleToInfo, err)) << err.Error.Description;
    return s;
}

// The first moveable with at least minAnims animations; with lastRun, the one whose animations
// end the animation table (so their keyframe words run to the end of Keyframes).
int32_t PickMoveable(const WadObjectSet& wad, int32_t minAnims, bool lastRun = false) {
    return FindMoveable(wad, [&](int32_t, const AnimRun& run) {
        return run.Count >= minAnims && (!lastRun || run.First + run.Count == wad.NumAnimations);
    });
}

SetShape EditShape() {
    return Shape(7, 8, 6);
}

struct CopyCase {
    const char* Name;
    SetShape Shape;
    std::string Out;      // as given on the command line ("" = the set itself)
    std::string OutBase;  // the base path the files must appear under
};

std::vector<CopyCase> CopyCases() {
    SetShape plain;
    SetShape trailing;
    trailing.Seed = 3;
    trailing.Statics = 0;
    trailing.WadTrailingBytes = 13;
    trailing.SfxTrailingBytes = 7;
    SetShape emptyCompanions;
    emptyCompanions.Seed = 4;
    emptyCompanions.CompanionBytes = 0;
    return {
        {"with .was", plain, "copy.was", "copy."},
        {"without extension gets .was", plain, "copy", "copy."},
        {"other extension gets .was", plain, "copy.abc", "copy.abc."},
        {"capital .WAS kept", plain, "COPY.WAS", "COPY."},
        {"trailing bytes, no statics", trailing, "copy.was", "copy."},
        {"empty companions", emptyCompanions, "copy.was", "copy."},
        {"over itself", plain, "", "set."},
    };
}

}  // namespace

TEST_F(CliTest, CopyGivesIdenticalFiles) {
    for (const CopyCase& c : CopyCases()) {
        SCOPED_TRACE(c.Name);
        const std::string set = WriteSet(c.Shape, "set");
        const std::string reference = WriteSet(c.Shape, "reference");
        const CliRun run = Run({"copy", set, c.Out.empty() ? set : (Dir / c.Out).string()});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "");
        ExpectSameSet((Dir / "reference.").string(), (Dir / c.OutBase).string());
        for (const auto& entry : fs::directory_iterator(Dir)) fs::remove_all(entry.path());
    }
}

namespace {

// One --state or --import, in command-line order.
struct EditOp {
    bool Import;
    int32_t Position;
    int32_t Value;  // StateID for --state
};

enum class Order { None, Reverse, Rotate };

struct EditCase {
    const char* Name;
    Order OrderKind;
    std::vector<EditOp> Ops;
    const char* Links = nullptr;  // the --links value; none: not given
};

std::vector<int32_t> MakeOrder(Order kind, int32_t n) {
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = kind == Order::Reverse ? n - 1 - i : (i + 1) % n;
    return order;
}

std::string Join(const std::vector<int32_t>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
    return text;
}

// The .wad the core gives for the same edits: load, order, StateIDs and imports, write-back.
std::string ExpectedWad(const std::string& was, int32_t m, const EditCase& c,
                        const std::string& trl, LinkRule links) {
    LoadedSet s = Load(was);
    WorkingSet ws;
    LoadAnimations(ws, s.Set.WadData, m, s.SampleToInfo, SoundNameTable{});
    if (c.OrderKind != Order::None) ws.AnimOrder = MakeOrder(c.OrderKind, ws.NumWorkAnims);
    for (const EditOp& op : c.Ops) {
        if (op.Import) {
            FileError err;
            EXPECT_TRUE(ImportAnimation(ws, op.Position, trl, err)) << err.Description;
        } else {
            WorkAnimAt(ws, op.Position)->Animation.SetStateID(static_cast<int16_t>(op.Value));
        }
    }
    StoreAnimations(
        ws, s.Set.WadData, [](const std::string&) {}, links);
    MemorySink sink;
    EXPECT_TRUE(WriteWAD(sink, s.Set.WadData));
    return AsString(sink.Data);
}

}  // namespace

TEST_F(CliTest, EditGivesTheCoresWriteBack) {
    const std::vector<EditCase> cases = {
        {"no edits", Order::None, {}},
        {"order only", Order::Reverse, {}},
        {"states only", Order::None, {{false, 0, -7}, {false, 1, 32767}}},
        {"import only", Order::None, {{true, 1, 0}}},
        {"order, state and import", Order::Rotate, {{false, 0, -32768}, {true, 2, 0}}},
        {"state then import at one position", Order::Reverse, {{false, 1, 99}, {true, 1, 0}}},
        {"import then state at one position", Order::Reverse, {{true, 1, 0}, {false, 1, 99}}},
        {"order with links staying", Order::Rotate, {}, "stay"},
        {"order with links following", Order::Rotate, {}, "follow"},
        {"order, state and import with links following",
         Order::Reverse,
         {{false, 0, 5}, {true, 2, 0}},
         "follow"},
    };
    const std::string set = WriteSet(EditShape(), "set");
    const int32_t m = PickMoveable(Load(set).Set.WadData, 3);
    ASSERT_GE(m, 0);
    // The imported animation comes from another set, exported by the command line itself.
    SetShape donorShape = EditShape();
    donorShape.Seed = 99;
    const std::string donor = WriteSet(donorShape, "donor");
    const std::string trl = (Dir / "donor.trl").string();
    const int32_t dm = PickMoveable(Load(donor).Set.WadData, 1);
    ASSERT_EQ(Run({"export", donor, std::to_string(dm), "0", trl}).Status, 0);

    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args{"edit", set, std::to_string(m)};
        const int32_t n = MoveableAnimRun(Load(set).Set.WadData, m).Count;
        if (c.OrderKind != Order::None)
            args.push_back("--order=" + Join(MakeOrder(c.OrderKind, n)));
        for (const EditOp& op : c.Ops) {
            args.push_back(op.Import ? "--import" : "--state");
            args.push_back(std::to_string(op.Position) + "=" +
                           (op.Import ? trl : std::to_string(op.Value)));
        }
        if (c.Links) args.insert(args.end(), {"--links", c.Links});
        args.insert(args.end(), {"--out", (Dir / "out").string()});
        const CliRun run = Run(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        const bool follow = c.Links && std::string(c.Links) == "follow";
        const std::string expected =
            ExpectedWad(set, m, c, trl, follow ? LinkRule::Follow : LinkRule::Stay);
        EXPECT_TRUE(ReadFileBytes(Dir / "out.wad") == expected);
        // The generated moveable has links into its animations, so the rule shows.
        if (follow) {
            EXPECT_FALSE(expected == ExpectedWad(set, m, c, trl, LinkRule::Stay));
        }
        for (const char* ext : {"was", "swd", "sam", "sfx"})
            EXPECT_TRUE(ReadFileBytes(Dir / (std::string("out.") + ext)) ==
                        ReadFileBytes(Dir / (std::string("set.") + ext)))
                << ext;
        if (c.Ops.empty() && c.OrderKind == Order::None)
            ExpectSameSet((Dir / "set.").string(), (Dir / "out.").string());
    }
}

TEST_F(CliTest, ExportWritesTheCoresTransferFile) {
    const std::string set = WriteSet(EditShape(), "set");
    LoadedSet s = Load(set);
    const int32_t m = PickMoveable(s.Set.WadData, 3);
    WorkingSet ws;
    LoadAnimations(ws, s.Set.WadData, m, s.SampleToInfo, SoundNameTable{});
    for (int32_t p = 0; p < ws.NumWorkAnims; ++p) {
        const std::string out = (Dir / ("p" + std::to_string(p) + ".trl")).string();
        const std::string expected = (Dir / "expected.trl").string();
        ASSERT_EQ(Run({"export", set, std::to_string(m), std::to_string(p), out}).Status, 0);
        FileError err;
        ASSERT_TRUE(ExportAnimation(ws, p, expected, err));
        EXPECT_TRUE(ReadFileBytes(out) == ReadFileBytes(expected)) << "position " << p;
        EXPECT_EQ(ReadFileBytes(out).size(), 48 + 2 * WorkAnimAt(ws, p)->KeyframeWords.size());
    }
}

// An import sets KeyframesChanged, so the write-back appends every animation of the moveable
// to Keyframes and points its records there: the .wad cannot come back byte for byte. What
// must hold is that nothing else changes and the animations carry the same words and records.
TEST_F(CliTest, ExportThenImportKeepsTheAnimations) {
    const std::string set = WriteSet(EditShape(), "set");
    const LoadedSet before = Load(set);
    const WadObjectSet& wadBefore = before.Set.WadData;
    const int32_t m = PickMoveable(wadBefore, 2, /*lastRun=*/true);
    ASSERT_GE(m, 0);
    const AnimRun run = MoveableAnimRun(wadBefore, m);
    const int32_t p = 1;
    const std::string first = (Dir / "first.trl").string(), second = (Dir / "second.trl").string();
    ASSERT_EQ(Run({"export", set, std::to_string(m), std::to_string(p), first}).Status, 0);
    const CliRun edit = Run({"edit", set, std::to_string(m), "--import",
                             std::to_string(p) + "=" + first, "--out", (Dir / "out.was").string()});
    ASSERT_EQ(edit.Status, 0) << edit.Err;
    for (const char* ext : {"was", "swd", "sam", "sfx"})
        EXPECT_TRUE(ReadFileBytes(Dir / (std::string("out.") + ext)) ==
                    ReadFileBytes(Dir / (std::string("set.") + ext)));

    const LoadedSet after = Load((Dir / "out.was").string());
    WorkingSet wsBefore, wsAfter;
    LoadAnimations(wsBefore, wadBefore, m, before.SampleToInfo, SoundNameTable{});
    LoadAnimations(wsAfter, after.Set.WadData, m, after.SampleToInfo, SoundNameTable{});
    ASSERT_EQ(wsAfter.NumWorkAnims, run.Count);
    std::vector<int16_t> appended;
    for (int32_t i = 0; i < run.Count; ++i) {
        SCOPED_TRACE(i);
        WorkAnimation a = *WorkAnimAt(wsBefore, i), b = *WorkAnimAt(wsAfter, i);
        appended.insert(appended.end(), a.KeyframeWords.begin(), a.KeyframeWords.end());
        EXPECT_EQ(b.KeyframeWords, a.KeyframeWords);
        EXPECT_EQ(b.FrameCount, a.FrameCount);
        EXPECT_EQ(b.Animation.KeyframeOffset(),
                  2 * (wadBefore.NumKeyframeWords + static_cast<int32_t>(appended.size()) -
                       a.KeyframeWordCount));
        b.Animation.SetKeyframeOffset(a.Animation.KeyframeOffset());
        EXPECT_TRUE(b.Animation == a.Animation);
    }
    // Keyframes grew by the moveable's words, in list order, and nothing else in the .wad moved.
    WadObjectSet restored = after.Set.WadData;
    ASSERT_EQ(restored.NumKeyframeWords,
              wadBefore.NumKeyframeWords + static_cast<int32_t>(appended.size()));
    std::vector<int16_t> expectedKeyframes = wadBefore.Keyframes;
    expectedKeyframes.insert(expectedKeyframes.end(), appended.begin(), appended.end());
    EXPECT_EQ(restored.Keyframes, expectedKeyframes);
    restored.NumKeyframeWords = wadBefore.NumKeyframeWords;
    restored.Keyframes = wadBefore.Keyframes;
    for (int32_t i = 0; i < run.Count; ++i) {
        const auto a = static_cast<size_t>(run.First + i);
        restored.Animations[a].SetKeyframeOffset(wadBefore.Animations[a].KeyframeOffset());
    }
    EXPECT_TRUE(restored == wadBefore);

    // A second export differs from the first only in the record's KeyframeOffset.
    ASSERT_EQ(
        Run({"export", (Dir / "out.was").string(), std::to_string(m), std::to_string(p), second})
            .Status,
        0);
    std::string a = ReadFileBytes(first), b = ReadFileBytes(second);
    ASSERT_EQ(a.size(), b.size());
    const size_t offsetField = a.size() - sizeof(WadAnimation);
    EXPECT_NE(a.substr(offsetField, 4), b.substr(offsetField, 4));
    b.replace(offsetField, 4, a.substr(offsetField, 4));
    EXPECT_TRUE(a == b);
}

namespace {

// Bytes from hex pairs separated by blanks.
std::string Hex(const std::string& pairs) {
    std::string out;
    for (size_t i = 0; i + 1 < pairs.size(); i += 3) {
        out += static_cast<char>(std::stoi(pairs.substr(i, 2), nullptr, 16));
    }
    return out;
}

// Three animation records of moveable 0, byte by byte: KeyframeOffset, two bytes, StateID, a
// recognisable run of sixteen bytes, FrameStart, FrameEnd, NextAnimation, six zero bytes, no
// commands. Their keyframe words are 4, 2 and 6 of the twelve words 0x0100 to 0x010b.
const char* const kRec0 =
    "00 00 00 00 1e 05 0a 00 a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af "
    "00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00";
const char* const kRec1 =
    "08 00 00 00 1e 05 0b 00 b0 b1 b2 b3 b4 b5 b6 b7 b8 b9 ba bb bc bd be bf "
    "04 00 05 00 01 00 00 00 00 00 00 00 00 00 00 00";
const char* const kRec2 =
    "0c 00 00 00 1e 05 0c 00 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf "
    "06 00 0b 00 02 00 00 00 00 00 00 00 00 00 00 00";
// NumKeyframeWords and the twelve words as the .wad holds them.
const char* const kKeyframes =
    "0c 00 00 00 00 01 01 01 02 01 03 01 04 01 05 01 06 01 07 01 08 01 09 01 0a 01 0b 01";

ObjectSet HandWrittenSet() {
    SetShape shape;
    shape.Moveables = 2;
    shape.MaxAnimsPerMoveable = 1;
    shape.CommandsPerAnim = 0;
    shape.StateChanges = 1;
    shape.Dispatches = 1;
    ObjectSet set = GenerateObjectSet(shape);
    WadObjectSet& wad = set.WadData;
    wad.Animations.clear();
    for (const char* rec : {kRec0, kRec1, kRec2}) {
        const std::string bytes = Hex(rec);
        WadAnimation a;
        std::copy(bytes.begin(), bytes.end(), a.Bytes.begin());
        wad.Animations.push_back(a);
    }
    wad.NumAnimations = 3;
    wad.Moveables[0].SetAnimIndex(0);
    wad.Moveables[1].SetAnimIndex(-1);
    wad.Keyframes.clear();
    for (int16_t k = 0; k < 12; ++k) wad.Keyframes.push_back(static_cast<int16_t>(0x0100 + k));
    wad.NumKeyframeWords = 12;
    return set;
}

// Replaces the one place where from occurs in text.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(text.find(from, at + 1), std::string::npos);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

// The bytes a small set's edits and exports must give, written out by hand.
TEST_F(CliTest, EditAndExportGiveHandWrittenBytes) {
    const std::string set = WriteSet(HandWrittenSet(), "set");
    const std::string wad = ReadFileBytes(Dir / "set.wad");
    const std::string records = Hex(kRec0) + Hex(kRec1) + Hex(kRec2);

    // Animation 1: two keyframe words, frames 4 to 5, then its record.
    const std::string trl = (Dir / "one.trl").string();
    const CliRun exported = Run({"export", set, "0", "1", trl});
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    EXPECT_TRUE(ReadFileBytes(trl) == Hex("02 00 00 00 02 00 00 00 04 01 05 01") + Hex(kRec1));

    struct Case {
        const char* Name;
        std::vector<std::string> Edits;
        std::string Records;    // the three records after the edit
        std::string Keyframes;  // NumKeyframeWords and the words after the edit
    };
    const std::vector<Case> cases{
        {"order and a StateID",
         {"--order", "2,0,1", "--state", "1=-2"},
         Hex(kRec2) +
             Hex("00 00 00 00 1e 05 fe ff a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af "
                 "00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00") +
             Hex(kRec1),
         Hex(kKeyframes)},
        // An import appends every animation's words in list order and points each record at
        // its own: the imported copy of animation 1 at word 12, animation 1 at 14, 2 at 16.
        {"an import",
         {"--import", "0=" + trl},
         Hex("18 00 00 00 1e 05 0b 00 b0 b1 b2 b3 b4 b5 b6 b7 b8 b9 ba bb bc bd be bf "
             "04 00 05 00 01 00 00 00 00 00 00 00 00 00 00 00") +
             Hex("1c 00 00 00 1e 05 0b 00 b0 b1 b2 b3 b4 b5 b6 b7 b8 b9 ba bb bc bd be bf "
                 "04 00 05 00 01 00 00 00 00 00 00 00 00 00 00 00") +
             Hex("20 00 00 00 1e 05 0c 00 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf "
                 "06 00 0b 00 02 00 00 00 00 00 00 00 00 00 00 00"),
         Hex("16 00 00 00 00 01 01 01 02 01 03 01 04 01 05 01 06 01 07 01 08 01 09 01 0a 01 "
             "0b 01 04 01 05 01 04 01 05 01 06 01 07 01 08 01 09 01 0a 01 0b 01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args{"edit", set, "0"};
        args.insert(args.end(), c.Edits.begin(), c.Edits.end());
        args.insert(args.end(), {"--out", (Dir / "out").string()});
        const CliRun run = Run(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::string expected =
            Replaced(Replaced(wad, records, c.Records), Hex(kKeyframes), c.Keyframes);
        EXPECT_TRUE(ReadFileBytes(Dir / "out.wad") == expected);
        for (const char* ext : {"was", "swd", "sam", "sfx"})
            EXPECT_TRUE(ReadFileBytes(Dir / (std::string("out.") + ext)) ==
                        ReadFileBytes(Dir / (std::string("set.") + ext)))
                << ext;
    }
}
