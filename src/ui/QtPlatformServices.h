#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/PlatformServices.h"

// "WAS files (*.was)|*.was" in the form Qt's file dialogs take: "WAS files (*.was)".
QString QtFileFilter(const QString& filter);

// The real dialogs, message boxes, beep and event loop.
class QtPlatformServices : public PlatformServices {
  public:
    // The window the dialogs belong to once it is shown.
    void SetWindow(QWidget* window) { window_ = window; }

    using PlatformServices::ShowMessage;
    void ShowMessage(const QString& text, const QString& title, MessageKind kind) override;
    int Ask(const QString& text, const QString& title, const QStringList& buttons) override;
    QString OpenFileDialog(const FileDialog& dialog) override;
    QString SaveFileDialog(const FileDialog& dialog) override;
    void Beep() override;
    void YieldEvents() override;

  private:
    QWidget* DialogParent() const;

    QPointer<QWidget> window_;
};
