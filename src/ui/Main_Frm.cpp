/*
 * Builds the main window from fixed twip geometry and wires its menus, lists, boxes and buttons to
 * handlers that act through session_, which holds the open set, the selected moveable's working
 * set and the undo history. A click in the object list writes the selected moveable back and loads
 * the new one; every animation edit goes through the session, and the EditOutcome it returns is
 * shown by ShowOutcome, which may reselect a moveable, select the edited line and refresh the undo
 * actions and caption. While a write-back yields to the event loop, HoldOff disables the other
 * controls and StoreRunning turns away re-entry. Settings, recent sets, the links option and the
 * window layout go through Reg().
 */
#include "anim/load.h"
#include "anim/scan.h"
#include "anim/store.h"
#include "anim/transfer.h"
#include "anim/working.h"
#include "ui/Main_Frm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "anim/edit.h"
#include "anim/links.h"
#include "model/memberpath.h"
#include "model/setsave.h"
#include "ui/AnimDetails.h"
#include "ui/AnimPreview.h"
#include "ui/AnimationMenu.h"
#include "ui/AppIcon.h"
#include "ui/ClientArea.h"
#include "ui/ControlHelp.h"
#include "ui/CodePage.h"
#include "ui/ListBox.h"
#include "ui/LocalPaths.h"
#include "ui/SetFiles.h"
#include "ui/SoundTips.h"
#include "ui/TextNumbers.h"
#include "ui/WindowLayout.h"
#include "ui/WindowNotes.h"

// Used as the window title when no set is open, as the title of messages and questions, and in the
// About text.
const char* const kAppTitle = "Tessivane";

namespace {

// Twip coordinates become pixels by integer division: Twips(120, 240, 3255, 3375) gives the
// rectangle 8, 16, 217 by 225.
constexpr int kTwipsPerPixel = 15;
// Said and withdrawn by the same text, so both places must use this one constant for Withdraw to
// match.
constexpr const char* kOnlyNumbers = "Only numbers allowed!";
// Settings keys Recent1 to Recent8 hold the list, most recent first.
constexpr int kMostRecentSets = 8;
// How long Open waits for another program's save of the set to finish.
constexpr int kSaveWaitMs = 1000;

// Division truncates: a frame 3495 twips wide gets 233 pixels, not 233.0.
QRect Twips(int left, int top, int width, int height) {
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                 height / kTwipsPerPixel);
}

// Returns the widget with its own type, so the Make helpers can go on configuring it; the object
// name is what findChild looks up.
template <class Widget>
Widget* Place(Widget* w, const char* name, const QRect& geometry) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

QGroupBox* MakeFrame(QWidget* parent, const char* name, const char* caption, const QRect& r) {
    return Place(new QGroupBox(QLatin1String(caption), parent), name, r);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const QRect& r) {
    return Place(new QPushButton(QLatin1String(caption), parent), name, r);
}

// Single selection without sorting keeps row p equal to position p in the set, which every handler
// that reads ListIndex relies on.
ListBox* MakeList(QWidget* parent, const char* name, const QRect& r) {
    ListBox* list = Place(new ListBox(parent), name, r);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);
    // A line wider than the list scrolls into view rather than being cut off.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return list;
}

QLineEdit* MakeTextBox(QWidget* parent, const char* name, const char* text, const QRect& r) {
    return Place(new QLineEdit(QLatin1String(text), parent), name, r);
}

// Said once, when the settings file has been rewritten without the lines it could not read.
QString SettingsCopyMessage(const StoreCopyNotice& n) {
    return QLatin1String("Part of the settings file ") + LocalText(n.File) +
           QLatin1String(" could not be read and was left out (") +
           QString::fromStdString(n.LeftOut) + QLatin1String(").\nThe file as it was is kept as ") +
           LocalText(n.Copy) + QLatin1Char('.');
}

// Both the file name and the description come from the core and go through LocalText, giving
// "file: description".
QString FileProblem(const FileError& e) {
    return LocalText(e.File) + QLatin1String(": ") + LocalText(e.Description);
}

// A failure in the WAD member keeps the original "ReadWAD" wording with its error code; a failure
// in any other member gets the general message.
QString OpenErrorMessage(const SetError& e) {
    if (e.Which == Member::Wad) {
        return QLatin1String("ReadWAD -> error code") +
               QString::fromStdString(SignSlot(e.Error.Number)) + QLatin1Char('\n') +
               FileProblem(e.Error);
    }
    return QLatin1String("The object set cannot be opened.\n") + FileProblem(e.Error) +
           QLatin1String("\nNothing else has changed: choose another set, or mend the file "
                         "named and open it again.");
}

// A folder setting serves as a start folder only when it names a folder on this system; the
// first-run "C:\\" does not elsewhere.
QString ExistingFolder(const std::string& setting) {
    // UpToFirstZero cuts the stored value at its first zero byte; a relative path, a file or a
    // missing folder gives the empty text, and the caller falls back to another folder.
    const QString folder = LocalText(UpToFirstZero(setting));
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isAbsolute() && info.isDir() ? folder : QString();
}

// Counted(1, "moveable", "moveables") gives "1 moveable"; 0 and 2 take the plural.
QString Counted(qsizetype n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// Undo and Redo keys in a text box go to the window's Edit menu: the box's own undo would only
// type over the value once more.
class WindowUndoKeys : public QObject {
  public:
    WindowUndoKeys(QList<QKeySequence> keys, QObject* parent)
        : QObject(parent), keys_(std::move(keys)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // ShortcutOverride reaches the box before the key is typed; a line edit accepts it for its
        // own undo keys, which would keep the key from the window's shortcut. Consuming the event
        // here stops the box from seeing it.
        if (event->type() == QEvent::ShortcutOverride) {
            const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
            // Left unaccepted, so the window's shortcut runs.
            if (keys_.contains(pressed)) return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QList<QKeySequence> keys_;
};

}  // namespace

// While a write-back lets the event loop run, only ObjLst may react: every other control and
// command is disabled, and gets its own enabled state back afterwards.
class Main_Frm::HoldOff {
  public:
    // Each control's enabled state is recorded before it is disabled, so the destructor restores a
    // control that was already disabled as disabled. ObjLst sits in Frame1, which is not in the
    // list, so it stays live.
    explicit HoldOff(Main_Frm& w) {
        for (QWidget* widget : {static_cast<QWidget*>(w.TB), static_cast<QWidget*>(w.Frame2),
                                static_cast<QWidget*>(w.Frame3), static_cast<QWidget*>(w.Details),
                                static_cast<QWidget*>(w.Preview)}) {
            widgets_.emplace_back(widget, widget->isEnabled());
            widget->setEnabled(false);
        }
        // The Recent submenu is disabled through its menu action; Check and Commands are absent
        // here, as their menus recompute their enabled state when opened.
        for (QAction* action : {w.Mnu_File_Open, w.Mnu_File_Recent->menuAction(), w.Mnu_File_Save,
                                w.Mnu_File_SaveAs, w.Mnu_File_ExportGltf,
                                w.Mnu_File_ImportGltf, w.Mnu_File_Quit, w.Mnu_Edit_Undo,
                                w.Mnu_Edit_Redo, w.Mnu_Help_About, w.Mnu_Options_LinksFollow}) {
            actions_.emplace_back(action, action->isEnabled());
            action->setEnabled(false);
        }
    }
    ~HoldOff() {
        for (auto& [widget, enabled] : widgets_) widget->setEnabled(enabled);
        for (auto& [action, enabled] : actions_) action->setEnabled(enabled);
    }
    // A copy would restore the states twice, the second time from an outdated record.
    HoldOff(const HoldOff&) = delete;
    HoldOff& operator=(const HoldOff&) = delete;

  private:
    std::vector<std::pair<QWidget*, bool>> widgets_;
    std::vector<std::pair<QAction*, bool>> actions_;
};

// Order matters: CreateControls reads the Undo and Redo shortcuts made by CreateMenus,
// CreatePreviewArea finds the dock made by CreateDetailsArea, and UpdateCaption needs TB_Button2
// from the toolbar.
Main_Frm::Main_Frm(PlatformServices& services, QWidget* parent)
    : QMainWindow(parent), services_(services), store_(OpenPlatformRegistryStore()) {
    setObjectName(QLatin1String("Main_Frm"));
    setWindowIcon(AppIcon());
    // The controls are laid out for a small 8-point face; a slightly narrowed one keeps the
    // longest list lines ("Animation 1234 - StateID-123") inside their lists.
    QFont small = font();
    small.setPointSize(8);
    small.setStretch(90);
    setFont(small);
    setAcceptDrops(true);
    // The store reports a settings file it had to rewrite; the user is told once, as a warning.
    store_->OnCopyKept = [this](const StoreCopyNotice& n) {
        ShowMessage(SettingsCopyMessage(n), MessageKind::Warning);
    };

    // Each filter is "description|pattern"; FM serves set files, FM2 .trl animations, FM3 glTF
    // files.
    FM.Filter = QLatin1String("WAS files (*.was)|*.was");
    FM2.Filter = QLatin1String("Lara Animations(*.trl)|*.trl");
    FM3.Filter = QLatin1String("glTF binary files (*.glb)|*.glb");

    CreateMenus();
    CreateControls();
    CreateStatusBar();
    CreateDetailsArea();
    CreatePreviewArea();
    AnimMenu = new AnimationMenu(*this);
    session_.UseSoundNames(catalogue_.SoundNames);
    UpdateUndoActions();
    UpdateCaption();
}

Main_Frm::~Main_Frm() = default;

void Main_Frm::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QLatin1String("&File"));
    file->setObjectName(QLatin1String("Mnu_File"));
    // Added to the window as well, so the key works while no menu is open; Undo and Redo, which
    // are made outside a menu, get their shortcuts only this way.
    const auto shortcuts = [this](QAction* a, const char* name, const QList<QKeySequence>& keys) {
        a->setObjectName(QLatin1String(name));
        a->setShortcuts(keys);
        // Window-wide, as a menu shortcut is, also while the menu is closed.
        addAction(a);
        return a;
    };
    const auto item = [&shortcuts](QMenu* menu, const char* name, const char* caption,
                                   const QKeySequence& shortcut) {
        return shortcuts(menu->addAction(QLatin1String(caption)), name, {shortcut});
    };
    Mnu_File_Open = item(file, "Mnu_File_Open", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    Mnu_File_Recent = file->addMenu(QLatin1String("Open &Recent"));
    Mnu_File_Recent->setObjectName(QLatin1String("Mnu_File_Recent"));
    Mnu_File_Save = item(file, "Mnu_File_Save", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    Mnu_File_Save->setEnabled(false);
    Mnu_File_SaveAs = item(file, "Mnu_File_SaveAs", "Save &As ...", QKeySequence(Qt::Key_F12));
    file->addSeparator()->setObjectName(QLatin1String("Mnu_File_Line2"));
    Mnu_File_ExportGltf = item(file, "Mnu_File_ExportGltf", "&Export glTF...", QKeySequence());
    Mnu_File_ImportGltf = item(file, "Mnu_File_ImportGltf", "&Import glTF...", QKeySequence());
    Mnu_File_Check = item(file, "Mnu_File_Check", "&Check set...", QKeySequence());
    // Check carries no shortcut, so recomputing its enabled state when the File menu opens is
    // enough.
    connect(file, &QMenu::aboutToShow, this,
            [this] { Mnu_File_Check->setEnabled(session_.HasSet()); });
    connect(Mnu_File_Check, &QAction::triggered, this, [this] { Mnu_File_Check_Click(); });
    file->addSeparator()->setObjectName(QLatin1String("Mnu_File_Line1"));
    Mnu_File_Quit = item(file, "Mnu_File_Quit", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    FillRecentMenu();

    QMenu* edit = menuBar()->addMenu(QLatin1String("&Edit"));
    edit->setObjectName(QLatin1String("Mnu_Edit"));
    // Redo takes both Ctrl+Shift+Z and Ctrl+Y; WindowUndoKeys later takes both lists so neither
    // reaches a text box.
    Mnu_Edit_Undo = shortcuts(new QAction(QLatin1String("&Undo"), this), "Mnu_Edit_Undo",
                              {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    Mnu_Edit_Redo = shortcuts(
        new QAction(QLatin1String("&Redo"), this), "Mnu_Edit_Redo",
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addAction(Mnu_Edit_Undo);
    edit->addAction(Mnu_Edit_Redo);
    Mnu_Edit_Commands = item(edit, "Mnu_Edit_Commands", "&Commands...", QKeySequence());
    // Commands needs a selected moveable; its state is recomputed each time the Edit menu opens.
    connect(edit, &QMenu::aboutToShow, this,
            [this] { Mnu_Edit_Commands->setEnabled(session_.Selected().has_value()); });
    connect(Mnu_Edit_Commands, &QAction::triggered, this, [this] { Mnu_Edit_Commands_Click(); });

    QMenu* options = menuBar()->addMenu(QLatin1String("&Options"));
    options->setObjectName(QLatin1String("Mnu_Options"));
    Mnu_Options_LinksFollow =
        item(options, "Mnu_Options_LinksFollow", "Links follow their animations", QKeySequence());
    Mnu_Options_LinksFollow->setCheckable(true);

    QMenu* help = menuBar()->addMenu(QLatin1String("&Help"));
    help->setObjectName(QLatin1String("Mnu_Help"));
    Mnu_Help_About = item(help, "Mnu_Help_About", "About", QKeySequence(Qt::CTRL | Qt::Key_A));

    connect(Mnu_File_Open, &QAction::triggered, this, [this] { Mnu_File_Open_Click(); });
    connect(Mnu_File_Save, &QAction::triggered, this, [this] { Mnu_File_Save_Click(); });
    connect(Mnu_File_SaveAs, &QAction::triggered, this, [this] { Mnu_File_SaveAs_Click(); });
    connect(Mnu_File_ExportGltf, &QAction::triggered, this,
            [this] { Mnu_File_ExportGltf_Click(); });
    connect(Mnu_File_ImportGltf, &QAction::triggered, this,
            [this] { Mnu_File_ImportGltf_Click(); });
    connect(Mnu_File_Quit, &QAction::triggered, this, [this] { close(); });
    connect(Mnu_Help_About, &QAction::triggered, this, [this] { Mnu_Help_About_Click(); });
    connect(Mnu_Edit_Undo, &QAction::triggered, this, [this] { Mnu_Edit_Undo_Click(); });
    connect(Mnu_Edit_Redo, &QAction::triggered, this, [this] { Mnu_Edit_Redo_Click(); });
    // toggled also fires for setChecked from code (Form_Load), so the session's link rule always
    // follows the check mark; triggered fires only for the user, so only a user's click writes the
    // setting.
    connect(Mnu_Options_LinksFollow, &QAction::toggled, this,
            [this] { session_.SetLinkRule(Links()); });
    connect(Mnu_Options_LinksFollow, &QAction::triggered, this,
            [this] { Mnu_Options_LinksFollow_Click(); });
}

void Main_Frm::CreateDetailsArea() {
    auto* dock = new QDockWidget(QLatin1String("Details"), this);
    dock->setObjectName(QLatin1String("DetailsDock"));
    // Movable and floatable but not closable: the details area cannot be lost.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    Details = new AnimDetails(dock);
    Details->setObjectName(QLatin1String("AnimDetails"));
    dock->setWidget(Details);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    connect(Details, &AnimDetails::LinkActivated, this,
            [this](int object, int position) { GoToLink(object, position); });

    // A permanent status-bar widget, so Say and Refuse messages do not overwrite it.
    LinksFollowLabel = new QLabel(this);
    LinksFollowLabel->setObjectName(QLatin1String("LinksFollowLabel"));
    statusBar()->addPermanentWidget(LinksFollowLabel);
    ShowLinksOption();
}

void Main_Frm::CreatePreviewArea() {
    auto* dock = new QDockWidget(QLatin1String("Preview"), this);
    dock->setObjectName(QLatin1String("PreviewDock"));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    Preview = new AnimPreview(dock);
    Preview->setObjectName(QLatin1String("AnimPreview"));
    dock->setWidget(Preview);
    // ShowPreview skips decoding while the preview is hidden and sets previewHeldBack_; this
    // catches it up once the area appears.
    connect(Preview, &AnimPreview::CameIntoView, this, [this] {
        if (previewHeldBack_) ShowPreview();
    });
    // Below the details, with the larger share of the height: a picture needs room, the
    // details scroll.
    addDockWidget(Qt::RightDockWidgetArea, dock, Qt::Vertical);
    // Details and preview share the right-hand column at 1 to 2 of its height.
    resizeDocks({findChild<QDockWidget*>(QLatin1String("DetailsDock")), dock}, {1, 2},
                Qt::Vertical);
}

void Main_Frm::CreateToolbar(QWidget* client) {
    // 7470 by 360 twips gives a 498 by 24 pixel toolbar along the top of the client area.
    TB = Place(new QToolBar(client), "TB", Twips(0, 0, 7470, 360));
    TB->setMovable(false);
    TB->setFloatable(false);
    TB->setIconSize(QSize(16, 16));
    TB->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The image list TBLst: 1 an opened folder, 2 a diskette.
    const QIcon images[] = {style()->standardIcon(QStyle::SP_DirOpenIcon),
                            style()->standardIcon(QStyle::SP_DriveFDIcon)};
    // Image numbers start at 1: Image 1 picks images[0], the opened folder, and Image 2 the
    // diskette.
    const auto button = [this, &images](const char* name, TBButton b, const char* tip) {
        QAction* a = TB->addAction(images[b.Image - 1], QString());
        a->setObjectName(QLatin1String(name));
        a->setToolTip(QLatin1String(tip));
        TB->widgetForAction(a)->setObjectName(QLatin1String(name));
        TB->widgetForAction(a)->setFixedSize(23, 22);
        // b is captured by value, so each action reports its own button to TB_ButtonClick.
        connect(a, &QAction::triggered, this, [this, b] { TB_ButtonClick(b); });
        return a;
    };
    TB_Button1 = button("TB_Button1", TBButton{1, 1}, "Open a WAD");
    TB_Button2 = button("TB_Button2", TBButton{2, 2}, "Save a WAD");
}

void Main_Frm::CreateControls() {
    // 7470 by 6540 twips gives a 498 by 436 pixel client area.
    Client = new ClientArea(QSize(7470 / kTwipsPerPixel, 6540 / kTwipsPerPixel), this);
    Client->setObjectName(QLatin1String("Client"));
    setCentralWidget(Client);

    CreateToolbar(Client);

    Frame1 = MakeFrame(Client, "Frame1", "Objects", Twips(0, 360, 3495, 3735));
    ObjLst = MakeList(Frame1, "ObjLst", Twips(120, 240, 3255, 3375));

    Frame2 = MakeFrame(Client, "Frame2", "Animation Data", Twips(3600, 360, 3855, 3735));
    AniLst = MakeList(Frame2, "AniLst", Twips(120, 240, 2415, 3375));
    AniUp = MakeButton(Frame2, "AniUp", "Up", Twips(2760, 240, 855, 375));
    AniDown = MakeButton(Frame2, "AniDown", "Down", Twips(2760, 720, 855, 375));
    Label1 =
        Place(new QLabel(QLatin1String("StateID:"), Frame2), "Label1", Twips(2760, 1200, 585, 195));
    // The label's twip size is replaced by the size its text needs.
    Label1->adjustSize();  // the label sizes itself to its text
    StateID = MakeTextBox(Frame2, "StateID", "0", Twips(2760, 1440, 855, 285));
    // StateID stays disabled until a line is clicked; AniLst_Click enables it and DisableStateID
    // turns it off again.
    StateID->setEnabled(false);
    Export = MakeButton(Frame2, "Export", "Export", Twips(2760, 1800, 975, 375));
    Export->setEnabled(false);
    Import = MakeButton(Frame2, "Import", "Import", Twips(2760, 2280, 975, 375));
    Import->setEnabled(false);
    AniID = MakeTextBox(Frame2, "AniID", "0", Twips(2760, 2880, 975, 285));
    UpdateID = MakeButton(Frame2, "UpdateID", "Change", Twips(2760, 3360, 975, 255));
    // The returned label sits among the reorder controls and is anchored with them below.
    QLabel* positionLabel = ExplainReorderControls(AniUp, AniDown, AniID, UpdateID);

    Frame3 = MakeFrame(Client, "Frame3", "Sound", Twips(0, 4200, 7455, 2295));
    SndLst = MakeList(Frame3, "SndLst", Twips(120, 240, 3975, 2010));
    Command1 = MakeButton(Frame3, "Command1", "Change", Twips(4200, 240, 1215, 255));
    Command1->setEnabled(false);

    // Given more room, the lists grow; the toolbar, the frames and the buttons follow them.
    using Room = ClientArea::Room;
    Client->Anchor(TB, {Room::None, Room::None, Room::Width, Room::None});
    Client->Anchor(Frame1, {Room::None, Room::None, Room::LeftColumn, Room::UpperRow});
    Client->Anchor(ObjLst, {Room::None, Room::None, Room::LeftColumn, Room::UpperRow});
    Client->Anchor(Frame2, {Room::LeftColumn, Room::None, Room::RightColumn, Room::UpperRow});
    Client->Anchor(AniLst, {Room::None, Room::None, Room::RightColumn, Room::UpperRow});
    for (QWidget* w : std::initializer_list<QWidget*>{AniUp, AniDown, Label1, StateID, Export,
                                                      Import, positionLabel, AniID, UpdateID}) {
        Client->Anchor(w, {Room::RightColumn, Room::None, Room::None, Room::None});
    }
    Client->Anchor(Frame3, {Room::None, Room::UpperRow, Room::Width, Room::LowerRow});
    Client->Anchor(SndLst, {Room::None, Room::None, Room::Width, Room::LowerRow});
    Client->Anchor(Command1, {Room::Width, Room::None, Room::None, Room::None});

    // A dropped set file goes to the window, not into a text box; so do Undo and Redo.
    auto* undoKeys =
        new WindowUndoKeys(Mnu_Edit_Undo->shortcuts() + Mnu_Edit_Redo->shortcuts(), this);
    for (QLineEdit* box : {StateID, AniID}) {
        box->setAcceptDrops(false);
        box->installEventFilter(undoKeys);
    }

    // itemSelectionChanged fires for selections made by code as well, which is how SetListIndex
    // runs these handlers.
    connect(ObjLst, &QListWidget::itemSelectionChanged, this, [this] { ObjLst_Click(); });
    connect(AniLst, &QListWidget::itemSelectionChanged, this, [this] { AniLst_Click(); });
    connect(AniUp, &QPushButton::clicked, this, [this] { AniUp_Click(); });
    connect(AniDown, &QPushButton::clicked, this, [this] { AniDown_Click(); });
    // textChanged fires for setText as well as for typing, so AniLst_Click filling the box also
    // runs StateID_Change.
    connect(StateID, &QLineEdit::textChanged, this, [this] { StateID_Change(); });
    connect(UpdateID, &QPushButton::clicked, this, [this] { UpdateID_Click(); });
    // Enter in the position box does what the Change button does.
    connect(AniID, &QLineEdit::returnPressed, this, [this] { UpdateID_Click(); });
    connect(Export, &QPushButton::clicked, this, [this] { Export_Click(); });
    connect(Import, &QPushButton::clicked, this, [this] { Import_Click(); });
    // Alt+Up and Alt+Down act only while the animation list has focus, as Qt::WidgetShortcut
    // limits them to AniLst.
    const auto key = [this](QKeyCombination keys, void (Main_Frm::*handler)()) {
        auto* shortcut =
            new QShortcut(QKeySequence(keys), AniLst, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    key(Qt::ALT | Qt::Key_Up, &Main_Frm::AniUp_Click);
    key(Qt::ALT | Qt::Key_Down, &Main_Frm::AniDown_Click);
}

void Main_Frm::CreateStatusBar() {
    statusBar()->setObjectName(QLatin1String("StatusBar"));
    StatusPosition = new QLabel(statusBar());
    StatusPosition->setObjectName(QLatin1String("StatusPosition"));
    statusBar()->addPermanentWidget(StatusPosition);
    Note = new StatusNote(statusBar());
}

void Main_Frm::ShowMessage(const QString& text, MessageKind kind) {
    services_.ShowMessage(text, QLatin1String(kAppTitle), kind);
}

// Each call builds a Registry over the one store, with a callback that shows the core's
// Windows-1252 messages in a message box.
Registry Main_Frm::Reg() {
    return Registry{*store_,
                    [this](const std::string& text) { ShowMessage(FromWindows1252(text)); }};
}

// Returns false only when the object catalogue cannot be loaded; that happens before any set is
// opened. An empty setPath shows the Open dialog instead.
bool Main_Frm::Form_Load(const QString& setPath) {
    Registry registry = Reg();
    settings_ = LoadSettings(registry);
    RestoreWindowLayout(*this, registry);
    LoadRecentSets();
    const std::string linksFollow = UpToFirstZero(ReadProgramValue(registry, "LinksFollow"));
    // setChecked emits toggled, which updates the session's link rule, but not triggered, so
    // nothing is written back to the settings.
    Mnu_Options_LinksFollow->setChecked(linksFollow == "1");
    ShowLinksOption();

    // The trailing slash lets CataloguePath treat the program folder as a folder prefix.
    const std::string programFolder =
        LocalPath(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    cataloguePath_ = CataloguePath(UpToFirstZero(settings_.TRObjIDFile), programFolder);
    const CatalogueResult loaded = LoadObjectIDs(cataloguePath_, catalogue_);
    if (loaded != CatalogueResult::Loaded) {
        services_.ShowMessage(QLatin1String(CatalogueMessage(loaded)),
                              QLatin1String(kCatalogueErrorTitle));
        return false;
    }

    if (setPath.isEmpty()) {
        Mnu_File_Open_Click();
    } else {
        OpenSetFile(setPath);
    }
    return true;
}

// Example: Save As with no usable DestWADFolder and a set open at /a/b/x.was starts in /a/b with
// the name x.was filled in; Open with no usable SourceWADFolder starts in the home folder.
QString Main_Frm::ShowFM(bool save) {
    FM.FileName.clear();
    const QString setFolder =
        session_.HasSet() ? QFileInfo(SetFileName()).absolutePath() : QString();
    // Open starts where the last set was opened; Save As where the last one was saved, else
    // beside the open set, under its name. A folder that is not there is no start folder.
    FM.InitialFolder = ExistingFolder(save ? settings_.DestWADFolder : settings_.SourceWADFolder);
    if (save && FM.InitialFolder.isEmpty()) FM.InitialFolder = ExistingFolder(LocalPath(setFolder));
    if (FM.InitialFolder.isEmpty()) FM.InitialFolder = QDir::homePath();
    if (save && session_.HasSet()) FM.FileName = QFileInfo(SetFileName()).fileName();
    return save ? services_.SaveFileDialog(FM) : services_.OpenFileDialog(FM);
}

bool Main_Frm::HasUnsavedEdits() const {
    return session_.HasUnsavedEdits();
}

// True means the caller may go on: no unsaved edits, a Save As that succeeded, or Discard. Cancel,
// any other answer, or a Save As that was cancelled or failed gives false.
bool Main_Frm::SaveOrDiscardEdits(const QString& before) {
    if (!HasUnsavedEdits()) return true;
    const QString name = SetFileName().isEmpty() ? QLatin1String("The object set")
                                                 : QFileInfo(SetFileName()).fileName();
    const int answer = services_.Ask(
        name + QLatin1String(" has unsaved edits.\nSave them before ") + before + QLatin1Char('?'),
        QLatin1String(kAppTitle),
        {QLatin1String("Save As..."), QLatin1String("Discard"), QLatin1String("Cancel")});
    if (answer == 0) return Mnu_File_SaveAs_Click();
    return answer == 1;
}

void Main_Frm::Mnu_File_Open_Click() {
    // Asked before the file dialog, so cancelling the question leaves the dialog unopened.
    if (!SaveOrDiscardEdits(QLatin1String("opening another set"))) return;
    const QString name = ShowFM(false);
    if (name.isEmpty()) return;
    OpenSet(name);
}

// The path of a drop or a recent entry: refused while a write-back runs or when it is no set file,
// then unsaved edits are settled and the path made absolute before opening.
bool Main_Frm::OpenSetFile(const QString& path) {
    if (session_.StoreRunning()) return false;
    if (!IsSetFile(path)) {
        ShowMessage(path + QLatin1String(" is not a file of an object set: the set is opened "
                                         "through its .was, .swd, .sam, .sfx or .wad file."));
        return false;
    }
    if (!SaveOrDiscardEdits(QLatin1String("opening another set"))) return false;
    return OpenSet(QFileInfo(path).absoluteFilePath());
}

// Three checks come before the open: no other program's save under way (waiting up to
// kSaveWaitMs), leftovers of a cut-short save accepted, and the session opening the set.
bool Main_Frm::OpenSet(const QString& name) {
    // Another program saving this set is waited for a moment; its files are not those of a
    // save that was cut short.
    const std::string basePath = BasePathFromName(LocalPath(name));
    if (!basePath.empty() && SaveUnderWay(basePath, kSaveWaitMs)) {
        ShowMessage(QDir::toNativeSeparators(name) +
                        QLatin1String(": a save of this set is under way in another program.\n"
                                      "Open it again when that save has finished."),
                    MessageKind::Warning);
        return false;
    }
    if (!AcceptSaveLeftovers(name)) return false;
    SetError err;
    if (!session_.Open(LocalPath(name), err)) {
        ShowMessage(OpenErrorMessage(err));
        return false;
    }
    // Clearing ObjLst emits a selection change; ObjLst_Click returns at once because no line is
    // selected, so it neither stores nor loads.
    FillObjLst();
    // A new set has nothing selected: the previous set's working set goes with its lists.
    ForgetWorkingSet();
    // Both boxes are reset so they say nothing of the previous set's lines.
    StateID->setText(QLatin1String("0"));
    AniID->setText(QLatin1String("0"));
    UpdateUndoActions();
    // The folder of the set just opened becomes the next Open's start folder.
    RememberFolder("SourceWADFolder", settings_.SourceWADFolder, SetFileName());
    AddRecentSet(SetFileName());
    UpdateCaption();
    Note->Say(
        Counted(static_cast<qsizetype>(session_.Wad().Moveables.size()), "moveable", "moveables") +
        QLatin1String(", ") +
        Counted(static_cast<qsizetype>(session_.Wad().Animations.size()), "animation",
                "animations"));
    ShowSelectedAnimation();
    // The first moveable is shown at once, and the keys go to the object list.
    if (ObjLst->count() > 0) ObjLst->SetListIndex(0);
    ObjLst->setFocus();
    return true;
}

// No leftovers opens without a question; otherwise each leftover is described on its own line and
// only the Open answer, index 0, proceeds.
bool Main_Frm::AcceptSaveLeftovers(const QString& name) {
    const std::string path = LocalPath(name);
    const std::vector<Leftover> leftovers = SetSession::LeftoversOf(path);
    if (leftovers.empty()) return true;
    QString text = QLatin1String("A save of this set was cut short and left files beside it:\n");
    for (const std::string& line : DescribeSaveLeftovers(leftovers, path))
        text += QLatin1String("\n") + LocalText(line);
    text += QLatin1String("\n\nOpen the set as it is on disk now?");
    return services_.Ask(text, QLatin1String(kAppTitle),
                         {QLatin1String("Open"), QLatin1String("Cancel")}) == 0;
}

// Also removes the box's mark and the "only numbers" note, which would otherwise linger for a line
// no longer edited.
void Main_Frm::DisableStateID() {
    StateID->setEnabled(false);
    // Nothing is edited through it now: what it said about its text goes.
    MarkBox(StateID, false);
    Note->Withdraw(QLatin1String(kOnlyNumbers));
}

// Deselecting in the session first means later handlers find no selected moveable while the lists
// are emptied.
void Main_Frm::ForgetWorkingSet() {
    session_.Deselect();
    SndLst->clear();
    AniLst->clear();
    DisableStateID();
}

// One line per moveable in set order, so row m is moveable m for ObjLst_Click, ShowOutcome and
// GoToLink.
void Main_Frm::FillObjLst() {
    ObjLst->clear();
    QStringList lines;
    const WadObjectSet& wad = session_.Wad();
    for (size_t m = 0; m < wad.Moveables.size(); ++m) {
        // DisplayName gives the empty text for an ID outside the catalogue.
        lines << FromWindows1252(catalogue_.DisplayName(wad.Moveables[m].ObjectID()));
    }
    ObjLst->addItems(lines);
    ObjLst->scrollToTop();
}

// Returns whether the set was written, which SaveOrDiscardEdits passes on as its answer. The name
// is normalized by SaveAsName, then replacing an existing set and new dangling links each ask
// first; either can cancel.
bool Main_Frm::Mnu_File_SaveAs_Click() {
    // Without a set there is nothing to write: an empty one would replace a real set.
    if (!session_.HasSet()) return false;
    const QString chosen = ShowFM(true);
    if (chosen.isEmpty()) return false;
    const std::string path = SaveAsName(LocalPath(chosen));
    if (!AcceptReplacingSet(path) || !AcceptLinkProblems()) return false;
    return SaveSetTo(path);
}

// Used where the stored set must hold the selected moveable's edits before it is read, as by glTF
// export.
void Main_Frm::StoreSelectedHeld() {
    {
        // The scope ends before UpdateCaption, so the controls have their states back when the
        // caption and the save actions are recomputed.
        HoldOff hold(*this);
        session_.StoreSelected(Progress());
    }
    // The progress shows only while the write-back runs.
    UpdateCaption();
}

// Nothing to save without unsaved edits; a running write-back is never saved into.
bool Main_Frm::Mnu_File_Save_Click() {
    // Over the set's own files, as one, through the same commit as Save As.
    if (!session_.HasSet() || !HasUnsavedEdits() || session_.StoreRunning()) return false;
    if (!AcceptLinkProblems()) return false;
    return SaveSetTo(session_.WasPath());
}

// Warns only when the count grows: 2 dangling links before and 2 after saves without a question, 3
// after asks.
bool Main_Frm::AcceptLinkProblems() {
    const int64_t before = session_.SavedLinkProblems();
    const int64_t after = session_.LinkProblemsToSave();
    if (after <= before) return true;
    const QString text =
        QLatin1String("After this save ") +
        Counted(static_cast<qsizetype>(after), "link leads", "links lead") +
        QLatin1String(" nowhere; the set had ") + QString::number(before) +
        QLatin1String(" when it was opened or last saved.\nSave it anyway, or cancel and "
                      "mend the links first (tessivane-cli check lists them)?");
    return services_.Ask(text, QLatin1String(kAppTitle),
                         {QLatin1String("Save Anyway"), QLatin1String("Cancel")}) == 0;
}

// On success the undo actions, line texts, remembered folder, recent list and caption all follow
// the newly saved set.
bool Main_Frm::SaveSetTo(const std::string& path) {
    // The files hold the selected moveable's edits too.
    SetError err;
    std::vector<std::string> notes;
    if (!session_.SaveAs(path, err, &notes)) {
        ShowMessage(QLatin1String("The object set cannot be saved as ") + LocalText(path) +
                    QLatin1String(".\n") + FileProblem(err.Error) +
                    QLatin1String("\nThe edits are still here, not saved; save again under "
                                  "another name or in another folder."));
        return false;
    }
    // Notes from the save are shown only when there are some; a plain save just says so in the
    // status bar.
    if (!notes.empty()) {
        QString text =
            QLatin1String("The object set is saved as ") + LocalText(path) + QLatin1Char('.');
        for (const std::string& note : notes) text += QLatin1String("\n") + LocalText(note);
        ShowMessage(text, MessageKind::Information);
    }
    UpdateUndoActions();
    // The lines are numbered by the set as saved now.
    UpdateAniLst();
    RememberFolder("DestWADFolder", settings_.DestWADFolder, SetFileName());
    AddRecentSet(SetFileName());
    UpdateCaption();
    Note->Say(QLatin1String("Saved ") + QFileInfo(SetFileName()).fileName());
    return true;
}

// Every member file of the target base name is checked; any one that exists means a set would be
// replaced, and the question names the .was file.
bool Main_Frm::AcceptReplacingSet(const std::string& path) {
    const std::string base = BasePathFromName(path);
    const bool taken = std::any_of(kMembers.begin(), kMembers.end(), [&base](Member m) {
        return QFileInfo::exists(LocalText(MemberPath(base, m)));
    });
    if (!taken) return true;
    const QString name = QFileInfo(LocalText(MemberPath(base, Member::Was))).fileName();
    return services_.Ask(name + QLatin1String(" already exists. Replace the whole set?"),
                         QLatin1String(kAppTitle),
                         {QLatin1String("Replace"), QLatin1String("Cancel")}) == 0;
}

void Main_Frm::Mnu_Help_About_Click() {
    services_.ShowMessage(AboutText(), QLatin1String("About ") + QLatin1String(kAppTitle),
                          MessageKind::Information);
}

// Names the catalogue actually loaded and where settings live, as SettingsPlace gives them for
// this platform.
QString Main_Frm::AboutText() const {
    return QLatin1String(kAppTitle) + QLatin1Char(' ') + QLatin1String(TESSIVANE_VERSION) +
           QLatin1String(
               "\nEditor for the animation tables of TR4 WAD object sets.\n\n"
               "Object catalogue: ") +
           LocalText(cataloguePath_) + QLatin1String("\nSettings: ") + SettingsPlace();
}

// The button with Index 1 opens a set; the one showing Image 2 saves it under a new name; any
// other does nothing.
void Main_Frm::TB_ButtonClick(TBButton button) {
    if (button.Index == 1) {
        Mnu_File_Open_Click();
    } else if (button.Image == 2) {
        Mnu_File_SaveAs_Click();
    }
}

// The layout is saved only when the close goes ahead; a refused close writes nothing.
void Main_Frm::closeEvent(QCloseEvent* event) {
    // Not while a write-back lets events run; nor before the user has settled unsaved edits.
    if (session_.StoreRunning() || !SaveOrDiscardEdits(QLatin1String("closing"))) {
        event->ignore();
        return;
    }
    Registry registry = Reg();
    SaveWindowLayout(*this, registry);
    event->accept();
}

// The docks get their share of the window's growth after the base class has laid the window out.
void Main_Frm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ShareGrowthWithDocks(*this,
                         {findChild<QDockWidget*>(QLatin1String("DetailsDock")),
                          findChild<QDockWidget*>(QLatin1String("PreviewDock"))},
                         event->oldSize(), event->size());
}

// A drag is accepted only for a set file and only while no write-back runs; otherwise the cursor
// shows it cannot drop.
void Main_Frm::dragEnterEvent(QDragEnterEvent* event) {
    if (!session_.StoreRunning() && !DroppedSetFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void Main_Frm::dropEvent(QDropEvent* event) {
    const QString path = DroppedSetFile(event->mimeData());
    if (session_.StoreRunning() || path.isEmpty()) return;
    event->acceptProposedAction();
    // Opened once the drop is over, so the question and the messages do not hold up the
    // program the file came from.
    QMetaObject::invokeMethod(
        this, [this, path] { OpenSetFile(path); }, Qt::QueuedConnection);
}

// Also restores the title a write-back's progress wrote. Example: a set x.was with unsaved edits
// shows "x.was* - Tessivane"; without a set only the program title.
void Main_Frm::UpdateCaption() {
    const QString name = QFileInfo(SetFileName()).fileName();
    // Save As needs a set; the caption follows the set, and so does it.
    Mnu_File_SaveAs->setEnabled(session_.HasSet());
    TB_Button2->setEnabled(session_.HasSet());
    // Save needs both a set and unsaved edits; Save As, the toolbar diskette and glTF only a set.
    Mnu_File_Save->setEnabled(session_.HasSet() && HasUnsavedEdits());
    Mnu_File_ExportGltf->setEnabled(session_.HasSet());
    Mnu_File_ImportGltf->setEnabled(session_.HasSet());
    if (name.isEmpty()) {
        setWindowTitle(QLatin1String(kAppTitle));
        return;
    }
    setWindowTitle(name + QLatin1String(HasUnsavedEdits() ? "*" : "") + QLatin1String(" - ") +
                   QLatin1String(kAppTitle));
}

// The .was path of the open set, empty when none is open, which callers use to choose captions and
// start folders.
QString Main_Frm::SetFileName() const {
    return session_.HasSet() ? LocalText(session_.WasPath()) : QString();
}

// Both the in-memory setting and the stored one are updated at once, so a crash later still keeps
// the folder.
void Main_Frm::RememberFolder(const char* setting, std::string& value, const QString& file) {
    value = LocalPath(QFileInfo(file).absolutePath());
    Registry registry = Reg();
    WriteProgramValue(registry, setting, value);
}

// Values read as errors and empty values are skipped; duplicates keep their first, most recent
// place.
void Main_Frm::LoadRecentSets() {
    recent_.clear();
    Registry registry = Reg();
    for (int i = 1; i <= kMostRecentSets; ++i) {
        const std::string value = ReadProgramValue(registry, "Recent" + std::to_string(i));
        if (IsRegErr(value) || UpToFirstZero(value).empty()) continue;
        recent_ << LocalText(UpToFirstZero(value));
    }
    recent_.removeDuplicates();
    FillRecentMenu();
}

// The path moves to the front, at most 8 stay, and all 8 keys are rewritten, empty ones included,
// so entries that dropped off are cleared in the settings as well.
void Main_Frm::AddRecentSet(const QString& wasPath) {
    const QString path = QFileInfo(wasPath).absoluteFilePath();
    recent_.removeAll(path);
    recent_.prepend(path);
    while (recent_.size() > kMostRecentSets) recent_.removeLast();
    Registry registry = Reg();
    for (int i = 1; i <= kMostRecentSets; ++i) {
        const QString value = i <= recent_.size() ? recent_[i - 1] : QString();
        WriteProgramValue(registry, "Recent" + std::to_string(i), LocalPath(value));
    }
    FillRecentMenu();
}

// Entries get accelerators &1 to &8; each action keeps its own copy of the path.
void Main_Frm::FillRecentMenu() {
    Mnu_File_Recent->clear();
    for (qsizetype i = 0; i < recent_.size(); ++i) {
        const QString path = recent_[i];
        QAction* a = Mnu_File_Recent->addAction(QLatin1Char('&') + QString::number(i + 1) +
                                                QLatin1Char(' ') + QDir::toNativeSeparators(path));
        connect(a, &QAction::triggered, this, [this, path] { OpenSetFile(path); });
    }
    Mnu_File_Recent->menuAction()->setEnabled(!recent_.isEmpty());
}

// Each progress step shows its caption as the window title and then runs pending events, which is
// why callers hold other controls off meanwhile.
StoreProgress Main_Frm::Progress() {
    return [this](const std::string& caption) {
        setWindowTitle(QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
        services_.YieldEvents();
    };
}

// Order: the current moveable is written back first, then the moveable selected after the
// write-back is loaded.
void Main_Frm::ObjLst_Click() {
    if (session_.StoreRunning()) return;
    if (ObjLst->ListIndex() < 0) return;
    {
        HoldOff hold(*this);
        session_.StoreSelected(Progress());
    }
    // The progress shows only while the write-back runs.
    UpdateCaption();
    // The line selected now, after the write-back: clicks during it moved the selection.
    const int m = ObjLst->ListIndex();
    if (m < 0) {
        // Only code can take the selection away; then no moveable is selected any more.
        ForgetWorkingSet();
        ShowSelectedAnimation();
        return;
    }
    // Load's result carries the sound lines and scan report for the new moveable; ShowSelection
    // shows them.
    ShowSelection(session_.Load(m));
}

// Also called by ShowOutcome when an undo or redo selected another moveable on the way.
void Main_Frm::ShowSelection(const SelectResult& loaded) {
    // The boxes spoke of the other moveable's lines.
    {
        // Blocked so StateID_Change does not run against the old list while the box empties; AniID
        // has no textChanged handler to block.
        const QSignalBlocker quiet(StateID);
        StateID->clear();
    }
    AniID->clear();
    SndLst->clear();
    QStringList sounds;
    for (const std::string& line : loaded.SoundLines) sounds << FromWindows1252(line);
    SndLst->addItems(sounds);
    // Tooltips need a selected moveable; without one the sound list stays without them.
    if (session_.Selected())
        SetSoundTips(*SndLst, session_.Set(), *session_.Selected(), catalogue_.SoundNames);
    SndLst->scrollToTop();
    // Clearing AniLst emits a selection change whose handler returns at once, as no line is
    // selected.
    FillAniLst();
    ShowSelectedAnimation();
    ShowScanReport(loaded.Report);
}

void Main_Frm::FillAniLst() {
    AniLst->clear();
    DisableStateID();
    QStringList lines;
    const WorkingSet& work = session_.Work();
    for (int32_t i = 0; i < work.NumWorkAnims; ++i) {
        lines << QString::fromStdString(AnimListLine(work, i));
    }
    AniLst->addItems(lines);
    AniLst->scrollToTop();
}

// The unknown commands and the unknown sounds each get their own warning, and only when the report
// has something to say.
void Main_Frm::ShowScanReport(const ScanReport& report) {
    const std::string commands = UnknownCommandMessage(report);
    if (!commands.empty()) ShowMessage(QString::fromStdString(commands), MessageKind::Warning);
    const std::string sounds = UnknownSoundMessage(report);
    if (!sounds.empty()) {
        services_.ShowMessage(QString::fromStdString(sounds), QLatin1String(kUnknownSoundTitle),
                              MessageKind::Warning);
    }
}

// No line, or a position past the working set, does nothing.
void Main_Frm::AniLst_Click() {
    const int p = AniLst->ListIndex();
    const WorkAnimation* w = WorkAnimAt(session_.Work(), p);
    if (!w) return;
    // A new visit starts a new undo step: StateID keystrokes merge only within one visit to a
    // line.
    session_.NewVisit();
    StateID->setEnabled(true);
    StateID->setText(QString::number(w->Animation.StateID()));  // runs StateID_Change
    // The position box starts at the clicked line, so Change with no typing leaves the order as it
    // is.
    AniID->setText(QString::number(p));
    ShowSelectedAnimation();
}

// A plain SetListIndex to the selected line emits no selection change, so the handler is called
// directly to refresh the boxes.
void Main_Frm::SelectAniLine(int position) {
    // Selecting the line that is already selected runs the click handler all the same.
    if (AniLst->ListIndex() == position) {
        AniLst_Click();
    } else {
        AniLst->SetListIndex(position);
    }
}

void Main_Frm::AniUp_Click() {
    const int p = AniLst->ListIndex();
    if (!WorkAnimAt(session_.Work(), p)) return;
    if (p == 0) {
        services_.Beep();
        Note->Refuse(QLatin1String("The selected animation is already the first."));
        return;
    }
    Note->Accepted();
    ShowOutcome(session_.Swap(p, p - 1, "Move Up"));
}

void Main_Frm::AniDown_Click() {
    const int p = AniLst->ListIndex();
    if (!WorkAnimAt(session_.Work(), p)) return;
    // The last line of the list, or a next position missing from the working set, refuses the
    // move.
    if (p == AniLst->count() - 1 || !WorkAnimAt(session_.Work(), p + 1)) {
        services_.Beep();
        Note->Refuse(QLatin1String("The selected animation is already the last."));
        return;
    }
    Note->Accepted();
    ShowOutcome(session_.Swap(p, p + 1, "Move Down"));
}

// Example: "12a" marks the box and says only numbers are allowed with no edit; "5" where the
// stored value is 3 becomes a StateID edit through the session.
void Main_Frm::StateID_Change() {
    const int p = AniLst->ListIndex();
    const WorkAnimation* w = WorkAnimAt(session_.Work(), p);
    if (!w) return;
    const std::optional<int16_t> v = StateIDFromText(StateID->text().toStdString());
    // Said beside the box, not in a modal box: keys typed meanwhile must reach the box.
    MarkBox(StateID, !v);
    if (!v) {
        Note->Say(QLatin1String(kOnlyNumbers));
        return;
    }
    Note->Withdraw(QLatin1String(kOnlyNumbers));
    const int16_t old = w->Animation.StateID();
    if (*v == old) {
        // The box shows the stored value (a line was clicked, or an edit undone).
        UpdateAniLst();
        ShowSelectedAnimation();
        return;
    }
    ShowOutcome(session_.SetStateID(p, *v));
}

void Main_Frm::UpdateID_Click() {
    const int p = AniLst->ListIndex();
    if (!WorkAnimAt(session_.Work(), p)) return;
    // The target is checked against the list's line count; Problem holds the reason given when no
    // position results.
    const TypedPosition target = TargetPosition(AniID->text().toStdString(), AniLst->count());
    const std::optional<int32_t> q = target.Position;
    if (!q || !WorkAnimAt(session_.Work(), *q)) {
        services_.Beep();
        Note->Refuse(QString::fromStdString(target.Problem));
        return;
    }
    Note->Accepted();
    if (*q == p) {
        // The order stays as it is; the boxes follow the line all the same.
        SelectAniLine(p);
        UpdateAniLst();
        ShowSelectedAnimation();
        return;
    }
    // Change swaps the two lines, as Up and Down do for neighbours.
    ShowOutcome(session_.Swap(p, *q, "Move to Position " + std::to_string(*q)));
}

// Lines are neither added nor removed; only lines present in both the list and the working set are
// rewritten, and only where their text differs, which avoids needless repaints.
void Main_Frm::UpdateAniLst() {
    const WorkingSet& work = session_.Work();
    const int lines = std::min(AniLst->count(), work.NumWorkAnims);
    for (int p = 0; p < lines; ++p) {
        const QString text = QString::fromStdString(AnimListLine(work, p));
        QListWidgetItem* item = AniLst->item(p);
        if (item->text() != text) item->setText(text);
    }
}

void Main_Frm::Mnu_Edit_Undo_Click() {
    UndoOrRedo(false);
}

void Main_Frm::Mnu_Edit_Redo_Click() {
    UndoOrRedo(true);
}

// The HoldOff is made on the first progress call only: an undo within the selected moveable stores
// nothing and needs no hold.
void Main_Frm::UndoOrRedo(bool redo) {
    if (session_.StoreRunning()) return;
    // An edit of another moveable selects it first, storing this one as a click does; clicks
    // while the write-back lets events run must not move the selection somewhere else.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    std::optional<HoldOff> hold;
    const StoreProgress shown = Progress();
    const StoreProgress progress = [this, &hold, &shown](const std::string& caption) {
        // Before the first events run; an edit of the selected moveable stores nothing.
        if (!hold) {
            // HoldOff leaves ObjLst enabled, so it is disabled here as well; a click there would
            // start another selection mid-undo.
            ObjLst->setEnabled(false);
            hold.emplace(*this);
        }
        shown(caption);
    };
    const EditOutcome outcome = redo ? session_.Redo(progress) : session_.Undo(progress);
    if (hold) {
        hold.reset();
        ObjLst->setEnabled(true);
        // Disabling the controls took the focus away; it goes back where it was, as the user left
        // it.
        if (focus) focus->setFocus();
    }
    ShowOutcome(outcome);
}

// Returns whether the edit was done; a running write-back refuses before anything changes.
bool Main_Frm::EditTables(const std::string& text, const TableEdit& edit) {
    if (session_.StoreRunning()) return false;
    // The selection stays where it is while the write-back lets events run.
    EditOutcome outcome;
    {
        // ObjLst is re-enabled before the HoldOff restores the rest, at the end of the block.
        ObjLst->setEnabled(false);
        HoldOff hold(*this);
        outcome = session_.EditTables(text, edit, Progress());
        ObjLst->setEnabled(true);
    }
    ShowOutcome(outcome);
    return outcome.Done;
}

// Everything an edit, undo or redo changed is shown here: the moveable selected on the way, the
// edited line, the undo texts and the caption.
void Main_Frm::ShowOutcome(const EditOutcome& outcome) {
    if (outcome.Selected) {
        // The moveable selected on the way is shown without running the click handler again.
        const QSignalBlocker quiet(ObjLst);
        ObjLst->SetListIndex(session_.Selected().value_or(-1));
        ShowSelection(*outcome.Selected);
    }
    if (outcome.Done) ShowEdit(outcome.Position, outcome.Show);
    UpdateUndoActions();
    UpdateCaption();
}

void Main_Frm::UpdateUndoActions() {
    // Example: an undo step named "Move Up" gives "&Undo Move Up"; an empty text leaves just
    // "&Undo".
    const auto update = [](QAction* action, const char* prefix, bool can, const std::string& text) {
        action->setEnabled(can);
        action->setText(
            QLatin1String(prefix) +
            (text.empty() ? QString() : QLatin1Char(' ') + QString::fromStdString(text)));
    };
    update(Mnu_Edit_Undo, "&Undo", session_.CanUndo(), session_.UndoText());
    update(Mnu_Edit_Redo, "&Redo", session_.CanRedo(), session_.RedoText());
}

// Line selects the line; Typing selects it only when another line is selected, else it keeps the
// box text while that text parses to the stored value; Nothing leaves the list texts alone.
void Main_Frm::ShowEdit(int32_t position, EditShow how) {
    if (how == EditShow::Line || (how == EditShow::Typing && AniLst->ListIndex() != position)) {
        SelectAniLine(position);  // both boxes follow the line
    } else if (how == EditShow::Typing) {
        // The box keeps what the user typed while it says the stored value; after an undo it
        // shows the value again.
        const WorkAnimation* w = WorkAnimAt(session_.Work(), position);
        if (w && StateIDFromText(StateID->text().toStdString()) != w->Animation.StateID()) {
            StateID->setText(QString::number(w->Animation.StateID()));
        }
    }
    if (how != EditShow::Nothing) UpdateAniLst();
    ShowSelectedAnimation();
}

// Export changes nothing in the set, so there is no undo step and no ShowOutcome.
void Main_Frm::Export_Click() {
    // The animation is chosen before the dialog: without a selected line there is none.
    const int p = AniLst->ListIndex();
    if (!WorkAnimAt(session_.Work(), p)) return;
    FM2.FileName.clear();
    const QString name = services_.SaveFileDialog(FM2);
    if (name.isEmpty()) return;
    // Never onto a file of the set being edited.
    const std::string path = LocalPath(name);
    // err starts with the path and any member problem; a problem there skips the session's export
    // by the short-circuit, and either failure lands in the same message.
    FileError err{path, 0, OutputOntoMemberProblem(session_.Set(), path)};
    if (!err.Description.empty() || !session_.Export(p, path, err)) {
        ShowMessage(QLatin1String("The animation cannot be exported.\n") + FileProblem(err) +
                    QLatin1String("\nChoose another file or folder and export it again."));
    }
}

void Main_Frm::Import_Click() {
    const int p = AniLst->ListIndex();
    if (!WorkAnimAt(session_.Work(), p)) return;
    FM2.FileName.clear();
    const QString name = services_.OpenFileDialog(FM2);
    if (name.isEmpty()) return;
    FileError err;
    // A failed import leaves err filled by the session and the animation unchanged; a done one is
    // shown like any other edit.
    const EditOutcome outcome = session_.ImportFile(p, LocalPath(name), err);
    if (!outcome.Done) {
        ShowMessage(QLatin1String("The animation cannot be imported.\n") + FileProblem(err) +
                    QLatin1String("\nThe animation is as it was; choose another .trl file."));
        return;
    }
    ShowOutcome(outcome);
}

void Main_Frm::ShowSelectedAnimation() {
    const int p = AniLst->ListIndex();
    StatusPosition->setText(p < 0 ? QString()
                                  : QLatin1String("position ") + QString::number(p) +
                                        QLatin1String(" of ") + QString::number(AniLst->count()));
    // The line the preview plays: the first one while no line is selected.
    const int shown = p < 0 && AniLst->count() > 0 ? 0 : p;
    Details->Show(
        DescribeAnimation(session_.Work(), session_.Wad(), shown, Links(), catalogue_));
    ShowPreview();
}

// The key names the load, the moveable and the animation's entry in AnimOrder; the view resets
// only when the load or the moveable changes, and the second argument tells the preview the same
// animation is shown again.
void Main_Frm::ShowPreview() {
    // Nothing is decoded for an area nobody sees; it catches up when it comes into view.
    previewHeldBack_ = !Preview->isVisible();
    if (previewHeldBack_) return;
    const WorkingSet& work = session_.Work();
    const int32_t object = session_.Selected().value_or(-1);
    const int32_t p = std::max(AniLst->ListIndex(), 0);
    const PreviewKey key{session_.Loads(), object,
                         WorkAnimAt(work, p) ? work.AnimOrder[static_cast<size_t>(p)] : -1};
    // Another moveable (or set) is looked at from the first angles again.
    if (key.Load != previewKey_.Load || key.Object != previewKey_.Object) Preview->ResetView();
    Preview->Show(AnimationScene(previewModels_, session_.Loads(), session_.Wad(), work, p),
                  key == previewKey_);
    previewKey_ = key;
}

LinkRule Main_Frm::Links() const {
    return Mnu_Options_LinksFollow->isChecked() ? LinkRule::Follow : LinkRule::Stay;
}

void Main_Frm::ShowLinksOption() {
    LinksFollowLabel->setText(Links() == LinkRule::Follow
                                  ? QLatin1String("Links follow their animations")
                                  : QLatin1String("Links stay at their positions"));
}

// Writes "1" or "0", the value Form_Load compares against "1".
void Main_Frm::Mnu_Options_LinksFollow_Click() {
    Registry registry = Reg();
    WriteProgramValue(registry, "LinksFollow", Links() == LinkRule::Follow ? "1" : "0");
    ShowLinksOption();
    // Links into the moveable now show where the next write-back will put them.
    ShowSelectedAnimation();
}

// Position -1 selects only the moveable. SetListIndex runs ObjLst_Click at once; if the selection
// still differs afterwards, as when a write-back is running, it stops there.
void Main_Frm::GoToLink(int object, int position) {
    if (session_.Selected() != object) {
        // Selecting the other moveable stores this one and loads that one, as a click does.
        ObjLst->SetListIndex(object);
        if (session_.Selected() != object) return;
    }
    // A position past the new working set leaves the line selection as it is.
    if (WorkAnimAt(session_.Work(), position)) SelectAniLine(position);
}
