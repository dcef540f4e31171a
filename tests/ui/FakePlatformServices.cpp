/*
 * Implements the recording services: each call appends its arguments to a public list or raises a
 * counter, and questions and file dialogs take answers from the front of the queues a test filled
 * beforehand, so answers are used up in call order.
 */
#include "FakePlatformServices.h"

void FakePlatformServices::ShowMessage(const QString& text, const QString& title,
                                       MessageKind kind) {
    Messages.append(Message{text, title, kind});
}

int FakePlatformServices::Ask(const QString& text, const QString& title,
                              const QStringList& buttons) {
    Questions.append(Question{text, title, buttons});
    return AskAnswers.isEmpty() ? -1 : AskAnswers.takeFirst();
}

// Both file dialogs share this one Answers queue, so opens and saves consume answers alike; Save
// records which kind asked.
QString FakePlatformServices::Answer(bool save, const FileDialog& dialog) {
    Dialogs.append(DialogCall{save, dialog});
    return Answers.isEmpty() ? QString() : Answers.takeFirst();
}

QString FakePlatformServices::OpenFileDialog(const FileDialog& dialog) {
    return Answer(false, dialog);
}

QString FakePlatformServices::SaveFileDialog(const FileDialog& dialog) {
    return Answer(true, dialog);
}

void FakePlatformServices::Beep() {
    ++Beeps;
}

void FakePlatformServices::YieldEvents() {
    ++Yields;
    if (OnYield) OnYield();
}

QStringList FakePlatformServices::MessageTexts() const {
    QStringList texts;
    for (const Message& m : Messages) texts << m.Text;
    return texts;
}
