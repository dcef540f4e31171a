// What a level builder met in an afternoon with the window, step by step as they did it: a
// Save As over an existing set, Save As with no set, the position box, the StateID box, the
// status bar's message and a set whose names are in upper case.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>

#include "editor_support.h"

namespace {

QString NoteText(const Editor& e) {
    return e.Get<QLabel>("StatusNote")->text();
}

void Rename(const QString& from, const QString& to) {
    QVERIFY(QFile::rename(from, to));
}

}  // namespace

class TestWindowFaults : public WindowTest {
    Q_OBJECT

    std::unique_ptr<Editor> Start(const std::vector<int16_t>& stateIDs) {
        auto e = std::make_unique<Editor>(WriteSet(SetWithStateIDs(stateIDs), dir_->path(), "s"));
        e->SelectObject(0);
        return e;
    }

  private slots:
    // F12 then Enter on the proposed name, or a name whose set is there already (any member, in
    // any case): the question, then the whole set replaced, or nothing touched.
    void saveAsOverASet_data() {
        QTest::addColumn<QString>("existing");  // the member already at the chosen base path
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("named");  // NAME.was in the question
        QTest::addColumn<int>("answer");     // 0 Replace, 1 Cancel, -1 box closed
        QTest::newRow("own name, replace") << "s.was" << "s.was" << "s.was" << 0;
        QTest::newRow("own name, cancel") << "s.was" << "s.was" << "s.was" << 1;
        QTest::newRow("own name, closed") << "s.was" << "s.was" << "s.was" << -1;
        QTest::newRow("only a .wad there, replace") << "other.wad" << "other.was" << "other.was"
                                                    << 0;
        QTest::newRow("only a .SFX there, cancel") << "other.SFX" << "other" << "other.was" << 1;
        QTest::newRow("upper-case .WAS there") << "other.WAS" << "other.was" << "other.WAS" << 1;
    }
    void saveAsOverASet() {
        QFETCH(QString, existing);
        QFETCH(QString, chosen);
        QFETCH(QString, named);
        QFETCH(int, answer);
        auto e = Start({2, 3});
        if (existing != "s.was") {
            QFile f(Path(existing));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // The open set's own .was is carried byte for byte: its .wad shows the edit.
        const QString watched = existing == "s.was" ? QString("s.wad") : existing;
        const QByteArray before = FileBytes(Path(watched));
        e->SelectAnimation(0);
        e->Click("AniDown");
        e->Fake.Answers << Path(chosen);
        e->Fake.AskAnswers << answer;
        QCOMPARE(e->Window->Mnu_File_SaveAs_Click(), answer == 0);
        QCOMPARE(e->Fake.Questions.size(), 1);
        QCOMPARE(e->Fake.Questions[0].Text, named + " already exists. Replace the whole set?");
        QCOMPARE(e->Fake.Questions[0].Title, QString("Tessivane"));
        QCOMPARE(e->Fake.Questions[0].Buttons, QStringList({"Replace", "Cancel"}));
        if (answer == 0) {
            QVERIFY(FileBytes(Path(watched)) != before);
            QVERIFY(!e->Window->HasUnsavedEdits());
        } else {
            QCOMPARE(FileBytes(Path(watched)), before);
            QVERIFY(e->Window->HasUnsavedEdits());
            QCOMPARE(e->Window->windowTitle(), QString("s.was* - Tessivane"));
        }
        QVERIFY(e->Fake.Messages.isEmpty());
    }

    // A base path that holds no member is written without a question.
    void saveAsToAFreshName() {
        auto e = Start({2, 3});
        e->Fake.Answers << Path("fresh.was");
        QVERIFY(e->Window->Mnu_File_SaveAs_Click());
        QVERIFY(e->Fake.Questions.isEmpty());
        QVERIFY(QFile::exists(Path("fresh.wad")));
    }

    // A cancelled first Open, or an Open that failed: Save As cannot be chosen (menu, toolbar,
    // F12), and nothing is written over a set; once a set is open it can.
    void saveAsNeedsASet_data() {
        QTest::addColumn<bool>("failedOpen");
        QTest::newRow("cancelled first Open") << false;
        QTest::newRow("failed first Open") << true;
    }
    void saveAsNeedsASet() {
        QFETCH(bool, failedOpen);
        const QString real = WriteSet(SetWithStateIDs({2, 3}), dir_->path(), "real");
        const QByteArray wad = FileBytes(Path("real.wad"));
        QFile broken(Path("broken.was"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.close();
        Editor e(failedOpen ? Path("broken.was") : QString());
        QVERIFY(e.Started);
        auto* menuItem = e.Get<QAction>("Mnu_File_SaveAs");
        auto* toolButton = e.Get<QAction>("TB_Button2");
        QVERIFY(!menuItem->isEnabled());
        QVERIFY(!toolButton->isEnabled());
        e.Fake.Answers << real;
        e.Fake.AskAnswers << 0;
        QTest::keyClick(e.Window.get(), Qt::Key_F12);
        e.Window->TB_ButtonClick(TBButton{2, 2});
        QVERIFY(!e.Window->Mnu_File_SaveAs_Click());
        QCOMPARE(FileBytes(Path("real.wad")), wad);
        QVERIFY(e.Fake.Questions.isEmpty());
        QCOMPARE(e.Fake.Dialogs.size(), 1);  // the start-up Open only

        e.Open(real);
        QVERIFY(menuItem->isEnabled());
        QVERIFY(toolButton->isEnabled());
    }

    // The position box and Change (or Enter): a text that is not a whole position in the list
    // moves nothing, beeps and says why in the status bar.
    void positionBox_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("said");
        QTest::newRow("x, Change") << "x" << false
                                   << "\"x\" is not a position: type a position from 0 to 3.";
        QTest::newRow("x, Enter") << "x" << true
                                  << "\"x\" is not a position: type a position from 0 to 3.";
        QTest::newRow("empty") << "" << false << "No position typed: type a position from 0 to 3.";
        QTest::newRow("blanks, Enter") << "  " << true
                                       << "No position typed: type a position from 0 to 3.";
        QTest::newRow("-1") << "-1" << false
                            << "Position -1 is outside the list: type a position from 0 to 3.";
        QTest::newRow("past the end") << "4" << true
                                      << "Position 4 is outside the list: type a position from 0 "
                                         "to 3.";
        QTest::newRow("far past the end")
            << "1e12" << false << "Position 1e12 is outside the list: type a position from 0 to 3.";
    }
    void positionBox() {
        QFETCH(QString, text);
        QFETCH(bool, enter);
        QFETCH(QString, said);
        auto e = Start({2, 3, 4, 5});
        e->SelectAnimation(2);
        const QStringList before = Lines(e->List("AniLst"));
        auto* box = e->Get<QLineEdit>("AniID");
        box->setText(text);
        if (enter) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            e->Click("UpdateID");
        }
        QCOMPARE(Lines(e->List("AniLst")), before);
        QCOMPARE(e->List("AniLst")->ListIndex(), 2);
        QCOMPARE(e->Window->workingSet().AnimOrder, std::vector<int32_t>({0, 1, 2, 3}));
        QCOMPARE(e->Fake.Beeps, 1);
        QCOMPARE(NoteText(*e), said);
        QVERIFY(e->Fake.Messages.isEmpty());
        QVERIFY(!e->Window->HasUnsavedEdits());
        // A good position afterwards moves the line, and the reason goes.
        box->setText("0");
        e->Click("UpdateID");
        QCOMPARE(e->Window->workingSet().AnimOrder, std::vector<int32_t>({2, 1, 0, 3}));
        QCOMPARE(NoteText(*e), QString());
    }

    // Up on the first line and Down on the last beep, as before, and say why.
    void upAndDownAtTheEnds_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("said");
        QTest::newRow("Up on the first") << 0 << "AniUp"
                                         << "The selected animation is already the first.";
        QTest::newRow("Down on the last") << 2 << "AniDown"
                                          << "The selected animation is already the last.";
    }
    void upAndDownAtTheEnds() {
        QFETCH(int, line);
        QFETCH(QString, button);
        QFETCH(QString, said);
        auto e = Start({2, 3, 4});
        e->SelectAnimation(line);
        e->Click(qPrintable(button));
        QCOMPARE(e->Fake.Beeps, 1);
        QCOMPARE(NoteText(*e), said);
        QCOMPARE(e->Window->workingSet().AnimOrder, std::vector<int32_t>({0, 1, 2}));
        e->Click(button == "AniUp" ? "AniDown" : "AniUp");
        QCOMPARE(NoteText(*e), QString());
    }

    // Clearing the StateID box with Backspace, or typing a leading "-": no modal box, the box
    // marked and the message in the status bar, nothing stored; a number again stores it and
    // takes the mark and the message away.
    void stateIDBox_data() {
        QTest::addColumn<QString>("keys");  // typed over the selected box; "<" is Backspace
        QTest::addColumn<QString>("then");  // typed after, giving a number again
        QTest::addColumn<int>("stored");
        QTest::newRow("backspace to empty") << "<" << "7" << 7;
        QTest::newRow("leading minus") << "-" << "4" << -4;
        QTest::newRow("letters") << "ab" << "<<9" << 9;
    }
    void stateIDBox() {
        QFETCH(QString, keys);
        QFETCH(QString, then);
        QFETCH(int, stored);
        auto e = Start({2, 3});
        e->SelectAnimation(1);
        auto* box = e->Get<QLineEdit>("StateID");
        box->setFocus();
        box->selectAll();
        const auto type = [box](const QString& k) {
            for (QChar c : k) {
                if (c == '<') {
                    QTest::keyClick(box, Qt::Key_Backspace);
                } else {
                    QTest::keyClicks(box, QString(c));
                }
            }
        };
        if (keys == "<") {
            box->end(false);
            QTest::keyClick(box, Qt::Key_Backspace);  // "3" to ""
        } else {
            type(keys);
        }
        QVERIFY(e->Fake.Messages.isEmpty());
        QCOMPARE(StoredStateID(*e, 1), int16_t{3});
        QVERIFY(box->property("invalid").toBool());
        QVERIFY(!box->styleSheet().isEmpty());
        QCOMPARE(NoteText(*e), QString("Only numbers allowed!"));
        QCOMPARE(e->List("AniLst")->item(1)->text(), QString("Animation 1 - StateID 3"));
        // Keys typed while the message shows go into the box.
        type(then);
        QVERIFY(e->Fake.Messages.isEmpty());
        QCOMPARE(int{StoredStateID(*e, 1)}, stored);
        QVERIFY(!box->property("invalid").toBool());
        QVERIFY(box->styleSheet().isEmpty());
        QCOMPARE(NoteText(*e), QString());
    }

    // Another moveable selected while the box holds no number: the box is disabled and its mark
    // and message go with it.
    void stateIDMarkGoesWithTheMoveable() {
        auto e = Start({2, 3});
        e->SelectAnimation(0);
        auto* box = e->Get<QLineEdit>("StateID");
        box->setText("x");
        QVERIFY(box->property("invalid").toBool());
        e->SelectObject(1);
        QVERIFY(!box->isEnabled());
        QVERIFY(!box->property("invalid").toBool());
        QCOMPARE(NoteText(*e), QString());
    }

    // A menu opened and closed: its items' tips pass through the bar, the message stays.
    void statusMessageSurvivesAMenu() {
        Editor e(WriteSet(SetWithStateIDs({2, 3, 4}), dir_->path(), "s"));
        QCOMPARE(NoteText(e), QString("3 moveables, 5 animations"));
        QMenu* file = e.Window->menuBar()->findChild<QMenu*>("Mnu_File");
        file->popup(e.Window->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(file));
        QStatusTipEvent tip("Open a set");
        QCoreApplication::sendEvent(e.Window.get(), &tip);
        QStatusTipEvent none{QString()};
        QCoreApplication::sendEvent(e.Window.get(), &none);
        file->hide();
        QCOMPARE(NoteText(e), QString("3 moveables, 5 animations"));
        QVERIFY(e.Get<QLabel>("StatusNote")->isVisible());
    }

    // karnak.WAS (and its members in upper case) keeps its name in the title, in Open Recent and
    // after a save over itself.
    void upperCaseExtension() {
        WriteSet(SetWithStateIDs({2, 3}), dir_->path(), "karnak");
        for (const char* ext : {"was", "swd", "sam", "sfx", "wad"}) {
            Rename(Path(QString("karnak.") + ext), Path(QString("karnak.") + QString(ext).toUpper()));
        }
        Editor e(Path("karnak.WAS"));
        QCOMPARE(e.Window->windowTitle(), QString("karnak.WAS - Tessivane"));
        QCOMPARE(e.Window->recentSets().first(), Path("karnak.WAS"));
        QVERIFY(QFile::exists(e.Window->recentSets().first()));
        e.SelectObject(0);
        e.SelectAnimation(0);
        e.Click("AniDown");
        QCOMPARE(e.Window->windowTitle(), QString("karnak.WAS* - Tessivane"));
        e.Fake.Answers << Path("karnak.WAS");
        e.Fake.AskAnswers << 0;
        QVERIFY(e.Window->Mnu_File_SaveAs_Click());
        QCOMPARE(e.Window->windowTitle(), QString("karnak.WAS - Tessivane"));
        QCOMPARE(e.Window->recentSets().first(), Path("karnak.WAS"));
        QCOMPARE(NoteText(e), QString("Saved karnak.WAS"));
    }

    // Tab from the object list walks the layout: objects, animations and the controls beside
    // them, sounds, then the details and the preview, and comes back to the objects.
    void tabOrderFollowsTheLayout() {
        Editor e(WriteSet(SetWithStateIDs({2, 3}), dir_->path(), "s"));
        e.SelectObject(0);
        e.SelectAnimation(0);  // the StateID box takes part once enabled
        e.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.Window.get()));
        QWidget* first = e.List("ObjLst");
        first->setFocus();
        QStringList walked;
        for (int i = 0; i < 30; ++i) {
            QWidget* w = QApplication::focusWidget();
            QVERIFY(w);
            const QString name = w->objectName();
            if (!walked.isEmpty() && w == first) break;
            walked << name;
            QTest::keyClick(w, Qt::Key_Tab);
        }
        // Export and Import take part while a line is selected.
        QCOMPARE(walked.mid(0, 10),
                 QStringList({"ObjLst", "AniLst", "AniUp", "AniDown", "StateID", "Export", "Import",
                              "AniID", "UpdateID", "SndLst"}));
        QCOMPARE(walked.value(10), QString("DetailsTree"));
        QVERIFY2(walked.size() > 11, qPrintable(walked.join(' ')));
        for (const QString& name : walked.mid(11)) QVERIFY2(name.startsWith("Preview"), qPrintable(name));
    }

    // What the reordering controls are for, in their tips, and the position box's label.
    void reorderControlsExplainThemselves_data() {
        QTest::addColumn<QString>("tip");
        QTest::newRow("AniUp") << "Move the selected animation one place up (Alt+Up)";
        QTest::newRow("AniDown") << "Move the selected animation one place down (Alt+Down)";
        QTest::newRow("AniID") << "The position to move the selected animation to, from 0; "
                                  "Enter or Change moves it";
        QTest::newRow("UpdateID") << "Move the selected animation to the position typed above";
    }
    void reorderControlsExplainThemselves() {
        QFETCH(QString, tip);
        Editor e;
        QCOMPARE(e.Get<QWidget>(QTest::currentDataTag())->toolTip(), tip);
        auto* label = e.Get<QLabel>("PositionLabel");
        QVERIFY(label);
        QCOMPARE(label->text(), QString("Position:"));
        QCOMPARE(label->buddy(), e.Get<QWidget>("AniID"));
        QVERIFY(label->isVisible());
        // Between Import and the box, clear of both.
        QVERIFY(label->geometry().top() >= e.Get<QWidget>("Import")->geometry().bottom());
        QVERIFY(label->geometry().bottom() < e.Get<QWidget>("AniID")->geometry().top());
    }

    // Every box has the program's title, the icon of its kind, and says what happened and what
    // the user can do.
    void messageStyle_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("open fails") << "open" << "Tessivane" << int(MessageKind::Error)
                                    << "Nothing else has changed: choose another set, or mend "
                                       "the file named and open it again.";
        QTest::newRow("save fails") << "save" << "Tessivane" << int(MessageKind::Error)
                                    << "The edits are still here, not saved; save again under "
                                       "another name or in another folder.";
        QTest::newRow("about") << "about" << "About Tessivane" << int(MessageKind::Information)
                               << "";
    }
    void messageStyle() {
        QFETCH(QString, what);
        QFETCH(QString, title);
        QFETCH(int, kind);
        QFETCH(QString, lastLine);
        auto e = Start({2, 3});
        if (what == "open") {
            QFile broken(Path("broken.was"));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.close();
            e->Open(Path("broken.was"));
            QCOMPARE(e->List("ObjLst")->count(), 3);  // the open set stays
        } else if (what == "save") {
            e->Fake.Answers << Path("no such folder/copy.was");
            QVERIFY(!e->Window->Mnu_File_SaveAs_Click());
        } else {
            e->Window->Mnu_Help_About_Click();
        }
        QCOMPARE(e->Fake.Messages.size(), 1);
        const FakePlatformServices::Message& m = e->Fake.Messages[0];
        QCOMPARE(m.Title, title);
        QCOMPARE(int(m.Kind), kind);
        if (!lastLine.isEmpty()) QCOMPARE(m.Text.split('\n').last(), lastLine);
    }
};

QTEST_MAIN(TestWindowFaults)
#include "test_window_faults.moc"
