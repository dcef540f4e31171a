#pragma once

// What the controls that reorder the animation list are for: their tips, and a label for the
// position box.

class QLabel;
class QLineEdit;
class QPushButton;

// Gives up, down, the position box and change their tips, and puts the label "Position:" just
// above the box, in the room the layout leaves there; returns the label.
QLabel* ExplainReorderControls(QPushButton* up, QPushButton* down, QLineEdit* position,
                               QPushButton* change);
