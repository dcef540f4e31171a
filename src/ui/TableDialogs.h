#pragma once

// The small dialogs of the Animation menu. They are shown with open(), never exec(): the window
// keeps running, and the menu acts when their main button is pressed. A refused operation
// leaves the dialog open with the reasons in it, so the user can give a redirect and try again.

#include <QDialog>
#include <QString>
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

// Insert from set: the other set's moveables and animations, where they go, and a redirect for
// links that would lead nowhere.
class InsertDialog : public QDialog {
    Q_OBJECT
  public:
    using Attempt = std::function<std::vector<std::string>(const InsertRequest&)>;
    InsertDialog(std::unique_ptr<SetSession> source, const QString& name, const Catalogue& names,
                 int32_t count, Attempt attempt, QWidget* parent);
    ~InsertDialog() override;
    // What the Insert button does.
    void Confirm();
    // The request the dialog's choices make.
    InsertRequest Request() const;

  private:
    void FillAnimations();
    // The preview shows the animation last clicked in the list (the first one before).
    void ShowPreview();

    std::unique_ptr<SetSession> source_;
    PreviewModels previewModels_;
    AnimPreview* preview_ = nullptr;
    Attempt attempt_;
    QListWidget* objects_ = nullptr;
    QListWidget* anims_ = nullptr;
    QSpinBox* at_ = nullptr;
    QCheckBox* replace_ = nullptr;
    QCheckBox* redirectOn_ = nullptr;
    QSpinBox* redirect_ = nullptr;
    QLabel* problems_ = nullptr;
};
