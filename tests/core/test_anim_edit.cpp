// The working set's edits by list position: what each changes, that a position naming no
// animation changes nothing, and that an edit done twice (or undone) writes back what it found.

#include "anim/edit.h"
#include "anim/store.h"
#include "anim/working.h"
#include "test_anim_fixtures.h"

using namespace animtest;

namespace {

// Moveable 0 with four animations, moveable 1 with two; moveable 0 extracted.
struct Fixture {
    WadObjectSet Set = MakeSet({0, 4}, 6);
    WorkingSet Work;
    Fixture() {
        SetKeyframeRuns(Set, {2, 3, 1, 4, 2, 2});
        Load(Work, Set, 0);
    }
};

WorkAnimation Imported() {
    WorkAnimation w;
    w.KeyframeWordCount = 3;
    w.FrameCount = 7;
    w.KeyframeWords = {9, 8, 7};
    w.Animation.SetStateID(-40);
    return w;
}

struct EditCase {
    const char* Name;
    std::function<bool(WorkingSet&)> Edit;
};

class AnEdit : public testing::TestWithParam<EditCase> {};

}  // namespace

TEST(WorkingSetEdits, SwapExchangesTwoPositions) {
    Fixture f;
    ASSERT_TRUE(SwapPositions(f.Work, 0, 3));
    EXPECT_EQ(f.Work.AnimOrder, (std::vector<int32_t>{3, 1, 2, 0}));
    ASSERT_TRUE(SwapPositions(f.Work, 1, 1));
    EXPECT_EQ(f.Work.AnimOrder, (std::vector<int32_t>{3, 1, 2, 0}));
    EXPECT_EQ(AnimListLine(f.Work, 0), "Animation 3 - StateID 103");
}

// The StateID goes to the animation shown at the position, whatever its loaded index.
TEST(WorkingSetEdits, StateIDFollowsTheOrder) {
    Fixture f;
    ASSERT_TRUE(SwapPositions(f.Work, 0, 2));
    ASSERT_TRUE(SetStateIDAt(f.Work, 0, -7));
    EXPECT_EQ(f.Work.WorkAnims[2].Animation.StateID(), -7);
    EXPECT_EQ(f.Work.WorkAnims[0].Animation.StateID(), 100);
    EXPECT_EQ(AnimListLine(f.Work, 0), "Animation 2 - StateID-7");
}

TEST(WorkingSetEdits, PutReplacesTheAnimationAndSetsTheFlag) {
    Fixture f;
    const WorkAnimation old = f.Work.WorkAnims[1];
    ASSERT_TRUE(PutWorkAnimation(f.Work, 1, Imported(), true));
    EXPECT_EQ(f.Work.WorkAnims[1], Imported());
    EXPECT_TRUE(f.Work.KeyframesChanged);
    ASSERT_TRUE(PutWorkAnimation(f.Work, 1, old, false));
    EXPECT_EQ(f.Work.WorkAnims[1], old);
    EXPECT_FALSE(f.Work.KeyframesChanged);
}

// Positions outside the list, and a list emptied by a moveable without animations (whose
// arrays still hold the previous working set), change nothing at all.
TEST_P(AnEdit, NamingNoAnimationChangesNothing) {
    Fixture f;
    const WorkingSet before = f.Work;
    EXPECT_FALSE(GetParam().Edit(f.Work));
    EXPECT_EQ(f.Work.AnimOrder, before.AnimOrder);
    EXPECT_EQ(f.Work.WorkAnims, before.WorkAnims);
    EXPECT_EQ(f.Work.KeyframesChanged, before.KeyframesChanged);
}

TEST(WorkingSetEdits, AnEmptiedListTakesNoEdit) {
    Fixture f;
    Load(f.Work, MakeSet({-1}, 0), 0);  // the arrays still hold moveable 0's working set
    ASSERT_EQ(f.Work.NumWorkAnims, 0);
    const WorkingSet before = f.Work;
    EXPECT_FALSE(SwapPositions(f.Work, 0, 1));
    EXPECT_FALSE(SetStateIDAt(f.Work, 0, 5));
    EXPECT_FALSE(PutWorkAnimation(f.Work, 0, Imported(), true));
    EXPECT_EQ(f.Work.AnimOrder, before.AnimOrder);
    EXPECT_EQ(f.Work.WorkAnims, before.WorkAnims);
    EXPECT_FALSE(f.Work.KeyframesChanged);
}

INSTANTIATE_TEST_SUITE_P(
    WorkingSetEdits, AnEdit,
    testing::Values(
        EditCase{"SwapFromOutside", [](WorkingSet& ws) { return SwapPositions(ws, -1, 0); }},
        EditCase{"SwapToOutside", [](WorkingSet& ws) { return SwapPositions(ws, 0, 4); }},
        EditCase{"SwapFarOutside", [](WorkingSet& ws) { return SwapPositions(ws, 2, 1000); }},
        EditCase{"StateIDPastTheEnd", [](WorkingSet& ws) { return SetStateIDAt(ws, 4, 5); }},
        EditCase{"StateIDNegative", [](WorkingSet& ws) { return SetStateIDAt(ws, -1, 5); }},
        EditCase{"PutNegative",
                 [](WorkingSet& ws) { return PutWorkAnimation(ws, -1, Imported(), true); }},
        EditCase{"PutPastTheEnd",
                 [](WorkingSet& ws) { return PutWorkAnimation(ws, 4, Imported(), true); }}),
    [](const testing::TestParamInfo<EditCase>& c) { return std::string(c.param.Name); });

// Each edit followed by its inverse leaves a working set whose write-back is the untouched one.
TEST(WorkingSetEdits, EditAndInverseWriteBackTheSameRecords) {
    Fixture untouched;
    StoreAnimations(untouched.Work, untouched.Set, nullptr);

    Fixture f;
    const WorkAnimation old = f.Work.WorkAnims[2];
    ASSERT_TRUE(SwapPositions(f.Work, 0, 2));
    ASSERT_TRUE(SetStateIDAt(f.Work, 0, 55));
    ASSERT_TRUE(PutWorkAnimation(f.Work, 0, Imported(), true));
    ASSERT_TRUE(PutWorkAnimation(f.Work, 0, old, false));
    ASSERT_TRUE(SetStateIDAt(f.Work, 0, old.Animation.StateID()));
    ASSERT_TRUE(SwapPositions(f.Work, 0, 2));
    StoreAnimations(f.Work, f.Set, nullptr);
    EXPECT_EQ(f.Set, untouched.Set);
}
