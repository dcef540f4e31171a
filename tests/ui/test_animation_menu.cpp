// The Animation menu in the real window: Duplicate, Delete with its dialog, Insert from set...,
// Move to Position, a line dropped elsewhere in the list, and Export and Import of one
// animation. Each is one undo step that gives back the set's exact bytes.

#include <QAction>
#include <QCheckBox>
#include <QDataStream>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "editor_support.h"
#include "ui/AnimPreview.h"
#include "ui/TableDialogs.h"

namespace {

// Moveable 0 with animations of the StateIDs given, moveable 1 with two, each animation
// looping into itself and without state changes; animation 3 (when there is one) leads to 1.
ObjectSet LoopingSet(const std::vector<int16_t>& stateIDs) {
    ObjectSet set = SetWithStateIDs(stateIDs);
    std::vector<WadAnimation>& anims = set.WadData.Animations;
    for (size_t i = 0; i < anims.size(); ++i) {
        anims[i].SetNextAnimation(static_cast<int16_t>(i));
        anims[i].SetNextFrame(0);
        anims[i].SetNumStateChanges(0);
        anims[i].SetStateChangeOffset(0);
    }
    if (stateIDs.size() > 3) anims[3].SetNextAnimation(1);
    return set;
}

QStringList StateIDs(const Editor& e) {
    QStringList ids;
    for (const QString& line : Lines(e.List("AniLst"))) ids << line.section('D', -1).trimmed();
    return ids;
}

void Trigger(Editor& e, const char* action) {
    QAction* a = e.Get<QAction>(action);
    QVERIFY2(a, action);
    a->trigger();
}

}  // namespace

class TestAnimationMenu : public WindowTest {
    Q_OBJECT

    QString original_;

    std::unique_ptr<Editor> Start(int line) {
        original_ = WriteSet(LoopingSet({10, 11, 12, 13}), dir_->path(), "s");
        auto e = std::make_unique<Editor>(original_);
        e->SelectObject(0);
        e->SelectAnimation(line);
        return e;
    }

    // Saves the set under another name and gives its .wad bytes.
    QByteArray Saved(Editor& e, const QString& name) {
        e.Fake.Answers << Path(name + ".was");
        if (!e.Window->Mnu_File_SaveAs_Click()) return QByteArray();
        return FileBytes(Path(name + ".wad"));
    }
    QByteArray OriginalWad() const {
        return FileBytes(QString(original_).replace(".was", ".wad"));
    }

  private slots:
    // The menu sits before Options; the list's context menu holds its commands.
    void menuAndContextMenu() {
        auto e = Start(0);
        QCOMPARE(e->Get<QAction>("Mnu_Animation_Duplicate")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_D));
        QCOMPARE(e->Get<QAction>("Mnu_Animation_Delete")->shortcut(),
                 QKeySequence(Qt::Key_Delete));
        const QList<QAction*> inList = e->List("AniLst")->actions();
        for (const char* name : {"Mnu_Animation_Duplicate", "Mnu_Animation_Delete",
                                 "Mnu_Animation_Insert", "Mnu_Animation_Move"}) {
            QVERIFY2(inList.contains(e->Get<QAction>(name)), name);
        }
        QVERIFY(e->Window->findChild<QMenu*>("Mnu_Animation"));
    }

    // Ctrl+D duplicates; Del deletes in the list, not in a text box.
    void keys() {
        auto e = Start(2);
        e->Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e->Window.get()));
        ListBox* list = e->List("AniLst");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(StateIDs(*e), QStringList({"10", "11", "12", "12", "13"}));
        QLineEdit* box = e->Get<QLineEdit>("StateID");
        box->setFocus();
        box->setCursorPosition(0);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(list->count(), 5);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(StateIDs(*e), QStringList({"10", "11", "12", "13"}));
    }

    // Duplicate puts the copy right after the line and selects it; undo gives back the exact
    // set, redo the copy again with its loop leading to itself.
    void duplicateThenUndo() {
        auto e = Start(1);
        Trigger(*e, "Mnu_Animation_Duplicate");
        QCOMPARE(StateIDs(*e), QStringList({"10", "11", "11", "12", "13"}));
        QCOMPARE(e->List("AniLst")->ListIndex(), 2);
        QCOMPARE(e->Get<QLabel>("StatusPosition")->text(), QString("position 2 of 5"));
        QCOMPARE(e->Get<QAction>("Mnu_Edit_Undo")->text(), QString("&Undo Duplicate"));
        const WadObjectSet& wad = e->Window->objectSet().WadData;
        QCOMPARE(wad.NumAnimations, 7);
        QCOMPARE(wad.Animations[2].NextAnimation(), int16_t{2});
        QCOMPARE(wad.Animations[4].NextAnimation(), int16_t{1});  // old 3 still leads to 1
        QCOMPARE(wad.Moveables[1].AnimIndex(), int16_t{5});

        Trigger(*e, "Mnu_Edit_Undo");
        QCOMPARE(StateIDs(*e), QStringList({"10", "11", "12", "13"}));
        QCOMPARE(Saved(*e, "undone"), OriginalWad());
        Trigger(*e, "Mnu_Edit_Redo");
        QCOMPARE(e->List("AniLst")->count(), 5);
        QVERIFY(e->Fake.Messages.isEmpty());
    }

    // A delete that links lead to opens the dialog listing them; cancelling changes nothing,
    // a redirect deletes and leads the links there; the position deleted is no redirect.
    void deleteWithLinks() {
        auto e = Start(1);
        Trigger(*e, "Mnu_Animation_Delete");
        auto* dialog = e->Window->findChild<DeleteDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<QPlainTextEdit*>("Links")->toPlainText().contains(
            "animation 3 of moveable 0"));
        QCOMPARE(e->List("AniLst")->count(), 4);
        QVERIFY(!e->Get<QAction>("Mnu_Edit_Undo")->isEnabled());
        dialog->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!e->Window->findChild<DeleteDialog*>());
        QCOMPARE(e->List("AniLst")->count(), 4);

        Trigger(*e, "Mnu_Animation_Delete");
        dialog = e->Window->findChild<DeleteDialog*>();
        QVERIFY(dialog);
        dialog->findChild<QSpinBox*>("Redirect")->setValue(1);
        QTest::mouseClick(dialog->findChild<QPushButton*>("Confirm"), Qt::LeftButton);
        QVERIFY(dialog->findChild<QLabel*>("Problems")->isVisibleTo(dialog));
        QCOMPARE(e->List("AniLst")->count(), 4);
        dialog->findChild<QSpinBox*>("Redirect")->setValue(0);
        QTest::mouseClick(dialog->findChild<QPushButton*>("Confirm"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(StateIDs(*e), QStringList({"10", "12", "13"}));
        QCOMPARE(e->List("AniLst")->ListIndex(), 1);
        QCOMPARE(e->Window->objectSet().WadData.Animations[2].NextAnimation(), int16_t{0});
        Trigger(*e, "Mnu_Edit_Undo");
        QCOMPARE(Saved(*e, "undone"), OriginalWad());
        QVERIFY(e->Fake.Messages.isEmpty());
    }

    // Without links to it, Delete deletes at once.
    void deleteWithoutLinks() {
        auto e = Start(2);
        Trigger(*e, "Mnu_Animation_Delete");
        QVERIFY(!e->Window->findChild<DeleteDialog*>());
        QCOMPARE(StateIDs(*e), QStringList({"10", "11", "13"}));
        QCOMPARE(e->Window->objectSet().WadData.Animations[2].NextAnimation(), int16_t{1});
    }

    // Insert from a second set: the chosen animations at a position, then all of them in place
    // of the whole run; undo gives back the set.
    void insertFromAnotherSet() {
        auto e = Start(0);
        const QString other = WriteSet(LoopingSet({20, 21, 22}), dir_->path(), "other");
        // A set that cannot be read: a message naming it, no dialog, nothing changed.
        e->Fake.Answers << Path("missing.was");
        Trigger(*e, "Mnu_Animation_Insert");
        QCOMPARE(e->Fake.Messages.size(), 1);
        QVERIFY(e->Fake.Messages[0].Text.contains("missing."));
        QVERIFY(!e->Window->findChild<InsertDialog*>());
        e->Fake.Messages.clear();
        e->Fake.Dialogs.clear();
        e->Fake.Answers << other;
        Trigger(*e, "Mnu_Animation_Insert");
        QCOMPARE(e->Fake.Dialogs.size(), 1);
        QCOMPARE(e->Fake.Dialogs[0].Dialog.Filter, QString("WAS files (*.was)|*.was"));
        auto* dialog = e->Window->findChild<InsertDialog*>();
        QVERIFY(dialog);
        auto* anims = dialog->findChild<QListWidget*>("InsertAnims");
        QCOMPARE(anims->count(), 3);
        // A preview of the source's animations stands beside the lists.
        auto* preview = dialog->findChild<AnimPreview*>("InsertPreview");
        QVERIFY(preview && preview->isVisible());
        anims->setCurrentRow(2);
        anims->clearSelection();
        anims->item(1)->setSelected(true);
        anims->item(2)->setSelected(true);
        dialog->findChild<QSpinBox*>("InsertAt")->setValue(1);
        QTest::mouseClick(dialog->findChild<QPushButton*>("Confirm"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(StateIDs(*e), QStringList({"10", "21", "22", "11", "12", "13"}));
        QCOMPARE(e->List("AniLst")->ListIndex(), 1);
        // The inserted loops lead to themselves; old 3 still leads to old 1.
        const WadObjectSet& wad = e->Window->objectSet().WadData;
        QCOMPARE(wad.Animations[2].NextAnimation(), int16_t{2});
        QCOMPARE(wad.Animations[5].NextAnimation(), int16_t{3});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!e->Window->findChild<InsertDialog*>());

        e->Fake.Answers << other;
        Trigger(*e, "Mnu_Animation_Insert");
        dialog = e->Window->findChild<InsertDialog*>();
        QVERIFY(dialog);
        dialog->findChild<QCheckBox*>("InsertReplace")->setChecked(true);
        QTest::mouseClick(dialog->findChild<QPushButton*>("Confirm"), Qt::LeftButton);
        // Old 3 leads to old 1, now the second animation of the new run.
        QCOMPARE(StateIDs(*e), QStringList({"20", "21", "22"}));
        QCOMPARE(e->Get<QAction>("Mnu_Edit_Undo")->text(), QString("&Undo Replace All"));
        Trigger(*e, "Mnu_Edit_Undo");
        Trigger(*e, "Mnu_Edit_Undo");
        QCOMPARE(Saved(*e, "undone"), OriginalWad());
        QVERIFY(e->Fake.Messages.isEmpty());
    }

    // Pressed while the selected moveable's animations are being stored (another moveable
    // was clicked), Insert changes nothing and the dialog stays open with the reason; pressed
    // again afterwards, it inserts.
    void insertWhileStoringStaysOpen() {
        auto e = Start(0);
        const QString other = WriteSet(LoopingSet({20, 21, 22}), dir_->path(), "other");
        e->Fake.Answers << other;
        Trigger(*e, "Mnu_Animation_Insert");
        auto* dialog = e->Window->findChild<InsertDialog*>();
        QVERIFY(dialog);
        auto* confirm = dialog->findChild<QPushButton*>("Confirm");
        bool pressed = false;
        e->Fake.OnYield = [&] {
            if (pressed) return;
            pressed = true;
            QVERIFY(e->Window->session().StoreRunning());
            QTest::mouseClick(confirm, Qt::LeftButton);
        };
        e->SelectObject(1);  // stores moveable 0's animations, yielding on the way
        QVERIFY(pressed);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<QLabel*>("Problems")->text().contains("try again"));
        QCOMPARE(CountAnimations(e->Window->objectSet().WadData, 0), 4);
        QCOMPARE(e->Get<QAction>("Mnu_Edit_Undo")->isEnabled(), false);
        e->Fake.OnYield = nullptr;
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(CountAnimations(e->Window->objectSet().WadData, 0), 7);
    }

    // Move to Position takes the position box's number as a true move: the others close up.
    void moveToPosition() {
        auto e = Start(0);
        e->Get<QLineEdit>("AniID")->setText("2");
        Trigger(*e, "Mnu_Animation_Move");
        QCOMPARE(StateIDs(*e), QStringList({"11", "12", "10", "13"}));
        QCOMPARE(e->List("AniLst")->ListIndex(), 2);
        // Links stay at their numbers by default: old 3 still names index 1.
        QCOMPARE(e->Window->objectSet().WadData.Animations[3].NextAnimation(), int16_t{1});
        e->Get<QLineEdit>("AniID")->setText("9");
        Trigger(*e, "Mnu_Animation_Move");
        QCOMPARE(e->Fake.Beeps, 1);
        QCOMPARE(StateIDs(*e), QStringList({"11", "12", "10", "13"}));
        Trigger(*e, "Mnu_Edit_Undo");
        QCOMPARE(Saved(*e, "undone"), OriginalWad());
    }

    // A line dropped below another moves its animation there, links following with the option.
    void dragAndDrop() {
        auto e = Start(0);
        e->Get<QAction>("Mnu_Options_LinksFollow")->setChecked(true);
        ListBox* list = e->List("AniLst");
        QAbstractItemModel* model = list->model();
        const auto drop = [&](int row, int onto) {
            std::unique_ptr<QMimeData> data(model->mimeData({model->index(row, 0)}));
            const QRect r = list->visualRect(model->index(onto, 0));
            QDropEvent event(QPointF(r.center().x(), r.bottom() - 1), Qt::MoveAction, data.get(),
                             Qt::LeftButton, Qt::NoModifier);
            const QPoint at(r.center().x(), r.bottom() - 1);
            QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &move);
            QCoreApplication::sendEvent(list->viewport(), &event);
            QCoreApplication::processEvents();
        };
        drop(1, 2);  // not the selected line: nothing
        QCOMPARE(StateIDs(*e), QStringList({"10", "11", "12", "13"}));
        drop(0, 2);
        QCOMPARE(StateIDs(*e), QStringList({"11", "12", "10", "13"}));
        QCOMPARE(list->ListIndex(), 2);
        // Old 3 follows old 1, now at index 0.
        QCOMPARE(e->Window->objectSet().WadData.Animations[3].NextAnimation(), int16_t{0});
        Trigger(*e, "Mnu_Edit_Undo");
        QCOMPARE(Saved(*e, "undone"), OriginalWad());
    }

    // Export and Import follow the selected line; an import is undone like any edit.
    void exportAndImport() {
        auto e = Start(0);
        e->SelectObject(1);
        QVERIFY(!e->Get<QPushButton>("Export")->isEnabled());
        QVERIFY(!e->Get<QPushButton>("Import")->isEnabled());
        e->SelectObject(0);
        e->SelectAnimation(3);
        QVERIFY(e->Get<QPushButton>("Export")->isEnabled());
        QVERIFY(e->Get<QPushButton>("Import")->isEnabled());
        e->Fake.Answers << Path("three.trl");
        e->Click("Export");
        QVERIFY(FileBytes(Path("three.trl")).size() >= 48);
        e->SelectAnimation(0);
        e->Fake.Answers << Path("three.trl");
        e->Click("Import");
        QVERIFY(e->Fake.Messages.isEmpty());
        QCOMPARE(StoredStateID(*e, 0), int16_t{13});
        Trigger(*e, "Mnu_Edit_Undo");
        QCOMPARE(Saved(*e, "undone"), OriginalWad());
    }
};

QTEST_MAIN(TestAnimationMenu)
#include "test_animation_menu.moc"
