// The window as it first appears: geometry, captions and states of every control, the menu
// bar, the toolbar and its dispatch, and the commands that do nothing.

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "editor_support.h"
#include "settings/registry.h"
#include "ui/QtPlatformServices.h"

namespace {

// Qt Test cases that build an Editor and check the main window as it first appears: the client
// size in pixels and twips, how extra size is shared out on resize, each control's Qt class,
// parent, geometry, caption and enabled state, the menus, the toolbar, shortcut and toolbar
// dispatch, focus drawing, list scrolling, and the conversion of dialog filters. Caption reduces a
// control to one comparable string, chosen by the first Qt class it casts to: button text, group
// title, label or line-edit text, or list lines joined with '|', and an empty string for anything
// else. Each test builds its own Editor. Tests that count dialogs clear the fake's record right
// after construction, so only dialogs shown by the step under test are counted.
QString Caption(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* list = qobject_cast<const QListWidget*>(w)) return Lines(list).join('|');
    return QString();
}

}  // namespace

// The fixture comes from WindowTest, which supplies dir_ (the folder the sets are written into)
// and config_ (the settings location that About must name).
class TestWindowLayout : public WindowTest {
    Q_OBJECT

  private slots:
    // At its first size the client area is the original layout; the window can grow, never
    // below that.
    void window() {
        Editor e;
        QCOMPARE(e.Window->windowTitle(), QString("Tessivane"));
        // 7470 by 6540 twips, at 15 twips a pixel.
        QCOMPARE(e.Window->centralWidget()->size() * 15, QSize(7470, 6540));
        // The same client size in pixels: 7470 / 15 = 498 and 6540 / 15 = 436.
        QCOMPARE(e.Window->centralWidget()->size(), QSize(498, 436));
        // The minimum equals the starting size, so the client area can grow but never shrink.
        QCOMPARE(e.Window->centralWidget()->minimumSize(), QSize(498, 436));
        QVERIFY(e.Window->maximumSize().width() > 2000);
        const Qt::WindowFlags flags = e.Window->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!e.Window->windowIcon().isNull());
        // Asking for a size below the minimum leaves the client area at its minimum, which the
        // next comparison checks.
        e.Window->resize(100, 100);
        QCOMPARE(e.Window->centralWidget()->size(), QSize(498, 436));
    }

    // Larger, the docks beside the lists take half of the extra width and the three lists the
    // rest (the objects and the animations share the width, the upper row takes three quarters
    // of the height); every other control keeps its
    // place relative to the list beside it, and the original size gives the original layout.
    void growing_data() {
        QTest::addColumn<int>("extraWidth");
        QTest::addColumn<int>("extraHeight");
        QTest::newRow("wider") << 300 << 0;
        QTest::newRow("taller") << 0 << 200;
        QTest::newRow("both, odd numbers") << 301 << 203;
    }
    void growing() {
        QFETCH(int, extraWidth);
        QFETCH(int, extraHeight);
        Editor e;
        // These controls get their geometry recorded before the resize and compared after it. Each
        // geometry is relative to the control's parent.
        const QStringList names = {"TB",       "Frame1", "ObjLst",  "Frame2",  "AniLst", "AniUp",
                                   "AniDown",  "Label1", "StateID", "Export",  "Import", "AniID",
                                   "UpdateID", "Frame3", "SndLst",  "Command1"};
        QMap<QString, QRect> home;
        for (const QString& n : names) home[n] = e.Get<QWidget>(qPrintable(n))->geometry();
        const QSize start = e.Window->size();
        const int docksWidth = e.Get<QWidget>("DetailsDock")->width();
        e.Window->resize(start + QSize(extraWidth, extraHeight));
        // Lets the layouts apply the new size before anything is measured.
        QCoreApplication::processEvents();
        // The docks beside the lists take half of the width gained, the lists the rest.
        const int docksShare = extraWidth / 2;
        QCOMPARE(e.Get<QWidget>("DetailsDock")->width(), docksWidth + docksShare);
        QCOMPARE(e.Get<QWidget>("PreviewDock")->width(), docksWidth + docksShare);
        // From here extraWidth is only the client area's share. Example with 301: the docks get
        // 150 and the client gets 151.
        extraWidth -= docksShare;
        QCOMPARE(e.Window->centralWidget()->size(), QSize(498 + extraWidth, 436 + extraHeight));
        const auto at = [&e](const QString& n) {
            return e.Get<QWidget>(qPrintable(n))->geometry();
        };
        // With 151 by 203 this gives left = 75, right = 76, upper = 203 * 3 / 4 = 152 and lower =
        // 51. The odd numbers show that the remainder goes to the right list and to the lower row.
        const int left = extraWidth / 2, right = extraWidth - left;
        const int upper = extraHeight * 3 / 4, lower = extraHeight - upper;
        QCOMPARE(at("ObjLst").size(), home["ObjLst"].size() + QSize(left, upper));
        QCOMPARE(at("AniLst").size(), home["AniLst"].size() + QSize(right, upper));
        // The sound list spans both upper lists, so it takes the whole width gain but only the
        // lower share of the height.
        QCOMPARE(at("SndLst").size(), home["SndLst"].size() + QSize(extraWidth, lower));
        // The animation frame moves right by exactly as much as the object list widened.
        QCOMPARE(at("Frame2").topLeft(), home["Frame2"].topLeft() + QPoint(left, 0));
        QCOMPARE(at("Frame3").topLeft(), home["Frame3"].topLeft() + QPoint(0, upper));
        QCOMPARE(at("TB").width(), home["TB"].width() + extraWidth);
        // Beside the animation list, each control keeps its distance to the list's right edge.
        for (const char* n :
             {"AniUp", "AniDown", "Label1", "StateID", "Export", "Import", "AniID", "UpdateID"}) {
            QCOMPARE(at(n).size(), home[n].size());
            // Differences of right() cancel the one-pixel offset of QRect::right(), so only the
            // gap to the list's edge is compared.
            QCOMPARE(at(n).left() - at("AniLst").right(), home[n].left() - home["AniLst"].right());
            QCOMPARE(at(n).top(), home[n].top());
        }
        QCOMPARE(at("Command1").left() - at("SndLst").right(),
                 home["Command1"].left() - home["SndLst"].right());
        // Each frame still holds its list with the same margins.
        for (const auto& [frame, list] :
             {std::pair{"Frame1", "ObjLst"}, {"Frame2", "AniLst"}, {"Frame3", "SndLst"}}) {
            // List geometry is in its frame's coordinates, so frame width minus list right is the
            // right margin, and the same holds for the bottom.
            QCOMPARE(at(frame).width() - at(list).right(),
                     home[frame].width() - home[list].right());
            QCOMPARE(at(frame).height() - at(list).bottom(),
                     home[frame].height() - home[list].bottom());
        }

        // Shrinking back must give every recorded geometry exactly, with no rounding drift left by
        // the odd numbers.
        e.Window->resize(start);
        QCoreApplication::processEvents();
        for (const QString& n : names) QCOMPARE(at(n), home[n]);
        QCOMPARE(e.Get<QWidget>("DetailsDock")->width(), docksWidth);
    }

    // The controls as the window's description lists them, typed from it row for row: name,
    // kind, container, left, top, width and height in twips, caption or text and initial state.
    // At 15 twips a pixel every control sits exactly where its row puts it.
    void controls_data() {
        // Each row is parsed into one test row, and its name becomes the data tag that controls()
        // uses to find the widget.
        static const char* const kTable = R"(
| `TB` | toolbar, docked to the top edge | window | 0 | 0 | 7470 | 360 | two buttons, see below |
| `Frame1` | frame | window | 0 | 360 | 3495 | 3735 | "Objects" |
| `ObjLst` | list box | `Frame1` | 120 | 240 | 3255 | 3375 | empty |
| `Frame2` | frame | window | 3600 | 360 | 3855 | 3735 | "Animation Data" |
| `AniLst` | list box | `Frame2` | 120 | 240 | 2415 | 3375 | empty |
| `AniUp` | button | `Frame2` | 2760 | 240 | 855 | 375 | "Up" |
| `AniDown` | button | `Frame2` | 2760 | 720 | 855 | 375 | "Down" |
| `Label1` | label, sizes itself to its text | `Frame2` | 2760 | 1200 | 585 | 195 | "StateID:" |
| `StateID` | single-line text box | `Frame2` | 2760 | 1440 | 855 | 285 | text "0"; disabled |
| `Export` | button | `Frame2` | 2760 | 1800 | 975 | 375 | "Export"; disabled |
| `Import` | button | `Frame2` | 2760 | 2280 | 975 | 375 | "Import"; disabled |
| `AniID` | single-line text box | `Frame2` | 2760 | 2880 | 975 | 285 | text "0"; enabled |
| `UpdateID` | button | `Frame2` | 2760 | 3360 | 975 | 255 | "Change" |
| `Frame3` | frame | window | 0 | 4200 | 7455 | 2295 | "Sound" |
| `SndLst` | list box | `Frame3` | 120 | 240 | 3975 | 2010 | empty |
| `Command1` | button | `Frame3` | 4200 | 240 | 1215 | 255 | "Change"; disabled |
)";
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("state");
        // SkipEmptyParts drops the empty lines at the raw string's start and end, so they make no
        // rows.
        for (const QString& line : QString(kTable).split('\n', Qt::SkipEmptyParts)) {
            QStringList cells = line.split('|');
            // Backticks are stripped so the names match object names, and trimming removes the
            // padding around each cell.
            for (QString& c : cells) c = c.trimmed().remove('`');
            // cells[0] and the last are the empty text outside the outer bars.
            QCOMPARE(cells.size(), 10);
            // The numbers become one QRect in twips: left, top, width, height.
            QTest::newRow(qPrintable(cells[1]))
                << cells[2] << cells[3]
                << QRect(cells[4].toInt(), cells[5].toInt(), cells[6].toInt(), cells[7].toInt())
                << cells[8];
        }
    }
    void controls() {
        QFETCH(QString, kind);
        QFETCH(QString, container);
        QFETCH(QRect, twips);
        QFETCH(QString, state);
        Editor e;
        // Looks the widget up by the row's name, which is the current data tag.
        const QWidget* w = e.Get<QWidget>(QTest::currentDataTag());
        QVERIFY(w);
        QVERIFY(w->isVisible());
        // Rows placed on the window expect the parent named "Client"; every other row names its
        // container directly.
        QCOMPARE(w->parentWidget()->objectName(), container == "window" ? "Client" : container);

        // Kinds are compared as whole strings, so a new kind of row needs its own entry here.
        const QMap<QString, const char*> classOfKind = {
            {"toolbar, docked to the top edge", "QToolBar"},
            {"frame", "QGroupBox"},
            {"list box", "QListWidget"},
            {"button", "QPushButton"},
            {"label, sizes itself to its text", "QLabel"},
            {"single-line text box", "QLineEdit"}};
        // An unknown kind fails and shows that kind as the message.
        QVERIFY2(classOfKind.contains(kind), qPrintable(kind));
        QVERIFY2(w->inherits(classOfKind[kind]), w->metaObject()->className());

        const QRect r = w->geometry();
        // Pixels are scaled up to twips rather than twips divided down, so a row that is not a
        // multiple of 15 cannot match by rounding.
        const QRect inTwips(r.left() * 15, r.top() * 15, r.width() * 15, r.height() * 15);
        // A label sizes itself, so only its position comes from the table and its size must equal
        // its size hint. For example, the table's 2760,1200 is 184,80 in pixels.
        if (kind.startsWith("label")) {
            QCOMPARE(inTwips.topLeft(), twips.topLeft());
            QCOMPARE(w->size(), w->sizeHint());
        } else {
            QCOMPARE(inTwips, twips);
        }

        // "Caption"; text "0"; empty; followed by "; disabled" or "; enabled" (the default).
        const QString quoted = state.section('"', 1, 1);
        // The toolbar row ("two buttons, see below") matches neither branch, so only its enabled
        // state is checked here.
        if (state.startsWith('"') || state.startsWith("text ")) QCOMPARE(Caption(w), quoted);
        if (state == "empty") QCOMPARE(Caption(w), QString());
        // Any state not ending in "disabled", including an explicit "enabled", expects an enabled
        // control.
        QCOMPARE(w->isEnabled(), !state.endsWith("disabled"));
    }

    void lists() {
        Editor e;
        for (const char* name : {"ObjLst", "AniLst", "SndLst"}) {
            const ListBox* list = e.List(name);
            QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
            QVERIFY(!list->isSortingEnabled());
            // Each list starts with ListIndex -1.
            QCOMPARE(list->ListIndex(), -1);
        }
    }

    void menus_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("enabled");
        // The row tag is the action's object name, which menus() uses to find the action.
        const auto row = [](const char* name, const char* menu, const char* caption,
                            QKeySequence keys, bool enabled) {
            QTest::newRow(name) << QString(menu) << QString(caption) << keys << enabled;
        };
        row("Mnu_File_Open", "Mnu_File", "&Open", QKeySequence("Ctrl+O"), true);
        row("Mnu_File_Save", "Mnu_File", "&Save", QKeySequence("Ctrl+S"), false);
        // Save As needs an open set; the window starts without one.
        row("Mnu_File_SaveAs", "Mnu_File", "Save &As ...", QKeySequence("F12"), false);
        row("Mnu_File_Quit", "Mnu_File", "&Quit", QKeySequence("Ctrl+Q"), true);
        row("Mnu_Edit_Undo", "Mnu_Edit", "&Undo", QKeySequence("Ctrl+Z"), false);
        row("Mnu_Edit_Redo", "Mnu_Edit", "&Redo", QKeySequence("Ctrl+Shift+Z"), false);
        row("Mnu_Help_About", "Mnu_Help", "About", QKeySequence("Ctrl+A"), true);
    }
    void menus() {
        QFETCH(QString, menu);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, enabled);
        Editor e;
        // QAction is looked up like any other named child.
        const QAction* a = e.Get<QAction>(QTest::currentDataTag());
        QVERIFY(a);
        const QMenu* m = e.Get<QMenu>(qPrintable(menu));
        // The action must sit directly in the named menu, not in a submenu.
        QVERIFY(m->actions().contains(a));
        QCOMPARE(a->text(), caption);
        // shortcut() is only the first key sequence. The second one for Redo is checked in
        // menuBarOrder.
        QCOMPARE(a->shortcut(), shortcut);
        QCOMPARE(a->isEnabled(), enabled);
    }

    void menuBarOrder() {
        Editor e;
        QStringList bar;
        for (const QAction* a : e.Window->menuBar()->actions()) bar << a->text();
        QCOMPARE(bar, QStringList({"&File", "&Edit", "&Animation", "&Options", "&Help"}));
        QStringList file;
        for (const QAction* a : e.Get<QMenu>("Mnu_File")->actions()) {
            // Submenus are listed by their menu's object name, so Open Recent appears as
            // Mnu_File_Recent rather than as its unnamed menu action.
            file << (a->menu() ? a->menu()->objectName() : a->objectName());
        }
        QCOMPARE(file, QStringList({"Mnu_File_Open", "Mnu_File_Recent", "Mnu_File_Save",
                                    "Mnu_File_SaveAs", "Mnu_File_Line2", "Mnu_File_ExportGltf",
                                    "Mnu_File_ImportGltf", "Mnu_File_Check", "Mnu_File_Line1",
                                    "Mnu_File_Quit"}));
        // Line1 is a separator between entries; Line2 is only listed here by name.
        QVERIFY(e.Get<QAction>("Mnu_File_Line1")->isSeparator());
        QCOMPARE(e.Get<QMenu>("Mnu_File_Recent")->title(), QString("Open &Recent"));
        // Redo answers to both key sequences, in this order.
        QCOMPARE(e.Get<QAction>("Mnu_Edit_Redo")->shortcuts(),
                 QList<QKeySequence>({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    }

    void toolbar() {
        Editor e;
        const QToolBar* tb = e.Get<QToolBar>("TB");
        QCOMPARE(tb->iconSize(), QSize(16, 16));
        const QList<QAction*> actions = tb->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->toolTip(), QString("Open a WAD"));
        QCOMPARE(actions[1]->toolTip(), QString("Save a WAD"));
        for (QAction* a : actions) {
            QVERIFY(!a->icon().isNull());
            // Every button is 23 by 22 pixels around a 16 by 16 icon and has no text, so only the
            // icon and the tooltip identify it.
            QCOMPARE(tb->widgetForAction(a)->size(), QSize(23, 22));
            QVERIFY(a->text().isEmpty());
        }
    }

    // The dialog FM for Open and Save As: its filter, the settings' folder, no file name.
    void toolbarButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("save");
        QTest::newRow("button 1 opens") << "TB_Button1" << false;
        QTest::newRow("button 2 saves") << "TB_Button2" << true;
    }
    void toolbarButtons() {
        QFETCH(QString, button);
        QFETCH(bool, save);
        // The editor opens set "a" in dir_, so the dialogs should start in dir_, and Save should
        // propose a.was.
        Editor e(WriteShape(SetShape{}, dir_->path(), "a"));
        e.Fake.Dialogs.clear();
        QTest::mouseClick(e.Get<QToolButton>(qPrintable(button)), Qt::LeftButton);
        QCOMPARE(e.Fake.Dialogs.size(), 1);
        QCOMPARE(e.Fake.Dialogs[0].Save, save);
        // The filter is checked in its text|pattern form; dialogFilterForQt checks how that form
        // is turned into Qt's.
        QCOMPARE(e.Fake.Dialogs[0].Dialog.Filter, QString("WAS files (*.was)|*.was"));
        QCOMPARE(e.Fake.Dialogs[0].Dialog.InitialFolder, dir_->path());
        // Save proposes the open set's file name, while Open proposes none.
        QCOMPARE(e.Fake.Dialogs[0].Dialog.FileName, save ? QString("a.was") : QString());
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    void dispatch_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("image");
        QTest::addColumn<int>("opens");
        QTest::addColumn<int>("saves");
        // Expected dispatch: index 1 opens whatever the image; index 2 or 3 saves only with image
        // 2; index 2 with image 1 and index 0 with image 0 show no dialog.
        QTest::newRow("index 1, image 1") << 1 << 1 << 1 << 0;
        QTest::newRow("index 1, image 2") << 1 << 2 << 1 << 0;
        QTest::newRow("index 2, image 2") << 2 << 2 << 0 << 1;
        QTest::newRow("index 3, image 2") << 3 << 2 << 0 << 1;
        QTest::newRow("index 2, image 1") << 2 << 1 << 0 << 0;
        QTest::newRow("index 0, image 0") << 0 << 0 << 0 << 0;
    }
    void dispatch() {
        QFETCH(int, index);
        QFETCH(int, image);
        QFETCH(int, opens);
        QFETCH(int, saves);
        Editor e(WriteShape(SetShape{}, dir_->path(), "a"));
        e.Fake.Dialogs.clear();
        // Calls the toolbar handler directly with a hand-made button, so combinations that no real
        // button has can be tested.
        e.Window->TB_ButtonClick(TBButton{index, image});
        int openCount = 0;
        int saveCount = 0;
        // Each dialog is counted under Save or Open by incrementing the counter that the
        // conditional selects.
        for (const auto& d : e.Fake.Dialogs) ++(d.Save ? saveCount : openCount);
        QCOMPARE(openCount, opens);
        QCOMPARE(saveCount, saves);
    }

    // Shortcuts go to the active window: Ctrl+O and F12 show their dialogs, Ctrl+A shows About,
    // Ctrl+Q closes the window (nothing to save); Ctrl+S does nothing, Save being disabled.
    void shortcuts_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("opens");
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Ctrl+O") << QKeySequence("Ctrl+O") << 1 << 0 << 0 << false;
        QTest::newRow("F12") << QKeySequence("F12") << 0 << 1 << 0 << false;
        QTest::newRow("Ctrl+S") << QKeySequence("Ctrl+S") << 0 << 0 << 0 << false;
        QTest::newRow("Ctrl+Q") << QKeySequence("Ctrl+Q") << 0 << 0 << 0 << true;
        QTest::newRow("Ctrl+A") << QKeySequence("Ctrl+A") << 0 << 0 << 1 << false;
    }
    void shortcuts() {
        QFETCH(QKeySequence, keys);
        QFETCH(int, opens);
        QFETCH(int, saves);
        QFETCH(int, messages);
        QFETCH(bool, closed);
        Editor e(WriteShape(SetShape{}, dir_->path(), "a"));
        e.Fake.Dialogs.clear();
        e.Window->activateWindow();
        // Shortcuts go only to the active window, so the test waits until the window really is
        // active before typing.
        QVERIFY(QTest::qWaitForWindowActive(e.Window.get()));
        // Focus on a list makes the keys start from a child widget and travel up to the window's
        // shortcuts.
        e.List("ObjLst")->setFocus();
        QTest::keySequence(e.Window.get(), keys);
        int openCount = 0;
        int saveCount = 0;
        for (const auto& d : e.Fake.Dialogs) ++(d.Save ? saveCount : openCount);
        QCOMPARE(openCount, opens);
        QCOMPARE(saveCount, saves);
        QCOMPARE(e.Fake.Messages.size(), messages);
        QCOMPARE(e.Window->isVisible(), !closed);
        // The set was just opened and not edited, so closing with Ctrl+Q asks nothing.
        QVERIFY(e.Fake.Questions.isEmpty());
    }

    // About names the program, its version, and the catalogue and settings file in use.
    void about() {
        SetShape shape;
        Editor e(WriteShape(shape, dir_->path(), "a"));
        e.Get<QAction>("Mnu_Help_About")->trigger();
        QCOMPARE(e.Fake.Messages.size(), 1);
        QCOMPARE(e.Fake.Messages[0].Title, QString("About Tessivane"));
        const QString text = e.Fake.Messages[0].Text;
        // The text must begin with the program name followed by a version starting with 0.
        QVERIFY2(text.startsWith("Tessivane 0."), qPrintable(text));
        // The catalogue is expected beside the executable.
        QVERIFY2(text.contains(QCoreApplication::applicationDirPath() + "/TR4Objects.dat"),
                 qPrintable(text));
        // The default registry file path is an std::string, converted from the local 8-bit
        // encoding before it is compared.
        QVERIFY2(text.contains(QString::fromLocal8Bit(DefaultRegistryFilePath().c_str())),
                 qPrintable(text));
        QVERIFY2(text.contains(config_->path()), qPrintable(text));
    }

    void saveStaysDisabled() {
        Editor e(WriteShape(SetShape{}, dir_->path(), "a"));
        e.Fake.Dialogs.clear();
        // trigger() on a disabled QAction does nothing in Qt, so no dialog and no message may
        // appear.
        e.Get<QAction>("Mnu_File_Save")->trigger();
        QVERIFY(e.Fake.Dialogs.isEmpty());
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    // A list with the keyboard focus shows it, with a line selected or not.
    void focusIsVisible_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("lineSelected");
        for (const char* list : {"ObjLst", "AniLst", "SndLst"}) {
            QTest::addRow("%s", list) << list << false;
            // The sound list gets only the row without a selected line.
            if (std::string(list) != "SndLst")
                QTest::addRow("%s, line selected", list) << list << true;
        }
    }
    void focusIsVisible() {
        QFETCH(QString, list);
        QFETCH(bool, lineSelected);
        // Writes a set whose animations carry StateIDs 1, 2 and 3, so that selecting object 0
        // fills the lists.
        Editor e(WriteSet(SetWithStateIDs({1, 2, 3}), dir_->path(), "s"));
        e.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.Window.get()));
        e.SelectObject(0);
        if (lineSelected) e.SelectAnimation(1);
        ListBox* target = e.List(qPrintable(list));
        // Moving focus to the text box first makes the first image one without focus.
        e.Get<QWidget>("AniID")->setFocus();
        QCoreApplication::processEvents();
        // grab() draws the list as it looks now, so the two images differ only in focus.
        const QImage without = target->grab().toImage();
        target->setFocus();
        QVERIFY(target->hasFocus());
        QCoreApplication::processEvents();
        const QImage with = target->grab().toImage();
        QVERIFY(with != without);
        // The frame in the highlight colour runs round the list's inside.
        const QPoint corner = target->viewport()->mapTo(target, QPoint(0, 0));
        // Halfway down the viewport's left edge the focus frame must be drawn in the active
        // highlight colour.
        QCOMPARE(with.pixelColor(corner + QPoint(0, target->viewport()->height() / 2)),
                 target->palette().color(QPalette::Active, QPalette::Highlight));
    }

    // At the default size no line is cut off for good: a line wider than its list can be
    // scrolled into view whole, here in a list of 710 animations with the widest numbers.
    void longLinesCanBeSeenWhole() {
        // -32768 gives the widest StateID text, and 710 animations give a three-digit index and a
        // vertical scroll bar.
        std::vector<int16_t> states(710, -32768);
        Editor e(WriteSet(SetWithStateIDs(states), dir_->path(), "s"));
        e.SelectObject(0);
        ListBox* list = e.List("AniLst");
        QCOMPARE(list->count(), 710);
        QCOMPARE(list->item(709)->text(), QString("Animation 709 - StateID-32768"));
        QCoreApplication::processEvents();
        const int textWidth = list->fontMetrics().horizontalAdvance(list->item(709)->text());
        // The vertical scroll bar takes width from the viewport, which makes the long line harder
        // to fit.
        QVERIFY(list->verticalScrollBar()->isVisible());
        // Viewport width plus the horizontal scroll range is the full width that can be scrolled
        // through, and it must exceed the text.
        const int seen = list->viewport()->width() + list->horizontalScrollBar()->maximum();
        QVERIFY2(seen > textWidth, qPrintable(QString("%1 of %2").arg(seen).arg(textWidth)));
        QCOMPARE(list->textElideMode(), Qt::ElideRight);  // only where the room really ends
        list->scrollToItem(list->item(709));
        const QRect line = list->visualItemRect(list->item(709));
        // After scrolling, the line's rectangle is wider than its text, so the text is not cut
        // off.
        QVERIFY(line.width() > textWidth);
    }

    // A freshly filled list starts at its top: the animation and sound lists after another
    // object, the object list after another set.
    void freshListsStartAtTheTop() {
        // Three hundred animations with StateID 5 make the animation list long enough to scroll.
        ObjectSet set = SetWithStateIDs(std::vector<int16_t>(300, 5));
        // Many sounds for object 0, a few for object 1.
        std::vector<int16_t> words;
        // Sixty triples of words, each ending in a different id.
        for (int16_t id = 0; id < 60; ++id) words.insert(words.end(), {5, 0, id});
        SetAnimCommands(set.WadData, words, {{0, 0, 60}, {300, 0, 10}});
        SetShape many;
        many.Moveables = 200;
        // Two hundred moveables make the first set's object list scrollable.
        const QString manyObjects = WriteShape(many, dir_->path(), "many");
        Editor e(manyObjects);
        // Scrolls the old object list to its bottom, so a reset on opening the next set can be
        // seen.
        e.List("ObjLst")->scrollToBottom();
        e.Open(WriteSet(set, dir_->path(), "s"));
        QCoreApplication::processEvents();
        // Opening another set must put the object list back at its top.
        QCOMPARE(e.List("ObjLst")->verticalScrollBar()->value(), 0);
        e.SelectObject(0);
        for (const char* name : {"AniLst", "SndLst"}) e.List(name)->scrollToBottom();
        QCoreApplication::processEvents();
        // Checks that scrolling really moved away from the top, so the later reset is not
        // trivially true.
        QVERIFY(e.List("AniLst")->verticalScrollBar()->value() > 0);
        e.SelectObject(1);
        // Choosing another object and coming back refills both lists from scratch.
        e.SelectObject(0);
        QCoreApplication::processEvents();
        for (const char* name : {"AniLst", "SndLst"}) {
            // A maximum above zero shows that the list could scroll, so value 0 means it was
            // reset.
            QVERIFY2(e.List(name)->verticalScrollBar()->maximum() > 0, name);
            QCOMPARE(e.List(name)->verticalScrollBar()->value(), 0);
        }
    }

    void dialogFilterForQt_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        // In the text|pattern form, Qt's form keeps only the text when it already holds the
        // pattern in parentheses. Otherwise it appends " (pattern)", and several entries are
        // joined with ";;".
        QTest::newRow("FM") << "WAS files (*.was)|*.was"
                            << "WAS files (*.was)";
        QTest::newRow("FM2") << "Lara Animations(*.trl)|*.trl"
                             << "Lara Animations(*.trl)";
        QTest::newRow("no pattern in the text") << "Sets|*.was"
                                                << "Sets (*.was)";
        QTest::newRow("two entries") << "A|*.a|B (*.b)|*.b"
                                     << "A (*.a);;B (*.b)";
    }
    void dialogFilterForQt() {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(QtFileFilter(filter), qt);
    }
};

QTEST_MAIN(TestWindowLayout)
#include "test_window_layout.moc"
