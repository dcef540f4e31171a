#include "ui/TableDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "anim/ranges.h"
#include "anim/working.h"
#include "ui/AnimPreview.h"
#include "ui/CodePage.h"

namespace {

QString Lines(const std::vector<std::string>& lines) {
    QString text;
    for (const std::string& line : lines) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QString::fromStdString(line);
    }
    return text;
}

QLabel* ProblemsLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String("Problems"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QLatin1String("color: #b00000"));
    label->hide();
    return label;
}

void ShowProblems(QLabel* label, const std::vector<std::string>& problems) {
    label->setText(QLatin1String("Refused:\n") + Lines(problems));
    label->show();
}

QDialogButtonBox* Buttons(QDialog* dialog, const char* caption, const std::function<void()>& ok) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* go = box->addButton(QLatin1String(caption), QDialogButtonBox::AcceptRole);
    go->setObjectName(QLatin1String("Confirm"));
    go->setDefault(true);
    box->addButton(QDialogButtonBox::Cancel)->setObjectName(QLatin1String("Cancel"));
    // The main button tries; only a success closes the dialog.
    QObject::connect(go, &QPushButton::clicked, dialog, ok);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

QSpinBox* PositionBox(QWidget* parent, const char* name, int32_t most, int32_t value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, std::max(most, 0));
    box->setValue(value);
    return box;
}

}  // namespace

DeleteDialog::DeleteDialog(int32_t position, int32_t count, const std::vector<std::string>& links,
                           Attempt attempt, QWidget* parent)
    : QDialog(parent), attempt_(std::move(attempt)) {
    setObjectName(QLatin1String("DeleteDialog"));
    setWindowTitle(QLatin1String("Delete Animation"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QLatin1String("These links lead to animation ") +
                                     QString::number(position) +
                                     QLatin1String(" and would lead nowhere after the delete:"),
                                 this));
    auto* list = new QPlainTextEdit(Lines(links), this);
    list->setObjectName(QLatin1String("Links"));
    list->setReadOnly(true);
    layout->addWidget(list);
    auto* form = new QFormLayout;
    // The neighbour that stays: the one before, or the one after the first.
    redirect_ = PositionBox(this, "Redirect", count - 1, position > 0 ? position - 1 : 1);
    form->addRow(QLatin1String("Lead them to position (of the list now):"), redirect_);
    layout->addLayout(form);
    problems_ = ProblemsLabel(this);
    layout->addWidget(problems_);
    layout->addWidget(Buttons(this, "Delete", [this] { Confirm(); }));
}

void DeleteDialog::Confirm() {
    const std::vector<std::string> problems = attempt_(redirect_->value());
    if (problems.empty()) {
        accept();
        return;
    }
    ShowProblems(problems_, problems);
}

InsertDialog::InsertDialog(std::unique_ptr<SetSession> source, const QString& name,
                           const Catalogue& names, int32_t count, Attempt attempt,
                           QWidget* parent)
    : QDialog(parent), source_(std::move(source)), attempt_(std::move(attempt)) {
    setObjectName(QLatin1String("InsertDialog"));
    setWindowTitle(QLatin1String("Insert from ") + name);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    objects_ = new QListWidget(this);
    objects_->setObjectName(QLatin1String("InsertObjects"));
    anims_ = new QListWidget(this);
    anims_->setObjectName(QLatin1String("InsertAnims"));
    anims_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    anims_->setToolTip(QLatin1String("The animations to insert; none chosen: all of them"));
    preview_ = new AnimPreview(this);
    preview_->setObjectName(QLatin1String("InsertPreview"));
    preview_->setMinimumSize(240, 240);
    lists->addWidget(objects_);
    lists->addWidget(anims_);
    lists->addWidget(preview_, 1);
    layout->addLayout(lists);
    const WadObjectSet& wad = source_->Wad();
    for (size_t m = 0; m < wad.Moveables.size(); ++m) {
        const std::string& own = names.DisplayName(wad.Moveables[m].ObjectID());
        objects_->addItem(QString::number(m) + QLatin1String(" ") + FromWindows1252(own));
    }
    connect(objects_, &QListWidget::currentRowChanged, this, [this] { FillAnimations(); });
    connect(anims_, &QListWidget::currentRowChanged, this, [this] { ShowPreview(); });

    auto* form = new QFormLayout;
    at_ = PositionBox(this, "InsertAt", count, count);
    form->addRow(QLatin1String("At position:"), at_);
    replace_ = new QCheckBox(QLatin1String("Replace all"), this);
    replace_->setObjectName(QLatin1String("InsertReplace"));
    form->addRow(QString(), replace_);
    connect(replace_, &QCheckBox::toggled, at_, [this](bool on) { at_->setEnabled(!on); });
    redirectOn_ = new QCheckBox(QLatin1String("Links that would lead nowhere lead to position:"),
                                this);
    redirectOn_->setObjectName(QLatin1String("InsertRedirectOn"));
    redirect_ = PositionBox(this, "InsertRedirect", 32767, 0);
    form->addRow(redirectOn_, redirect_);
    layout->addLayout(form);
    problems_ = ProblemsLabel(this);
    layout->addWidget(problems_);
    layout->addWidget(Buttons(this, "Insert", [this] { Confirm(); }));
    if (objects_->count() > 0) objects_->setCurrentRow(0);
}

InsertDialog::~InsertDialog() = default;

void InsertDialog::FillAnimations() {
    anims_->clear();
    const int m = objects_->currentRow();
    if (m < 0) return;
    // The source's own working set feeds the preview; nothing of it is ever stored.
    source_->Deselect();
    source_->Load(m);
    const WadObjectSet& wad = source_->Wad();
    const AnimRun run = MoveableAnimRun(wad, m);
    QStringList lines;
    for (int32_t i = 0; i < run.Count; ++i) {
        const WadAnimation& a = wad.Animations[static_cast<size_t>(run.First + i)];
        lines << QLatin1String("Animation") + QString::fromStdString(SignSlot(i)) +
                     QLatin1String(" - StateID") + QString::fromStdString(SignSlot(a.StateID()));
    }
    anims_->addItems(lines);
    preview_->ResetView();
    ShowPreview();
}

void InsertDialog::ShowPreview() {
    const int32_t p = std::max(anims_->currentRow(), 0);
    preview_->Show(AnimationScene(previewModels_, source_->Loads(), source_->Wad(),
                                  source_->Work(), p),
                   false);
}

InsertRequest InsertDialog::Request() const {
    InsertRequest request;
    request.Source = &source_->Wad();
    request.SourceMoveable = std::max(objects_->currentRow(), 0);
    for (int i = 0; i < anims_->count(); ++i)
        if (anims_->item(i)->isSelected()) request.Positions.push_back(i);
    request.Replace = replace_->isChecked();
    if (!request.Replace) request.At = at_->value();
    if (redirectOn_->isChecked()) request.Redirect = redirect_->value();
    return request;
}

void InsertDialog::Confirm() {
    if (objects_->currentRow() < 0) {
        ShowProblems(problems_, {"choose the moveable to insert from"});
        return;
    }
    const std::vector<std::string> problems = attempt_(Request());
    if (problems.empty()) {
        accept();
        return;
    }
    ShowProblems(problems_, problems);
}
