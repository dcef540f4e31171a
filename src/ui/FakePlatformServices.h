#pragma once

#include <QList>
#include <QStringList>
#include <functional>

#include "ui/PlatformServices.h"

// A recording stand-in for tests and for the screenshot: dialogs take their answers from a
// queue (an empty queue answers "cancelled"), message boxes and beeps are recorded, and a
// yield runs an optional hook in place of the event loop.
class FakePlatformServices : public PlatformServices {
  public:
    struct Message {
        QString Text;
        QString Title;
    };
    struct DialogCall {
        bool Save = false;
        FileDialog Dialog;
    };

    QStringList Answers;
    QList<Message> Messages;
    QList<DialogCall> Dialogs;
    int Beeps = 0;
    int Yields = 0;
    std::function<void()> OnYield;

    void ShowMessage(const QString& text, const QString& title) override;
    QString OpenFileDialog(const FileDialog& dialog) override;
    QString SaveFileDialog(const FileDialog& dialog) override;
    void Beep() override;
    void YieldEvents() override;

    // The texts of the recorded messages, in order.
    QStringList MessageTexts() const;

  private:
    QString Answer(bool save, const FileDialog& dialog);
};
