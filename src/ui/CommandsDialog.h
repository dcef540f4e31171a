#pragma once

// Edit > Commands...: editing the selected moveable's animation commands, beside the main
// window (not modal). The list of the selected animation as text ("5 12 16562; 3", each
// command's words, commands apart by ";") set whole; a sound ID removed from every animation
// of the moveable, or replaced there by another. The window runs each edit as one undo step
// and tells the dialog the outcome.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class CommandsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CommandsDialog(QWidget* parent = nullptr);

    // The animation the list edits: its caption ("" for none, which disables the list) and
    // its commands as text.
    void ShowAnimation(const QString& caption, const QString& listText);
    // What the last edit did, or why it was refused.
    void ShowResult(const QString& text);

    QLineEdit* ListBox() const { return list_; }
    QLineEdit* SoundBox() const { return sound_; }
    QLineEdit* NewSoundBox() const { return newSound_; }
    QLabel* Result() const { return result_; }

  signals:
    void SetListRequested(const QString& listText);
    void RemoveSoundRequested(const QString& id);
    void ReplaceSoundRequested(const QString& id, const QString& newID);

  private:
    QLabel* animation_ = nullptr;
    QLineEdit* list_ = nullptr;
    QPushButton* setList_ = nullptr;
    QLineEdit* sound_ = nullptr;
    QLineEdit* newSound_ = nullptr;
    QLabel* result_ = nullptr;
};
