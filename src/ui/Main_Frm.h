#pragma once

// The editor's one window: its controls, start-up, the Open and Save As commands, object
// selection and the editing of the selected moveable's animation list, with undo.

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <optional>

#include "anim/scan.h"
#include "anim/store.h"
#include "anim/working.h"
#include "catalogue/catalogue.h"
#include "model/objectset.h"
#include "session/session.h"
#include "settings/settings.h"
#include "ui/PlatformServices.h"
#include "ui/PreviewScenes.h"

class ClientArea;
class AnimDetails;
class AnimationMenu;
class AnimPreview;
class CheckSetDialog;
class CommandsDialog;
class ListBox;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class StatusNote;

// The program's title: the first caption and the title of its own message boxes.
extern const char* const kAppTitle;

// A toolbar button as TB_ButtonClick sees it: its index and its image, both from 1.
struct TBButton {
    int Index = 0;
    int Image = 0;
};

class Main_Frm : public QMainWindow {
    Q_OBJECT
  public:
    explicit Main_Frm(PlatformServices& services, QWidget* parent = nullptr);
    ~Main_Frm() override;

    // Start-up, run before the window is first shown: settings, catalogue, then Open, or the
    // set of setPath when one is given. False when the catalogue could not be loaded; its
    // message has been shown and the program must end.
    bool Form_Load(const QString& setPath = QString());

    // Commands and event handlers, named after their controls.
    void Mnu_File_Open_Click();
    // True when the set was saved.
    bool Mnu_File_Save_Click();
    bool Mnu_File_SaveAs_Click();
    // The selected moveable's animations out to a .glb file, and a .glb's animations in at the
    // end of its list (one undo step).
    void Mnu_File_ExportGltf_Click();
    void Mnu_File_ImportGltf_Click();
    // File > Check set...: the checker's findings of the open set, in their own window.
    void Mnu_File_Check_Click();
    // Edit > Commands...: the selected moveable's commands edited beside the window.
    void Mnu_Edit_Commands_Click();
    void Mnu_Help_About_Click();
    void TB_ButtonClick(TBButton button);
    void ObjLst_Click();
    void AniLst_Click();
    void AniUp_Click();
    void AniDown_Click();
    void StateID_Change();
    void UpdateID_Click();
    void UpdateAniLst();
    void Export_Click();
    void Import_Click();
    void Mnu_Options_LinksFollow_Click();
    void Mnu_Edit_Undo_Click();
    void Mnu_Edit_Redo_Click();

    // Opens the set that path (any of its five files) belongs to, as Open Recent, a dropped file
    // and the command line do: after the question about unsaved edits, without a dialog.
    bool OpenSetFile(const QString& path);

    // The program's state, read by tests.
    const SetSession& session() const { return session_; }
    const ObjectSet& objectSet() const { return session_.Set(); }
    const SampleToInfoTable& sampleToInfo() const { return session_.SampleToInfo(); }
    const Catalogue& catalogue() const { return catalogue_; }
    const Settings& settings() const { return settings_; }
    const WorkingSet& workingSet() const { return session_.Work(); }
    // The sets of Open Recent, the latest first.
    const QStringList& recentSets() const { return recent_; }
    // An edit not yet saved: in the working set, or stored into the set since the last Open or
    // Save As.
    bool HasUnsavedEdits() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    // The room the window gains is shared between the lists and the docks beside them.
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    friend class AnimationMenu;
    class HoldOff;

    void CreateControls();
    void CreateMenus();
    void CreateToolbar(QWidget* client);
    void CreateStatusBar();
    QString ShowFM(bool save);
    // Asks before a save writes over a set that has a member at path's base path (in any case
    // of the extensions); true to go on.
    bool AcceptReplacingSet(const std::string& path);
    // Asks before a save that leaves more links leading nowhere than the set had as opened or
    // last saved; true to go on.
    bool AcceptLinkProblems();
    // Writes the set under path (the questions asked already); true when it was saved.
    bool SaveSetTo(const std::string& path);
    bool OpenSet(const QString& name);
    // Asks whether to open a set that a save cut short left files beside; true to go on.
    bool AcceptSaveLeftovers(const QString& name);
    // Asks whether to save unsaved edits before what is named ("closing"); true when the user
    // saved them or chose to discard them, or there were none.
    bool SaveOrDiscardEdits(const QString& before);
    void ForgetWorkingSet();
    // Shows a moveable just selected: its sounds, its animation list and the scan's boxes.
    void ShowSelection(const SelectResult& loaded);
    // Shows what an edit, an undo or a redo did: the moveable it selected first, then the edit.
    void ShowOutcome(const EditOutcome& outcome);
    void ShowEdit(int32_t position, EditShow how);
    void UndoOrRedo(bool redo);
    // Runs an edit of the whole animation table (insert, delete, move animations, commands) as
    // one undo step, the selected moveable's edits stored first, and shows the result. False
    // when the edit did not apply.
    bool EditTables(const std::string& text, const TableEdit& edit);
    void UpdateUndoActions();
    // The moveable a glTF command works on: the selected one; without one it beeps and says so.
    std::optional<int32_t> GltfMoveable();
    // Stores the selected moveable's edits, every other control held off while it runs.
    void StoreSelectedHeld();
    // The progress of a write-back: the caption shows it, and events run.
    StoreProgress Progress();
    // Disables the StateID box, as selecting a moveable does, and drops its mark.
    void DisableStateID();
    void FillObjLst();
    void FillAniLst();
    void ShowScanReport(const ScanReport& report);
    void SelectAniLine(int position);
    // A box with the program's title; a failure unless kind says otherwise.
    void ShowMessage(const QString& text, MessageKind kind = MessageKind::Error);
    // Brings what is shown beside the lists up to date with the selected moveable and animation;
    // called after every change of the selection or of the working set.
    void ShowSelectedAnimation();
    // "NAME.was - Tessivane", "NAME.was* - Tessivane" with unsaved edits, "Tessivane" with no set.
    void UpdateCaption();
    QString SetFileName() const;
    // Stores the folder of file as the folder setting (and in value, its copy in settings_).
    void RememberFolder(const char* setting, std::string& value, const QString& file);
    void LoadRecentSets();
    void AddRecentSet(const QString& wasPath);
    void FillRecentMenu();
    QString AboutText() const;
    // The settings store opened at start-up, with the window's "Incorrect Format:" box.
    Registry Reg();
    // The details area in its dock, and the status bar's note of the links option.
    void CreateDetailsArea();
    // The preview area in its dock, below the details.
    void CreatePreviewArea();
    // Shows the selected animation (the first one while no line is selected) in the preview.
    void ShowPreview();
    // What a write-back does with the links into the stored moveable's animations.
    LinkRule Links() const;
    void ShowLinksOption();
    // Selects the animation a link of the details area leads to, in another moveable too.
    void GoToLink(int object, int position);

    PlatformServices& services_;

    QToolBar* TB = nullptr;
    QAction* TB_Button1 = nullptr;
    QAction* TB_Button2 = nullptr;
    ClientArea* Client = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    ListBox* ObjLst = nullptr;
    ListBox* AniLst = nullptr;
    ListBox* SndLst = nullptr;
    QPushButton* AniUp = nullptr;
    QPushButton* AniDown = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* StateID = nullptr;
    QPushButton* Export = nullptr;
    QPushButton* Import = nullptr;
    QLineEdit* AniID = nullptr;
    QPushButton* UpdateID = nullptr;
    QPushButton* Command1 = nullptr;
    QAction* Mnu_File_Open = nullptr;
    QMenu* Mnu_File_Recent = nullptr;
    QAction* Mnu_File_Save = nullptr;
    QAction* Mnu_File_SaveAs = nullptr;
    QAction* Mnu_File_ExportGltf = nullptr;
    QAction* Mnu_File_ImportGltf = nullptr;
    QAction* Mnu_File_Check = nullptr;
    CheckSetDialog* CheckDialog = nullptr;
    QAction* Mnu_Edit_Commands = nullptr;
    CommandsDialog* CommandsEditor = nullptr;
    QAction* Mnu_File_Quit = nullptr;
    QAction* Mnu_Edit_Undo = nullptr;
    QAction* Mnu_Edit_Redo = nullptr;
    QAction* Mnu_Help_About = nullptr;
    QLabel* StatusPosition = nullptr;
    StatusNote* Note = nullptr;
    QAction* Mnu_Options_LinksFollow = nullptr;
    AnimDetails* Details = nullptr;
    QLabel* LinksFollowLabel = nullptr;
    AnimPreview* Preview = nullptr;
    AnimationMenu* AnimMenu = nullptr;

    FileDialog FM;
    FileDialog FM2;
    FileDialog FM3;  // .glb files

    std::unique_ptr<RegistryStore> store_;
    SetSession session_;
    Catalogue catalogue_;
    std::string cataloguePath_;
    Settings settings_;
    QStringList recent_;
    // The animation the preview shows: the set's load, the moveable and its working animation,
    // so a reorder or an edit keeps its frame and another animation starts from the first.
    struct PreviewKey {
        int Load = 0;
        int32_t Object = -1;
        int32_t Animation = -1;
        bool operator==(const PreviewKey& o) const {
            return Load == o.Load && Object == o.Object && Animation == o.Animation;
        }
    };
    PreviewKey previewKey_;
    bool previewHeldBack_ = false;
    PreviewModels previewModels_;
};
