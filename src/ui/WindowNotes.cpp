/*
 * Shows the status bar's message as a label at the bar's left. Refuse remembers its text so that
 * Accepted clears it only while it is still shown. MarkBox frames a line edit in red.
 */
#include "ui/WindowNotes.h"

#include <QLineEdit>
#include <QStatusBar>
#include <QVariant>

StatusNote::StatusNote(QStatusBar* bar) : QLabel(bar) {
    setObjectName(QLatin1String("StatusNote"));
    // Leftmost of the permanent widgets, taking the room they leave.
    bar->insertPermanentWidget(0, this, 1);
}

void StatusNote::Say(const QString& text) {
    setText(text);
}

void StatusNote::Withdraw(const QString& text) {
    if (!text.isEmpty() && this->text() == text) clear();
}

void StatusNote::Refuse(const QString& why) {
    refusal_ = why;
    Say(why);
}

void MarkBox(QLineEdit* box, bool invalid) {
    // Returns early when the box is already in that state, so its style sheet is not reset again.
    if (box->property("invalid").toBool() == invalid) return;
    box->setProperty("invalid", invalid);
    box->setStyleSheet(invalid ? QLatin1String("QLineEdit { border: 1px solid #d00000; }")
                               : QString());
}
