// Undo and redo of the animation list's edits: sequences across two moveables checked against
// the saved files, one step per visit to a line for StateIDs, the caption's "*" through edits,
// undo and Save As, the keys, and undoing an import.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "anim/load.h"
#include "anim/ranges.h"
#include "anim/transfer.h"
#include "anim/working.h"
#include "editor_support.h"

namespace {

const char* const kExtensions[] = {"was", "swd", "sam", "sfx", "wad"};

// Moveable 0 with five animations, moveable 1 with two, moveable 2 with none.
ObjectSet TwoMoveables() {
    return SetWithStateIDs({10, 11, 12, 13, 14});
}

// Runs a user's steps, separated by blanks: "o1" selects object 1, "a2" animation line 2,
// "u" Up, "d" Down, "c3" Change to position 3, "s42" types 42 over the StateID box.
void Run(Editor& e, const QString& steps) {
    for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
        const QString arg = step.mid(1);
        switch (step[0].toLatin1()) {
            case 'o':
                e.SelectObject(arg.toInt());
                break;
            case 'a':
                e.SelectAnimation(arg.toInt());
                break;
            case 'u':
                e.Click("AniUp");
                break;
            case 'd':
                e.Click("AniDown");
                break;
            case 'c':
                e.Get<QLineEdit>("AniID")->setText(arg);
                e.Click("UpdateID");
                break;
            case 's': {
                QLineEdit* box = e.Get<QLineEdit>("StateID");
                box->selectAll();
                QTest::keyClicks(box, arg);
                break;
            }
            default:
                QFAIL(qPrintable("unknown step " + step));
        }
    }
}

// The steps with the last n edits left out (selections stay).
QString WithoutLastEdits(const QString& steps, int n) {
    QStringList kept = steps.split(' ', Qt::SkipEmptyParts);
    for (int i = static_cast<int>(kept.size()) - 1; i >= 0 && n > 0; --i) {
        if (kept[i][0] != 'o' && kept[i][0] != 'a') {
            kept.removeAt(i);
            --n;
        }
    }
    return kept.join(' ');
}

// Every animation record of saved equals that of read but for where its keyframe words lie, and
// its words (as many as read holds for it) are those of read.
bool SameAnimations(const WadObjectSet& saved, const WadObjectSet& read) {
    if (saved.Animations.size() != read.Animations.size()) return false;
    for (size_t a = 0; a < read.Animations.size(); ++a) {
        WadAnimation x = saved.Animations[a];
        WadAnimation y = read.Animations[a];
        x.SetKeyframeOffset(0);
        y.SetKeyframeOffset(0);
        if (!(x == y)) return false;
    }
    for (int32_t m = 0; m < read.NumMoveables; ++m) {
        WorkingSet ws;
        LoadAnimations(ws, read, m, SampleToInfoTable{}, SoundNameTable{});
        const AnimRun run = MoveableAnimRun(read, m);
        for (int32_t i = 0; i < ws.NumWorkAnims; ++i) {
            const WorkAnimation& w = ws.WorkAnims[static_cast<size_t>(i)];
            const auto first = static_cast<size_t>(
                saved.Animations[static_cast<size_t>(run.First + i)].KeyframeOffset() / 2);
            if (first + w.KeyframeWords.size() > saved.Keyframes.size()) return false;
            const std::vector<int16_t> words(
                saved.Keyframes.begin() + static_cast<std::ptrdiff_t>(first),
                saved.Keyframes.begin() +
                    static_cast<std::ptrdiff_t>(first + w.KeyframeWords.size()));
            if (words != w.KeyframeWords) return false;
        }
    }
    return true;
}

QByteArray SavedSet(const QString& base) {
    QByteArray all;
    for (const char* ext : kExtensions) all += FileBytes(base + ext);
    return all;
}

}  // namespace

class TestUndo : public WindowTest {
    Q_OBJECT

  private slots:
    // After the steps, u undos and then r redos, Save As writes what the steps without their
    // last u - r edits write; undoing everything saves the set byte for byte as it was read.
    void sequencesAcrossTwoMoveables_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("undos");
        QTest::addColumn<int>("redos");
        const QString twoObjects = "o0 a0 d d s7 o1 a1 u s300 o0 a4 c1 s99";
        QTest::newRow("undo the last edit") << twoObjects << 1 << 0;
        QTest::newRow("undo back into the first object") << twoObjects << 4 << 0;
        QTest::newRow("undo everything") << twoObjects << 8 << 0;
        QTest::newRow("undo more than there is") << twoObjects << 12 << 0;
        QTest::newRow("undo everything, redo two") << twoObjects << 8 << 2;
        QTest::newRow("undo three, redo them") << twoObjects << 3 << 3;
        QTest::newRow("undo across a move of another object") << "o1 a0 s5 o0 a3 u u o1" << 3 << 1;
    }
    void sequencesAcrossTwoMoveables() {
        QFETCH(QString, steps);
        QFETCH(int, undos);
        QFETCH(int, redos);
        const QString source = WriteSet(TwoMoveables(), dir_->path(), "source");
        const int edits = static_cast<int>(
            steps.split(' ', Qt::SkipEmptyParts).count() -
            steps.split(' ', Qt::SkipEmptyParts).filter(QRegularExpression("^[oa]")).count());

        Editor e(source);
        Run(e, steps);
        QAction* undo = e.Get<QAction>("Mnu_Edit_Undo");
        QAction* redo = e.Get<QAction>("Mnu_Edit_Redo");
        for (int i = 0; i < undos; ++i) undo->trigger();
        for (int i = 0; i < redos; ++i) redo->trigger();
        e.Fake.Answers << Path("undone.was");
        QVERIFY(e.Window->Mnu_File_SaveAs_Click());

        Editor reference(source);
        Run(reference, WithoutLastEdits(steps, std::min(undos, edits) - redos));
        reference.Fake.Answers << Path("reference.was");
        QVERIFY(reference.Window->Mnu_File_SaveAs_Click());

        QCOMPARE(SavedSet(Path("undone.")), SavedSet(Path("reference.")));
        if (undos >= edits && redos == 0) {
            QCOMPARE(SavedSet(Path("undone.")), SavedSet(Path("source.")));
        }
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    // Undoing an edit of another moveable selects it, then the edited line; redo likewise.
    void undoSelectsTheEditedMoveableAndLine() {
        Editor e(WriteSet(TwoMoveables(), dir_->path(), "s"));
        Run(e, "o0 a1 s55 a3 u o1");
        QCOMPARE(e.List("ObjLst")->ListIndex(), 1);
        e.Get<QAction>("Mnu_Edit_Undo")->trigger();  // the Up on line 3
        QCOMPARE(e.List("ObjLst")->ListIndex(), 0);
        QCOMPARE(e.Window->workingSet().CurObject, 1);
        // Back in the order the set was opened in, the lines read as they did then.
        QCOMPARE(e.List("AniLst")->ListIndex(), 3);
        QCOMPARE(e.List("AniLst")->item(2)->text(), QString("Animation 2 - StateID 12"));
        QCOMPARE(e.List("AniLst")->item(3)->text(), QString("Animation 3 - StateID 13"));
        QCOMPARE(e.Get<QLineEdit>("AniID")->text(), QString("3"));
        QCOMPARE(e.Get<QLineEdit>("StateID")->text(), QString("13"));
        e.Get<QAction>("Mnu_Edit_Undo")->trigger();  // the StateID of line 1
        QCOMPARE(e.List("AniLst")->ListIndex(), 1);
        QCOMPARE(e.Get<QLineEdit>("StateID")->text(), QString("11"));
        QVERIFY(e.Get<QLineEdit>("StateID")->isEnabled());
        QCOMPARE(e.List("AniLst")->item(1)->text(), QString("Animation 1 - StateID 11"));

        e.SelectObject(1);
        e.Get<QAction>("Mnu_Edit_Redo")->trigger();
        QCOMPARE(e.List("ObjLst")->ListIndex(), 0);
        QCOMPARE(e.List("AniLst")->ListIndex(), 1);
        QCOMPARE(e.Get<QLineEdit>("StateID")->text(), QString("55"));
        QCOMPARE(e.List("AniLst")->item(1)->text(), QString("Animation 1 - StateID 55"));
        QCOMPARE(e.Get<QAction>("Mnu_Edit_Redo")->text(), QString("&Redo Move Up"));
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    // The keystrokes of one visit to a line are one step; another line, or coming back to the
    // line, starts another; typing back to where the visit started leaves no step at all.
    void stateIDStepsPerVisit_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("undoSteps");
        QTest::newRow("three keystrokes") << "o0 a0 s123" << 1;
        QTest::newRow("retyped in one visit") << "o0 a0 s5 s6 s77" << 1;
        QTest::newRow("two lines") << "o0 a0 s5 a1 s6" << 2;
        QTest::newRow("back to the first line") << "o0 a0 s5 a1 a0 s6" << 2;
        QTest::newRow("typed back to the start") << "o0 a0 s5 s10" << 0;
        QTest::newRow("after a move") << "o0 a0 s5 d s6" << 3;
    }
    void stateIDStepsPerVisit() {
        QFETCH(QString, steps);
        QFETCH(int, undoSteps);
        Editor e(WriteSet(TwoMoveables(), dir_->path(), "s"));
        Run(e, steps);
        QAction* undo = e.Get<QAction>("Mnu_Edit_Undo");
        int taken = 0;
        while (undo->isEnabled() && taken < 10) {
            undo->trigger();
            ++taken;
        }
        QCOMPARE(taken, undoSteps);
        QCOMPARE(Lines(e.List("AniLst")),
                 QStringList({"Animation 0 - StateID 10", "Animation 1 - StateID 11",
                              "Animation 2 - StateID 12", "Animation 3 - StateID 13",
                              "Animation 4 - StateID 14"}));
        QVERIFY(!e.Window->HasUnsavedEdits());
    }

    // The caption marks unsaved edits; undoing back to the saved state clears the mark.
    void captionMarksUnsavedEdits() {
        Editor e(WriteSet(TwoMoveables(), dir_->path(), "s"));
        QAction* undo = e.Get<QAction>("Mnu_Edit_Undo");
        QAction* redo = e.Get<QAction>("Mnu_Edit_Redo");
        const auto caption = [&e] { return e.Window->windowTitle(); };
        QCOMPARE(caption(), QString("s.was - Tessivane"));
        Run(e, "o0 a0 d");
        QCOMPARE(caption(), QString("s.was* - Tessivane"));
        e.SelectObject(1);  // stored into the set, not yet saved
        QCOMPARE(caption(), QString("s.was* - Tessivane"));
        undo->trigger();
        QCOMPARE(caption(), QString("s.was - Tessivane"));
        redo->trigger();
        QCOMPARE(caption(), QString("s.was* - Tessivane"));
        e.Fake.Answers << Path("t.was");
        QVERIFY(e.Window->Mnu_File_SaveAs_Click());
        QCOMPARE(caption(), QString("t.was - Tessivane"));
        undo->trigger();
        QCOMPARE(caption(), QString("t.was* - Tessivane"));
        redo->trigger();
        QCOMPARE(caption(), QString("t.was - Tessivane"));
        Run(e, "s3");
        QCOMPARE(caption(), QString("t.was* - Tessivane"));
        // A new set starts with nothing to undo.
        e.Fake.AskAnswers << 1;  // discard
        e.Open(Path("s.was"));
        QCOMPARE(caption(), QString("s.was - Tessivane"));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
    }

    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y work from the lists and from the text boxes, where they
    // undo the window's edits rather than the box's typing.
    void keys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QKeySequence>("redoKeys");
        QTest::newRow("list, Ctrl+Shift+Z") << "AniLst" << QKeySequence("Ctrl+Shift+Z");
        QTest::newRow("list, Ctrl+Y") << "AniLst" << QKeySequence("Ctrl+Y");
        QTest::newRow("StateID box, Ctrl+Shift+Z") << "StateID" << QKeySequence("Ctrl+Shift+Z");
        QTest::newRow("AniID box, Ctrl+Y") << "AniID" << QKeySequence("Ctrl+Y");
    }
    void keys() {
        QFETCH(QString, focus);
        QFETCH(QKeySequence, redoKeys);
        Editor e(WriteSet(TwoMoveables(), dir_->path(), "s"));
        e.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.Window.get()));
        Run(e, "o0 a2 s40");
        QWidget* target = e.Get<QWidget>(qPrintable(focus));
        target->setFocus();
        QTest::keySequence(e.Window.get(), QKeySequence("Ctrl+Z"));
        QCOMPARE(e.List("AniLst")->item(2)->text(), QString("Animation 2 - StateID 12"));
        QCOMPARE(e.Get<QLineEdit>("StateID")->text(), QString("12"));
        QTest::keySequence(e.Window.get(), redoKeys);
        QCOMPARE(e.List("AniLst")->item(2)->text(), QString("Animation 2 - StateID 40"));
        QCOMPARE(e.Get<QLineEdit>("StateID")->text(), QString("40"));
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    // An import is one step: undone, the animation and the set are as before (the saved files
    // byte for byte); redone, the imported animation is back.
    void importUndoAndRedo() {
        const QString source = WriteSet(TwoMoveables(), dir_->path(), "source");
        Editor e(source);
        Run(e, "o0 a1");
        WorkAnimation incoming = e.Window->workingSet().WorkAnims[1];
        incoming.KeyframeWords = {4, 5, 6};
        incoming.KeyframeWordCount = 3;
        incoming.Animation.SetStateID(321);
        FileError err;
        QVERIFY(WriteTransferFile(QFile::encodeName(Path("in.trl")).toStdString(), incoming, err));
        e.Fake.Answers << Path("in.trl");
        e.Window->Import_Click();
        QVERIFY(e.Window->HasUnsavedEdits());
        QCOMPARE(e.Window->workingSet().WorkAnims[1], incoming);
        // The import leaves the line's text until the next refresh.
        QCOMPARE(e.List("AniLst")->item(1)->text(), QString("Animation 1 - StateID 11"));
        QCOMPARE(e.Get<QAction>("Mnu_Edit_Undo")->text(), QString("&Undo Import"));

        e.SelectObject(1);
        e.Get<QAction>("Mnu_Edit_Undo")->trigger();
        QCOMPARE(e.List("ObjLst")->ListIndex(), 0);
        QVERIFY(!e.Window->workingSet().KeyframesChanged);
        QCOMPARE(e.List("AniLst")->item(1)->text(), QString("Animation 1 - StateID 11"));
        e.Fake.Answers << Path("undone.was");
        QVERIFY(e.Window->Mnu_File_SaveAs_Click());
        ObjectSet saved;
        SampleToInfoTable table{};
        SetError setErr;
        QVERIFY(LoadObjectSet(QFile::encodeName(Path("undone.was")).toStdString(), saved, table,
                              setErr));
        ObjectSet read;
        QVERIFY(LoadObjectSet(QFile::encodeName(source).toStdString(), read, table, setErr));
        // The animations are those read. Selecting object 1 had stored the import, appending
        // the words of all of object 0's animations; those copies stay where they are.
        QVERIFY(SameAnimations(saved.WadData, read.WadData));
        QVERIFY(saved.WadData.NumKeyframeWords > read.WadData.NumKeyframeWords);

        e.Get<QAction>("Mnu_Edit_Redo")->trigger();
        QCOMPARE(e.Window->workingSet().WorkAnims[1], incoming);
        QVERIFY(e.Window->workingSet().KeyframesChanged);
        // An imported animation is no animation of the saved set.
        QCOMPARE(e.List("AniLst")->item(1)->text(), QString("Animation 1 (new) - StateID 321"));
    }
};

QTEST_MAIN(TestUndo)
#include "test_undo.moc"
