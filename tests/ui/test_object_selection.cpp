// Selecting a moveable: the write-back with its progress caption, the guard against clicks
// while it yields, the controls held off meanwhile, the lists that select nothing on their own,
// and the scan's message boxes.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "anim/commands.h"
#include "anim/ranges.h"
#include "anim/sounds.h"
#include "editor_support.h"

namespace {

// Seven moveables; 0, 1, 3, 4 and 6 have animations, moveable 0 at least three.
SetShape SevenMoveables() {
    SetShape shape;
    shape.Moveables = 7;
    shape.MaxAnimsPerMoveable = 6;
    for (shape.Seed = 1; CountAnimations(GenerateObjectSet(shape).WadData, 0) < 3; ++shape.Seed) {
    }
    return shape;
}

}  // namespace

class TestObjectSelection : public WindowTest {
    Q_OBJECT

  private slots:
    void selectionLoadsTheMoveable() {
        const ObjectSet set = GenerateObjectSet(SevenMoveables());
        Editor e(WriteSet(set, dir_->path(), "s"));
        for (int m : {0, 3, 2, 6}) {
            e.SelectObject(m);
            const int32_t count = CountAnimations(set.WadData, m);
            QCOMPARE(e.Window->workingSet().CurObject, m + 1);
            QCOMPARE(e.List("AniLst")->count(), std::max(count, 0));
            QCOMPARE(e.List("AniLst")->ListIndex(), -1);
            QVERIFY(!e.Window->session().StoreRunning());
        }
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    // The caption shows the write-back's progress while it runs, and the set's name again
    // afterwards; an object without animations stores nothing and shows no progress.
    void captionSequence() {
        Editor e(WriteSet(SetWithStateIDs({1, 2, 3, 4}), dir_->path(), "s"));
        const QString caption = "s.was - Tessivane";
        QStringList captions;
        e.Fake.OnYield = [&] { captions << e.Window->windowTitle(); };
        e.SelectObject(0);  // nothing selected before: nothing stored
        QCOMPARE(e.Window->windowTitle(), caption);
        QVERIFY(captions.isEmpty());
        e.SelectObject(2);  // stores object 0's four animations
        QCOMPARE(captions, QStringList({" 0%", " 25%", " 50%", " 75%"}));
        QCOMPARE(e.Window->windowTitle(), caption);
        captions.clear();
        e.SelectObject(1);  // object 2 has no animations
        QVERIFY(captions.isEmpty());
        QCOMPARE(e.Window->windowTitle(), caption);
        e.SelectObject(0);  // object 1's two animations
        QCOMPARE(captions, QStringList({" 0%", " 50%"}));
        QCOMPARE(e.Window->windowTitle(), caption);
    }

    // Clicks while the write-back yields only move the selection; the object selected when it
    // ends is the one loaded, once.
    void clicksDuringWriteBackLoadOnlyTheLast() {
        const ObjectSet set = GenerateObjectSet(SevenMoveables());
        Editor e(WriteSet(set, dir_->path(), "s"));
        ListBox* objects = e.List("ObjLst");
        e.SelectObject(0);
        const int32_t stored = e.Window->workingSet().NumWorkAnims;
        QVERIFY(stored >= 3);
        QList<int> clicks = {3, 4, 6};
        QList<int> selectedDuring;
        e.Fake.OnYield = [&] {
            QVERIFY(e.Window->session().StoreRunning());
            if (!clicks.isEmpty()) objects->setCurrentRow(clicks.takeFirst());
            selectedDuring << objects->ListIndex();
        };
        e.SelectObject(1);
        QCOMPARE(e.Fake.Yields, stored);  // one write-back, not one per click
        QCOMPARE(selectedDuring.mid(0, 3), QList<int>({3, 4, 6}));
        QCOMPARE(objects->ListIndex(), 6);
        QCOMPARE(e.Window->workingSet().CurObject, 7);
        QCOMPARE(e.List("AniLst")->count(), CountAnimations(set.WadData, 6));
        QVERIFY(!e.Window->session().StoreRunning());
    }

    // While the write-back yields nothing but ObjLst reacts; afterwards every control has its
    // own state back.
    void otherControlsHeldOffDuringWriteBack() {
        Editor e(WriteSet(SetWithStateIDs({1, 2, 3}), dir_->path(), "s"));
        e.SelectObject(0);
        e.SelectAnimation(1);
        e.Click("AniUp");  // something to undo
        bool checked = false;
        e.Fake.OnYield = [&] {
            if (checked) return;
            checked = true;
            QVERIFY(e.List("ObjLst")->isEnabled());
            for (const char* name :
                 {"AniLst", "AniUp", "AniDown", "StateID", "AniID", "UpdateID", "SndLst",
                  "TB_Button1", "TB_Button2", "AnimDetails", "AnimPreview"}) {
                QVERIFY2(!e.Get<QWidget>(name)->isEnabled(), name);
            }
            for (const char* name :
                 {"Mnu_File_Open", "Mnu_File_SaveAs", "Mnu_File_Quit", "Mnu_Edit_Undo",
                  "Mnu_Help_About", "Mnu_Options_LinksFollow"}) {
                QVERIFY2(!e.Get<QAction>(name)->isEnabled(), name);
            }
            QVERIFY(!e.Get<QMenu>("Mnu_File_Recent")->menuAction()->isEnabled());
            // Try them all the same.
            e.Click("AniUp");
            e.Click("UpdateID");
            QTest::mouseClick(e.Get<QToolButton>("TB_Button1"), Qt::LeftButton);
            e.Get<QAction>("Mnu_File_SaveAs")->trigger();
            QTest::keySequence(e.Window.get(), QKeySequence("Ctrl+O"));
            e.List("AniLst")->setCurrentRow(0);
            e.Get<QAction>("Mnu_Edit_Undo")->trigger();
            QVERIFY(!e.Window->close());
        };
        e.Fake.Dialogs.clear();
        e.SelectObject(1);
        QVERIFY(checked);
        QVERIFY(e.Fake.Dialogs.isEmpty());
        QCOMPARE(e.Fake.Beeps, 0);
        QVERIFY(e.Fake.Questions.isEmpty());
        // The stored order is the one from before the write-back started.
        QCOMPARE(e.Window->objectSet().WadData.Animations[0].StateID(), int16_t{2});
        QCOMPARE(e.Window->objectSet().WadData.Animations[1].StateID(), int16_t{1});

        for (const char* name :
             {"ObjLst", "AniLst", "AniUp", "AniDown", "AniID", "UpdateID", "SndLst", "TB_Button1",
              "TB_Button2", "AnimDetails", "AnimPreview"}) {
            QVERIFY2(e.Get<QWidget>(name)->isEnabled(), name);
        }
        for (const char* name : {"StateID", "Export", "Import", "Command1"}) {
            QVERIFY2(!e.Get<QWidget>(name)->isEnabled(), name);
        }
        QVERIFY(e.Get<QAction>("Mnu_File_Save")->isEnabled());  // the stored edits are unsaved
        QVERIFY(e.Get<QAction>("Mnu_File_Open")->isEnabled());
        QVERIFY(e.Get<QAction>("Mnu_Edit_Undo")->isEnabled());
        QVERIFY(e.Get<QMenu>("Mnu_File_Recent")->menuAction()->isEnabled());
        QVERIFY(e.Get<QAction>("Mnu_Help_About")->isEnabled());
    }

    // After Open the first moveable is selected and the keys go to the object list; the
    // animation list selects only when the user or a handler does: focus selects nothing.
    void listsSelectNothingOnTheirOwn() {
        Editor e(WriteSet(SetWithStateIDs({1, 2, 3}), dir_->path(), "s"));
        e.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.Window.get()));
        ListBox* objects = e.List("ObjLst");
        ListBox* anims = e.List("AniLst");
        QVERIFY(objects->hasFocus());
        QCOMPARE(objects->ListIndex(), 0);
        QCOMPARE(e.Window->workingSet().CurObject, 1);
        QCOMPARE(anims->count(), 3);
        QCOMPARE(anims->ListIndex(), -1);

        anims->setFocus(Qt::TabFocusReason);
        QVERIFY(anims->hasFocus());
        QCOMPARE(anims->ListIndex(), -1);
        QVERIFY(!e.Get<QLineEdit>("StateID")->isEnabled());
        QCOMPARE(e.Get<QLineEdit>("AniID")->text(), QString());

        // Arrow keys move the selection and run the handler.
        QTest::keyClick(anims, Qt::Key_Down);
        QCOMPARE(anims->ListIndex(), 0);
        QTest::keyClick(anims, Qt::Key_Down);
        QCOMPARE(anims->ListIndex(), 1);
        QCOMPARE(e.Get<QLineEdit>("AniID")->text(), QString("1"));
        QVERIFY(e.Get<QLineEdit>("StateID")->isEnabled());

        // In the object list the arrow keys select moveables.
        objects->setFocus(Qt::TabFocusReason);
        QTest::keyClick(objects, Qt::Key_Down);
        QCOMPARE(objects->ListIndex(), 1);
        QCOMPARE(e.Window->workingSet().CurObject, 2);
    }

    // Once a line is selected no click or key takes the selection away: not Ctrl+click or
    // Ctrl+Space on it, not a click, a right click or a drag on the empty area below the last
    // line. Then a StateID typed into the box is still stored, and Up still moves the line.
    void selectionCannotBeCleared_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("gesture");
        for (const char* list : {"ObjLst", "AniLst"}) {
            for (const char* gesture : {"ctrl-click", "ctrl-space", "click below",
                                        "right click below", "drag below", "ctrl-click below"}) {
                QTest::addRow("%s, %s", list, gesture) << list << gesture;
            }
        }
    }
    void selectionCannotBeCleared() {
        QFETCH(QString, list);
        QFETCH(QString, gesture);
        Editor e(WriteSet(SetWithStateIDs({1, 2, 3}), dir_->path(), "s"));
        e.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.Window.get()));
        e.SelectObject(0);
        e.SelectAnimation(1);
        ListBox* target = e.List(qPrintable(list));
        const int selected = target->ListIndex();
        QVERIFY(selected >= 0);
        QWidget* area = target->viewport();
        const QRect line = target->visualItemRect(target->item(selected));
        const QPoint below(line.center().x(), area->height() - 3);
        QVERIFY(!target->indexAt(below).isValid());
        if (gesture == "ctrl-click") {
            QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, line.center());
        } else if (gesture == "ctrl-space") {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Space, Qt::ControlModifier);
        } else if (gesture == "click below") {
            QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, below);
        } else if (gesture == "right click below") {
            QTest::mouseClick(area, Qt::RightButton, Qt::NoModifier, below);
        } else if (gesture == "ctrl-click below") {
            QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, below);
        } else {
            QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, line.center());
            QMouseEvent move(QEvent::MouseMove, below, area->mapToGlobal(below), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &move);
            QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, below);
        }
        QCOMPARE(target->ListIndex(), selected);
        QCOMPARE(e.Window->workingSet().CurObject, 1);
        QCOMPARE(e.List("AniLst")->ListIndex(), 1);

        // The user's next steps still reach the working set.
        QLineEdit* box = e.Get<QLineEdit>("StateID");
        QVERIFY(box->isEnabled());
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "42");
        QCOMPARE(e.Window->workingSet().WorkAnims[1].Animation.StateID(), int16_t{42});
        QCOMPARE(e.List("AniLst")->item(1)->text(), QString("Animation 1 - StateID 42"));
        e.Click("AniUp");
        QCOMPARE(e.Window->workingSet().AnimOrder, std::vector<int32_t>({1, 0, 2}));
        QCOMPARE(e.Fake.Beeps, 0);
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    // A plain click on another line selects it.
    void clickOnAnotherLineSelectsIt() {
        Editor e(WriteSet(SetWithStateIDs({1, 2, 3}), dir_->path(), "s"));
        ListBox* objects = e.List("ObjLst");
        e.SelectObject(1);
        QTest::mouseClick(objects->viewport(), Qt::LeftButton, Qt::NoModifier,
                          objects->visualItemRect(objects->item(0)).center());
        QCOMPARE(objects->ListIndex(), 0);
        QCOMPARE(e.Window->workingSet().CurObject, 1);
    }

    // Selecting an object refreshes the sound list (exactly the new object's sounds, none of
    // the previous one's), disables the StateID box and clears it and the position box: they
    // spoke of the other moveable's line.
    void selectionResetsTheAnimationSide() {
        ObjectSet set = SetWithStateIDs({1, 2});
        // Object 0 plays sounds 34 and 7, object 1 sound 12 only.
        SetAnimCommands(set.WadData, {5, 0, 34, 5, 0, 7, 5, 0, 12}, {{0, 0, 2}, {2, 6, 1}});
        Editor e(WriteSet(set, dir_->path(), "s"));
        // A line names the sound ID itself (with the catalogue's name), whatever sound info
        // the set's samples belong to.
        const auto sound = [&e](int id) {
            return QString::fromStdString(SoundLine(id, e.Window->catalogue().SoundNames));
        };
        e.SelectObject(0);
        QCOMPARE(Lines(e.List("SndLst")), QStringList({sound(34), sound(7)}));
        // Each line's tool tip names the set's own samples of that sound.
        const ObjectSet& open = e.Window->objectSet();
        const std::vector<MoveableSound> sounds = MoveableSounds(
            open.WadData, open.SfxData, open.SamData, 0, e.Window->catalogue().SoundNames);
        QCOMPARE(sounds.size(), size_t{2});
        QCOMPARE(e.List("SndLst")->item(1)->toolTip(),
                 QString::fromStdString(SoundSamplesText(sounds[1])));
        e.SelectAnimation(1);
        QCOMPARE(e.Get<QLineEdit>("StateID")->text(), QString("2"));
        QCOMPARE(e.Get<QLineEdit>("AniID")->text(), QString("1"));
        QVERIFY(e.Get<QLineEdit>("StateID")->isEnabled());
        e.SelectObject(1);
        QCOMPARE(Lines(e.List("SndLst")), QStringList({sound(12)}));
        QVERIFY(!e.Get<QLineEdit>("StateID")->isEnabled());
        QCOMPARE(e.Get<QLineEdit>("StateID")->text(), QString());
        QCOMPARE(e.Get<QLineEdit>("AniID")->text(), QString());
        QCOMPARE(e.List("AniLst")->ListIndex(), -1);
        e.SelectObject(2);  // no animations, no sounds
        QCOMPARE(Lines(e.List("SndLst")), QStringList());
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    // Unknown commands and out-of-range sound IDs: at most one box of each kind per selection,
    // and the program goes on.
    void scanReportsOneBoxPerKind() {
        ObjectSet set = SetWithStateIDs({1, 2});
        // Animation 0: opcodes 7 and 9 (unknown), a sound command with ID 400.
        // Animation 1: opcode -1 (unknown), a sound command with ID 34, one with ID 500.
        SetAnimCommands(set.WadData, {7, 9, 5, 0, 400, -1, 5, 0, 34, 5, 0, 500},
                        {{0, 0, 3}, {1, 5, 3}});
        Editor e(WriteSet(set, dir_->path(), "s"));
        e.SelectObject(0);
        QCOMPARE(e.Fake.Messages.size(), 2);
        QVERIFY2(e.Fake.Messages[0].Text.startsWith("Unknown AnimCommand - 7"),
                 qPrintable(e.Fake.Messages[0].Text));
        QCOMPARE(e.Fake.Messages[0].Title, QString("Tessivane"));
        QVERIFY2(e.Fake.Messages[1].Text.startsWith("Unknown SoundID found in AnimCommands!"),
                 qPrintable(e.Fake.Messages[1].Text));
        QCOMPARE(e.Fake.Messages[1].Title, QString("Error"));
        QCOMPARE(e.List("AniLst")->count(), 2);
        QCOMPARE(e.List("SndLst")->count(), 1);
        QCOMPARE(e.List("SndLst")->item(0)->text(),
                 QString::fromStdString(SoundLine(34, e.Window->catalogue().SoundNames)));
        QVERIFY(e.List("SndLst")->item(0)->text().startsWith("SoundID 34"));

        // The program goes on; the next selection of the same object reports again.
        e.SelectObject(1);
        QCOMPARE(e.Fake.Messages.size(), 2);
        e.SelectObject(0);
        QCOMPARE(e.Fake.Messages.size(), 4);
    }

    // A moveable whose animations are all without commands shows no box.
    void noCommandsNoBoxes() {
        Editor e(WriteSet(SetWithStateIDs({1, 2}), dir_->path(), "s"));
        e.SelectObject(0);
        e.SelectObject(1);
        QVERIFY(e.Fake.Messages.isEmpty());
        QCOMPARE(e.List("SndLst")->count(), 0);
    }
};

QTEST_MAIN(TestObjectSelection)
#include "test_object_selection.moc"
