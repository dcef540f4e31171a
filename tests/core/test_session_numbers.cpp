// The numbers of the animation list's lines: positions in the set as it was opened or last
// saved, kept through moves, write-backs, table edits and undo; and the links a save would
// leave leading nowhere.

#include <gtest/gtest.h>

#include "anim/links.h"
#include "anim/numbering.h"
#include "anim/table.h"
#include "generator/generator.h"
#include "session/session.h"
#include "test_model_support.h"
#include "test_session_support.h"

using namespace modeltest;

namespace {

std::vector<int32_t> Numbers(const SetSession& s) {
    const WorkingSet& ws = s.Work();
    std::vector<int32_t> numbers;
    for (int32_t p = 0; p < ws.NumWorkAnims; ++p)
        numbers.push_back(SavedNumberOf(ws, ws.AnimOrder[static_cast<size_t>(p)]));
    return numbers;
}

const std::vector<int32_t> kFive = {0, 1, 2, 3, 4};
const std::vector<int32_t> kThree = {0, 1, 2};

class SessionNumbers : public testing::Test {
  protected:
    void SetUp() override {
        FileError err;
        ASSERT_TRUE(WriteGeneratedSet(ThreeMoveables(), dir_ / "set.", err))
            << err.Description;
        SetError setErr;
        ASSERT_TRUE(session_.Open(dir_ / "set.was", setErr)) << setErr.Error.Description;
    }
    void UndoAll() {
        while (session_.CanUndo()) ASSERT_TRUE(session_.Undo().Done);
    }

    TempDir dir_;
    SetSession session_;
};

// The user's steps: line 0 down, another moveable selected (the write-back), undo.
TEST_F(SessionNumbers, AnUndoToTheSavedStateReadsZeroOneTwoAgain) {
    session_.Select(0);
    EXPECT_EQ(Numbers(session_), kFive);
    EXPECT_EQ(AnimListLine(session_.Work(), 0), "Animation 0 - StateID 10");
    session_.Swap(0, 1, "Move Down");
    EXPECT_EQ(Numbers(session_), std::vector<int32_t>({1, 0, 2, 3, 4}));
    session_.Select(1);
    session_.Select(0);  // the stored order comes back with the numbers it had
    EXPECT_EQ(Numbers(session_), std::vector<int32_t>({1, 0, 2, 3, 4}));
    session_.Select(1);
    ASSERT_TRUE(session_.Undo().Done);
    EXPECT_EQ(session_.Selected(), 0);
    EXPECT_FALSE(session_.HasUnsavedEdits());
    EXPECT_EQ(Numbers(session_), kFive);
    EXPECT_EQ(AnimListLine(session_.Work(), 0), "Animation 0 - StateID 10");
    EXPECT_EQ(AnimListLine(session_.Work(), 1), "Animation 1 - StateID 11");
}

// A longer session over two moveables, with StateID edits, fully undone.
TEST_F(SessionNumbers, ALongSessionFullyUndoneReadsInOrder) {
    session_.Select(0);
    session_.Swap(0, 4, "Move to Position 4");
    session_.SetStateID(2, 77);
    session_.Reorder({3, 1, 4, 0, 2});
    session_.Select(1);
    session_.Swap(0, 2, "Move to Position 2");
    EXPECT_EQ(Numbers(session_), std::vector<int32_t>({2, 1, 0}));
    session_.Select(0);
    session_.Swap(1, 3, "Move to Position 3");
    session_.Select(1);
    UndoAll();
    EXPECT_EQ(session_.Selected(), 0);
    EXPECT_EQ(Numbers(session_), kFive);
    session_.Select(1);
    EXPECT_EQ(Numbers(session_), kThree);
}

// After a save the new positions are the numbers, also once another moveable was selected;
// an undo after the save shows the move against the saved order.
TEST_F(SessionNumbers, ASaveMakesTheNewPositionsTheNumbers) {
    session_.Select(0);
    session_.Swap(0, 1, "Move Down");
    SetError err;
    ASSERT_TRUE(session_.SaveAs(dir_ / "saved", err)) << err.Error.Description;
    EXPECT_EQ(Numbers(session_), kFive);
    session_.Select(1);
    session_.Select(0);
    EXPECT_EQ(Numbers(session_), kFive);
    session_.Undo();
    EXPECT_EQ(Numbers(session_), std::vector<int32_t>({1, 0, 2, 3, 4}));
}

// A new animation (a duplicate, an insert, an import) has no number in the saved set: its line
// shows its list position marked as new; undoing it gives the saved numbers back.
TEST_F(SessionNumbers, NewAnimationsShowTheirPositionMarkedNew) {
    session_.Select(0);
    // Line 1 duplicated below itself; then line 3 (saved number 2) deleted.
    ASSERT_TRUE(session_.EditTables("Duplicate", [](WadObjectSet& wad) {
                                        return DuplicateAnimation(wad, 0, 1).Ok;
                                    }).Done);
    EXPECT_EQ(Numbers(session_), std::vector<int32_t>({0, 1, kNewAnimation, 2, 3, 4}));
    EXPECT_EQ(AnimListLine(session_.Work(), 1), "Animation 1 - StateID 11");
    EXPECT_EQ(AnimListLine(session_.Work(), 2), "Animation 2 (new) - StateID 11");
    ASSERT_TRUE(session_.EditTables("Delete", [](WadObjectSet& wad) {
                                        return DeleteAnimations(wad, 0, {3}).Ok;
                                    }).Done);
    EXPECT_EQ(Numbers(session_), std::vector<int32_t>({0, 1, kNewAnimation, 3, 4}));

    WorkAnimation imported = *WorkAnimAt(session_.Work(), 4);
    imported.KeyframeWords = {-1, -2, -3};
    imported.KeyframeWordCount = 3;
    ASSERT_TRUE(session_.Import(4, imported).Done);
    EXPECT_EQ(Numbers(session_), std::vector<int32_t>({0, 1, kNewAnimation, 3, kNewAnimation}));
    EXPECT_EQ(AnimListLine(session_.Work(), 4), "Animation 4 (new) - StateID 14");
    session_.Select(1);
    session_.Select(0);  // stored and extracted: still new
    EXPECT_EQ(Numbers(session_), std::vector<int32_t>({0, 1, kNewAnimation, 3, kNewAnimation}));
    UndoAll();
    EXPECT_EQ(session_.Selected(), 0);
    EXPECT_EQ(Numbers(session_), kFive);
}

// Equal animations keep their numbers through write-backs; after a table edit, which changes
// the runs as a whole, they are numbered in their order.
TEST_F(SessionNumbers, EqualAnimationsKeepTheirNumbersThroughWriteBacks) {
    ObjectSet equal = ThreeMoveables();
    std::copy(equal.WadData.Keyframes.begin(), equal.WadData.Keyframes.begin() + 8,
              equal.WadData.Keyframes.begin() + 8);  // animations 0 and 1 alike
    FileError err;
    ASSERT_TRUE(WriteGeneratedSet(equal, dir_ / "equal.", err)) << err.Description;
    SetError setErr;
    ASSERT_TRUE(session_.Open(dir_ / "equal.was", setErr)) << setErr.Error.Description;
    session_.Select(0);
    session_.Swap(0, 1, "Move Down");
    session_.Select(1);
    session_.Select(0);
    EXPECT_EQ(Numbers(session_), std::vector<int32_t>({1, 0, 2, 3, 4}));
    session_.Select(1);
    session_.Undo();
    EXPECT_EQ(Numbers(session_), kFive);
}

// Equal animations are numbered in their order; a working set read without a session counts
// its own order.
TEST(SavedNumbers, MatchTakesEachSavedPositionOnce) {
    EXPECT_EQ(MatchSavedNumbers({7, 8, 7, 9}, {7, 7, 9, 5, 7}),
              std::vector<int32_t>({0, 2, 3, kNewAnimation, kNewAnimation}));
    WorkingSet ws;
    ws.NumWorkAnims = 2;
    ws.WorkAnims.resize(2);
    ws.AnimOrder = {1, 0};
    EXPECT_EQ(AnimListLine(ws, 0), "Animation 1 - StateID 0");
}

// A save that would leave a link leading nowhere is counted before it is written, without
// changing the session; the saved set's count follows the save.
TEST_F(SessionNumbers, LinkProblemsASaveWouldLeaveAreCounted) {
    EXPECT_EQ(session_.SavedLinkProblems(), 0);
    EXPECT_EQ(session_.LinkProblemsToSave(), 0);
    session_.Select(0);
    WorkAnimation broken = *WorkAnimAt(session_.Work(), 2);
    broken.Animation.SetNextAnimation(999);
    ASSERT_TRUE(session_.Import(2, broken).Done);
    const WadObjectSet before = session_.Wad();
    const WorkingSet work = session_.Work();
    EXPECT_EQ(session_.LinkProblemsToSave(), 1);
    EXPECT_EQ(session_.Wad(), before);
    EXPECT_TRUE(session_.Work().WorkAnims == work.WorkAnims);
    SetError err;
    ASSERT_TRUE(session_.SaveAs(dir_ / "saved", err)) << err.Error.Description;
    EXPECT_EQ(session_.SavedLinkProblems(), 1);
    EXPECT_EQ(CountLinkProblems(session_.Wad()), 1);
}

}  // namespace
