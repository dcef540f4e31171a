#include "ui/Main_Frm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <utility>
#include <vector>

#include "anim/links.h"
#include "ui/AnimDetails.h"
#include "ui/CodePage.h"
#include "ui/ListBox.h"
#include "ui/TextNumbers.h"

const char* const kAppTitle = "Tessivane";

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr const char* kOnlyNumbers = "Only numbers allowed!";

QRect Twips(int left, int top, int width, int height) {
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                 height / kTwipsPerPixel);
}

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

ListBox* MakeList(QWidget* parent, const char* name, const QRect& r) {
    ListBox* list = Place(new ListBox(parent), name, r);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

QLineEdit* MakeTextBox(QWidget* parent, const char* name, const char* text, const QRect& r) {
    return Place(new QLineEdit(QLatin1String(text), parent), name, r);
}

// Paths travel to the core in the file system's own encoding.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString LocalText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString FileProblem(const FileError& e) {
    return LocalText(e.File) + QLatin1String(": ") + LocalText(e.Description);
}

QString OpenErrorMessage(const SetError& e) {
    if (e.Which == Member::Wad) {
        return QLatin1String("ReadWAD -> error code") +
               QString::fromStdString(SignSlot(e.Error.Number)) + QLatin1Char('\n') +
               FileProblem(e.Error);
    }
    return QLatin1String("The object set cannot be opened.\n") + FileProblem(e.Error);
}

}  // namespace

// While a write-back lets the event loop run, only ObjLst may react: every other control and
// command is disabled, and gets its own enabled state back afterwards.
class Main_Frm::HoldOff {
  public:
    explicit HoldOff(Main_Frm& w) {
        for (QWidget* widget :
             {static_cast<QWidget*>(w.TB), static_cast<QWidget*>(w.Frame2),
              static_cast<QWidget*>(w.Frame3), static_cast<QWidget*>(w.Details)}) {
            widgets_.emplace_back(widget, widget->isEnabled());
            widget->setEnabled(false);
        }
        for (QAction* action : {w.Mnu_File_Open, w.Mnu_File_Save, w.Mnu_File_SaveAs,
                                w.Mnu_File_Quit, w.Mnu_Help_About, w.Mnu_Options_LinksFollow}) {
            actions_.emplace_back(action, action->isEnabled());
            action->setEnabled(false);
        }
    }
    ~HoldOff() {
        for (auto& [widget, enabled] : widgets_) widget->setEnabled(enabled);
        for (auto& [action, enabled] : actions_) action->setEnabled(enabled);
    }
    HoldOff(const HoldOff&) = delete;
    HoldOff& operator=(const HoldOff&) = delete;

  private:
    std::vector<std::pair<QWidget*, bool>> widgets_;
    std::vector<std::pair<QAction*, bool>> actions_;
};

Main_Frm::Main_Frm(PlatformServices& services, QWidget* parent)
    : QMainWindow(parent), services_(services), store_(OpenPlatformRegistryStore()) {
    setObjectName(QLatin1String("Main_Frm"));
    setWindowTitle(QLatin1String(kAppTitle));
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    // Fixed single border: a minimize button, a close box, no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The controls are laid out for a small 8-point face; a slightly narrowed one keeps the
    // longest list lines ("Animation 1234 - StateID-123") inside their lists.
    QFont small = font();
    small.setPointSize(8);
    small.setStretch(90);
    setFont(small);

    FM.Filter = QLatin1String("WAS files (*.was)|*.was");
    FM2.Filter = QLatin1String("Lara Animations(*.trl)|*.trl");

    CreateMenus();
    CreateControls();
    CreateDetailsArea();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void Main_Frm::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QLatin1String("&File"));
    file->setObjectName(QLatin1String("Mnu_File"));
    const auto item = [this](QMenu* menu, const char* name, const char* caption,
                             const QKeySequence& shortcut) {
        QAction* a = menu->addAction(QLatin1String(caption));
        a->setObjectName(QLatin1String(name));
        a->setShortcut(shortcut);
        // Window-wide, as a menu shortcut is, also while the menu is closed.
        addAction(a);
        return a;
    };
    Mnu_File_Open = item(file, "Mnu_File_Open", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    Mnu_File_Save = item(file, "Mnu_File_Save", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    Mnu_File_Save->setEnabled(false);
    Mnu_File_SaveAs = item(file, "Mnu_File_SaveAs", "Save &As ...", QKeySequence(Qt::Key_F12));
    file->addSeparator()->setObjectName(QLatin1String("Mnu_File_Line1"));
    Mnu_File_Quit = item(file, "Mnu_File_Quit", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* options = menuBar()->addMenu(QLatin1String("&Options"));
    options->setObjectName(QLatin1String("Mnu_Options"));
    Mnu_Options_LinksFollow =
        item(options, "Mnu_Options_LinksFollow", "Links follow their animations", QKeySequence());
    Mnu_Options_LinksFollow->setCheckable(true);

    QMenu* help = menuBar()->addMenu(QLatin1String("&Help"));
    help->setObjectName(QLatin1String("Mnu_Help"));
    Mnu_Help_About = item(help, "Mnu_Help_About", "About", QKeySequence(Qt::CTRL | Qt::Key_A));

    // Quit, Save and About have no handler: choosing them does nothing.
    connect(Mnu_File_Open, &QAction::triggered, this, [this] { Mnu_File_Open_Click(); });
    connect(Mnu_File_SaveAs, &QAction::triggered, this, [this] { Mnu_File_SaveAs_Click(); });
    connect(Mnu_Options_LinksFollow, &QAction::triggered, this,
            [this] { Mnu_Options_LinksFollow_Click(); });
}

void Main_Frm::CreateDetailsArea() {
    auto* dock = new QDockWidget(QLatin1String("Details"), this);
    dock->setObjectName(QLatin1String("DetailsDock"));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    Details = new AnimDetails(dock);
    Details->setObjectName(QLatin1String("AnimDetails"));
    dock->setWidget(Details);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    connect(Details, &AnimDetails::LinkActivated, this,
            [this](int object, int position) { GoToLink(object, position); });

    LinksFollowLabel = new QLabel(this);
    LinksFollowLabel->setObjectName(QLatin1String("LinksFollowLabel"));
    statusBar()->addPermanentWidget(LinksFollowLabel);
    ShowLinksOption();
}

void Main_Frm::CreateToolbar(QWidget* client) {
    TB = Place(new QToolBar(client), "TB", Twips(0, 0, 7470, 360));
    TB->setMovable(false);
    TB->setFloatable(false);
    TB->setIconSize(QSize(16, 16));
    TB->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The image list TBLst: 1 an opened folder, 2 a diskette.
    const QIcon images[] = {style()->standardIcon(QStyle::SP_DirOpenIcon),
                            style()->standardIcon(QStyle::SP_DriveFDIcon)};
    const auto button = [this, &images](const char* name, TBButton b, const char* tip) {
        QAction* a = TB->addAction(images[b.Image - 1], QString());
        a->setObjectName(QLatin1String(name));
        a->setToolTip(QLatin1String(tip));
        TB->widgetForAction(a)->setObjectName(QLatin1String(name));
        TB->widgetForAction(a)->setFixedSize(23, 22);
        connect(a, &QAction::triggered, this, [this, b] { TB_ButtonClick(b); });
        return a;
    };
    TB_Button1 = button("TB_Button1", TBButton{1, 1}, "Open a WAD");
    TB_Button2 = button("TB_Button2", TBButton{2, 2}, "Save a WAD");
}

void Main_Frm::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QLatin1String("Client"));
    client->setFixedSize(7470 / kTwipsPerPixel, 6540 / kTwipsPerPixel);
    setCentralWidget(client);

    CreateToolbar(client);

    Frame1 = MakeFrame(client, "Frame1", "Objects", Twips(0, 360, 3495, 3735));
    ObjLst = MakeList(Frame1, "ObjLst", Twips(120, 240, 3255, 3375));

    Frame2 = MakeFrame(client, "Frame2", "Animation Data", Twips(3600, 360, 3855, 3735));
    AniLst = MakeList(Frame2, "AniLst", Twips(120, 240, 2415, 3375));
    AniUp = MakeButton(Frame2, "AniUp", "Up", Twips(2760, 240, 855, 375));
    AniDown = MakeButton(Frame2, "AniDown", "Down", Twips(2760, 720, 855, 375));
    Label1 =
        Place(new QLabel(QLatin1String("StateID:"), Frame2), "Label1", Twips(2760, 1200, 585, 195));
    Label1->adjustSize();  // the label sizes itself to its text
    StateID = MakeTextBox(Frame2, "StateID", "0", Twips(2760, 1440, 855, 285));
    StateID->setEnabled(false);
    Export = MakeButton(Frame2, "Export", "Export", Twips(2760, 1800, 975, 375));
    Export->setEnabled(false);
    Import = MakeButton(Frame2, "Import", "Import", Twips(2760, 2280, 975, 375));
    Import->setEnabled(false);
    AniID = MakeTextBox(Frame2, "AniID", "0", Twips(2760, 2880, 975, 285));
    UpdateID = MakeButton(Frame2, "UpdateID", "Change", Twips(2760, 3360, 975, 255));

    Frame3 = MakeFrame(client, "Frame3", "Sound", Twips(0, 4200, 7455, 2295));
    SndLst = MakeList(Frame3, "SndLst", Twips(120, 240, 3975, 2010));
    Command1 = MakeButton(Frame3, "Command1", "Change", Twips(4200, 240, 1215, 255));
    Command1->setEnabled(false);

    connect(ObjLst, &QListWidget::itemSelectionChanged, this, [this] { ObjLst_Click(); });
    connect(AniLst, &QListWidget::itemSelectionChanged, this, [this] { AniLst_Click(); });
    connect(AniUp, &QPushButton::clicked, this, [this] { AniUp_Click(); });
    connect(AniDown, &QPushButton::clicked, this, [this] { AniDown_Click(); });
    connect(StateID, &QLineEdit::textChanged, this, [this] { StateID_Change(); });
    connect(UpdateID, &QPushButton::clicked, this, [this] { UpdateID_Click(); });
    connect(Export, &QPushButton::clicked, this, [this] { Export_Click(); });
    connect(Import, &QPushButton::clicked, this, [this] { Import_Click(); });
}

void Main_Frm::ShowMessage(const QString& text) {
    services_.ShowMessage(text, QLatin1String(kAppTitle));
}

Registry Main_Frm::Reg() {
    return Registry{*store_,
                    [this](const std::string& text) { ShowMessage(FromWindows1252(text)); }};
}

bool Main_Frm::Form_Load() {
    work_.AnimsLoaded = true;

    Registry registry = Reg();
    settings_ = LoadSettings(registry);
    const std::string linksFollow = UpToFirstZero(ReadProgramValue(registry, "LinksFollow"));
    Mnu_Options_LinksFollow->setChecked(linksFollow == "1");
    ShowLinksOption();

    const std::string programFolder =
        LocalPath(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    const std::string path = CataloguePath(UpToFirstZero(settings_.TRObjIDFile), programFolder);
    const CatalogueResult loaded = LoadObjectIDs(path, catalogue_);
    if (loaded != CatalogueResult::Loaded) {
        services_.ShowMessage(QLatin1String(CatalogueMessage(loaded)),
                              QLatin1String(kCatalogueErrorTitle));
        return false;
    }

    Mnu_File_Open_Click();
    return true;
}

QString Main_Frm::ShowFM(bool save) {
    FM.FileName.clear();
    FM.InitialFolder = LocalText(UpToFirstZero(settings_.SourceWADFolder));
    return save ? services_.SaveFileDialog(FM) : services_.OpenFileDialog(FM);
}

void Main_Frm::Mnu_File_Open_Click() {
    const QString name = ShowFM(false);
    if (name.isEmpty()) return;
    SetError err;
    if (!LoadObjectSet(LocalPath(name), set_, sampleToInfo_, err)) {
        ShowMessage(OpenErrorMessage(err));
        return;
    }
    FillObjLst();
    work_.CurObject = 0;
    ShowSelectedAnimation();
}

void Main_Frm::FillObjLst() {
    ObjLst->clear();
    QStringList lines;
    const auto count = std::min<size_t>(
        set_.WadData.Moveables.size(), static_cast<size_t>(std::max(set_.WadData.NumMoveables, 0)));
    for (size_t m = 0; m < count; ++m) {
        // DisplayName gives the empty text for an ID outside the catalogue.
        lines << FromWindows1252(catalogue_.DisplayName(set_.WadData.Moveables[m].ObjectID()));
    }
    ObjLst->addItems(lines);
}

void Main_Frm::Mnu_File_SaveAs_Click() {
    const QString chosen = ShowFM(true);
    if (chosen.isEmpty()) return;
    const std::string path = SaveAsName(LocalPath(chosen));
    // The selected moveable's edits go into the set first, so the files hold all of them.
    StorePendingAnimations(
        work_, set_.WadData, [](const std::string&) {}, Links());
    SetError err;
    if (!SaveObjectSet(path, set_, err)) {
        ShowMessage(QLatin1String("The object set cannot be saved as ") + LocalText(path) +
                    QLatin1String(".\n") + FileProblem(err.Error));
    }
}

void Main_Frm::TB_ButtonClick(TBButton button) {
    if (button.Index == 1) {
        Mnu_File_Open_Click();
    } else if (button.Image == 2) {
        Mnu_File_SaveAs_Click();
    }
}

void Main_Frm::ObjLst_Click() {
    if (!work_.AnimsLoaded) return;  // a write-back is under way
    if (ObjLst->ListIndex() < 0) return;
    work_.AnimsLoaded = false;
    {
        HoldOff hold(*this);
        StoreAnimations(
            work_, set_.WadData,
            [this](const std::string& caption) {
                setWindowTitle(
                    QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
                services_.YieldEvents();
            },
            Links());
    }
    // The line selected now, after the write-back: clicks during it moved the selection.
    const int m = ObjLst->ListIndex();
    if (m < 0) {
        // Only code can take the selection away; then no moveable is selected any more.
        work_.AnimsLoaded = true;
        work_.CurObject = 0;
        work_.NumWorkAnims = 0;
        SndLst->clear();
        AniLst->clear();
        StateID->setEnabled(false);
        ShowSelectedAnimation();
        return;
    }
    const LoadResult loaded =
        LoadAnimations(work_, set_.WadData, m, sampleToInfo_, catalogue_.SoundNames);
    SndLst->clear();
    QStringList sounds;
    for (const std::string& line : loaded.SoundLines) sounds << FromWindows1252(line);
    SndLst->addItems(sounds);
    FillAniLst();
    ShowSelectedAnimation();
    ShowScanReport(loaded.Report);
}

void Main_Frm::FillAniLst() {
    AniLst->clear();
    StateID->setEnabled(false);
    QStringList lines;
    for (int32_t i = 0; i < work_.NumWorkAnims; ++i) {
        lines << QString::fromStdString(AnimListLine(work_, i));
    }
    AniLst->addItems(lines);
}

void Main_Frm::ShowScanReport(const ScanReport& report) {
    const std::string commands = UnknownCommandMessage(report);
    if (!commands.empty()) ShowMessage(QString::fromStdString(commands));
    const std::string sounds = UnknownSoundMessage(report);
    if (!sounds.empty()) {
        services_.ShowMessage(QString::fromStdString(sounds), QLatin1String(kUnknownSoundTitle));
    }
}

void Main_Frm::AniLst_Click() {
    const int p = AniLst->ListIndex();
    const WorkAnimation* w = WorkAnimAt(work_, p);
    if (!w) return;
    StateID->setEnabled(true);
    StateID->setText(QString::number(w->Animation.StateID()));  // runs StateID_Change
    AniID->setText(QString::number(p));
    ShowSelectedAnimation();
}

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
    if (!WorkAnimAt(work_, p)) return;
    if (p == 0) {
        services_.Beep();
        return;
    }
    std::swap(work_.AnimOrder[static_cast<size_t>(p)], work_.AnimOrder[static_cast<size_t>(p - 1)]);
    SelectAniLine(p - 1);
    UpdateAniLst();
    ShowSelectedAnimation();
}

void Main_Frm::AniDown_Click() {
    const int p = AniLst->ListIndex();
    if (!WorkAnimAt(work_, p)) return;
    if (p == AniLst->count() - 1 || !WorkAnimAt(work_, p + 1)) {
        services_.Beep();
        return;
    }
    std::swap(work_.AnimOrder[static_cast<size_t>(p)], work_.AnimOrder[static_cast<size_t>(p + 1)]);
    SelectAniLine(p + 1);
    UpdateAniLst();
    ShowSelectedAnimation();
}

void Main_Frm::StateID_Change() {
    WorkAnimation* w = WorkAnimAt(work_, AniLst->ListIndex());
    if (!w) return;
    const std::optional<int16_t> v = StateIDFromText(StateID->text().toStdString());
    if (!v) {
        ShowMessage(QLatin1String(kOnlyNumbers));
        return;
    }
    w->Animation.SetStateID(*v);
    UpdateAniLst();
    ShowSelectedAnimation();
}

void Main_Frm::UpdateID_Click() {
    const std::optional<int32_t> q = PositionFromText(AniID->text().toStdString());
    const int p = AniLst->ListIndex();
    if (!WorkAnimAt(work_, p)) return;
    if (!q || *q >= AniLst->count() || !WorkAnimAt(work_, *q)) {
        services_.Beep();
        return;
    }
    std::swap(work_.AnimOrder[static_cast<size_t>(p)], work_.AnimOrder[static_cast<size_t>(*q)]);
    SelectAniLine(*q);
    UpdateAniLst();
    ShowSelectedAnimation();
}

void Main_Frm::UpdateAniLst() {
    const int lines = std::min(AniLst->count(), work_.NumWorkAnims);
    for (int p = 0; p < lines; ++p) {
        const QString text = QString::fromStdString(AnimListLine(work_, p));
        QListWidgetItem* item = AniLst->item(p);
        if (item->text() != text) item->setText(text);
    }
}

void Main_Frm::Export_Click() {
    // The animation is chosen before the dialog: without a selected line there is none.
    const int p = AniLst->ListIndex();
    if (!WorkAnimAt(work_, p)) return;
    FM2.FileName.clear();
    const QString name = services_.SaveFileDialog(FM2);
    if (name.isEmpty()) return;
    FileError err;
    if (!ExportAnimation(work_, p, LocalPath(name), err)) {
        ShowMessage(QLatin1String("The animation cannot be exported.\n") + FileProblem(err));
    }
}

void Main_Frm::Import_Click() {
    const int p = AniLst->ListIndex();
    if (!WorkAnimAt(work_, p)) return;
    FM2.FileName.clear();
    const QString name = services_.OpenFileDialog(FM2);
    if (name.isEmpty()) return;
    // The list line keeps its old text until the next refresh.
    FileError err;
    if (!ImportAnimation(work_, p, LocalPath(name), err)) {
        ShowMessage(QLatin1String("The animation cannot be imported.\n") + FileProblem(err));
        return;
    }
    ShowSelectedAnimation();
}

void Main_Frm::ShowSelectedAnimation() {
    Details->Show(DescribeAnimation(work_, set_.WadData, AniLst->ListIndex(), Links(), catalogue_));
}

LinkRule Main_Frm::Links() const {
    return Mnu_Options_LinksFollow->isChecked() ? LinkRule::Follow : LinkRule::Stay;
}

void Main_Frm::ShowLinksOption() {
    LinksFollowLabel->setText(Links() == LinkRule::Follow
                                  ? QLatin1String("Links follow their animations")
                                  : QLatin1String("Links stay at their positions"));
}

void Main_Frm::Mnu_Options_LinksFollow_Click() {
    Registry registry = Reg();
    WriteProgramValue(registry, "LinksFollow", Links() == LinkRule::Follow ? "1" : "0");
    ShowLinksOption();
    // Links into the moveable now show where the next write-back will put them.
    ShowSelectedAnimation();
}

void Main_Frm::GoToLink(int object, int position) {
    if (object != work_.CurObject - 1) {
        // Selecting the other moveable stores this one and loads that one, as a click does.
        ObjLst->SetListIndex(object);
        if (object != work_.CurObject - 1) return;
    }
    if (WorkAnimAt(work_, position)) SelectAniLine(position);
}
