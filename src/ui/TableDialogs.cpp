/*
 * Builds the dialogs of whole-table edits: a delete that asks where links to the deleted animation
 * should lead, and placement dialogs for inserting animations from another set and for importing
 * them from glTF. Each main button hands the dialog's choice to an Attempt callback that returns
 * refusal lines. An empty list accepts and closes the dialog; otherwise the lines show in a red
 * label and the dialog stays open for another try. InsertDialog owns a session of the source set,
 * and its object list drives both the animation list and a preview made by AnimationScene.
 */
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

// Joins with newlines between lines and none at the end; an empty vector gives empty text.
QString Lines(const std::vector<std::string>& lines) {
    QString text;
    for (const std::string& line : lines) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QString::fromStdString(line);
    }
    return text;
}

// Hidden until ShowProblems fills it, so a dialog with no refusal shows no red area.
QLabel* ProblemsLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String("Problems"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QLatin1String("color: #b00000"));
    label->hide();
    return label;
}

// At most this many of a refusal's lines are shown; the rest are counted.
constexpr size_t kMostProblemLines = 8;

// With 10 problems the label reads "Refused:", then problems 0 to 7 on their own lines, then "...
// and 2 more".
void ShowProblems(QLabel* label, const std::vector<std::string>& problems) {
    QString text = QLatin1String("Refused:");
    for (size_t i = 0; i < problems.size() && i < kMostProblemLines; ++i)
        text += QLatin1Char('\n') + QString::fromStdString(problems[i]);
    if (problems.size() > kMostProblemLines) {
        text += QLatin1String("\n... and ") + QString::number(problems.size() - kMostProblemLines) +
                QLatin1String(" more");
    }
    label->setText(text);
    label->show();
}

// The end of a main button's press: a success closes the dialog, a refusal shows its reasons.
void Settle(QDialog* dialog, QLabel* label, const std::vector<std::string>& problems) {
    if (problems.empty()) {
        dialog->accept();
        return;
    }
    ShowProblems(label, problems);
}

// The accepted signal of the box is not connected, so the Accept role never closes the dialog by
// itself; only ok, through Settle, does. Cancel rejects directly.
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

// A negative most still gives the range 0..0. QSpinBox clamps value into the range, so a default
// past most becomes most.
QSpinBox* PositionBox(QWidget* parent, const QString& name, int32_t most, int32_t value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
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
    // The dialog deletes itself once closed, so a pointer to it must not be used after accept or
    // reject.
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
    redirect_ = PositionBox(this, QLatin1String("Redirect"), count - 1, position > 0 ? position - 1 : 1);
    form->addRow(QLatin1String("Lead them to position (of the list now):"), redirect_);
    layout->addLayout(form);
    problems_ = ProblemsLabel(this);
    layout->addWidget(problems_);
    layout->addWidget(Buttons(this, "Delete", [this] { Confirm(); }));
}

void DeleteDialog::Confirm() {
    // The redirect target goes to the attempt as a position in the list as it stands before the
    // delete, as the row's caption says.
    Settle(this, problems_, attempt_(redirect_->value()));
}

PlacementDialog::PlacementDialog(const char* prefix, const char* button, int32_t count,
                                 QWidget* parent)
    : QDialog(parent) {
    const auto name = [prefix](const char* what) {
        return QLatin1String(prefix) + QLatin1String(what);
    };
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    lists_ = new QHBoxLayout;
    anims_ = new QListWidget(this);
    anims_->setObjectName(name("Anims"));
    anims_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lists_->addWidget(anims_);
    layout->addLayout(lists_);

    auto* form = new QFormLayout;
    // The range is 0..count with count as the default, so the animations are placed after the last
    // one unless the user changes it.
    at_ = PositionBox(this, name("At"), count, count);
    form->addRow(QLatin1String("At position:"), at_);
    replace_ = new QCheckBox(QLatin1String("Replace all"), this);
    replace_->setObjectName(name("Replace"));
    form->addRow(QString(), replace_);
    // With Replace all checked the position means nothing, so its box is disabled while the check
    // is on.
    connect(replace_, &QCheckBox::toggled, at_, [this](bool on) { at_->setEnabled(!on); });
    redirectOn_ = new QCheckBox(QLatin1String("Links that would lead nowhere lead to position:"),
                                this);
    redirectOn_->setObjectName(name("RedirectOn"));
    // Unlike the position box, the redirect range does not follow count; the attempt has to refuse
    // a target that does not exist.
    redirect_ = PositionBox(this, name("Redirect"), 32767, 0);
    form->addRow(redirectOn_, redirect_);
    layout->addLayout(form);
    problems_ = ProblemsLabel(this);
    layout->addWidget(problems_);
    layout->addWidget(Buttons(this, button, [this] { Confirm(); }));
}

// Chosen holds the selected row indices in list order, and is empty when nothing is selected. At
// is set only without Replace, and Redirect only when its check box is on; otherwise both keep
// Placement's defaults.
Placement PlacementDialog::Choice() const {
    Placement choice;
    for (int i = 0; i < anims_->count(); ++i)
        if (anims_->item(i)->isSelected()) choice.Chosen.push_back(i);
    choice.Replace = replace_->isChecked();
    if (!choice.Replace) choice.At = at_->value();
    if (redirectOn_->isChecked()) choice.Redirect = redirect_->value();
    return choice;
}

void PlacementDialog::Confirm() {
    Settle(this, problems_, Try());
}

// Takes ownership of the source session. Each object line is the moveable's index in the source
// followed by its catalogue display name.
InsertDialog::InsertDialog(std::unique_ptr<SetSession> source, const QString& name,
                           const Catalogue& names, int32_t count, Attempt attempt,
                           QWidget* parent)
    : PlacementDialog("Insert", "Insert", count, parent),
      source_(std::move(source)),
      attempt_(std::move(attempt)) {
    setObjectName(QLatin1String("InsertDialog"));
    setWindowTitle(QLatin1String("Insert from ") + name);
    objects_ = new QListWidget(this);
    objects_->setObjectName(QLatin1String("InsertObjects"));
    anims_->setToolTip(QLatin1String("The animations to insert; none chosen: all of them"));
    preview_ = new AnimPreview(this);
    preview_->setObjectName(QLatin1String("InsertPreview"));
    preview_->setMinimumSize(240, 240);
    lists_->insertWidget(0, objects_);
    lists_->addWidget(preview_, 1);
    const WadObjectSet& wad = source_->Wad();
    for (size_t m = 0; m < wad.Moveables.size(); ++m) {
        const std::string& own = names.DisplayName(wad.Moveables[m].ObjectID());
        objects_->addItem(QString::number(m) + QLatin1String(" ") + FromWindows1252(own));
    }
    connect(objects_, &QListWidget::currentRowChanged, this, [this] { FillAnimations(); });
    connect(anims_, &QListWidget::currentRowChanged, this, [this] { ShowPreview(); });
    // Setting the current row emits currentRowChanged, which fills the animation list and the
    // preview for the first moveable.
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
    // The moveable's animations form a run of Count entries from First in wad.Animations. The
    // lines number them by their place in that run, which is the number Positions and the preview
    // use.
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
    // With no current animation row (-1), position 0 is shown.
    const int32_t p = std::max(anims_->currentRow(), 0);
    // Passing the source session's load count makes AnimationScene decode afresh when the source
    // set is loaded again, rather than reuse previewModels_.
    preview_->Show(AnimationScene(previewModels_, source_->Loads(), source_->Wad(),
                                  source_->Work(), p),
                   false);
}

InsertRequest InsertDialog::Request() const {
    const Placement choice = Choice();
    InsertRequest request;
    request.Source = &source_->Wad();
    // The fallback to 0 is not reached through Try, which refuses first when no moveable row is
    // current.
    request.SourceMoveable = std::max(objects_->currentRow(), 0);
    request.Positions = choice.Chosen;
    request.At = choice.At;
    request.Replace = choice.Replace;
    request.Redirect = choice.Redirect;
    return request;
}

std::vector<std::string> InsertDialog::Try() {
    // Refused here, without calling the attempt, because a request needs a source moveable.
    if (objects_->currentRow() < 0) return {"choose the moveable to insert from"};
    return attempt_(Request());
}

GltfImportDialog::GltfImportDialog(const QString& file, const QStringList& names, int32_t count,
                                   Attempt attempt, QWidget* parent)
    : PlacementDialog("Gltf", "Import", count, parent), attempt_(std::move(attempt)) {
    setObjectName(QLatin1String("GltfImportDialog"));
    setWindowTitle(QLatin1String("Import glTF from ") + file);
    anims_->setToolTip(QLatin1String("The animations to import; none chosen: all of them"));
    // The rows follow the order of names, so the indices in Choice().Chosen are positions in that
    // list.
    anims_->addItems(names);
}

std::vector<std::string> GltfImportDialog::Try() {
    return attempt_(Choice());
}
