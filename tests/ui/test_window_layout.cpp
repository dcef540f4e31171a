// The window as it first appears: geometry, captions and states of every control, the menu
// bar, the toolbar and its dispatch, and the commands that do nothing.

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "editor_support.h"
#include "ui/QtPlatformServices.h"

namespace {

QRect Twips(int left, int top, int width, int height) {
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

QString Caption(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* list = qobject_cast<const QListWidget*>(w)) return Lines(list).join('|');
    return QString();
}

}  // namespace

class TestWindowLayout : public WindowTest {
    Q_OBJECT

  private slots:
    void window() {
        Editor e;
        QCOMPARE(e.Window->windowTitle(), QString("Tessivane"));
        QCOMPARE(e.Window->centralWidget()->size(), QSize(498, 436));
        QCOMPARE(e.Window->minimumSize(), e.Window->maximumSize());
        const Qt::WindowFlags flags = e.Window->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!e.Window->windowIcon().isNull());
    }

    void controls_data() {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        const auto row = [](const char* name, const char* parent, QRect r, const char* caption,
                            bool enabled) {
            QTest::newRow(name) << QString(parent) << r << QString(caption) << enabled;
        };
        row("TB", "Client", Twips(0, 0, 7470, 360), "", true);
        row("Frame1", "Client", Twips(0, 360, 3495, 3735), "Objects", true);
        row("ObjLst", "Frame1", Twips(120, 240, 3255, 3375), "", true);
        row("Frame2", "Client", Twips(3600, 360, 3855, 3735), "Animation Data", true);
        row("AniLst", "Frame2", Twips(120, 240, 2415, 3375), "", true);
        row("AniUp", "Frame2", Twips(2760, 240, 855, 375), "Up", true);
        row("AniDown", "Frame2", Twips(2760, 720, 855, 375), "Down", true);
        row("Label1", "Frame2", Twips(2760, 1200, 585, 195), "StateID:", true);
        row("StateID", "Frame2", Twips(2760, 1440, 855, 285), "0", false);
        row("Export", "Frame2", Twips(2760, 1800, 975, 375), "Export", false);
        row("Import", "Frame2", Twips(2760, 2280, 975, 375), "Import", false);
        row("AniID", "Frame2", Twips(2760, 2880, 975, 285), "0", true);
        row("UpdateID", "Frame2", Twips(2760, 3360, 975, 255), "Change", true);
        row("Frame3", "Client", Twips(0, 4200, 7455, 2295), "Sound", true);
        row("SndLst", "Frame3", Twips(120, 240, 3975, 2010), "", true);
        row("Command1", "Frame3", Twips(4200, 240, 1215, 255), "Change", false);
    }
    void controls() {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        Editor e;
        const QWidget* w = e.Get<QWidget>(QTest::currentDataTag());
        QVERIFY(w);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        if (qobject_cast<const QLabel*>(w)) {
            // A label sizes itself to its text.
            QCOMPARE(w->pos(), geometry.topLeft());
            QCOMPARE(w->size(), w->sizeHint());
        } else {
            QCOMPARE(w->geometry(), geometry);
        }
        QCOMPARE(Caption(w), caption);
        QCOMPARE(w->isEnabled(), enabled);
        QVERIFY(w->isVisible());
    }

    void lists() {
        Editor e;
        for (const char* name : {"ObjLst", "AniLst", "SndLst"}) {
            const ListBox* list = e.List(name);
            QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
            QVERIFY(!list->isSortingEnabled());
            QCOMPARE(list->ListIndex(), -1);
        }
    }

    void menus_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("enabled");
        const auto row = [](const char* name, const char* menu, const char* caption,
                            QKeySequence keys, bool enabled) {
            QTest::newRow(name) << QString(menu) << QString(caption) << keys << enabled;
        };
        row("Mnu_File_Open", "Mnu_File", "&Open", QKeySequence("Ctrl+O"), true);
        row("Mnu_File_Save", "Mnu_File", "&Save", QKeySequence("Ctrl+S"), false);
        row("Mnu_File_SaveAs", "Mnu_File", "Save &As ...", QKeySequence("F12"), true);
        row("Mnu_File_Quit", "Mnu_File", "&Quit", QKeySequence("Ctrl+Q"), true);
        row("Mnu_Help_About", "Mnu_Help", "About", QKeySequence("Ctrl+A"), true);
    }
    void menus() {
        QFETCH(QString, menu);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, enabled);
        Editor e;
        const QAction* a = e.Get<QAction>(QTest::currentDataTag());
        QVERIFY(a);
        const QMenu* m = e.Get<QMenu>(qPrintable(menu));
        QVERIFY(m->actions().contains(a));
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), shortcut);
        QCOMPARE(a->isEnabled(), enabled);
    }

    void menuBarOrder() {
        Editor e;
        const QList<QAction*> bar = e.Window->menuBar()->actions();
        QCOMPARE(bar.size(), 3);
        QCOMPARE(bar[0]->text(), QString("&File"));
        QCOMPARE(bar[1]->text(), QString("&Options"));
        QCOMPARE(bar[2]->text(), QString("&Help"));
        QStringList file;
        for (const QAction* a : e.Get<QMenu>("Mnu_File")->actions()) file << a->objectName();
        QCOMPARE(file, QStringList({"Mnu_File_Open", "Mnu_File_Save", "Mnu_File_SaveAs",
                                    "Mnu_File_Line1", "Mnu_File_Quit"}));
        QVERIFY(e.Get<QAction>("Mnu_File_Line1")->isSeparator());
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
        Editor e(WriteShape(SetShape{}, dir_->path(), "a"));
        e.Fake.Dialogs.clear();
        QTest::mouseClick(e.Get<QToolButton>(qPrintable(button)), Qt::LeftButton);
        QCOMPARE(e.Fake.Dialogs.size(), 1);
        QCOMPARE(e.Fake.Dialogs[0].Save, save);
        QCOMPARE(e.Fake.Dialogs[0].Dialog.Filter, QString("WAS files (*.was)|*.was"));
        QCOMPARE(e.Fake.Dialogs[0].Dialog.InitialFolder, QString("C:\\"));
        QVERIFY(e.Fake.Dialogs[0].Dialog.FileName.isEmpty());
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    void dispatch_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("image");
        QTest::addColumn<int>("opens");
        QTest::addColumn<int>("saves");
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
        e.Window->TB_ButtonClick(TBButton{index, image});
        int openCount = 0;
        int saveCount = 0;
        for (const auto& d : e.Fake.Dialogs) ++(d.Save ? saveCount : openCount);
        QCOMPARE(openCount, opens);
        QCOMPARE(saveCount, saves);
    }

    // Shortcuts go to the active window: Ctrl+O and F12 show their dialogs; Ctrl+S (Save is
    // disabled), Ctrl+Q and Ctrl+A do nothing, and the window stays.
    void shortcuts_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("opens");
        QTest::addColumn<int>("saves");
        QTest::newRow("Ctrl+O") << QKeySequence("Ctrl+O") << 1 << 0;
        QTest::newRow("F12") << QKeySequence("F12") << 0 << 1;
        QTest::newRow("Ctrl+S") << QKeySequence("Ctrl+S") << 0 << 0;
        QTest::newRow("Ctrl+Q") << QKeySequence("Ctrl+Q") << 0 << 0;
        QTest::newRow("Ctrl+A") << QKeySequence("Ctrl+A") << 0 << 0;
    }
    void shortcuts() {
        QFETCH(QKeySequence, keys);
        QFETCH(int, opens);
        QFETCH(int, saves);
        Editor e(WriteShape(SetShape{}, dir_->path(), "a"));
        e.Fake.Dialogs.clear();
        e.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.Window.get()));
        e.List("ObjLst")->setFocus();
        QTest::keySequence(e.Window.get(), keys);
        int openCount = 0;
        int saveCount = 0;
        for (const auto& d : e.Fake.Dialogs) ++(d.Save ? saveCount : openCount);
        QCOMPARE(openCount, opens);
        QCOMPARE(saveCount, saves);
        QVERIFY(e.Fake.Messages.isEmpty());
        QVERIFY(e.Window->isVisible());
    }

    void quitAndAboutDoNothing() {
        Editor e(WriteShape(SetShape{}, dir_->path(), "a"));
        const QStringList objects = Lines(e.List("ObjLst"));
        e.Fake.Dialogs.clear();
        e.Get<QAction>("Mnu_File_Quit")->trigger();
        e.Get<QAction>("Mnu_Help_About")->trigger();
        e.Get<QAction>("Mnu_File_Save")->trigger();  // disabled: no effect
        QVERIFY(e.Fake.Dialogs.isEmpty());
        QVERIFY(e.Fake.Messages.isEmpty());
        QVERIFY(e.Window->isVisible());
        QCOMPARE(Lines(e.List("ObjLst")), objects);
    }

    void dialogFilterForQt_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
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
