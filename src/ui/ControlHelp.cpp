/*
 * Gives the reordering controls their tips and places a "Position:" label just above the position
 * box.
 */
#include "ui/ControlHelp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLabel* ExplainReorderControls(QPushButton* up, QPushButton* down, QLineEdit* position,
                               QPushButton* change) {
    up->setToolTip(QLatin1String("Move the selected animation one place up (Alt+Up)"));
    down->setToolTip(QLatin1String("Move the selected animation one place down (Alt+Down)"));
    position->setToolTip(QLatin1String(
        "The position to move the selected animation to, from 0; Enter or Change moves it"));
    change->setToolTip(QLatin1String("Move the selected animation to the position typed above"));

    // Parented to the box's parent so both share coordinates; adjustSize gives the height used
    // below, so a box at y 100 with a 16 pixel label puts the label at y 83.
    auto* label = new QLabel(QLatin1String("Position:"), position->parentWidget());
    label->setObjectName(QLatin1String("PositionLabel"));
    label->setBuddy(position);
    label->adjustSize();
    // Right above the box, its bottom one pixel clear of it.
    label->move(position->x(), position->y() - label->height() - 1);
    return label;
}
