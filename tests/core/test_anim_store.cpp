/*
 * Tests for writing a loaded moveable's working animations back into a WadObjectSet with
 * StoreAnimations and AppendKeyframes, and for the progress texts reported along the way. Each
 * test builds a set with MakeSet and SetKeyframeRuns, then fills a WorkingSet with Load. It edits
 * AnimOrder, WorkAnims or KeyframesChanged, stores, and compares the result with a copy taken
 * before. CurObject, AnimOrder, WorkAnims and KeyframesChanged are the working state a store reads
 * and updates. ImportedAndStored stores once so that later tests can check what a second store
 * does.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "test_anim_fixtures.h"

#include "anim/working.h"
#include "anim/store.h"

using animtest::Load;
using animtest::MakeSet;
using animtest::SetKeyframeRuns;

namespace {

// Records the progress texts a write-back reports.
struct Captions {
    std::vector<std::string> Texts;
    // The lambda captures this, so the Captions object must outlive every store that uses the
    // callback; texts are kept in the order they are reported.
    StoreProgress Callback() {
        return [this](const std::string& t) { Texts.push_back(t); };
    }
};

TEST(StoreAnimations, NothingSelectedChangesNothing) {
    WadObjectSet set = MakeSet({0}, 3);
    SetKeyframeRuns(set, {1, 2, 3});
    WorkingSet ws;
    Load(ws, set, 0);
    // Across these tests CurObject is expected to be the loaded moveable's index plus one (1 after
    // loading moveable 0, 2 after moveable 1), so 0 here names no moveable and both stores must
    // leave the set, CurObject and the captions untouched.
    ws.CurObject = 0;
    ws.AnimOrder = {2, 1, 0};
    ws.KeyframesChanged = true;
    const WadObjectSet before = set;
    Captions captions;
    StoreAnimations(ws, set, captions.Callback());
    StoreAnimations(ws, set, captions.Callback());
    EXPECT_EQ(set, before);
    EXPECT_EQ(ws.CurObject, 0);
    EXPECT_TRUE(captions.Texts.empty());
}

TEST(StoreAnimations, MoveableWithoutAnimationsChangesNothing) {
    WadObjectSet set = MakeSet({0, -1}, 3);
    WorkingSet ws;
    Load(ws, set, 0);
    // Loading moveable 1 second leaves it current; it has no animations, so even with
    // KeyframesChanged nothing is written and no progress is reported.
    Load(ws, set, 1);
    ws.KeyframesChanged = true;
    const WadObjectSet before = set;
    Captions captions;
    StoreAnimations(ws, set, captions.Callback());
    EXPECT_EQ(set, before);
    EXPECT_EQ(ws.CurObject, 2);
    EXPECT_TRUE(captions.Texts.empty());
}

TEST(StoreAnimations, WritesBackInListOrderWithOwnOffsets) {
    WadObjectSet set = MakeSet({-1, 1}, 5);
    SetKeyframeRuns(set, {3, 5, 7, 9, 11});
    WorkingSet ws;
    Load(ws, set, 1);
    // Positions 0, 1 and 2 hold records 1, 2 and 3, so list order {2, 0, 1} writes record 3 first,
    // then the edited record 1, then record 2. Without KeyframesChanged each record keeps its own
    // KeyframeOffset and no keyframe word is added.
    ws.AnimOrder = {2, 0, 1};
    ws.WorkAnims[0].Animation.SetStateID(77);
    const WadObjectSet before = set;
    StoreAnimations(ws, set, nullptr);

    EXPECT_EQ(ws.CurObject, 2);  // still naming the stored moveable
    EXPECT_EQ(set.Animations[0], before.Animations[0]);
    EXPECT_EQ(set.Animations[1], before.Animations[3]);
    WadAnimation changed = before.Animations[1];
    changed.SetStateID(77);
    EXPECT_EQ(set.Animations[2], changed);
    EXPECT_EQ(set.Animations[3], before.Animations[2]);
    EXPECT_EQ(set.Animations[4], before.Animations[4]);
    EXPECT_EQ(set.Keyframes, before.Keyframes);
    EXPECT_EQ(set.NumKeyframeWords, before.NumKeyframeWords);
}

TEST(StoreAnimations, AfterAnImportAppendsEveryAnimationInListOrder) {
    WadObjectSet set = MakeSet({0}, 3);
    SetKeyframeRuns(set, {60, 100, 140});  // 300 words
    WorkingSet ws;
    Load(ws, set, 0);
    ws.WorkAnims[2].KeyframeWords.resize(40);
    ws.WorkAnims[2].KeyframeWordCount = 40;
    ws.AnimOrder = {1, 2, 0};  // list order holds 100, 40 and 60 words
    ws.KeyframesChanged = true;
    const std::vector<int16_t> oldWords = set.Keyframes;
    StoreAnimations(ws, set, nullptr);

    // Offsets count bytes, two per word: the first stored animation goes at the old end of 300
    // words (600), the next at 300 + 100 (800), the last at 400 + 40 (880), ending at 500 words.
    EXPECT_EQ(set.Animations[0].KeyframeOffset(), 600);
    EXPECT_EQ(set.Animations[1].KeyframeOffset(), 800);
    EXPECT_EQ(set.Animations[2].KeyframeOffset(), 880);
    EXPECT_EQ(set.NumKeyframeWords, 500);
    ASSERT_EQ(set.Keyframes.size(), 500u);
    EXPECT_TRUE(std::equal(oldWords.begin(), oldWords.end(), set.Keyframes.begin()));
    EXPECT_TRUE(std::equal(ws.WorkAnims[1].KeyframeWords.begin(),
                           ws.WorkAnims[1].KeyframeWords.end(), set.Keyframes.begin() + 300));
    EXPECT_TRUE(std::equal(ws.WorkAnims[0].KeyframeWords.begin(),
                           ws.WorkAnims[0].KeyframeWords.end(), set.Keyframes.begin() + 440));
    // Everything but KeyframeOffset goes back as the working set holds it.
    WadAnimation expected = ws.WorkAnims[1].Animation;
    expected.SetKeyframeOffset(600);
    EXPECT_EQ(set.Animations[0], expected);
}

struct AppendCase {
    const char* Name;
    int32_t DeclaredCount;
    size_t WordsHeld;
    size_t Appended;
};

// Each case starts from 300 words, so the returned offset is always 600 bytes. A negative count
// appends nothing even with 4 words held, and a count of 9 with only 2 words held appends those 2.
TEST(AppendKeyframes, AppendsTheHeldWordsAsOneBlock) {
    const std::vector<AppendCase> cases = {
        {"three words", 3, 3, 3},
        {"no words", 0, 0, 0},
        {"negative count", -5, 0, 0},
        {"negative count with words", -5, 4, 0},
        {"count above the words held", 9, 2, 2},
    };
    for (const AppendCase& c : cases) {
        WadObjectSet set = MakeSet({0}, 1);
        SetKeyframeRuns(set, {300});
        WorkAnimation w;
        w.KeyframeWordCount = c.DeclaredCount;
        w.KeyframeWords.assign(c.WordsHeld, int16_t{-7});
        EXPECT_EQ(AppendKeyframes(set, w), 600) << c.Name;
        EXPECT_EQ(set.NumKeyframeWords, static_cast<int32_t>(300 + c.Appended)) << c.Name;
        ASSERT_EQ(set.Keyframes.size(), 300 + c.Appended) << c.Name;
        // Word 299 still holding 299 shows that the old words stay in place in front of the block.
        EXPECT_EQ(set.Keyframes[299], 299) << c.Name;
        if (c.Appended > 0) {
            EXPECT_EQ(set.Keyframes.back(), -7) << c.Name;
        }
    }
}

TEST(StoreAnimations, EmptyAnimationTakesTheCurrentEnd) {
    WadObjectSet set = MakeSet({0}, 2);
    SetKeyframeRuns(set, {0, 4});
    WorkingSet ws;
    Load(ws, set, 0);
    ws.KeyframesChanged = true;
    StoreAnimations(ws, set, nullptr);
    // Runs {0, 4} hold 4 words. Animation 0 has no words, so it is placed at the end (8 bytes) and
    // adds nothing; animation 1 is then placed at that same end, leaving 8 words.
    EXPECT_EQ(set.Animations[0].KeyframeOffset(), 8);
    EXPECT_EQ(set.Animations[1].KeyframeOffset(), 8);
    EXPECT_EQ(set.NumKeyframeWords, 8);
}

std::vector<std::string> Percentages(std::initializer_list<int> values) {
    std::vector<std::string> texts;
    // Builds the expected texts, each a space, the number and a percent sign.
    for (int v : values) texts.push_back(" " + std::to_string(v) + "%");
    return texts;
}

TEST(StoreAnimations, ReportsProgressOncePerAnimation) {
    // Each text is reported before its animation is written, with index * 100 / count rounded
    // down, so 3 animations give 0, 33 and 66 and the last never reaches 100.
    const std::vector<std::pair<int32_t, std::vector<std::string>>> cases = {
        {4, Percentages({0, 25, 50, 75})},
        {3, Percentages({0, 33, 66})},
        {1, Percentages({0})},
    };
    for (const auto& [n, expected] : cases) {
        WadObjectSet set = MakeSet({0}, n);
        WorkingSet ws;
        Load(ws, set, 0);
        Captions captions;
        StoreAnimations(ws, set, captions.Callback());
        EXPECT_EQ(captions.Texts, expected) << n << " animations";
    }
}

TEST(StoreAnimations, ProgressIsRoundedDownInDoublePrecision) {
    WadObjectSet set = MakeSet({0}, 194);
    WorkingSet ws;
    Load(ws, set, 0);
    Captions captions;
    StoreAnimations(ws, set, captions.Callback());
    ASSERT_EQ(captions.Texts.size(), 194u);
    // Index 97 of 194 is exactly half, which exact arithmetic makes 50; the expected " 49%" pins a
    // double computation that lands just under 50 and is cut down. A total of 0 must still yield "
    // 0%".
    EXPECT_EQ(captions.Texts[97], " 49%");
    EXPECT_EQ(captions.Texts.back(), " 99%");
    for (const std::string& t : captions.Texts) EXPECT_NE(t, " 100%");
    EXPECT_EQ(ProgressText(97, 194), " 49%");
    EXPECT_EQ(ProgressText(0, 0), " 0%");
}

// The stored set and the working set after a write-back that Save As may repeat.
struct Stored {
    WadObjectSet Set;
    WorkingSet Work;
};

Stored ImportedAndStored() {
    // Moveable 0 owns records 0 to 2 with 10, 20 and 30 words, 70 words in all. The import gives
    // position 1 three words, and order {2, 0, 1} appends 30, 10 and 3 words at byte offsets 140,
    // 200 and 220.
    Stored s{MakeSet({0, 3}, 5), {}};
    SetKeyframeRuns(s.Set, {10, 20, 30, 5, 5});
    Load(s.Work, s.Set, 0);
    s.Work.WorkAnims[1].KeyframeWords = {9, 8, 7};
    s.Work.WorkAnims[1].KeyframeWordCount = 3;
    s.Work.AnimOrder = {2, 0, 1};
    s.Work.KeyframesChanged = true;
    StoreAnimations(s.Work, s.Set, nullptr);
    return s;
}

TEST(StoreAnimations, LeavesTheWorkingSetConsistentWithTheSet) {
    const Stored s = ImportedAndStored();
    EXPECT_EQ(s.Work.CurObject, 1);
    // The store clears KeyframesChanged, so a repeated store keeps the offsets just written
    // instead of appending again.
    EXPECT_FALSE(s.Work.KeyframesChanged);
    EXPECT_EQ(s.Set.NumKeyframeWords, 70 + 30 + 10 + 3);
    for (int32_t p = 0; p < 3; ++p) {
        // WorkAnimAt takes a list position, so record p must equal the working animation shown at
        // position p.
        EXPECT_EQ(s.Set.Animations[static_cast<size_t>(p)], WorkAnimAt(s.Work, p)->Animation);
    }
    EXPECT_EQ(s.Set.Animations[0].KeyframeOffset(), 140);
    EXPECT_EQ(s.Set.Animations[1].KeyframeOffset(), 200);
    EXPECT_EQ(s.Set.Animations[2].KeyframeOffset(), 220);
}

TEST(StoreAnimations, StoringAgainWritesTheSameAndAppendsNothing) {
    Stored s = ImportedAndStored();
    const WadObjectSet once = s.Set;
    const WorkingSet work = s.Work;
    StoreAnimations(s.Work, s.Set, nullptr);
    EXPECT_EQ(s.Set, once);
    EXPECT_EQ(s.Work.WorkAnims, work.WorkAnims);
    EXPECT_EQ(s.Work.CurObject, work.CurObject);

    // Extracting the moveable again finds the imported words at their new place.
    WorkingSet reloaded;
    Load(reloaded, s.Set, 0);
    // List position 2 is the former working animation 1, so a fresh Load must find the imported
    // words through the offset that was stored.
    EXPECT_EQ(reloaded.WorkAnims[2].KeyframeWords, (std::vector<int16_t>{9, 8, 7}));
    EXPECT_EQ(reloaded.WorkAnims[0].Animation.StateID(), 102);
}

TEST(StoreAnimations, EveryMoveableKeepsItsOwnWordsAfterTheMove) {
    WadObjectSet set = MakeSet({0, 2, 4}, 6);
    SetKeyframeRuns(set, {10, 20, 30, 40, 50, 60});
    std::vector<WorkingSet> before(3);
    // Each moveable is loaded before the store so that its words can be compared with what a later
    // Load finds.
    for (int32_t m = 0; m < 3; ++m) Load(before[static_cast<size_t>(m)], set, m);

    // An import into the middle moveable moves its words behind everything else.
    WorkingSet ws = before[1];
    ws.WorkAnims[1].KeyframeWords = {1, 2, 3, 4, 5, 6, 7};
    ws.WorkAnims[1].KeyframeWordCount = 7;
    ws.KeyframesChanged = true;
    StoreAnimations(ws, set, nullptr);

    // The moved words end at the end of Keyframes; the moveable before takes its own words
    // and the 70 left behind, never the words of the moveables after it.
    const std::vector<std::vector<int32_t>> counts = {{10, 90}, {30, 7}, {50, 60}};
    std::vector<WorkingSet> after(3);
    for (int32_t m = 0; m < 3; ++m) {
        const auto mi = static_cast<size_t>(m);
        Load(after[mi], set, m);
        for (size_t i = 0; i < 2; ++i) {
            // Moveable 0's second count, 90, is its own 20 words plus the 30 and 40 that moveable
            // 1 left behind when its words were appended at the end.
            EXPECT_EQ(after[mi].WorkAnims[i].KeyframeWordCount, counts[mi][i])
                << "moveable " << m << ", animation " << i;
        }
    }
    const std::vector<int16_t>& own = before[0].WorkAnims[1].KeyframeWords;
    // The longer run of moveable 0 must begin with exactly the words it held before.
    EXPECT_TRUE(std::equal(own.begin(), own.end(), after[0].WorkAnims[1].KeyframeWords.begin()));
    EXPECT_EQ(after[1].WorkAnims, ws.WorkAnims);
    EXPECT_EQ(after[2].WorkAnims, before[2].WorkAnims);
}

TEST(StoreAnimations, StoringTwiceWritesTheSameMoveableAndBytes) {
    // Moveable 1 (records 2 and 3) is loaded and its two animations swapped; moveable 0 has
    // records 0 and 1, which no store of moveable 1 may touch. With and without an import, with
    // the links staying or following: the second store changes nothing.
    struct Case {
        const char* Name;
        bool Imported;
        LinkRule Links;
    };
    const std::vector<Case> cases{
        {"swap", false, LinkRule::Stay},
        {"swap, links follow", false, LinkRule::Follow},
        {"swap and import", true, LinkRule::Stay},
        {"swap and import, links follow", true, LinkRule::Follow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WadObjectSet set = MakeSet({0, 2}, 4);
        SetKeyframeRuns(set, {2, 3, 4, 5});
        WorkingSet ws;
        Load(ws, set, 1);
        ws.AnimOrder = {1, 0};
        if (c.Imported) {
            ws.WorkAnims[0].KeyframeWords = {7, 7};
            ws.WorkAnims[0].KeyframeWordCount = 2;
            ws.KeyframesChanged = true;
        }
        const WadObjectSet before = set;
        // With an import, the first store appends the swapped-in record 3 (5 words) and the
        // imported 2 words, 7 in all; the second store appends nothing because the flag was
        // cleared.
        StoreAnimations(ws, set, nullptr, c.Links);
        const WadObjectSet once = set;
        StoreAnimations(ws, set, nullptr, c.Links);

        EXPECT_EQ(set, once);
        EXPECT_EQ(ws.CurObject, 2);
        EXPECT_EQ(set.Animations[0], before.Animations[0]);
        EXPECT_EQ(set.Animations[1], before.Animations[1]);
        EXPECT_EQ(set.Animations[2].StateID(), before.Animations[3].StateID());
        EXPECT_EQ(set.Animations[3].StateID(), before.Animations[2].StateID());
        EXPECT_EQ(set.Keyframes.size(), before.Keyframes.size() + (c.Imported ? 7u : 0u));
    }
}

TEST(StoreAnimations, ProgressCallbackMayChangeTheSetSafely) {
    WadObjectSet set = MakeSet({0}, 4);
    SetKeyframeRuns(set, {2, 2, 2, 2});
    WorkingSet ws;
    Load(ws, set, 0);
    ws.KeyframesChanged = true;
    int calls = 0;
    // Events run inside the callback; an Open there may replace the set with a smaller one.
    StoreAnimations(ws, set, [&](const std::string&) {
        // On the second report the set shrinks from four animations to one; the store must stop
        // reporting after that and leave the replacement set as the callback left it.
        if (++calls == 2) set = MakeSet({0}, 1);
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(set.Animations.size(), 1u);
}

}  // namespace
