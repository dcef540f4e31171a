// The window over a working day: the question about unsaved edits at close, Quit and Open,
// start-up with a set named on the command line, dropped set files, Open Recent and the status
// bar.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include "editor_support.h"
#include "settings/registry.h"
#include "settings/settings.h"
#include "ui/SetFiles.h"

namespace {

// Qt Test cases that follow the window through a session: the question about unsaved edits before
// closing, quitting or opening, start-up with a set given on the command line and parsing of those
// arguments, dropping set files, the recent-sets list kept in the settings, the status bar, and
// the remembered window layout. kExtensions lists the five file extensions of a set, and
// MemberPath derives one member's path from the .was path. DropFiles sends a drag-enter and then a
// drop just as Qt would, and RecentMenu reads the Open Recent entries. StartEdited builds the
// common starting point of an open set with one unsaved edit. Answers for dialogs and questions
// are queued on the fake before the command that uses them runs.
const char* const kExtensions[] = {"was", "swd", "sam", "sfx", "wad"};

QString MemberPath(const QString& wasPath, const char* ext) {
    // Replaces the last three characters, so the path must end in a three-letter extension. For
    // example, second.was with "sfx" gives second.sfx.
    return wasPath.left(wasPath.size() - 3) + QLatin1String(ext);
}

// Sends a drag of the files onto the widget and, when it is taken, drops them there.
bool DropFiles(QWidget* on, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    const QPoint at = on->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    // A widget that refuses the drag-enter gets no drop, just as with a real drag.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &drop);
    QCoreApplication::processEvents();  // the set opens once the drop is over
    // Reports whether the drop itself was accepted. That can be true even when the set is not
    // opened afterwards, as when the question is cancelled.
    return drop.isAccepted();
}

QStringList RecentMenu(const Editor& e) {
    QStringList entries;
    // Entry texts include the "&n " numbering prefix.
    for (const QAction* a : e.Get<QMenu>("Mnu_File_Recent")->actions()) entries << a->text();
    return entries;
}

}  // namespace

class TestWindowLife : public WindowTest {
    Q_OBJECT

    // A window with set "s" open and one StateID edited, not yet saved.
    std::unique_ptr<Editor> StartEdited() {
        // Set "s" is written with StateIDs 2 and 3 and opened straight away.
        auto e = std::make_unique<Editor>(WriteSet(SetWithStateIDs({2, 3}), dir_->path(), "s"));
        e->SelectObject(0);
        e->SelectAnimation(1);
        // Typing 9 into StateID is the edit. Later checks read StateID 9 on animation 1.
        e->Get<QLineEdit>("StateID")->setText("9");
        return e;
    }

  private slots:
    // Several tests close windows and then go on, so closing the last window must not quit the
    // test application.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Closing the window, Quit and Open with unsaved edits ask first: Save As... saves (and
    // goes on only when the set was saved), Discard goes on, Cancel and closing the box stay.
    void unsavedEditsQuestion_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveAs");  // the Save As dialog's answer; empty: cancelled
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<bool>("saved");
        for (const char* command : {"close", "quit", "open"}) {
            // Answers are button indexes: 0 Save As..., 1 Discard, 2 Cancel, and -1 for a box
            // closed without a button.
            QTest::addRow("%s, Save As...", command) << command << 0 << "saved.was" << true << true;
            QTest::addRow("%s, Save As... cancelled", command)
                << command << 0 << "" << false << false;
            // The folder "missing" is never created, so this save fails, and the command must not
            // go on.
            QTest::addRow("%s, Save As... failing", command)
                << command << 0 << "missing/saved.was" << false << false;
            QTest::addRow("%s, Discard", command) << command << 1 << "" << true << false;
            QTest::addRow("%s, Cancel", command) << command << 2 << "" << false << false;
            QTest::addRow("%s, box closed", command) << command << -1 << "" << false << false;
        }
    }
    void unsavedEditsQuestion() {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        auto e = StartEdited();
        const QString other = WriteShape(SetShape{}, dir_->path(), "other");
        e->Fake.Dialogs.clear();
        e->Fake.AskAnswers << answer;
        // The Save As answer is queued before the Open answer, because the question's save comes
        // before Open's own dialog.
        if (answer == 0) e->Fake.Answers << (saveAs.isEmpty() ? QString() : Path(saveAs));
        if (command == "open") e->Fake.Answers << other;
        if (command == "close") {
            // close() returns whether the window really closed, which must match goesOn.
            QCOMPARE(e->Window->close(), goesOn);
        } else if (command == "quit") {
            e->Get<QAction>("Mnu_File_Quit")->trigger();
        } else {
            e->Window->Mnu_File_Open_Click();
        }

        QCOMPARE(e->Fake.Questions.size(), 1);
        const auto& q = e->Fake.Questions[0];
        QCOMPARE(q.Title, QString("Tessivane"));
        QCOMPARE(q.Buttons, QStringList({"Save As...", "Discard", "Cancel"}));
        QVERIFY2(q.Text.startsWith("s.was has unsaved edits."), qPrintable(q.Text));
        QCOMPARE(QFile::exists(Path("saved.was")), saved);
        if (saved) {
            // The edit is in the saved set.
            ObjectSet set;
            SampleToInfoTable table{};
            SetError err;
            QVERIFY(
                LoadObjectSet(QFile::encodeName(Path("saved.was")).toStdString(), set, table, err));
            QCOMPARE(set.WadData.Animations[1].StateID(), int16_t{9});
        }
        if (command == "open") {
            // The default SetShape gives six entries in the object list and set "s" three, so the
            // count shows which set is open.
            QCOMPARE(e->List("ObjLst")->count(), goesOn ? 6 : 3);
            QCOMPARE(e->Window->HasUnsavedEdits(), !goesOn);
        } else {
            QCOMPARE(e->Window->isVisible(), !goesOn);
        }
        if (!goesOn) {
            // Everything stays: the edit, the selection, the unsaved mark.
            QCOMPARE(e->Window->workingSet().WorkAnims[1].Animation.StateID(), int16_t{9});
            QCOMPARE(e->List("AniLst")->ListIndex(), 1);
            // The asterisk after the file name in the title marks unsaved edits.
            QVERIFY(e->Window->windowTitle().startsWith("s.was* - "));
        }
    }

    // Without unsaved edits nothing is asked: after opening, after Save As, after undoing back
    // to the saved state.
    void noQuestionWithoutUnsavedEdits_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("just opened") << "";
        QTest::newRow("saved") << "save";
        QTest::newRow("undone") << "undo";
    }
    void noQuestionWithoutUnsavedEdits() {
        QFETCH(QString, before);
        auto e = StartEdited();
        if (before.isEmpty()) {
            // A fresh editor on the file that StartEdited wrote, with only a selection made, which
            // is not an edit.
            e = std::make_unique<Editor>(Path("s.was"));
            e->SelectObject(1);
        } else if (before == "save") {
            e->Fake.Answers << Path("copy.was");
            // Save As returns true when the set was saved.
            QVERIFY(e->Window->Mnu_File_SaveAs_Click());
        } else {
            // Undoing the one edit brings the set back to its saved state.
            e->Get<QAction>("Mnu_Edit_Undo")->trigger();
        }
        QVERIFY(!e->Window->HasUnsavedEdits());
        // Opening a set and then closing must both go through without a question.
        e->Open(Path("s.was"));
        QVERIFY(e->Window->close());
        QVERIFY(e->Fake.Questions.isEmpty());
    }

    // "tessivane SET" opens the set at start-up instead of showing the Open dialog; any of the
    // five files names it. What cannot be opened gets its message and an empty window.
    void startupWithASet_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        QTest::newRow(".was") << "set.was" << true << "";
        QTest::newRow(".wad") << "set.wad" << true << "";
        QTest::newRow(".SFX in capitals") << "set.SFX" << true << "";
        QTest::newRow("relative path") << "REL" << true << "";
        QTest::newRow("missing set") << "gone.was" << false << "The object set cannot be opened.";
        QTest::newRow("not a set file") << "set.txt" << false << "is not a file of an object set";
    }
    void startupWithASet() {
        QFETCH(QString, given);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        // Writes the five files of set "set" into dir_.
        const QString set = WriteShape(SetShape{}, dir_->path(), "set");
        QString path = Path(given);
        const QString current = QDir::currentPath();
        if (given == "REL") {
            // Makes "set.was" resolve against dir_ through the current directory.
            QDir::setCurrent(dir_->path());
            path = "set.was";
        }
        FakePlatformServices fake;
        // The window is built directly on its own fake, so Form_Load can be given the path rather
        // than going through Editor.
        Main_Frm window(fake);
        // Form_Load returns true in every row, the failing ones included; a failure shows only as
        // a message and an empty window.
        QVERIFY(window.Form_Load(path));
        // Restores the current directory straight after loading, before the checks, so the
        // relative-path row does not change later tests.
        QDir::setCurrent(current);
        QVERIFY(fake.Dialogs.isEmpty());
        QCOMPARE(window.findChild<ListBox*>("ObjLst")->count(), opens ? 6 : 0);
        if (opens) {
            QVERIFY(fake.Messages.isEmpty());
            QCOMPARE(window.windowTitle(), QString("set.was - Tessivane"));
            // BasePath is the set's path without its extension but with the dot.
            QCOMPARE(QString::fromStdString(window.objectSet().BasePath), Path("set."));
        } else {
            QCOMPARE(fake.Messages.size(), 1);
            QVERIFY2(fake.Messages[0].Text.contains(message), qPrintable(fake.Messages[0].Text));
            QVERIFY2(fake.Messages[0].Text.contains(given), qPrintable(fake.Messages[0].Text));
            QCOMPARE(window.windowTitle(), QString("Tessivane"));
        }
    }

    void startArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("setPath");
        QTest::addColumn<bool>("help");
        QTest::addColumn<QString>("problem");
        QTest::newRow("nothing") << QStringList() << "" << false << "";
        QTest::newRow("a set") << QStringList({"a.was"}) << "a.was" << false << "";
        QTest::newRow("help") << QStringList({"--help"}) << "" << true << "";
        QTest::newRow("-h") << QStringList({"-h"}) << "" << true << "";
        // "--" ends the options, so "-x.was" is taken as a file.
        QTest::newRow("a file named like an option")
            << QStringList({"--", "-x.was"}) << "-x.was" << false << "";
        QTest::newRow("unknown option")
            << QStringList({"--open"}) << "" << false << "unknown option --open";
        // With two sets the first one is still kept, and the problem names both.
        QTest::newRow("two sets") << QStringList({"a.was", "b.was"}) << "a.was" << false
                                  << "only one set can be opened: a.was and b.was";
    }
    void startArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, setPath);
        QFETCH(bool, help);
        QFETCH(QString, problem);
        const StartArguments a = ParseStartArguments(arguments);
        QCOMPARE(a.SetPath, setPath);
        QCOMPARE(a.Help, help);
        QCOMPARE(a.Problem, problem);
    }

    // Dropping any of a set's five files anywhere on the window opens the set; other files are
    // not taken. With unsaved edits the question comes first.
    void droppingASetFile_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("on");
        for (const char* ext : kExtensions) QTest::addRow("%s on the list", ext) << ext << "AniLst";
        QTest::newRow("was on a text box") << "was"
                                           << "StateID";
        QTest::newRow("was on the window") << "was"
                                           << "Main_Frm";
    }
    void droppingASetFile() {
        QFETCH(QString, member);
        QFETCH(QString, on);
        Editor e(WriteSet(SetWithStateIDs({2, 3}), dir_->path(), "first"));
        SetShape shape;
        shape.Moveables = 4;
        const QString second = WriteShape(shape, dir_->path(), "second");
        QWidget* target = on == "Main_Frm" ? e.Window.get() : e.Get<QWidget>(qPrintable(on));
        // Item views take drops on their viewport, so for the list the drag goes there.
        if (on == "AniLst") target = e.List("AniLst")->viewport();
        // The text file comes first in the drop, so the set's member must be found among the
        // dropped files.
        QVERIFY(DropFiles(target,
                          {QString(Path("readme.txt")), MemberPath(second, qPrintable(member))}));
        // The second set has four moveables, so the count of four shows that it was opened.
        QCOMPARE(e.List("ObjLst")->count(), 4);
        QCOMPARE(e.Window->windowTitle(), QString("second.was - Tessivane"));
        QVERIFY(e.Fake.Messages.isEmpty());
        QVERIFY(e.Fake.Questions.isEmpty());
    }

    void droppingOtherFilesDoesNothing() {
        Editor e(WriteShape(SetShape{}, dir_->path(), "first"));
        // Files that belong to no set are refused at drag-enter, and so is a drag with no files.
        QVERIFY(!DropFiles(e.Window.get(), {Path("notes.txt"), Path("image.png")}));
        QVERIFY(!DropFiles(e.Window.get(), {}));
        QCOMPARE(e.Window->windowTitle(), QString("first.was - Tessivane"));
    }

    void droppingWithUnsavedEditsAsks() {
        auto e = StartEdited();
        const QString second = WriteShape(SetShape{}, dir_->path(), "second");
        e->Fake.AskAnswers << 2;  // Cancel
        // The drop is accepted even though the question is then cancelled, and the first set stays
        // open.
        QVERIFY(DropFiles(e->Window.get(), {second}));
        QCOMPARE(e->Fake.Questions.size(), 1);
        QCOMPARE(e->List("ObjLst")->count(), 3);
        e->Fake.AskAnswers << 1;  // Discard
        QVERIFY(DropFiles(e->Window.get(), {second}));
        // After Discard the second set, with its six entries, replaces the edited one.
        QCOMPARE(e->List("ObjLst")->count(), 6);
    }

    // Open Recent lists the last eight sets opened or saved, the latest first, each once; the
    // list is kept for the next start; choosing an entry opens it.
    void recentSets() {
        QStringList sets;
        for (int i = 0; i < 10; ++i) {
            sets << WriteShape(SetShape{}, dir_->path(), QString("set%1").arg(i));
        }
        {
            Editor e(sets[0]);
            QVERIFY(!e.Get<QMenu>("Mnu_File_Recent")->isEmpty());
            // Opening all ten and then sets[5] again moves it to the front without a duplicate.
            // The oldest sets fall off beyond eight.
            for (int i = 1; i < 10; ++i) e.Open(sets[i]);
            e.Open(sets[5]);
            e.Fake.Answers << Path("saved.was");
            // Save As puts the saved file in front of everything opened before.
            QVERIFY(e.Window->Mnu_File_SaveAs_Click());
            const QStringList expected = {Path("saved.was"), sets[5], sets[9], sets[8],
                                          sets[7],           sets[6], sets[4], sets[3]};
            QCOMPARE(e.Window->recentSets(), expected);
            QStringList menu;
            for (int i = 0; i < 8; ++i) {
                // Menu entries are numbered from 1 as accelerators and show native separators.
                menu << QString("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(expected[i]));
            }
            QCOMPARE(RecentMenu(e), menu);
        }
        // A new editor reads the list back from the settings.
        Editor next;
        QCOMPARE(next.Window->recentSets().size(), 8);
        QCOMPARE(next.Window->recentSets().first(), Path("saved.was"));
        QCOMPARE(next.Window->recentSets()[1], sets[5]);
        // The third entry is sets[9]. Opening it moves it to the front and keeps the list at
        // eight.
        next.Get<QMenu>("Mnu_File_Recent")->actions()[2]->trigger();
        QCOMPARE(next.Window->windowTitle(), QString("set9.was - Tessivane"));
        QCOMPARE(next.Window->recentSets().first(), sets[9]);
        QCOMPARE(next.Window->recentSets().size(), 8);
    }

    void recentMenuStartsEmpty() {
        Editor e;
        QVERIFY(e.Window->recentSets().isEmpty());
        // With no entries, the Open Recent submenu's own action is disabled.
        QVERIFY(!e.Get<QMenu>("Mnu_File_Recent")->menuAction()->isEnabled());
    }

    // After Open the numbers of moveables and animations, after Save As the saved name, and
    // always the selected animation line's position.
    void statusBar() {
        const ObjectSet set = SetWithStateIDs({2, 3, 4});
        Editor e(WriteSet(set, dir_->path(), "s"));
        const auto* note = e.Get<QLabel>("StatusNote");
        QCOMPARE(note->text(), QString("3 moveables, 5 animations"));
        auto* position = e.Get<QLabel>("StatusPosition");
        QCOMPARE(position->text(), QString());
        e.SelectObject(0);
        e.SelectAnimation(1);
        // The position line follows the selected animation line.
        QCOMPARE(position->text(), QString("position 1 of 3"));
        e.Click("AniDown");
        QCOMPARE(position->text(), QString("position 2 of 3"));
        // Choosing another object leaves no animation line selected and empties the position line.
        e.SelectObject(2);
        QCOMPARE(position->text(), QString());
        // The answer has no extension, and the note shows that ".was" is added.
        e.Fake.Answers << Path("copy");
        QVERIFY(e.Window->Mnu_File_SaveAs_Click());
        QCOMPARE(note->text(), QString("Saved copy.was"));
    }

    // The window's size and its docks' sizes come back at the next start, from the program's
    // own settings key; a first start, or a stored layout that cannot be read, gives the home
    // layout.
    void layoutIsRemembered() {
        QSize size;
        int detailsWidth = 0;
        {
            Editor e;
            QCOMPARE(e.Window->centralWidget()->size(), QSize(498, 436));
            e.Window->resize(e.Window->size() + QSize(240, 120));
            QCoreApplication::processEvents();
            auto* details = e.Get<QDockWidget>("DetailsDock");
            // Widens the details dock by 30 pixels beyond what the window resize gave it.
            e.Window->resizeDocks({details}, {details->width() + 30}, Qt::Horizontal);
            QCoreApplication::processEvents();
            size = e.Window->size();
            detailsWidth = details->width();
            // Closing the window stores its layout under the program's settings key.
            QVERIFY(e.Window->close());
        }
        const std::unique_ptr<RegistryStore> store =
            OpenFileRegistryStore(DefaultRegistryFilePath(), false);
        // Registry errors are ignored by an empty callback; the IsRegErr checks below tell whether
        // the values exist.
        Registry reg{*store, [](const std::string&) {}};
        QVERIFY(!IsRegErr(ReadProgramValue(reg, "WindowGeometry")));
        QVERIFY(!IsRegErr(ReadProgramValue(reg, "WindowDocks")));
        {
            Editor next;
            QCoreApplication::processEvents();
            QCOMPARE(next.Window->size(), size);
            QCOMPARE(next.Get<QDockWidget>("DetailsDock")->width(), detailsWidth);
        }
        // Unreadable values, each ending in a NUL, must be ignored.
        WriteProgramValue(reg, "WindowGeometry", std::string("not a layout") + '\0');
        WriteProgramValue(reg, "WindowDocks", std::string("%%%") + '\0');
        Editor damaged;
        // Falls back to the home layout without showing any message.
        QCOMPARE(damaged.Window->centralWidget()->size(), QSize(498, 436));
        QVERIFY(damaged.Fake.Messages.isEmpty());
    }
};

QTEST_MAIN(TestWindowLife)
#include "test_window_life.moc"
