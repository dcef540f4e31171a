#pragma once

// The Animation menu and the animation list's context menu: Duplicate, Delete, Insert from
// set..., Move to Position, and a line dragged to another place in the list. Each operation
// changes the set's animation tables as one undo step of the window's session, with every link
// kept; the list, the details and the preview are shown anew at once.

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "anim/table.h"

class Main_Frm;
class QAction;
class QMenu;

class AnimationMenu : public QObject {
    Q_OBJECT
  public:
    // Builds the menu (before the Options menu) and the list's context menu of window.
    explicit AnimationMenu(Main_Frm& window);

    void Mnu_Animation_Duplicate_Click();
    // Deletes the selected animation; when links lead to it, the delete dialog asks where they
    // go instead.
    void Mnu_Animation_Delete_Click();
    void Mnu_Animation_Insert_Click();
    // Moves the selected animation to the position typed in the position box: the others
    // between close up.
    void Mnu_Animation_Move_Click();
    // Moves the animation at p to q (a dropped line); false when nothing moved.
    bool Move(int32_t p, int32_t q);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Operation = std::function<TableResult(WadObjectSet&)>;
    // Runs op on the selected moveable's run as one undo step, then selects the line at select
    // (clamped to the list). The result says why it was refused.
    TableResult Run(const std::string& text, const Operation& op, int32_t select);
    // The selected moveable and line, or false (with a beep and a note) when there is none.
    bool Selection(int32_t& m, int32_t& p);
    // Export and Import follow the selected line.
    void UpdateButtons();
    // The list position a line dropped at pos (in the list's viewport) goes to.
    int32_t DropTarget(const QPoint& pos, int32_t from) const;

    Main_Frm& w_;
    QMenu* menu_ = nullptr;
    QAction* duplicate_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* insert_ = nullptr;
    QAction* move_ = nullptr;
};
