/*
 * Builds a dialog that is not modal: a caption, a command list box with its button, and a sound
 * row to remove or replace a sound ID. Buttons and Enter emit the boxes' raw text as signals for
 * the window to parse and run; the window sends back the animation through ShowAnimation and the
 * outcome through ShowResult.
 */
#include "ui/CommandsDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    // Not auto-default, so Enter in a box presses no dialog button; Enter in the list box has its
    // own connection.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* Box(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

}  // namespace

CommandsDialog::CommandsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QLatin1String("CommandsDialog"));
    setWindowTitle(QLatin1String("Commands"));
    setModal(false);
    resize(520, 200);
    animation_ = new QLabel(this);
    animation_->setObjectName(QLatin1String("CommandsAnimation"));
    list_ = Box(this, "CommandList");
    list_->setToolTip(QLatin1String(
        "Each command's words, commands apart by \";\": 5 12 178 plays sound 178 at frame 12"));
    setList_ = Button(this, "SetCommands", "Set list");
    sound_ = Box(this, "CommandsSoundID");
    newSound_ = Box(this, "CommandsNewSoundID");
    QPushButton* remove = Button(this, "RemoveSound", "Remove everywhere");
    QPushButton* replace = Button(this, "ReplaceSound", "Replace everywhere");
    result_ = new QLabel(this);
    result_->setObjectName(QLatin1String("CommandsResult"));
    result_->setWordWrap(true);

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(list_, 1);
    listRow->addWidget(setList_);
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(new QLabel(QLatin1String("SoundID"), this));
    soundRow->addWidget(sound_);
    soundRow->addWidget(remove);
    soundRow->addWidget(new QLabel(QLatin1String("by"), this));
    soundRow->addWidget(newSound_);
    soundRow->addWidget(replace);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(animation_);
    layout->addLayout(listRow);
    layout->addWidget(new QLabel(QLatin1String("In every animation of the moveable:"), this));
    layout->addLayout(soundRow);
    layout->addWidget(result_);

    // The text goes out unchecked; parsing it is left to the receiver.
    connect(setList_, &QPushButton::clicked, this, [this] { emit SetListRequested(list_->text()); });
    // Enter in a disabled list box sends nothing, as the disabled Set list button does.
    connect(list_, &QLineEdit::returnPressed, this,
            [this] { if (list_->isEnabled()) emit SetListRequested(list_->text()); });
    connect(remove, &QPushButton::clicked, this,
            [this] { emit RemoveSoundRequested(sound_->text()); });
    connect(replace, &QPushButton::clicked, this,
            [this] { emit ReplaceSoundRequested(sound_->text(), newSound_->text()); });
}

void CommandsDialog::ShowAnimation(const QString& caption, const QString& listText) {
    // An empty caption means no animation: a placeholder is shown and list editing turned off,
    // while the sound row stays enabled for the whole moveable.
    animation_->setText(caption.isEmpty() ? QLatin1String("No animation selected") : caption);
    list_->setText(listText);
    list_->setEnabled(!caption.isEmpty());
    setList_->setEnabled(!caption.isEmpty());
}

void CommandsDialog::ShowResult(const QString& text) {
    result_->setText(text);
}
