#pragma once

// What the window says without a modal box: the status bar's message and a text box marked as
// holding a text it cannot take.

#include <QLabel>
#include <QString>

class QLineEdit;
class QStatusBar;

// The status bar's message, as a permanent label at its left: the tips that menu items put
// into the bar while a menu is open cover it for a moment but do not wipe it.
class StatusNote : public QLabel {
  public:
    explicit StatusNote(QStatusBar* bar);
    void Say(const QString& text);
    // Takes back text: the note empties only while it still says text.
    void Withdraw(const QString& text);
    // Says why a command changed nothing, until the next such command does something.
    void Refuse(const QString& why);
    void Accepted() { Withdraw(refusal_); }

  private:
    QString refusal_;
};

// Marks box (a red frame) while its text cannot be taken, and unmarks it; the mark is also the
// box's "invalid" property.
void MarkBox(QLineEdit* box, bool invalid);
