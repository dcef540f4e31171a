#pragma once

// The editor's one window: its controls, start-up, the Open and Save As commands, object
// selection and the editing of the selected moveable's animation list.

#include <QMainWindow>
#include <memory>

#include "anim/anim.h"
#include "catalogue/catalogue.h"
#include "model/objectset.h"
#include "settings/settings.h"
#include "ui/PlatformServices.h"

class AnimDetails;
class ListBox;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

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

    // Start-up, run before the window is first shown: settings, catalogue, then Open. False
    // when the catalogue could not be loaded; its message has been shown and the program
    // must end.
    bool Form_Load();

    // Commands and event handlers, named after their controls.
    void Mnu_File_Open_Click();
    void Mnu_File_SaveAs_Click();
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

    // The program's state, read by tests.
    const ObjectSet& objectSet() const { return set_; }
    const SampleToInfoTable& sampleToInfo() const { return sampleToInfo_; }
    const Catalogue& catalogue() const { return catalogue_; }
    const Settings& settings() const { return settings_; }
    const WorkingSet& workingSet() const { return work_; }

  private:
    class HoldOff;

    void CreateControls();
    void CreateMenus();
    void CreateToolbar(QWidget* client);
    QString ShowFM(bool save);
    void FillObjLst();
    void FillAniLst();
    void ShowScanReport(const ScanReport& report);
    void SelectAniLine(int position);
    void ShowMessage(const QString& text);
    // Brings what is shown beside the lists up to date with the selected moveable and animation;
    // called after every change of the selection or of the working set.
    void ShowSelectedAnimation();
    // The settings store opened at start-up, with the window's "Incorrect Format:" box.
    Registry Reg();
    // The details area in its dock, and the status bar's note of the links option.
    void CreateDetailsArea();
    // What a write-back does with the links into the stored moveable's animations.
    LinkRule Links() const;
    void ShowLinksOption();
    // Selects the animation a link of the details area leads to, in another moveable too.
    void GoToLink(int object, int position);

    PlatformServices& services_;

    QToolBar* TB = nullptr;
    QAction* TB_Button1 = nullptr;
    QAction* TB_Button2 = nullptr;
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
    QAction* Mnu_File_Save = nullptr;
    QAction* Mnu_File_SaveAs = nullptr;
    QAction* Mnu_File_Quit = nullptr;
    QAction* Mnu_Help_About = nullptr;
    QAction* Mnu_Options_LinksFollow = nullptr;
    AnimDetails* Details = nullptr;
    QLabel* LinksFollowLabel = nullptr;

    FileDialog FM;
    FileDialog FM2;

    std::unique_ptr<RegistryStore> store_;
    ObjectSet set_;
    SampleToInfoTable sampleToInfo_{};
    Catalogue catalogue_;
    Settings settings_;
    WorkingSet work_;
};
