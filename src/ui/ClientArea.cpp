/*
 * Moves and stretches the anchored widgets on every resize by the room the area has beyond its
 * home size, split between two columns and two rows.
 */
#include "ui/ClientArea.h"

#include <QResizeEvent>
#include <algorithm>

ClientArea::ClientArea(QSize home, QWidget* parent) : QWidget(parent), home_(home) {
    setMinimumSize(home);
}

void ClientArea::Anchor(QWidget* w, Rule rule) {
    // The geometry at this call is taken as home, so a widget must be anchored while the area is
    // at its home size.
    anchored_.push_back(Anchored{w, w->geometry(), rule});
}

int ClientArea::Extra(Room room) const {
    const int width = std::max(0, this->width() - home_.width());
    const int height = std::max(0, this->height() - home_.height());
    // The lists of both columns grow alike; the upper row, where the animations are, takes
    // three quarters of the extra height.
    const int left = width / 2;
    // 101 extra pixels wide and 100 high give the left column 50, the right 51, the upper row 75
    // and the lower 25.
    const int upper = height * 3 / 4;
    switch (room) {
        case Room::None:
            return 0;
        case Room::LeftColumn:
            return left;
        case Room::RightColumn:
            return width - left;
        case Room::Width:
            return width;
        case Room::UpperRow:
            return upper;
        case Room::LowerRow:
            return height - upper;
    }
    return 0;
}

void ClientArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const Anchored& a : anchored_) {
        const QRect& r = a.Home;
        a.Widget->setGeometry(r.x() + Extra(a.How.X), r.y() + Extra(a.How.Y),
                              r.width() + Extra(a.How.W), r.height() + Extra(a.How.H));
    }
}
