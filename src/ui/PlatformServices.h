#pragma once

// The toolkit operations the window needs from the platform, behind one small interface so that
// tests can answer dialogs and record message boxes without ever blocking on a modal one.

#include <QString>

// A common file dialog as the window keeps it. The filter is "description|pattern" pairs, all
// joined by vertical bars; the window clears FileName before every use.
struct FileDialog {
    QString Filter;
    QString FileName;
    QString InitialFolder;
};

class PlatformServices {
  public:
    virtual ~PlatformServices() = default;
    // Modal, one OK button and no icon; returns when the user has closed it.
    virtual void ShowMessage(const QString& text, const QString& title) = 0;
    // Modal; the chosen full path, or the empty text when the user cancels.
    virtual QString OpenFileDialog(const FileDialog& dialog) = 0;
    virtual QString SaveFileDialog(const FileDialog& dialog) = 0;
    virtual void Beep() = 0;
    // Processes the pending events once, then returns.
    virtual void YieldEvents() = 0;
};
