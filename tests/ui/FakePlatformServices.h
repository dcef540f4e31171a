#pragma once

#include <QList>
#include <QStringList>
#include <functional>

#include "ui/PlatformServices.h"

// A recording stand-in for tests and for the screenshot: dialogs and questions take their
// answers from queues (an empty queue answers "cancelled"), message boxes, questions and beeps
// are recorded, and a yield runs an optional hook in place of the event loop.
class FakePlatformServices : public PlatformServices {
  public:
    struct Message {
        QString Text;
        QString Title;
        MessageKind Kind = MessageKind::Error;
    };
    struct Question {
        QString Text;
        QString Title;
        QStringList Buttons;
    };
    struct DialogCall {
        bool Save = false;
        FileDialog Dialog;
    };

    QStringList Answers;
    QList<Message> Messages;
    QList<int> AskAnswers;  // button indexes; -1 or an empty queue: closed without a choice
    QList<Question> Questions;
    QList<DialogCall> Dialogs;
    int Beeps = 0;
    int Yields = 0;
    std::function<void()> OnYield;

    using PlatformServices::ShowMessage;
    void ShowMessage(const QString& text, const QString& title, MessageKind kind) override;
    int Ask(const QString& text, const QString& title, const QStringList& buttons) override;
    QString OpenFileDialog(const FileDialog& dialog) override;
    QString SaveFileDialog(const FileDialog& dialog) override;
    void Beep() override;
    void YieldEvents() override;

    // The texts of the recorded messages, in order.
    QStringList MessageTexts() const;

  private:
    QString Answer(bool save, const FileDialog& dialog);
};
