// The editing session: open, select (storing the moveable before), the edits and their undo
// history, edits of the whole table, Save As, and failures that leave the session as it was.

#include <gtest/gtest.h>

#include <fstream>

#include "generator/generator.h"
#include "session/session.h"
#include "test_model_support.h"
#include "test_session_support.h"

using namespace modeltest;

namespace {

// Everything a caller can see of a session.
struct Seen {
    std::string BasePath;
    WadObjectSet Wad;
    SfxSoundSet Sfx;
    Bytes Was;
    std::optional<int32_t> Selected;
    std::vector<WorkAnimation> WorkAnims;
    std::vector<int32_t> AnimOrder;
    int32_t NumWorkAnims = 0;
    bool KeyframesChanged = false;
    bool CanUndo = false, CanRedo = false, Unsaved = false;
    std::string UndoText;
    int Loads = 0;

    explicit Seen(const SetSession& s)
        : BasePath(s.Set().BasePath),
          Wad(s.Wad()),
          Sfx(s.Set().SfxData),
          Was(s.Set().WasData),
          Selected(s.Selected()),
          WorkAnims(s.Work().WorkAnims),
          AnimOrder(s.Work().AnimOrder),
          NumWorkAnims(s.Work().NumWorkAnims),
          KeyframesChanged(s.Work().KeyframesChanged),
          CanUndo(s.CanUndo()),
          CanRedo(s.CanRedo()),
          Unsaved(s.HasUnsavedEdits()),
          UndoText(s.UndoText()),
          Loads(s.Loads()) {}
    bool operator==(const Seen& o) const {
        return BasePath == o.BasePath && Wad == o.Wad && Sfx == o.Sfx && Was == o.Was &&
               Selected == o.Selected && WorkAnims == o.WorkAnims && AnimOrder == o.AnimOrder &&
               NumWorkAnims == o.NumWorkAnims && KeyframesChanged == o.KeyframesChanged &&
               CanUndo == o.CanUndo && CanRedo == o.CanRedo && Unsaved == o.Unsaved &&
               UndoText == o.UndoText && Loads == o.Loads;
    }
};

class SessionTest : public testing::Test {
  protected:
    void SetUp() override {
        FileError err;
        ASSERT_TRUE(WriteGeneratedSet(source_, dir_ / "set.", err)) << err.Description;
        SetError setErr;
        ASSERT_TRUE(session_.Open(dir_ / "set.was", setErr)) << setErr.Error.Description;
    }

    // The stored set once the selected moveable's edits are in it.
    WadObjectSet Stored() {
        session_.StoreSelected();
        return session_.Wad();
    }

    // An imported animation for position p of the selected moveable: new words, StateID 321.
    WorkAnimation Incoming(int32_t p) const {
        WorkAnimation w = *WorkAnimAt(session_.Work(), p);
        w.KeyframeWords = {-1, -2, -3};
        w.KeyframeWordCount = 3;
        w.Animation.SetStateID(321);
        return w;
    }

    TempDir dir_;
    const ObjectSet source_ = ThreeMoveables();
    SetSession session_;
};

TEST_F(SessionTest, OpenSelectsNothingAndCountsAsSaved) {
    EXPECT_TRUE(session_.HasSet());
    EXPECT_EQ(session_.WasPath(), dir_ / "set.was");
    EXPECT_EQ(session_.Wad(), source_.WadData);
    EXPECT_FALSE(session_.Selected());
    EXPECT_FALSE(session_.HasUnsavedEdits());
    EXPECT_FALSE(session_.CanUndo());
    EXPECT_EQ(session_.Loads(), 1);
    // No edit without a selection.
    EXPECT_FALSE(session_.Swap(0, 1, "Move Down").Done);
}

TEST_F(SessionTest, SelectingStoresTheMoveableBefore) {
    session_.Select(0);
    ASSERT_EQ(session_.Selected(), 0);
    ASSERT_EQ(session_.Work().NumWorkAnims, 5);
    EXPECT_TRUE(session_.Swap(0, 4, "Move to Position 4").Done);
    EXPECT_TRUE(session_.SetStateID(1, 77).Done);
    // Nothing reaches the set before the next selection.
    EXPECT_EQ(session_.Wad(), source_.WadData);

    std::vector<std::string> captions;
    session_.Select(1, [&](const std::string& c) { captions.push_back(c); });
    EXPECT_EQ(session_.Selected(), 1);
    EXPECT_EQ(captions.size(), 5u);
    const WadObjectSet& wad = session_.Wad();
    EXPECT_EQ(wad.Animations[0], source_.WadData.Animations[4]);
    EXPECT_EQ(wad.Animations[4], source_.WadData.Animations[0]);
    EXPECT_EQ(wad.Animations[1].StateID(), 77);
    EXPECT_EQ(wad.Animations[5], source_.WadData.Animations[5]);

    // A moveable outside the set selects nothing; a moveable without animations is selected.
    session_.Select(2);
    EXPECT_EQ(session_.Selected(), 2);
    EXPECT_EQ(session_.Work().NumWorkAnims, 0);
    session_.Select(3);
    EXPECT_FALSE(session_.Selected());
}

TEST_F(SessionTest, StoringTwiceWritesTheSameMoveableAndBytes) {
    session_.Select(1);
    session_.Swap(0, 2, "Move to Position 2");
    session_.Import(1, Incoming(1));
    const WadObjectSet once = Stored();
    EXPECT_EQ(session_.Selected(), 1);
    const WadObjectSet twice = Stored();
    EXPECT_EQ(twice, once);
    // Selecting the same moveable again stores once more: still the same bytes.
    session_.Select(1);
    EXPECT_EQ(session_.Wad(), once);
    // Moveable 0's records were never touched.
    for (size_t a = 0; a < 5; ++a) EXPECT_EQ(once.Animations[a], source_.WadData.Animations[a]);
}

// Each case runs edits over two moveables; undoing all of them and storing gives the set back
// byte for byte, redoing all of them gives the edited set again.
TEST_F(SessionTest, UndoAndRedoGiveBackExactBytes) {
    session_.Select(0);
    session_.Swap(0, 1, "Move Up");
    session_.NewVisit();
    session_.SetStateID(2, 40);
    session_.SetStateID(2, 41);  // the same visit: one step
    session_.Reorder({4, 3, 2, 1, 0});
    session_.Select(1);
    session_.SetStateID(0, 300);
    session_.Swap(1, 2, "Move Down");
    const WadObjectSet edited = Stored();
    EXPECT_EQ(session_.UndoText(), "Move Down");

    int steps = 0;
    while (session_.CanUndo()) {
        const EditOutcome o = session_.Undo();
        ASSERT_TRUE(o.Done);
        ++steps;
    }
    EXPECT_EQ(steps, 5);
    EXPECT_FALSE(session_.HasUnsavedEdits());
    EXPECT_EQ(Stored(), source_.WadData);
    while (session_.CanRedo()) ASSERT_TRUE(session_.Redo().Done);
    EXPECT_EQ(Stored(), edited);
    EXPECT_TRUE(session_.HasUnsavedEdits());
}

TEST_F(SessionTest, UndoOfAnotherMoveableSelectsItFirst) {
    session_.Select(0);
    session_.Swap(0, 1, "Move Down");
    session_.Select(1);
    const EditOutcome o = session_.Undo();
    ASSERT_TRUE(o.Done);
    ASSERT_TRUE(o.Selected.has_value());
    EXPECT_EQ(session_.Selected(), 0);
    EXPECT_EQ(o.Position, 0);
    EXPECT_EQ(o.Show, EditShow::Line);
    // Extracted anew, the list shows the stored order; the undo swaps the lines back.
    EXPECT_EQ(WorkAnimAt(session_.Work(), 0)->Animation.StateID(), 10);
    EXPECT_EQ(WorkAnimAt(session_.Work(), 1)->Animation.StateID(), 11);
    // The redo is on the moveable selected now: nothing else is selected.
    const EditOutcome r = session_.Redo();
    EXPECT_TRUE(r.Done);
    EXPECT_FALSE(r.Selected.has_value());
    EXPECT_EQ(r.Position, 1);
}

TEST_F(SessionTest, StateIDStepsFollowTheVisits) {
    struct Case {
        const char* Name;
        std::vector<int16_t> FirstVisit, SecondVisit;
        int Steps;
        bool Unsaved;
    };
    const std::vector<Case> cases{
        {"one visit", {1, 12, 123}, {}, 1, true},
        {"two visits", {5}, {6}, 2, true},
        {"typed back to the stored value", {4, 12}, {}, 0, false},
        {"typed back on the second visit", {4}, {12}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetSession s;
        SetError err;
        ASSERT_TRUE(s.Open(dir_ / "set.was", err));
        s.Select(0);
        for (const int16_t v : c.FirstVisit) s.SetStateID(2, v);
        s.NewVisit();
        for (const int16_t v : c.SecondVisit) s.SetStateID(2, v);
        int steps = 0;
        while (s.CanUndo()) {
            s.Undo();
            ++steps;
        }
        EXPECT_EQ(steps, c.Steps);
        EXPECT_EQ(WorkAnimAt(s.Work(), 2)->Animation.StateID(), 12);
        for (int i = 0; i < steps; ++i) s.Redo();
        EXPECT_EQ(s.HasUnsavedEdits(), c.Unsaved);
    }
}

TEST_F(SessionTest, ImportIsOneStep) {
    session_.Select(0);
    const EditOutcome o = session_.Import(1, Incoming(1));
    ASSERT_TRUE(o.Done);
    EXPECT_EQ(o.Show, EditShow::Nothing);  // the line's text waits for the next refresh
    EXPECT_TRUE(session_.Work().KeyframesChanged);
    EXPECT_EQ(session_.UndoText(), "Import");
    session_.Undo();
    EXPECT_FALSE(session_.Work().KeyframesChanged);
    EXPECT_EQ(Stored(), source_.WadData);
    const EditOutcome r = session_.Redo();
    EXPECT_EQ(r.Show, EditShow::Line);
    EXPECT_EQ(WorkAnimAt(session_.Work(), 1)->Animation.StateID(), 321);
    EXPECT_EQ(Stored().Keyframes.size(), source_.WadData.Keyframes.size() + 5 * 4 - 4 + 3);

    // A transfer file that cannot be read changes nothing.
    const Seen before(session_);
    FileError err;
    EXPECT_FALSE(session_.ImportFile(0, dir_ / "missing.trl", err).Done);
    EXPECT_FALSE(err.Description.empty());
    EXPECT_EQ(Seen(session_), before);
}

TEST_F(SessionTest, TableEditsAreOneStepWithExactTables) {
    session_.Select(1);
    session_.Swap(0, 1, "Move Down");  // pending: stored before the table edit runs
    // An edit of the whole table: every StateID + 1000 and two more keyframe words.
    const TableEdit edit = [](WadObjectSet& wad) {
        for (WadAnimation& a : wad.Animations)
            a.SetStateID(static_cast<int16_t>(a.StateID() + 1000));
        wad.Keyframes.insert(wad.Keyframes.end(), {5, 5});
        wad.NumKeyframeWords += 2;
        return true;
    };
    const WadObjectSet before = Stored();
    const EditOutcome o = session_.EditTables("Shift StateIDs", edit);
    ASSERT_TRUE(o.Done);
    ASSERT_TRUE(o.Selected.has_value());  // the selected moveable is extracted anew
    EXPECT_EQ(WorkAnimAt(session_.Work(), 0)->Animation.StateID(), 1000 + 16);
    const WadObjectSet after = session_.Wad();
    EXPECT_EQ(session_.UndoText(), "Shift StateIDs");

    session_.Select(0);
    session_.SetStateID(0, 5);
    session_.Undo();  // the StateID
    session_.Undo();  // the table edit: moveable 1 is selected again
    EXPECT_EQ(session_.Selected(), 1);
    EXPECT_EQ(Stored(), before);
    session_.Redo();
    EXPECT_EQ(Stored(), after);

    // An edit that fails changes nothing and is no step.
    const Seen seen(session_);
    EXPECT_FALSE(session_.EditTables("Nothing", [](WadObjectSet&) { return false; }).Done);
    EXPECT_EQ(Seen(session_), seen);
}

TEST_F(SessionTest, SaveAsWritesTheEditsAndCountsAsSaved) {
    session_.Select(0);
    session_.SetStateID(3, 99);
    SetError err;
    std::vector<std::string> notes;
    ASSERT_TRUE(session_.SaveAs(dir_ / "saved", err, &notes)) << err.Error.Description;
    EXPECT_EQ(session_.WasPath(), dir_ / "saved.was");
    EXPECT_FALSE(session_.HasUnsavedEdits());
    EXPECT_EQ(session_.Selected(), 0);

    SetSession reread;
    ASSERT_TRUE(reread.Open(dir_ / "saved.was", err));
    EXPECT_EQ(reread.Wad(), session_.Wad());
    EXPECT_EQ(reread.Wad().Animations[3].StateID(), 99);
    // Undoing after the save is an unsaved edit again.
    session_.Undo();
    EXPECT_TRUE(session_.HasUnsavedEdits());
}

TEST_F(SessionTest, FailedOpenOrSaveLeavesTheSessionAsItWas) {
    session_.Select(0);
    session_.Import(2, Incoming(2));
    session_.Swap(0, 1, "Move Down");
    const Seen before(session_);

    SetError err;
    EXPECT_FALSE(session_.SaveAs(dir_ / "no-such-folder/x.was", err));
    EXPECT_FALSE(err.Error.Description.empty());
    EXPECT_EQ(Seen(session_), before);

    // A set whose .wad is cut short, and a set that is not there.
    FileError fileErr;
    ASSERT_TRUE(WriteGeneratedSet(source_, dir_ / "short.", fileErr));
    Bytes wad = FileBytes(dir_ / "short.wad");
    wad.resize(wad.size() / 2);
    PutFile(dir_ / "short.wad", wad);
    for (const std::string& name : {dir_ / "short.was", dir_ / "missing.was"}) {
        SCOPED_TRACE(name);
        SetError openErr;
        EXPECT_FALSE(session_.Open(name, openErr));
        EXPECT_FALSE(openErr.Error.Description.empty());
        EXPECT_EQ(Seen(session_), before);
    }
}

TEST_F(SessionTest, LeftoversOfACutShortSaveAreFound) {
    EXPECT_TRUE(SetSession::LeftoversOf(dir_ / "set.was").empty());
    const std::string staged = dir_ / "set.wad.tessivane-new-0123456789abcdef";
    std::ofstream(staged) << "x";
    const std::vector<Leftover> found = SetSession::LeftoversOf(dir_ / "set.sfx");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Path, staged);
    EXPECT_EQ(found[0].Kind, LeftoverKind::NewMember);
}

}  // namespace
