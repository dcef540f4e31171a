#pragma once

// File > Check set...: the checker's findings in a window beside the main one (not modal), one
// line each with its severity, kind, moveable, position and message. Notes, normal in real
// sets, show only on request. Activating a finding about an animation or a moveable (double-click
// or Enter) asks the main window to select it.

#include <QDialog>
#include <vector>

#include "anim/setcheck.h"

class QCheckBox;
class QLabel;
class QTreeWidget;

class CheckSetDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CheckSetDialog(QWidget* parent = nullptr);

    // Shows these findings of the set named title (the summary counts them all).
    void Show(const QString& title, std::vector<Finding> findings);

    QTreeWidget* List() const { return list_; }
    QCheckBox* NotesBox() const { return notes_; }
    QLabel* Summary() const { return summary_; }

  signals:
    // position is -1 for a finding about the whole moveable.
    void FindingActivated(int moveable, int position);

  private:
    void Fill();

    std::vector<Finding> findings_;
    QTreeWidget* list_ = nullptr;
    QCheckBox* notes_ = nullptr;
    QLabel* summary_ = nullptr;
};
