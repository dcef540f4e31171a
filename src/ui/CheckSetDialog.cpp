/*
 * Shows the checker's findings in a window that is not modal. Show stores the findings and sets
 * the summary from all of them. Fill rebuilds the list from the stored findings, leaving out notes
 * unless the box is checked, and runs again whenever the box is toggled. Each line keeps its
 * moveable and position as data on column 0, and activating a line whose moveable is 0 or more
 * emits FindingActivated.
 */
#include "ui/CheckSetDialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column { kSeverity, kKind, kMoveable, kPosition, kMessage, kColumns };
// Roles from Qt::UserRole keep the numbers apart from the display text, which is blank for
// negative values.
constexpr int kMoveableRole = Qt::UserRole;
constexpr int kPositionRole = Qt::UserRole + 1;

// A negative number means no moveable or no position and shows as an empty cell.
QString NumberOrBlank(int32_t n) {
    return n < 0 ? QString() : QString::number(n);
}

}  // namespace

CheckSetDialog::CheckSetDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QLatin1String("CheckSetDialog"));
    setModal(false);
    resize(760, 360);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QLatin1String("FindingsList"));
    list_->setColumnCount(kColumns);
    list_->setHeaderLabels({QLatin1String("Severity"), QLatin1String("Kind"),
                            QLatin1String("Moveable"), QLatin1String("Position"),
                            QLatin1String("Message")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setStretchLastSection(true);
    notes_ = new QCheckBox(QLatin1String("Show notes (normal in real sets)"), this);
    notes_->setObjectName(QLatin1String("ShowNotes"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QLatin1String("FindingsSummary"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(notes_);
    layout->addWidget(summary_);

    connect(notes_, &QCheckBox::toggled, this, [this] { Fill(); });
    // itemActivated comes from a double-click (or the style's click) and from Enter.
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const int moveable = item->data(0, kMoveableRole).toInt();
        // A finding with a negative moveable selects nothing.
        if (moveable >= 0) emit FindingActivated(moveable, item->data(0, kPositionRole).toInt());
    });
}

void CheckSetDialog::Show(const QString& title, std::vector<Finding> findings) {
    findings_ = std::move(findings);
    setWindowTitle(QLatin1String("Check set - ") + title);
    // The summary is set only here, so toggling notes changes the lines but not the counts.
    summary_->setText(QString::fromStdString(FindingSummary(CountFindings(findings_))));
    Fill();
    // raise and activateWindow bring a window that is already open to the front.
    show();
    raise();
    activateWindow();
}

void CheckSetDialog::Fill() {
    list_->clear();
    const bool notes = notes_->isChecked();
    for (const Finding& f : findings_) {
        if (f.Level == Severity::Note && !notes) continue;
        auto* item = new QTreeWidgetItem(list_);
        item->setText(kSeverity, QLatin1String(SeverityName(f.Level)));
        item->setText(kKind, QString::fromStdString(f.Kind));
        item->setText(kMoveable, NumberOrBlank(f.Moveable));
        item->setText(kPosition, NumberOrBlank(f.Position));
        // Messages carry paths (UTF-8) and numbers, never catalogue names.
        item->setText(kMessage, QString::fromStdString(f.Message));
        item->setToolTip(kMessage, item->text(kMessage));
        item->setData(0, kMoveableRole, f.Moveable);
        item->setData(0, kPositionRole, f.Position);
    }
    // Each column before the message fits its contents; the message column takes the rest, as the
    // last section stretches.
    for (int c = 0; c < kMessage; ++c) list_->resizeColumnToContents(c);
}
