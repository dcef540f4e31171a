#pragma once

// The small dialogs of the table edits (the Animation menu's, File > Import glTF...'s). They are
// shown with open(), never exec(): the window keeps running, and the command acts when their
// main button is pressed. A refused operation leaves the dialog open with the reasons in it, so
// the user can give a redirect and try again.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "anim/table.h"
#include "catalogue/catalogue.h"
#include "session/session.h"

#include "ui/PreviewScenes.h"

class AnimPreview;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// Delete with links leading to the animation: lists them and offers the position they lead to
// instead. Try runs the delete with that redirect and returns the reasons when it is refused.
class DeleteDialog : public QDialog {
    Q_OBJECT
  public:
    using Attempt = std::function<std::vector<std::string>(int32_t redirect)>;
    DeleteDialog(int32_t position, int32_t count, const std::vector<std::string>& links,
                 Attempt attempt, QWidget* parent);
    // What the Delete button does.
    void Confirm();

  private:
    Attempt attempt_;
    QSpinBox* redirect_ = nullptr;
    QLabel* problems_ = nullptr;
};

// What a dialog that adds animations was told: which of its list, where they go, and where
// links that would lead nowhere lead instead.
struct Placement {
    std::vector<int32_t> Chosen;      // rows of the dialog's list of animations; empty: all
    std::optional<int32_t> At;        // position in the list; empty: the end, or Replace
    bool Replace = false;             // the animations become the whole list
    std::optional<int32_t> Redirect;  // for links that would lead nowhere
};

// The part Insert from set and Import glTF share: a list of animations to choose from (none
// chosen: all), the position they go to (the end unless told) or "Replace all", an optional
// redirect, and the reasons of a refusal. Its children are named after prefix: prefixAnims,
// prefixAt, prefixReplace, prefixRedirectOn, prefixRedirect.
class PlacementDialog : public QDialog {
    Q_OBJECT
  public:
    // What the main button does: tries, closes on success, else shows the reasons.
    void Confirm();
    Placement Choice() const;

  protected:
    // count: the animations the list has now.
    PlacementDialog(const char* prefix, const char* button, int32_t count, QWidget* parent);
    // Runs the edit the choices make: the reasons it was refused, or none when it was done.
    virtual std::vector<std::string> Try() = 0;

    QHBoxLayout* lists_ = nullptr;  // holds anims_; a dialog adds its own beside it
    QListWidget* anims_ = nullptr;

  private:
    QSpinBox* at_ = nullptr;
    QCheckBox* replace_ = nullptr;
    QCheckBox* redirectOn_ = nullptr;
    QSpinBox* redirect_ = nullptr;
    QLabel* problems_ = nullptr;
};

// Insert from set: the other set's moveables and animations, where they go, and a redirect for
// links that would lead nowhere.
class InsertDialog : public PlacementDialog {
    Q_OBJECT
  public:
    using Attempt = std::function<std::vector<std::string>(const InsertRequest&)>;
    InsertDialog(std::unique_ptr<SetSession> source, const QString& name, const Catalogue& names,
                 int32_t count, Attempt attempt, QWidget* parent);
    ~InsertDialog() override;
    // The request the dialog's choices make.
    InsertRequest Request() const;

  private:
    std::vector<std::string> Try() override;
    void FillAnimations();
    // The preview shows the animation last clicked in the list (the first one before).
    void ShowPreview();

    std::unique_ptr<SetSession> source_;
    PreviewModels previewModels_;
    AnimPreview* preview_ = nullptr;
    Attempt attempt_;
    QListWidget* objects_ = nullptr;
};

// Import glTF: the file's animations by their names, where they go, and a redirect for links
// that would lead nowhere.
class GltfImportDialog : public PlacementDialog {
    Q_OBJECT
  public:
    using Attempt = std::function<std::vector<std::string>(const Placement&)>;
    // file: the file's name for the title; names: its animations, in its order.
    GltfImportDialog(const QString& file, const QStringList& names, int32_t count,
                     Attempt attempt, QWidget* parent);

  private:
    std::vector<std::string> Try() override;

    Attempt attempt_;
};
