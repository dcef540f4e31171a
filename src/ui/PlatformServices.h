#pragma once

// The toolkit operations the window needs from the platform, behind one small interface so that
// tests can answer dialogs and record message boxes without ever blocking on a modal one.

#include <QString>
#include <QStringList>

// A common file dialog as the window keeps it. The filter is "description|pattern" pairs, all
// joined by vertical bars; the window clears FileName before every use.
struct FileDialog {
    QString Filter;
    QString FileName;
    QString InitialFolder;
};

// What a message box tells, shown by its icon.
enum class MessageKind { Information, Warning, Error };

class PlatformServices {
  public:
    virtual ~PlatformServices() = default;
    // Modal, one OK button and the icon of its kind; returns when the user has closed it.
    virtual void ShowMessage(const QString& text, const QString& title, MessageKind kind) = 0;
    // A failure: the error's icon.
    void ShowMessage(const QString& text, const QString& title) {
        ShowMessage(text, title, MessageKind::Error);
    }
    // Modal question with one button per entry of buttons, the first the default and the last
    // the one Escape and the close box choose (so make it the cancelling one); returns the index
    // of the button chosen, or -1 when there was no choice at all, which callers take as cancel.
    virtual int Ask(const QString& text, const QString& title, const QStringList& buttons) = 0;
    // Modal; the chosen full path, or the empty text when the user cancels.
    virtual QString OpenFileDialog(const FileDialog& dialog) = 0;
    virtual QString SaveFileDialog(const FileDialog& dialog) = 0;
    virtual void Beep() = 0;
    // Processes the pending events once, then returns.
    virtual void YieldEvents() = 0;
};
