// What the window shows of sounds and commands, and File > Check set...: the commands of the
// selected animation decoded in the details, the sound list's tips with the set's samples, and
// the checker's findings in their own window, each leading to its moveable and animation.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "anim/commands.h"
#include "editor_support.h"
#include "ui/AnimDetails.h"
#include "ui/CheckSetDialog.h"
#include "ui/CommandsDialog.h"

namespace {

// Moveable 0 has three animations (frames 0 to 9 each), moveable 1 two. Animation 0 holds one
// command of every kind; animation 1 plays sounds 7 and 178; moveable 1's first animation
// plays 34. The set's sound map covers 7 (two samples) and 178 (one sample past the .sam's
// lines), not 34.
ObjectSet CommandSet() {
    ObjectSet set = SetWithStateIDs({1, 2, 3});
    const int16_t land178 = 0x4000 | 178;
    const auto water32 = static_cast<int16_t>(0x8000 | 32);
    SetAnimCommands(set.WadData,
                    {1, 10, 0, -20,  // set position
                     2, 5, -7,       // jump velocity
                     3, 4,           // empty hands, kill
                     5, 3, land178,  // sound
                     6, 4, water32,  // effect
                     14, 77,         // a one-word opcode, an unknown one
                     5, 1, 7, 5, 2, 178,  // animation 1
                     5, 0, 34},           // moveable 1, animation 0
                    {{0, 0, 8}, {1, 17, 2}, {3, 23, 1}});
    SfxSoundSet& sfx = set.SfxData;
    sfx.SoundMap.fill(-1);
    sfx.SoundMap[7] = 0;
    sfx.SoundMap[178] = 1;
    SfxSoundInfo holster, dog;
    holster.SetFirstSample(0);
    holster.SetFlags(static_cast<uint8_t>(2 * 4 | 0x83));  // two samples
    dog.SetFirstSample(2);
    dog.SetFlags(static_cast<uint8_t>(1 * 4 | 0x83));
    sfx.SoundInfos = {holster, dog};
    sfx.NumSoundInfos = 2;
    const std::string sam = "holster1.wav\r\nholster2.wav\r\n";  // no line for sample 2
    set.SamData.assign(sam.begin(), sam.end());
    return set;
}

// The lines under "NumAnimCommands" in the details.
QStringList CommandLines(const Editor& e) {
    QStringList lines;
    const QTreeWidget* tree = e.Get<AnimDetails>("AnimDetails")->Tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        if (!item->text(0).startsWith("NumAnimCommands")) continue;
        lines << item->text(0);
        for (int k = 0; k < item->childCount(); ++k) lines << item->child(k)->text(0);
    }
    return lines;
}

QStringList Rows(const QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) cells << list->topLevelItem(i)->text(c);
        rows << cells.join(" | ");
    }
    return rows;
}

}  // namespace

class TestSoundsAndCheck : public WindowTest {
    Q_OBJECT

    static CheckSetDialog* OpenCheck(Editor& e) {
        e.Get<QMenu>("Mnu_File")->aboutToShow();
        QAction* check = e.Get<QAction>("Mnu_File_Check");
        if (!check || !check->isEnabled()) return nullptr;
        check->trigger();
        return e.Window->findChild<CheckSetDialog*>("CheckSetDialog");
    }

  private slots:
    // Every opcode decoded in order, the sound with its ID, name, frame and bits; the lines
    // follow the selected animation.
    void detailsListTheCommandsDecoded() {
        Editor e(WriteSet(CommandSet(), dir_->path(), "s"));
        e.SelectObject(0);
        e.SelectAnimation(0);
        QCOMPARE(CommandLines(e), QStringList({"NumAnimCommands: 8",
                                               "set position x 10, y 0, z -20",
                                               "jump velocity vertical 5, horizontal -7",
                                               "empty hands",
                                               "kill",
                                               "play sound at frame 3: SoundID 178 - DOG_FOOT_1 (land)",
                                               "effect 32 at frame 4 (water)",
                                               "word 14",
                                               "unknown 77"}));
        e.SelectAnimation(1);
        QCOMPARE(CommandLines(e), QStringList({"NumAnimCommands: 2",
                                               "play sound at frame 1: SoundID 7 - LARA_HOLSTER",
                                               "play sound at frame 2: SoundID 178 - DOG_FOOT_1"}));
        e.SelectAnimation(2);
        QCOMPARE(CommandLines(e), QStringList({"NumAnimCommands: 0"}));
    }

    // Each sound line's tip names the set's own samples (a sample past the .sam's lines says
    // so); a sound the set's sound map leaves out is marked.
    void soundTipsNameTheSetsSamples() {
        Editor e(WriteSet(CommandSet(), dir_->path(), "s"));
        e.SelectObject(0);
        ListBox* sounds = e.List("SndLst");
        QCOMPARE(Lines(sounds),
                 QStringList({"SoundID 178 - DOG_FOOT_1", "SoundID 7 - LARA_HOLSTER"}));
        QCOMPARE(sounds->item(1)->toolTip(), QString("holster1.wav, holster2.wav"));
        QVERIFY2(sounds->item(0)->toolTip().contains("sample 2"),
                 qPrintable(sounds->item(0)->toolTip()));
        QVERIFY(!sounds->item(0)->font().italic());
        e.SelectObject(1);
        QCOMPARE(Lines(sounds), QStringList({"SoundID 34 - LARA_GETOUT"}));
        QCOMPARE(sounds->item(0)->toolTip(), QString("not in this set's sounds"));
        QVERIFY(sounds->item(0)->font().italic());
    }

    // File > Check set... lists the findings beside the window (not modal); notes show on
    // request; activating a finding selects its moveable and animation.
    void checkSetListsFindingsAndLeadsToThem() {
        ObjectSet set = CommandSet();
        set.WadData.Animations[1].SetNextAnimation(99);  // moveable 0, animation 1: no such animation
        Editor e(WriteSet(set, dir_->path(), "s"));
        e.SelectObject(1);
        CheckSetDialog* dialog = OpenCheck(e);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QTreeWidget* list = dialog->List();
        const QStringList rows = Rows(list);
        QVERIFY2(!rows.isEmpty(), "no findings");
        int linkRow = -1;
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY2(!rows[i].startsWith("note"), qPrintable(rows[i]));
            if (rows[i].startsWith("error | animation-link | 0 | 1 | ")) linkRow = i;
        }
        QVERIFY2(linkRow >= 0, qPrintable(rows.filter("error").join("\n")));
        QVERIFY2(dialog->Summary()->text().startsWith("1 error, "),
                 qPrintable(dialog->Summary()->text()));

        // Sound 34 of moveable 1 is not in the set's sound map (entry -1): a note.
        dialog->NotesBox()->setChecked(true);
        QVERIFY2(Rows(list).filter(QRegularExpression("^note \\| sound-not-in-set \\| 1 \\| 0 \\| ")).size() == 1,
                 qPrintable(Rows(list).join("\n")));
        dialog->NotesBox()->setChecked(false);
        QCOMPARE(Rows(list), rows);

        emit list->itemActivated(list->topLevelItem(linkRow), 0);
        QCOMPARE(e.List("ObjLst")->ListIndex(), 0);
        QCOMPARE(e.Window->workingSet().CurObject, 1);
        QCOMPARE(e.List("AniLst")->ListIndex(), 1);
        QVERIFY(dialog->isVisible());
    }

    // Edit > Commands...: a sound removed from every animation of the moveable, another
    // replaced, an animation's list set whole; each one undo step, the other moveable's
    // commands untouched; a refused list changes nothing.
    void commandsAreEditedWithUndo() {
        Editor e(WriteSet(CommandSet(), dir_->path(), "s"));
        e.SelectObject(0);
        e.SelectAnimation(1);
        e.Get<QMenu>("Mnu_Edit")->aboutToShow();
        QAction* open = e.Get<QAction>("Mnu_Edit_Commands");
        QVERIFY(open->isEnabled());
        open->trigger();
        auto* dialog = e.Window->findChild<CommandsDialog*>("CommandsDialog");
        QVERIFY(dialog && dialog->isVisible() && !dialog->isModal());
        QCOMPARE(dialog->ListBox()->text(), QString("5 1 7; 5 2 178"));
        const std::vector<int16_t> otherMoveable = {5, 0, 34};
        const auto commandsOf = [&e](size_t record) {
            const WadObjectSet& wad = e.Window->objectSet().WadData;
            return CommandListWords(DecodeCommands(wad, wad.Animations[record]));
        };
        const auto press = [&](const char* button) {
            dialog->findChild<QPushButton*>(button)->click();
        };

        dialog->SoundBox()->setText("178");
        press("RemoveSound");
        QCOMPARE(Lines(e.List("SndLst")), QStringList({"SoundID 7 - LARA_HOLSTER"}));
        QCOMPARE(e.List("AniLst")->ListIndex(), 1);
        QCOMPARE(dialog->ListBox()->text(), QString("5 1 7"));
        QCOMPARE(commandsOf(0), (std::vector<int16_t>{1, 10, 0, -20, 2, 5, -7, 3, 4, 6, 4,
                                                      static_cast<int16_t>(0x8000 | 32), 14, 77}));
        QCOMPARE(commandsOf(3), otherMoveable);
        QCOMPARE(e.Get<QAction>("Mnu_Edit_Undo")->isEnabled(), true);

        dialog->SoundBox()->setText("7");
        dialog->NewSoundBox()->setText("12");
        press("ReplaceSound");
        QCOMPARE(Lines(e.List("SndLst")), QStringList({"SoundID 12 - METAL_SCRAPE_LOOP"}));
        QCOMPARE(dialog->ListBox()->text(), QString("5 1 12"));

        e.SelectAnimation(2);
        QCOMPARE(dialog->ListBox()->text(), QString());
        dialog->ListBox()->setText("3; 5 9 34");
        press("SetCommands");
        QCOMPARE(commandsOf(2), (std::vector<int16_t>{3, 5, 9, 34}));
        QCOMPARE(Lines(e.List("SndLst")),
                 QStringList({"SoundID 12 - METAL_SCRAPE_LOOP", "SoundID 34 - LARA_GETOUT"}));
        QCOMPARE(commandsOf(3), otherMoveable);

        // A command cut short is refused: nothing changes, no undo step.
        const QString undoText = e.Get<QAction>("Mnu_Edit_Undo")->text();
        const WadObjectSet before = e.Window->objectSet().WadData;
        dialog->ListBox()->setText("5 9");
        press("SetCommands");
        QVERIFY(!dialog->Result()->text().isEmpty());
        QVERIFY(e.Window->objectSet().WadData == before);
        QCOMPARE(e.Get<QAction>("Mnu_Edit_Undo")->text(), undoText);
        dialog->SoundBox()->setText("x");
        press("RemoveSound");
        QVERIFY(e.Window->objectSet().WadData == before);

        // Three undo steps give back the sounds as the set had them.
        for (int i = 0; i < 3; ++i) e.Get<QAction>("Mnu_Edit_Undo")->trigger();
        QCOMPARE(Lines(e.List("SndLst")),
                 QStringList({"SoundID 178 - DOG_FOOT_1", "SoundID 7 - LARA_HOLSTER"}));
        QCOMPARE(commandsOf(1), (std::vector<int16_t>{5, 1, 7, 5, 2, 178}));
        QCOMPARE(commandsOf(2), std::vector<int16_t>{});
        // The dialog follows the list: the selected animation's commands as the set holds them.
        e.SelectAnimation(1);
        QCOMPARE(dialog->ListBox()->text(), QString("5 1 7; 5 2 178"));
        e.SelectAnimation(2);
        QCOMPARE(dialog->ListBox()->text(), QString());
    }

    // Without a set there is nothing to check.
    void checkSetNeedsASet() {
        Editor e;
        QVERIFY(!OpenCheck(e));
    }
};

QTEST_MAIN(TestSoundsAndCheck)
#include "test_sounds_and_check.moc"
