// The details area beside the lists, the option that lets links follow their animations, and
// moving along a link.

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "editor_support.h"
#include "settings/registry.h"
#include "settings/settings.h"
#include "ui/AnimDetails.h"

namespace {

// Moveable 0 (LARA) has three animations and moveable 1 (PISTOLS_ANIM) two; every record's
// frames are 0 to 9. Animation 0 leads to animation 1 and has one state change with two
// dispatches: into animation 2 and into PISTOLS_ANIM's first animation.
ObjectSet LinkedSet() {
    ObjectSet set = SetWithStateIDs({2, 3, 4});
    WadObjectSet& wad = set.WadData;
    for (size_t a = 0; a < wad.Animations.size(); ++a) {
        WadAnimation& anim = wad.Animations[a];
        anim.SetNextAnimation(static_cast<int16_t>(a));
        anim.SetNextFrame(0);
        anim.SetNumStateChanges(0);
        anim.SetStateChangeOffset(0);
    }
    WadAnimation& first = wad.Animations[0];
    first.Bytes[4] = 2;                 // FrameRate
    first.Bytes[5] = 1;                 // KeyframeSize: one word a keyframe
    PutI32(&first.Bytes[8], 0x2F0000);  // Speed 47.0
    PutI32(&first.Bytes[12], 0x8000);   // Accel 0.5
    first.SetNextAnimation(1);
    first.SetNextFrame(5);
    first.SetNumStateChanges(1);
    WadStateChange sc;
    sc.SetStateID(7);
    sc.SetNumDispatches(2);
    wad.StateChanges = {sc};
    wad.NumStateChanges = 1;
    WadDispatch toTwo;
    toTwo.SetHigh(4);
    toTwo.SetNextAnimation(2);
    toTwo.SetNextFrame(3);
    WadDispatch toPistols;
    toPistols.SetLow(5);
    toPistols.SetHigh(9);
    toPistols.SetNextAnimation(3);
    wad.Dispatches = {toTwo, toPistols};
    wad.NumDispatches = 2;
    return set;
}

QStringList DetailsOfFirst(const QString& next, const QString& dispatchTarget) {
    return {"Frames: frame 0 to 9 (file frames 0 to 9)",
            "FrameRate: 2",
            "Keyframes held: 2",
            "Speed: 47.0",
            "Accel: 0.5",
            "NumAnimCommands: 0",
            "NextAnimation: " + next,
            "NextFrame: 5",
            "State changes: 1",
            "  StateID 7: 2 dispatches",
            "    Frames 0 to 4: " + dispatchTarget + ", frame 3",
            "    Frames 5 to 9: object PISTOLS_ANIM, animation 0, frame 0"};
}

QString StoredLinksFollow() {
    const std::unique_ptr<RegistryStore> store =
        OpenFileRegistryStore(DefaultRegistryFilePath(), true);
    Registry reg{*store, [](const std::string&) {}};
    return QString::fromStdString(UpToFirstZero(ReadProgramValue(reg, "LinksFollow")));
}

WadObjectSet ReadSavedWad(const QString& wadPath) {
    WadObjectSet wad;
    FileError err;
    if (!ReadWAD(QFile::encodeName(wadPath).toStdString(), wad, err)) {
        qWarning("cannot read %s: %s", qPrintable(wadPath), err.Description.c_str());
    }
    return wad;
}

}  // namespace

class TestAnimDetails : public WindowTest {
    Q_OBJECT

    std::unique_ptr<Editor> Start() {
        auto e = std::make_unique<Editor>(WriteSet(LinkedSet(), dir_->path(), "s"));
        e->SelectObject(0);
        return e;
    }

    static AnimDetails* Details(const Editor& e) { return e.Get<AnimDetails>("AnimDetails"); }
    static QAction* Option(const Editor& e) { return e.Get<QAction>("Mnu_Options_LinksFollow"); }
    static QString Label(const Editor& e) { return e.Get<QLabel>("LinksFollowLabel")->text(); }

    // The tree item whose text starts with prefix.
    static QTreeWidgetItem* Item(const Editor& e, const QString& prefix) {
        for (QTreeWidgetItemIterator it(Details(e)->Tree()); *it; ++it) {
            if ((*it)->text(0).startsWith(prefix)) return *it;
        }
        return nullptr;
    }

  private slots:
    // The area sits beside the original layout, which keeps its size.
    void detailsDockBesideTheLists() {
        auto e = Start();
        auto* dock = e->Get<QDockWidget>("DetailsDock");
        QVERIFY(dock);
        QCOMPARE(e->Window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
        QCOMPARE(dock->widget(), static_cast<QWidget*>(Details(*e)));
        QCOMPARE(e->Window->centralWidget()->size(), QSize(498, 436));
        // No line selected yet: the line the preview plays, the first.
        const QStringList first = Details(*e)->Lines();
        QVERIFY(!first.isEmpty());
        e->SelectAnimation(0);
        QCOMPARE(Details(*e)->Lines(), first);
    }

    void optionMenuAndStatusBar() {
        auto e = Start();
        const QList<QAction*> bar = e->Window->menuBar()->actions();
        QStringList menus;
        for (const QAction* a : bar) menus << a->text();
        QCOMPARE(menus.indexOf("&Options"), menus.indexOf("&Help") - 1);
        QAction* option = Option(*e);
        QVERIFY(e->Get<QMenu>("Mnu_Options")->actions().contains(option));
        QCOMPARE(option->text(), QString("Links follow their animations"));
        QVERIFY(option->isCheckable());
        QVERIFY(!option->isChecked());  // the old behaviour is the default
        QCOMPARE(Label(*e), QString("Links stay at their positions"));
        QVERIFY(e->Window->statusBar()->isAncestorOf(e->Get<QLabel>("LinksFollowLabel")));
    }

    // The option is remembered in the program's own settings key, "1" or "0".
    void optionPersists() {
        {
            auto e = Start();
            Option(*e)->trigger();
            QVERIFY(Option(*e)->isChecked());
            QCOMPARE(Label(*e), QString("Links follow their animations"));
            QCOMPARE(StoredLinksFollow(), QString("1"));
        }
        {
            auto e = Start();
            QVERIFY(Option(*e)->isChecked());
            QCOMPARE(Label(*e), QString("Links follow their animations"));
            Option(*e)->trigger();
            QCOMPARE(StoredLinksFollow(), QString("0"));
            QCOMPARE(Label(*e), QString("Links stay at their positions"));
        }
        auto e = Start();
        QVERIFY(!Option(*e)->isChecked());
    }

    void detailsOfTheSelectedAnimation() {
        auto e = Start();
        e->SelectAnimation(0);
        QCOMPARE(Details(*e)->Lines(), DetailsOfFirst("position 1", "position 2"));
        e->SelectAnimation(2);
        QCOMPARE(Details(*e)->Lines().mid(6, 3),
                 QStringList({"NextAnimation: position 2", "NextFrame: 0", "State changes: 0"}));
    }

    // After a reorder a link into the moveable shows the position it leads to: with the option
    // on, where its animation stands now; with it off, the place its number names. Switching
    // the option shows the other at once, and neither changes when the set is saved.
    void linkPositionsFollowTheOption() {
        auto e = Start();
        e->SelectAnimation(0);
        e->Click("AniDown");  // animation 0 now at position 1, animation 1 at position 0
        QCOMPARE(e->List("AniLst")->ListIndex(), 1);
        QCOMPARE(Details(*e)->Lines(), DetailsOfFirst("position 1", "position 2"));
        Option(*e)->trigger();
        QCOMPARE(Details(*e)->Lines(), DetailsOfFirst("position 0", "position 2"));
        e->Fake.Answers << Path("saved.was");
        e->Window->Mnu_File_SaveAs_Click();
        QCOMPARE(Details(*e)->Lines(), DetailsOfFirst("position 0", "position 2"));
    }

    void activatingALinkSelectsItsLine() {
        auto e = Start();
        e->SelectAnimation(0);
        QTreeWidget* tree = Details(*e)->Tree();
        QTreeWidgetItem* next = Item(*e, "NextAnimation:");
        QVERIFY(next);
        tree->setFocus();
        tree->setCurrentItem(next);
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(e->List("AniLst")->ListIndex(), 1);
        QCOMPARE(Details(*e)->Lines().at(6), QString("NextAnimation: position 1"));

        // A line that is no link does nothing.
        tree->setCurrentItem(Item(*e, "NextFrame:"));
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(e->List("AniLst")->ListIndex(), 1);

        e->SelectAnimation(0);
        QTreeWidgetItem* dispatch = Item(*e, "Frames 0 to 4");
        QVERIFY(dispatch);
        tree->scrollToItem(dispatch);  // the area below may leave it out of view
        // The press a double-click starts with, then the double-click.
        const QPoint at = tree->visualItemRect(dispatch).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(e->List("AniLst")->ListIndex(), 0);  // a single click only selects the line
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(e->List("AniLst")->ListIndex(), 2);
    }

    // A link into another moveable selects it (storing this one, as a click does) and the
    // animation's line there.
    void activatingALinkIntoAnotherObject() {
        auto e = Start();
        e->SelectAnimation(0);
        QTreeWidgetItem* pistols = Item(*e, "Frames 5 to 9");
        QVERIFY(pistols);
        emit Details(*e)->Tree()->itemActivated(pistols, 0);
        QCOMPARE(e->List("ObjLst")->ListIndex(), 1);
        QCOMPARE(e->Window->workingSet().CurObject, 2);
        QCOMPARE(e->List("AniLst")->ListIndex(), 0);
        QCOMPARE(Details(*e)->Lines().at(6), QString("NextAnimation: position 0"));
    }

    // Save As stores the selected moveable with its links following; the next selection
    // stores it again and must not move them twice, so a second Save As writes the same bytes.
    void saveAsThenSelectionMapsOnce() {
        auto e = Start();
        Option(*e)->trigger();
        e->SelectAnimation(0);
        e->Click("AniDown");
        e->Fake.Answers << Path("first.was");
        e->Window->Mnu_File_SaveAs_Click();
        const WadObjectSet saved = ReadSavedWad(Path("first.wad"));
        QCOMPARE(saved.Animations.size(), size_t{5});
        QCOMPARE(saved.Animations[0].StateID(), int16_t{3});  // animation 1 moved up
        QCOMPARE(saved.Animations[1].NextAnimation(), int16_t{0});
        QCOMPARE(saved.Animations[0].NextAnimation(), int16_t{0});
        QCOMPARE(saved.Dispatches[0].NextAnimation(), int16_t{2});
        QCOMPARE(saved.Dispatches[1].NextAnimation(), int16_t{3});

        e->SelectObject(1);
        e->SelectObject(0);
        e->Fake.Answers << Path("second.was");
        e->Window->Mnu_File_SaveAs_Click();
        QCOMPARE(FileBytes(Path("second.wad")), FileBytes(Path("first.wad")));
        QVERIFY(e->Fake.Messages.isEmpty());
    }

    // With the option off the saved links keep their numbers, as they always have.
    void linksStayByDefault() {
        auto e = Start();
        e->SelectAnimation(0);
        e->Click("AniDown");
        e->Fake.Answers << Path("stay.was");
        e->Window->Mnu_File_SaveAs_Click();
        const WadObjectSet saved = ReadSavedWad(Path("stay.wad"));
        QCOMPARE(saved.Animations[1].NextAnimation(), int16_t{1});
        QCOMPARE(saved.Animations[0].NextAnimation(), int16_t{1});
    }

    // After Open the new set's first moveable is shown: the details show the line the preview
    // plays, its first, and nothing of the previous set's selection.
    void firstLineAfterOpen() {
        auto e = Start();
        e->SelectObject(1);
        e->SelectAnimation(0);
        const QStringList before = Details(*e)->Lines();
        ObjectSet other = LinkedSet();
        other.WadData.Animations[0].SetFrameEnd(static_cast<int16_t>(
            other.WadData.Animations[0].FrameEnd() + 1));
        e->Open(WriteSet(other, dir_->path(), "other"));
        QCOMPARE(e->List("ObjLst")->ListIndex(), 0);
        QCOMPARE(e->List("AniLst")->ListIndex(), -1);
        const QStringList shown = Details(*e)->Lines();
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown != before);
        e->SelectAnimation(0);
        QCOMPARE(Details(*e)->Lines(), shown);
    }

    // Frames counted as the preview counts them, with the file's own numbers beside them.
    void framesAgreeWithThePreview() {
        ObjectSet set = LinkedSet();
        set.WadData.Animations[1].SetFrameStart(126);
        set.WadData.Animations[1].SetFrameEnd(143);
        Editor e(WriteSet(set, dir_->path(), "frames"));
        e.SelectObject(0);
        e.SelectAnimation(1);
        QCOMPARE(Details(e)->Lines().first(),
                 QString("Frames: frame 0 to 17 (file frames 126 to 143)"));
    }

    // A line longer than the area is cut short, never scrolled to; its tip holds all of it.
    void longLinesInTips() {
        auto e = Start();
        e->SelectAnimation(0);
        QTreeWidget* tree = Details(*e)->Tree();
        QCOMPARE(tree->textElideMode(), Qt::ElideRight);
        QCOMPARE(tree->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(tree->header()->sectionSize(0), tree->viewport()->width());
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QVERIFY((*it)->toolTip(0).startsWith((*it)->text(0)));
        }
        QTreeWidgetItem* link = Item(*e, "Frames 5 to 9");
        QVERIFY(link);
        QCOMPARE(link->toolTip(0), link->text(0) + "\nDouble-click or press Enter to select it");
    }
};

QTEST_MAIN(TestAnimDetails)
#include "test_anim_details.moc"
