#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "anim/links.h"
#include "anim/load.h"
#include "anim/scan.h"
#include "anim/store.h"
#include "anim/working.h"
#include "preview/pose.h"
#include "test_anim_fixtures.h"

using animtest::Load;
using animtest::MakeSet;
using animtest::SetKeyframeRuns;
using animtest::SetKeyframes;

namespace {

// Words first .. first + count - 1 of the fixture's Keyframes (word k holds k).
std::vector<int16_t> WordsFrom(int32_t first, int32_t count) {
    std::vector<int16_t> words;
    for (int32_t k = 0; k < count; ++k) words.push_back(static_cast<int16_t>(first + k));
    return words;
}

struct KeyframeCase {
    const char* Name;
    std::vector<int32_t> Offsets;  // byte offsets of animations 0, 1, ...
    int32_t NumKeyframeWords;
    int32_t Animation;
    int32_t ExpectedCount;
    int32_t ExpectedFirstWord;
};

TEST(LoadAnimations, KeyframeWordCountsFromHalvedOffsets) {
    const std::vector<KeyframeCase> cases = {
        {"successive offsets", {400, 460}, 1000, 0, 30, 200},
        {"last animation", {0, 1800}, 1000, 1, 100, 900},
        {"equal offsets", {400, 400, 500}, 1000, 0, 0, 0},
        // 230 - 200.5 = 29.5 goes to 30, and the start 200.5 to 200.
        {"odd offset, ties up", {401, 460}, 1000, 0, 30, 200},
        // 230 - 201.5 = 28.5 goes to 28, and the start 201.5 to 202.
        {"odd offset, ties down", {403, 460}, 1000, 0, 28, 202},
        {"odd last offset", {0, 1801}, 1000, 1, 100, 900},
        // Ranges reaching outside Keyframes keep only the words inside.
        {"range past the end", {1900, 2100}, 1000, 0, 50, 950},
        {"last range past the end", {0, 2200}, 1000, 1, 0, 0},
        {"range before the start", {-20, 40}, 1000, 0, 20, 0},
        // Offsets that stop growing in record order (a moveable whose words a write-back
        // moved to the end): the nearest offset above an animation's own ends its words.
        {"next offset lower", {400, 300}, 1000, 0, 800, 200},
        {"last offset below others", {400, 300}, 1000, 1, 50, 150},
        {"nearest offset above, not the next", {100, 900, 300}, 1000, 0, 100, 50},
        {"offsets all going down", {500, 400, 300, 200, 100}, 1000, 2, 50, 150},
        {"offsets all going down, last", {500, 400, 300, 200, 100}, 1000, 4, 50, 50},
        {"offsets all going down, first", {500, 400, 300, 200, 100}, 1000, 0, 750, 250},
    };
    for (const KeyframeCase& c : cases) {
        const auto n = static_cast<int32_t>(c.Offsets.size());
        WadObjectSet set = MakeSet({0}, n);
        SetKeyframes(set, c.NumKeyframeWords, c.Offsets);
        WorkingSet ws;
        Load(ws, set, 0);
        ASSERT_EQ(ws.NumWorkAnims, n) << c.Name;
        const WorkAnimation& w = ws.WorkAnims[static_cast<size_t>(c.Animation)];
        EXPECT_EQ(w.KeyframeWordCount, c.ExpectedCount) << c.Name;
        EXPECT_EQ(w.KeyframeWords, WordsFrom(c.ExpectedFirstWord, c.ExpectedCount)) << c.Name;
    }
}

// The same rule, the slow way: the next record's offset when it is not below the animation's
// own, the nearest offset above it among all records, and the end of Keyframes, whichever is
// lowest; halves rounded to even; words outside Keyframes dropped.
int32_t ReferenceCount(const std::vector<int32_t>& offsets, int32_t words, size_t a) {
    const bool grows = std::is_sorted(offsets.begin(), offsets.end());
    const int64_t own = offsets[a];
    int64_t end = 2 * static_cast<int64_t>(words);
    if (a + 1 < offsets.size() && (grows || offsets[a + 1] >= own)) end = offsets[a + 1];
    for (int32_t o : offsets) {
        if (o > own) end = std::min<int64_t>(end, o);
    }
    const auto half = [](int64_t bytes) {
        return static_cast<int64_t>(std::nearbyint(static_cast<double>(bytes) / 2.0));
    };
    const int64_t first = half(own);
    const int64_t last = std::min<int64_t>(first + half(end - own), words);
    return static_cast<int32_t>(std::max<int64_t>(last - std::max<int64_t>(first, 0), 0));
}

TEST(LoadAnimations, KeyframeCountsMatchTheRuleForShuffledOffsets) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const auto n = static_cast<int32_t>(2 + random() % 12);
        std::vector<int32_t> offsets;
        for (int32_t a = 0; a < n; ++a)
            offsets.push_back(static_cast<int32_t>(random() % 400) - 20);
        if (round % 3 == 0) std::sort(offsets.begin(), offsets.end());
        WadObjectSet set = MakeSet({0}, n);
        SetKeyframes(set, 180, offsets);
        WorkingSet ws;
        Load(ws, set, 0);
        for (size_t a = 0; a < offsets.size(); ++a) {
            ASSERT_EQ(ws.WorkAnims[a].KeyframeWordCount, ReferenceCount(offsets, 180, a))
                << "round " << round << ", animation " << a;
        }
    }
}

TEST(LoadAnimations, FrameCountFromSixteenBitFrames) {
    const std::vector<std::array<int32_t, 3>> cases = {
        {0, 24, 25}, {7, 7, 1}, {-32768, 32767, 65536}, {10, 5, -4}};
    for (const auto& [start, end, expected] : cases) {
        WadObjectSet set = MakeSet({0}, 1);
        set.Animations[0].SetFrameStart(static_cast<int16_t>(start));
        set.Animations[0].SetFrameEnd(static_cast<int16_t>(end));
        WorkingSet ws;
        Load(ws, set, 0);
        EXPECT_EQ(ws.WorkAnims[0].FrameCount, expected) << start << ".." << end;
        // The details and the preview count the same frames; the preview plays at least one.
        const auto details = DescribeAnimation(ws, set, 0, LinkRule::Stay, Catalogue());
        ASSERT_TRUE(details);
        EXPECT_EQ(details->FrameCount, expected) << start << ".." << end;
        EXPECT_EQ(PlayedFrames(set.Animations[0]), std::max(expected, 1)) << start << ".." << end;
    }
}

TEST(LoadAnimations, CopiesTheMoveablesRecordsInOrder) {
    WadObjectSet set = MakeSet({0, -1, 3, 5}, 8);
    SetKeyframeRuns(set, {4, 4, 4, 6, 2, 8, 8, 8});
    WorkingSet ws;
    ws.KeyframesChanged = true;
    ws.AnimOrder = {1, 0, 2};
    const LoadResult r = Load(ws, set, 2);

    EXPECT_EQ(ws.CurObject, 3);
    ASSERT_EQ(ws.NumWorkAnims, 2);
    ASSERT_EQ(ws.WorkAnims.size(), 2u);
    EXPECT_EQ(ws.WorkAnims[0].Animation, set.Animations[3]);
    EXPECT_EQ(ws.WorkAnims[1].Animation, set.Animations[4]);
    EXPECT_EQ(ws.WorkAnims[0].KeyframeWords, WordsFrom(12, 6));
    EXPECT_EQ(ws.WorkAnims[1].KeyframeWords, WordsFrom(18, 2));
    EXPECT_EQ(ws.AnimOrder, (std::vector<int32_t>{0, 1}));
    EXPECT_FALSE(ws.KeyframesChanged);
    EXPECT_TRUE(r.SoundLines.empty());
    EXPECT_TRUE(r.Report.Empty());
}

// A working set that belongs to an earlier selection, to see what an extraction leaves alone.
WorkingSet EarlierSelection() {
    WorkingSet ws;
    ws.WorkAnims.resize(2);
    ws.WorkAnims[1].KeyframeWordCount = 1;
    ws.WorkAnims[1].KeyframeWords = {42};
    ws.AnimOrder = {1, 0};
    ws.NumWorkAnims = 2;
    ws.CurObject = 9;
    ws.KeyframesChanged = true;
    ws.SoundSeen.fill(3);
    return ws;
}

struct EmptyCase {
    const char* Name;
    std::vector<int16_t> AnimIndex;
    int32_t NumAnimations;
    int32_t Moveable;
    int32_t CurObject;
};

TEST(LoadAnimations, MoveableWithoutAnimationsKeepsTheOldWorkAnims) {
    const std::vector<EmptyCase> cases = {
        {"AnimIndex -1", {0, -1, 4}, 6, 1, 2},
        {"count -1", {5, 4}, 8, 0, 1},
        {"count below -1", {5, 2}, 8, 0, 1},
        {"start past the last record", {0, 30}, 25, 1, 2},
        {"moveable index -1", {0}, 3, -1, 0},
        {"moveable index past the end", {0}, 3, 1, 0},
        {"largest moveable index", {0}, 3, INT32_MAX, 0},
    };
    for (const EmptyCase& c : cases) {
        const WadObjectSet set = MakeSet(c.AnimIndex, c.NumAnimations);
        WorkingSet ws = EarlierSelection();
        const WorkingSet before = ws;
        const LoadResult r = Load(ws, set, c.Moveable);
        EXPECT_EQ(ws.CurObject, c.CurObject) << c.Name;
        EXPECT_EQ(ws.NumWorkAnims, 0) << c.Name;
        for (int32_t seen : ws.SoundSeen) EXPECT_EQ(seen, -1) << c.Name;
        EXPECT_EQ(ws.WorkAnims, before.WorkAnims) << c.Name;
        EXPECT_EQ(ws.AnimOrder, before.AnimOrder) << c.Name;
        EXPECT_TRUE(ws.KeyframesChanged) << c.Name;
        EXPECT_TRUE(r.SoundLines.empty()) << c.Name;
    }
}

TEST(LoadAnimations, RunPastTheLastRecordLoadsWhatExists) {
    WadObjectSet set = MakeSet({-2, 3}, 5);
    SetKeyframeRuns(set, {2, 2, 2, 2, 2});
    WorkingSet ws;
    Load(ws, set, 0);
    ASSERT_EQ(ws.NumWorkAnims, 3);
    EXPECT_EQ(ws.WorkAnims[0].Animation, set.Animations[0]);

    WadObjectSet longCount = MakeSet({1}, 4);
    longCount.NumAnimations = 50;
    Load(ws, longCount, 0);
    EXPECT_EQ(ws.NumWorkAnims, 3);
}

TEST(LoadAnimations, SelectingAgainGivesTheSameWorkingSet) {
    WadObjectSet set = MakeSet({0, 3}, 6);
    SetKeyframeRuns(set, {10, 20, 30, 5, 5, 5});
    WorkingSet first;
    Load(first, set, 0);
    WorkingSet again = first;
    again.AnimOrder = {2, 1, 0};
    again.KeyframesChanged = true;
    Load(again, set, 0);
    EXPECT_EQ(again.WorkAnims, first.WorkAnims);
    EXPECT_EQ(again.AnimOrder, first.AnimOrder);
    EXPECT_FALSE(again.KeyframesChanged);
}

}  // namespace

// The ranges are reported before the extraction limits them to Keyframes, so a malformed set
// shows where its words would lie.
TEST(MoveableKeyframeRanges, ReportsRangesBeforeLimitingThem) {
    WadObjectSet set = MakeSet({0, 2}, 4);
    // Second moveable: its first animation starts past the end of the 50 words; the last
    // animation's offset comes before its neighbour's, so its words end at the nearest offset
    // above its own.
    SetKeyframes(set, 50, {0, 40, 120, 20});
    const std::vector<KeyframeWordRange> first = MoveableKeyframeRanges(set, 0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].First, 0);
    EXPECT_EQ(first[0].Count, 10);  // ends at offset 20, the nearest above 0
    EXPECT_EQ(first[1].First, 20);
    EXPECT_EQ(first[1].Count, 40);  // bytes 40 to 120, where the next record begins
    const std::vector<KeyframeWordRange> second = MoveableKeyframeRanges(set, 1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].First, 60);
    EXPECT_EQ(second[0].Count, -10);  // ends at the end of Keyframes, 50 words
    EXPECT_EQ(second[1].First, 10);
    EXPECT_EQ(second[1].Count, 10);
    EXPECT_TRUE(MoveableKeyframeRanges(set, 5).empty());
}
