#pragma once

// The details area beside the lists: the selected animation's frames, rate, keyframes, speeds,
// commands and links, read from the core's description. Activating a link (double-click or
// Enter) asks the window to select the animation it leads to.

#include <QStringList>
#include <QWidget>
#include <optional>

#include "anim/links.h"

class QTreeWidget;
class QTreeWidgetItem;

class AnimDetails : public QWidget {
    Q_OBJECT
  public:
    explicit AnimDetails(QWidget* parent = nullptr);

    // Shows the description, or an empty area for none.
    void Show(const std::optional<AnimationDetails>& details);
    // The lines shown, in order, two blanks of indent per level.
    QStringList Lines() const;
    QTreeWidget* Tree() const { return tree_; }

  signals:
    // A link was activated: the moveable it leads into and the position there (for the
    // selected moveable a position in its list, for another its animation's place).
    void LinkActivated(int object, int position);

  private:
    QTreeWidgetItem* Add(QTreeWidgetItem* parent, const QString& text);
    QTreeWidgetItem* AddLink(QTreeWidgetItem* parent, const QString& text, const LinkTarget& t);

    QTreeWidget* tree_ = nullptr;
};
