#include "ui/AnimDetails.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "ui/CodePage.h"

namespace {

constexpr int kObjectRole = Qt::UserRole;
constexpr int kPositionRole = Qt::UserRole + 1;
constexpr int kSpeedDecimals = 4;

QString Number(int64_t n) {
    return QString::number(n);
}

// "2 dispatches", "1 dispatch".
QString Count(int64_t n, const char* one, const char* many) {
    return Number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// Link texts carry catalogue names, which are bytes of Windows-1252.
QString TargetText(const LinkTarget& t) {
    return FromWindows1252(t.Text);
}

QString Outside(int32_t count, const char* section) {
    if (count == 0) return QString();
    return QLatin1String(", ") + Number(count) + QLatin1String(" outside ") +
           QLatin1String(section);
}

}  // namespace

AnimDetails::AnimDetails(QWidget* parent) : QWidget(parent) {
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QLatin1String("DetailsTree"));
    tree_->setColumnCount(1);
    tree_->header()->hide();
    tree_->setRootIsDecorated(true);
    tree_->setIndentation(12);
    // Wide enough for a dispatch line that leads into the moveable ("Frames 15 to 16:
    // position 9, frame 147"); longer lines are cut short with "..." and shown whole in their
    // tips, so the area never scrolls sideways.
    tree_->setMinimumWidth(290);
    tree_->setTextElideMode(Qt::ElideRight);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree_->header()->setStretchLastSection(true);
    tree_->header()->setSectionResizeMode(QHeaderView::Stretch);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    // itemActivated comes from a double-click (or the style's click) and from Enter.
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QVariant object = item->data(0, kObjectRole);
        if (object.isValid())
            emit LinkActivated(object.toInt(), item->data(0, kPositionRole).toInt());
    });
}

QTreeWidgetItem* AnimDetails::Add(QTreeWidgetItem* parent, const QString& text) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, text);
    // A line wider than the area is cut short at its end; the tip holds all of it.
    item->setToolTip(0, text);
    return item;
}

QTreeWidgetItem* AnimDetails::AddLink(QTreeWidgetItem* parent, const QString& text,
                                      const LinkTarget& t) {
    QTreeWidgetItem* item = Add(parent, text);
    // Only a link into some moveable can be followed.
    if (t.Object >= 0) {
        item->setData(0, kObjectRole, t.Object);
        item->setData(0, kPositionRole, t.Position);
        item->setToolTip(0, text + QLatin1String("\nDouble-click or press Enter to select it"));
    }
    return item;
}

void AnimDetails::Show(const std::optional<AnimationDetails>& details) {
    tree_->clear();
    if (!details) return;
    const AnimationDetails& d = *details;
    // Counted from 0 as the preview counts them ("frame F of N"), then as the file has them.
    Add(nullptr, QLatin1String("Frames: frame 0 to ") +
                     Number(std::max<int64_t>(d.FrameCount, 1) - 1) +
                     QLatin1String(" (file frames ") + Number(d.FrameStart) +
                     QLatin1String(" to ") + Number(d.FrameEnd) + QLatin1Char(')'));
    Add(nullptr, QLatin1String("FrameRate: ") + Number(d.FrameRate));
    Add(nullptr, QLatin1String("Keyframes held: ") + Number(d.KeyframesHeld));
    Add(nullptr,
        QLatin1String("Speed: ") + QString::fromStdString(FixedPointText(d.Speed, kSpeedDecimals)));
    Add(nullptr,
        QLatin1String("Accel: ") + QString::fromStdString(FixedPointText(d.Accel, kSpeedDecimals)));
    QTreeWidgetItem* commands =
        Add(nullptr, QLatin1String("NumAnimCommands: ") + Number(d.NumAnimCommands));
    // Sound names come from the catalogue, bytes of Windows-1252.
    for (const std::string& c : d.Commands) Add(commands, FromWindows1252(c));
    if (d.CommandsTruncated) Add(commands, QLatin1String("More commands not shown"));
    AddLink(nullptr, QLatin1String("NextAnimation: ") + TargetText(d.Next), d.Next);
    Add(nullptr, QLatin1String("NextFrame: ") + Number(d.NextFrame));
    QTreeWidgetItem* changes =
        Add(nullptr, QLatin1String("State changes: ") + Number(d.StateChanges.size()) +
                         Outside(d.StateChangesOutside, "StateChanges"));
    for (const StateChangeDetails& sc : d.StateChanges) {
        QTreeWidgetItem* change =
            Add(changes,
                QLatin1String("StateID ") + Number(sc.StateID) + QLatin1String(": ") +
                    Count(static_cast<int64_t>(sc.Dispatches.size()), "dispatch", "dispatches") +
                    Outside(sc.DispatchesOutside, "Dispatches"));
        for (const DispatchDetails& dispatch : sc.Dispatches) {
            AddLink(change,
                    QLatin1String("Frames ") + Number(dispatch.Low) + QLatin1String(" to ") +
                        Number(dispatch.High) + QLatin1String(": ") + TargetText(dispatch.Next) +
                        QLatin1String(", frame ") + Number(dispatch.NextFrame),
                    dispatch.Next);
        }
    }
    if (d.Truncated) Add(nullptr, QLatin1String("More state changes and dispatches not shown"));
    tree_->expandAll();
}

QStringList AnimDetails::Lines() const {
    QStringList lines;
    const std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item,
                                                                      int depth) {
        lines << QString(2 * depth, QLatin1Char(' ')) + item->text(0);
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) walk(tree_->topLevelItem(i), 0);
    return lines;
}
