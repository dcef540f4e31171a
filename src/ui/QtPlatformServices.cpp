#include "ui/QtPlatformServices.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        // Qt reads the patterns from the parentheses at the end of the description.
        if (description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')'))) {
            entries << description;
        } else {
            entries << description + QLatin1String(" (") + pattern + QLatin1Char(')');
        }
    }
    return entries.join(QLatin1String(";;"));
}

namespace {

QString StartPath(const FileDialog& dialog) {
    if (dialog.FileName.isEmpty()) return dialog.InitialFolder;
    return QDir(dialog.InitialFolder).filePath(dialog.FileName);
}

}  // namespace

QWidget* QtPlatformServices::DialogParent() const {
    // Before the window is first shown (the Open at start-up) the dialogs stand on their own.
    return window_ && window_->isVisible() ? window_.data() : nullptr;
}

void QtPlatformServices::ShowMessage(const QString& text, const QString& title,
                                     MessageKind kind) {
    const QMessageBox::Icon icon = kind == MessageKind::Information ? QMessageBox::Information
                                   : kind == MessageKind::Warning   ? QMessageBox::Warning
                                                                    : QMessageBox::Critical;
    QMessageBox box(icon, title, text, QMessageBox::Ok, DialogParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int QtPlatformServices::Ask(const QString& text, const QString& title,
                            const QStringList& buttons) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, DialogParent());
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> added;
    for (const QString& caption : buttons) {
        added << box.addButton(caption, QMessageBox::ActionRole);
    }
    if (!added.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
        box.setEscapeButton(added.last());
    }
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

QString QtPlatformServices::OpenFileDialog(const FileDialog& dialog) {
    return QFileDialog::getOpenFileName(DialogParent(), QString(), StartPath(dialog),
                                        QtFileFilter(dialog.Filter));
}

QString QtPlatformServices::SaveFileDialog(const FileDialog& dialog) {
    // The dialog does not ask about an existing file: the window asks once, about the whole set
    // (any of its five members may be there, not only the chosen .was).
    return QFileDialog::getSaveFileName(DialogParent(), QString(), StartPath(dialog),
                                        QtFileFilter(dialog.Filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void QtPlatformServices::Beep() {
    QApplication::beep();
}

void QtPlatformServices::YieldEvents() {
    QCoreApplication::processEvents();
}
