// The table operations on small hand-built sets: each rule and each refusal.

#include <gtest/gtest.h>

#include "test_anim_table_support.h"

namespace {

using namespace tabletest;

// Moveables with the given numbers of animations (0: AnimIndex -1), three meshes each, ObjectID
// their index. Animation a: tagged a + 1 in Speed, frames 10a .. 10a + 5, a + 1 keyframe words
// (100a, 100a + 1, ...), one sound command (5, 10a, a), NextAnimation itself at frame 10a + 1.
WadObjectSet Small(const std::vector<int32_t>& counts) {
    WadObjectSet set;
    for (size_t m = 0; m < counts.size(); ++m) {
        WadMoveable mv;
        mv.SetObjectID(static_cast<int32_t>(m));
        mv.SetNumMeshes(3);
        mv.SetAnimIndex(counts[m] > 0 ? static_cast<int16_t>(set.Animations.size()) : int16_t{-1});
        SetMoveableKeyframeOffset(mv, static_cast<int32_t>(2 * set.Keyframes.size()));
        set.Moveables.push_back(mv);
        for (int32_t i = 0; i < counts[m]; ++i) {
            const auto a = static_cast<int16_t>(set.Animations.size());
            WadAnimation r;
            PutI32(&r.Bytes[8], a + 1);
            r.SetFrameStart(static_cast<int16_t>(10 * a));
            r.SetFrameEnd(static_cast<int16_t>(10 * a + 5));
            r.SetKeyframeOffset(static_cast<int32_t>(2 * set.Keyframes.size()));
            for (int k = 0; k <= a; ++k) set.Keyframes.push_back(static_cast<int16_t>(100 * a + k));
            r.SetNumAnimCommands(1);
            r.SetAnimCommandOffset(static_cast<int16_t>(set.AnimCommands.size()));
            set.AnimCommands.insert(set.AnimCommands.end(), {5, static_cast<int16_t>(10 * a), a});
            r.SetNextAnimation(a);
            r.SetNextFrame(static_cast<uint16_t>(10 * a + 1));
            r.SetStateChangeOffset(static_cast<uint16_t>(set.StateChanges.size()));
            set.Animations.push_back(r);
        }
    }
    set.NumMoveables = static_cast<int32_t>(set.Moveables.size());
    set.NumAnimations = static_cast<int32_t>(set.Animations.size());
    set.NumKeyframeWords = static_cast<int32_t>(set.Keyframes.size());
    set.NumAnimCommandWords = static_cast<int32_t>(set.AnimCommands.size());
    set.MeshData = {1, 2, 3, 4};
    set.NumMeshWords = 2;
    return set;
}

void Link(WadObjectSet& set, int a, int to, int frame) {
    set.Animations[static_cast<size_t>(a)].SetNextAnimation(static_cast<int16_t>(to));
    set.Animations[static_cast<size_t>(a)].SetNextFrame(static_cast<uint16_t>(frame));
}

// Gives animation a one more state change (appended, so a's state changes must be the last
// ones) with a dispatch to each target.
void Dispatch(WadObjectSet& set, int a, const std::vector<std::pair<int, int>>& targets) {
    WadAnimation& r = set.Animations[static_cast<size_t>(a)];
    if (r.NumStateChanges() == 0)
        r.SetStateChangeOffset(static_cast<uint16_t>(set.StateChanges.size()));
    r.SetNumStateChanges(static_cast<uint16_t>(r.NumStateChanges() + 1));
    WadStateChange sc;
    sc.SetStateID(static_cast<int16_t>(50 + a));
    sc.SetDispatchOffset(static_cast<uint16_t>(set.Dispatches.size()));
    sc.SetNumDispatches(static_cast<uint16_t>(targets.size()));
    for (const auto& [to, frame] : targets) {
        WadDispatch d;
        d.SetLow(static_cast<int16_t>(10 * a));
        d.SetHigh(static_cast<int16_t>(10 * a + 6));
        d.SetNextAnimation(static_cast<int16_t>(to));
        d.SetNextFrame(static_cast<int16_t>(frame));
        set.Dispatches.push_back(d);
    }
    set.StateChanges.push_back(sc);
    set.NumStateChanges = static_cast<int32_t>(set.StateChanges.size());
    set.NumDispatches = static_cast<int32_t>(set.Dispatches.size());
}

std::vector<int16_t> AnimIndexes(const WadObjectSet& set) {
    std::vector<int16_t> v;
    for (const WadMoveable& mv : set.Moveables) v.push_back(mv.AnimIndex());
    return v;
}

const LinkMap kSameIndex = [](int64_t t) { return t; };

// ---- delete ----

TEST(TableDelete, LinksIntoAndOutOfTheRunKeepTheirAnimationsAndLaterRunsMoveUp) {
    WadObjectSet set = Small({3, 0, 2, 0});
    Link(set, 3, 2, 21);            // another moveable into the run
    Link(set, 0, 4, 41);            // out of the run
    Dispatch(set, 1, {{3, 30}});    // the deleted one's own links go with it
    Dispatch(set, 4, {{0, 2}, {2, 20}});
    const WadObjectSet before = set;
    const TableResult r = DeleteAnimations(set, 0, {1});
    ASSERT_TRUE(r.Ok) << r.Problems[0];
    EXPECT_EQ(r.Renumbering, (std::vector<int32_t>{0, -1, 1, 2, 3}));
    EXPECT_EQ(AnimIndexes(set), (std::vector<int16_t>{0, -1, 2, -1}));
    ExpectWellKept(before, set);
    ExpectAnimations(before, set, r.Renumbering, Through(r.Renumbering));
    // Its commands and state change lie before those that remain: they stay, unused.
    EXPECT_EQ(set.AnimCommands, before.AnimCommands);
    EXPECT_EQ(set.StateChanges, before.StateChanges);
    EXPECT_EQ(RenumberingJson(r.Renumbering), "{\"animations\":[0,null,1,2,3]}\n");
}

TEST(TableDelete, RefusesEachLinkFromWhatStaysUnlessARedirectTakesThem) {
    WadObjectSet set = Small({3, 2});
    Link(set, 3, 1, 12);
    Dispatch(set, 4, {{1, 13}, {2, 20}});
    Dispatch(set, 2, {{1, 11}});
    const WadObjectSet before = set;
    TableResult r = DeleteAnimations(set, 0, {1});
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Problems,
              (std::vector<std::string>{
                  "animation 2 of moveable 0 (index 2), state change 1, dispatch 2: leads to "
                  "animation 1 of moveable 0 (index 1), which is deleted",
                  "animation 0 of moveable 1 (index 3): NextAnimation leads to animation 1 of "
                  "moveable 0 (index 1), which is deleted",
                  "animation 1 of moveable 1 (index 4), state change 0, dispatch 0: leads to "
                  "animation 1 of moveable 0 (index 1), which is deleted"}));
    EXPECT_TRUE(set == before);

    r = DeleteAnimations(set, 0, {1}, 2);
    ASSERT_TRUE(r.Ok);
    // Redirected links lead to the animation that was at position 2, entering at its
    // FrameStart; the others keep theirs.
    EXPECT_EQ(set.Animations[2].NextAnimation(), 1);
    EXPECT_EQ(set.Animations[2].NextFrame(), 20);
    EXPECT_EQ(set.Dispatches[0].NextAnimation(), 1);
    EXPECT_EQ(set.Dispatches[0].NextFrame(), 20);
    EXPECT_EQ(set.Dispatches[1].NextAnimation(), 1);
    EXPECT_EQ(set.Dispatches[1].NextFrame(), 20);
    EXPECT_EQ(set.Dispatches[2].NextAnimation(), 1);
    EXPECT_EQ(set.Dispatches[2].NextFrame(), 20);
    ExpectWellKept(before, set);
}

TEST(TableDelete, RefusalsThatNeedNoLinks) {
    struct Case {
        std::vector<int32_t> Positions;
        std::optional<int32_t> Redirect;
        std::string Problem;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt, "no position to delete"},
        {{3}, std::nullopt, "a position 3 is out of range: the moveable has 3 animations"},
        {{1, 1}, std::nullopt, "a position 1 is given twice"},
        {{1}, 1, "the redirect position 1 must be a position that stays"},
        {{1}, 3, "the redirect position 3 must be a position that stays"},
    };
    for (const Case& c : cases) {
        WadObjectSet set = Small({3, 1});
        const WadObjectSet before = set;
        const TableResult r = DeleteAnimations(set, 0, c.Positions, c.Redirect);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Problems, std::vector<std::string>{c.Problem});
        EXPECT_TRUE(set == before);
    }
}

// Deleting a whole run leaves the moveable without animations (AnimIndex -1); the first and the
// last moveable, and moveables without animations around them, keep their runs.
TEST(TableDelete, AWholeRunOfTheFirstOrLastMoveable) {
    struct Case {
        int32_t Moveable;
        std::vector<int32_t> Positions;
        std::vector<int16_t> AnimIndexes;
        size_t CommandWords;
    };
    // The deleted ones' commands go with them where they were the last words of the section.
    const std::vector<Case> cases = {
        {0, {0, 1}, {-1, -1, 0, -1}, 15},
        {2, {0, 1, 2}, {0, -1, -1, -1}, 6},
        {2, {2}, {0, -1, 2, -1}, 12},
        {2, {1}, {0, -1, 2, -1}, 15},
    };
    for (const Case& c : cases) {
        WadObjectSet set = Small({2, 0, 3, 0});
        const WadObjectSet before = set;
        const TableResult r = DeleteAnimations(set, c.Moveable, c.Positions);
        ASSERT_TRUE(r.Ok);
        EXPECT_EQ(AnimIndexes(set), c.AnimIndexes);
        ExpectWellKept(before, set);
        ExpectAnimations(before, set, r.Renumbering, Through(r.Renumbering));
        EXPECT_EQ(set.AnimCommands.size(), c.CommandWords);
    }
}

// ---- duplicate ----

TEST(TableDuplicate, TheCopyLinksWhereTheOriginalDoesAndALoopStaysALoop) {
    WadObjectSet set = Small({3, 2});
    Link(set, 2, 4, 41);
    Dispatch(set, 4, {{2, 22}});
    const WadObjectSet before = set;
    // Animation 1 loops to itself; animation 2 leads into the other moveable.
    for (const auto& [p, at, copy] : std::vector<std::tuple<int32_t, std::optional<int32_t>, int>>{
             {1, std::nullopt, 2}, {2, 0, 0}, {0, 3, 3}}) {
        set = before;
        const TableResult r = DuplicateAnimation(set, 0, p, at);
        ASSERT_TRUE(r.Ok);
        EXPECT_EQ(AnimIndexes(set), (std::vector<int16_t>{0, 4}));
        ExpectWellKept(before, set);
        ExpectAnimations(before, set, r.Renumbering, Through(r.Renumbering), {{p, copy}});
        // The original keeps its records; the copy's are appended.
        const WadAnimation& original = set.Animations[static_cast<size_t>(r.Renumbering[static_cast<size_t>(p)])];
        EXPECT_EQ(original.AnimCommandOffset(), before.Animations[static_cast<size_t>(p)].AnimCommandOffset());
        EXPECT_EQ(set.Animations[static_cast<size_t>(copy)].AnimCommandOffset(), 15);
        EXPECT_EQ(set.AnimCommands.size(), 18u);
    }
}

// One dispatch record shared by animations of two moveables is mapped once.
TEST(TableDuplicate, ASharedDispatchRecordIsMappedOnce) {
    WadObjectSet set = Small({2, 2});
    Dispatch(set, 3, {{3, 31}, {1, 11}});
    set.Animations[0].SetStateChangeOffset(0);
    set.Animations[0].SetNumStateChanges(1);
    const WadObjectSet before = set;
    const TableResult r = DuplicateAnimation(set, 0, 0, 0);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(set.Dispatches[0].NextAnimation(), 4);
    EXPECT_EQ(set.Dispatches[1].NextAnimation(), 2);
    ExpectAnimations(before, set, r.Renumbering, Through(r.Renumbering), {{0, 0}});
    EXPECT_EQ(set.StateChanges.size(), 2u);  // the copy's own
}

// ---- insert ----

// The source: moveable 0 (ObjectID 0) with animations 0 and 1, moveable 1 (ObjectID 2) with one.
WadObjectSet Source() {
    WadObjectSet source = Small({2, 1});
    source.Moveables[1].SetObjectID(2);
    for (WadAnimation& a : source.Animations) PutI32(&a.Bytes[8], 1000 + GetI32(&a.Bytes[8]));
    return source;
}

TEST(TableInsert, LinksLeadToTheInsertedTheSamePositionHereOrTheSameObjectsAnimation) {
    WadObjectSet source = Source();
    Link(source, 0, 1, 13);            // source position 1, not inserted: position 1 here
    Dispatch(source, 0, {{2, 24}, {0, 1}});  // object 2's animation 0; itself
    WadObjectSet set = Small({3, 0, 2});
    const WadObjectSet before = set;
    InsertRequest request;
    request.Source = &source;
    request.Positions = {0};
    request.At = 1;
    const TableResult r = InsertAnimations(set, 0, request);
    ASSERT_TRUE(r.Ok) << r.Problems[0];
    EXPECT_EQ(r.Renumbering, (std::vector<int32_t>{0, 2, 3, 4, 5}));
    EXPECT_EQ(AnimIndexes(set), (std::vector<int16_t>{0, -1, 4}));
    ExpectWellKept(before, set);
    ExpectAnimations(before, set, r.Renumbering, Through(r.Renumbering), {}, true);
    const WadAnimation& in = set.Animations[1];
    EXPECT_EQ(GetI32(&in.Bytes[8]), 1001);
    EXPECT_EQ(in.NextAnimation(), 2);  // position 1 before the insert
    EXPECT_EQ(in.NextFrame(), 13);     // 13 - 10 + 10: the same offset into that animation
    EXPECT_EQ(KeyframesOf(set, 1), (std::vector<int16_t>{0}));
    ASSERT_EQ(in.NumStateChanges(), 1);
    const WadStateChange& sc = set.StateChanges[in.StateChangeOffset()];
    const WadDispatch& d0 = set.Dispatches[sc.DispatchOffset()];
    const WadDispatch& d1 = set.Dispatches[sc.DispatchOffset() + 1u];
    EXPECT_EQ(d0.NextAnimation(), 4);   // object 2 here: moveable 2, its animation 0 (old 3)
    EXPECT_EQ(d0.NextFrame(), 34);      // 24 - 20 + 30
    EXPECT_EQ(d1.NextAnimation(), 1);   // itself, inserted
    EXPECT_EQ(d1.NextFrame(), 1);
}

TEST(TableInsert, ReplaceKeepsPositionsOfLinksIntoTheRunOrRefusesThem) {
    const WadObjectSet source = Source();
    WadObjectSet set = Small({3, 2});
    Link(set, 3, 1, 12);    // keeps position 1: enters the new animation 1 at the same offset
    Dispatch(set, 4, {{2, 21}});  // position 2: the new run has none
    const WadObjectSet before = set;
    InsertRequest request;
    request.Source = &source;
    request.Positions = {1, 0};
    request.Replace = true;
    TableResult r = InsertAnimations(set, 0, request);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Problems, std::vector<std::string>{
                              "animation 1 of moveable 1 (index 4), state change 0, dispatch 0: "
                              "leads to animation 2 of moveable 0 (index 2), which the new run lacks"});
    EXPECT_TRUE(set == before);

    request.Redirect = 0;
    r = InsertAnimations(set, 0, request);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Renumbering, (std::vector<int32_t>{0, 1, -1, 2, 3}));
    EXPECT_EQ(AnimIndexes(set), (std::vector<int16_t>{0, 2}));
    ExpectWellKept(before, set);
    EXPECT_EQ(GetI32(&set.Animations[0].Bytes[8]), 1002);
    EXPECT_EQ(GetI32(&set.Animations[1].Bytes[8]), 1001);
    EXPECT_EQ(set.Animations[2].NextAnimation(), 1);
    EXPECT_EQ(set.Animations[2].NextFrame(), 2);   // 12 - 10 + 0
    EXPECT_EQ(set.Dispatches[0].NextAnimation(), 0);
    EXPECT_EQ(set.Dispatches[0].NextFrame(), 10);  // the redirect's FrameStart
}

TEST(TableInsert, RefusesLinksWithoutATargetMeshCountsThatDifferAndBadPositions) {
    WadObjectSet source = Source();
    Link(source, 1, 2, 20);  // object 2's animation 0: this set has no object 2
    WadObjectSet set = Small({3, 0});
    const WadObjectSet before = set;
    InsertRequest request;
    request.Source = &source;
    TableResult r = InsertAnimations(set, 0, request);
    EXPECT_EQ(r.Problems, std::vector<std::string>{
                              "source animation 1, NextAnimation: leads to animation 0 of object "
                              "ID 2, which this set has no moveable of"});
    request.Redirect = 4;  // the last of the new list: animation 1 of the source
    r = InsertAnimations(set, 0, request);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(set.Animations[4].NextAnimation(), 4);
    EXPECT_EQ(set.Animations[4].NextFrame(), 10);

    set = before;
    source.Moveables[0].SetNumMeshes(4);
    r = InsertAnimations(set, 0, request);
    EXPECT_EQ(r.Problems, std::vector<std::string>{
                              "the source moveable has 4 meshes and this one 3: keyframes hold one "
                              "rotation per mesh, so both must have the same number"});
    source.Moveables[0].SetNumMeshes(3);
    request.Positions = {2};
    EXPECT_FALSE(InsertAnimations(set, 0, request).Ok);
    request.Positions = {0};
    request.At = 4;
    EXPECT_FALSE(InsertAnimations(set, 0, request).Ok);
    EXPECT_TRUE(set == before);
}

// A moveable without animations (AnimIndex -1) gets a run where the next one starts; moveables
// without animations after it stay so.
TEST(TableInsert, IntoAMoveableWithoutAnimationsBetweenOthers) {
    const WadObjectSet source = Source();
    for (const int32_t m : {0, 1, 3}) {
        WadObjectSet set = Small({0, 0, 2, 0});
        const WadObjectSet before = set;
        InsertRequest request;
        request.Source = &source;
        request.SourceMoveable = 1;
        const TableResult r = InsertAnimations(set, m, request);
        ASSERT_TRUE(r.Ok);
        std::vector<int16_t> expected{-1, -1, static_cast<int16_t>(m < 2 ? 1 : 0), -1};
        expected[static_cast<size_t>(m)] = static_cast<int16_t>(m < 2 ? 0 : 2);
        EXPECT_EQ(AnimIndexes(set), expected) << m;
        ExpectWellKept(before, set);
    }
}

// ---- move ----

TEST(TableMove, ATrueMoveWithLinksFollowingOrStaying) {
    WadObjectSet set = Small({4, 1});
    Link(set, 4, 3, 31);
    const WadObjectSet before = set;
    TableResult r = MoveAnimation(set, 0, 3, 1, LinkRule::Follow);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Renumbering, (std::vector<int32_t>{0, 2, 3, 1, 4}));
    ExpectWellKept(before, set);
    ExpectAnimations(before, set, r.Renumbering, Through(r.Renumbering));
    EXPECT_EQ(set.Animations[4].NextAnimation(), 1);

    set = before;
    r = MoveAnimation(set, 0, 3, 1, LinkRule::Stay);
    ASSERT_TRUE(r.Ok);
    ExpectAnimations(before, set, r.Renumbering, kSameIndex);
    EXPECT_EQ(set.Animations[4].NextAnimation(), 3);
    EXPECT_EQ(set.Animations[1].NextAnimation(), 3);  // the moved one's loop keeps its number
}

// ---- one animation's records changed ----

TEST(TableUnchangedRun, AnEditedParcelGetsNewCommandsAndKeepsItsOtherRecords) {
    WadObjectSet set = Small({3, 1});
    Dispatch(set, 1, {{2, 20}});
    const WadObjectSet before = set;
    TableChange c = UnchangedRun(set, 0);
    AnimParcel edited = ParcelOf(set, 1, false);
    edited.CommandWords = {5, 10, 7, 3};
    edited.Record.SetNumAnimCommands(2);
    c.Run[1] = edited;
    const TableResult r = RebuildRun(set, c);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Renumbering, (std::vector<int32_t>{0, 1, 2, 3}));
    // The new words are appended; the state change is found at its home again.
    EXPECT_EQ(set.Animations[1].AnimCommandOffset(), 12);
    EXPECT_EQ(set.AnimCommands.size(), 16u);
    EXPECT_EQ(set.StateChanges, before.StateChanges);
    EXPECT_EQ(set.Dispatches, before.Dispatches);
    ExpectWellKept(before, set);
    WadObjectSet unchanged = before;
    ASSERT_TRUE(RebuildRun(unchanged, UnchangedRun(unchanged, 0)).Ok);
    EXPECT_TRUE(unchanged == before);
}

// ---- what the set must be ----

TEST(TableProblem, RefusesSetsItCannotRebuildAndChangesNothing) {
    struct Case {
        const char* Name;
        void (*Break)(WadObjectSet&);
    };
    const std::vector<Case> cases = {
        {"a count that differs", [](WadObjectSet& s) { s.NumDispatches = 3; }},
        {"runs out of order", [](WadObjectSet& s) { s.Moveables[1].SetAnimIndex(1); s.Moveables[2].SetAnimIndex(0); }},
        {"keyframes out of order", [](WadObjectSet& s) { s.Animations[1].SetKeyframeOffset(0); s.Animations[0].SetKeyframeOffset(2); }},
        {"an odd keyframe offset", [](WadObjectSet& s) { s.Animations[1].SetKeyframeOffset(3); }},
    };
    for (const Case& c : cases) {
        WadObjectSet set = Small({2, 1, 1});
        c.Break(set);
        const WadObjectSet before = set;
        EXPECT_FALSE(DuplicateAnimation(set, 0, 0).Ok) << c.Name;
        EXPECT_FALSE(DeleteAnimations(set, 0, {0}).Ok) << c.Name;
        EXPECT_TRUE(set == before) << c.Name;
    }
}

// Negative keyframe offsets before a later moveable's run once passed the order check and
// made the rebuild read before the keyframes (found by the table fuzz target).
TEST(TableProblem, RefusesNegativeKeyframeOffsetsBeforeALaterRun) {
    WadObjectSet set = Small({2, 1, 1});
    set.Animations[1].SetKeyframeOffset(-4);
    set.Animations[2].SetKeyframeOffset(-2);
    const WadObjectSet before = set;
    EXPECT_FALSE(DeleteAnimations(set, 1, {0}).Ok);
    EXPECT_FALSE(DuplicateAnimation(set, 1, 0).Ok);
    EXPECT_TRUE(set == before);
}

TEST(TableRebuild, RefusesASetThatWouldHoldMoreAnimationsThanALinkCanName) {
    WadObjectSet set = Small({1});
    TableChange c;
    c.Moveable = 0;
    c.Renumbering = {0};
    c.Routes = {LinkRoute{0}};
    c.Run.assign(32768, ParcelOf(set, 0, false));
    const WadObjectSet before = set;
    const TableResult r = RebuildRun(set, c);
    EXPECT_EQ(r.Problems, std::vector<std::string>{"the set would hold more than 32767 animations"});
    EXPECT_TRUE(set == before);
}

}  // namespace
