#pragma once

#include <QRect>
#include <QWidget>
#include <vector>

// The window's client area. At its home size every control stands at its home place; given
// more room, each control moves and stretches by its rule, so the lists grow and the controls
// beside them keep their places relative to them. It never gets smaller than its home size.
class ClientArea : public QWidget {
  public:
    // The share of the extra room that one side of a control follows. Extra width is split
    // between a left and a right column, extra height between an upper and a lower row.
    enum class Room { None, LeftColumn, RightColumn, Width, UpperRow, LowerRow };
    struct Rule {
        Room X = Room::None;
        Room Y = Room::None;
        Room W = Room::None;
        Room H = Room::None;
    };

    ClientArea(QSize home, QWidget* parent);

    // w (a child, or a child's child) keeps its present geometry as its home and follows rule;
    // geometries are relative to w's own parent, as always.
    void Anchor(QWidget* w, Rule rule);

    QSize sizeHint() const override { return home_; }
    QSize minimumSizeHint() const override { return home_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Anchored {
        QWidget* Widget;
        QRect Home;
        Rule How;
    };
    int Extra(Room room) const;

    QSize home_;
    std::vector<Anchored> anchored_;
};
