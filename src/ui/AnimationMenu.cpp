/*
 * Gives the main window its Animation menu, the animation list's context menu, drag moves in the
 * list and the Export/Import enabling. Each command checks its selection, through Selection or on
 * its own, then hands a table operation to Run. Run applies the operation through the window's
 * EditTables, selects a line and reports the new count in the note. Delete and Insert may open a
 * dialog that holds a callback; the dialog calls it again with the user's choice and gets back the
 * problems, empty on success. A dragged line is checked in eventFilter, its place worked out by
 * DropTarget and moved by Move after the drop event has returned. Each command and drag checks
 * StoreRunning before it starts.
 */
#include "ui/AnimationMenu.h"

#include <QAction>
#include <QDataStream>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "anim/ranges.h"
#include "anim/working.h"
#include "ui/ListBox.h"
#include "ui/LocalPaths.h"
#include "ui/SetFiles.h"
#include "ui/Main_Frm.h"
#include "ui/TableDialogs.h"
#include "ui/TextNumbers.h"
#include "ui/WindowNotes.h"

namespace {

// The MIME type Qt item views give dragged items; a drag that carries anything else is not a line
// of this list.
constexpr const char* kItemData = "application/x-qabstractitemmodeldatalist";

// The row and text of the one line a drag from a list carries, or row -1.
std::pair<int, QString> DraggedLine(const QMimeData* data) {
    if (!data || !data->hasFormat(QLatin1String(kItemData))) return {-1, QString()};
    QByteArray bytes = data->data(QLatin1String(kItemData));
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    int row = -1, column = -1;
    QMap<int, QVariant> roles;
    // Qt writes row, column and a map of roles for each dragged item. Reading one item and
    // requiring the stream's end rejects drags of several lines as well as damaged data, so only a
    // one-line drag yields a row.
    stream >> row >> column >> roles;
    if (stream.status() != QDataStream::Ok || !stream.atEnd()) return {-1, QString()};
    return {row, roles.value(Qt::DisplayRole).toString()};
}

// Count with its noun, plural unless exactly one: 1 gives "1 animation", 0 gives "0 animations".
QString Plural(int32_t n, const char* what) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(what) +
           QLatin1String(n == 1 ? "" : "s");
}

}  // namespace

AnimationMenu::AnimationMenu(Main_Frm& window) : QObject(&window), w_(window) {
    menu_ = new QMenu(QLatin1String("&Animation"), &window);
    menu_->setObjectName(QLatin1String("Mnu_Animation"));
    QMenuBar* bar = window.menuBar();
    auto* options = window.findChild<QMenu*>(QLatin1String("Mnu_Options"));
    // With no Options menu found, a null before puts the menu at the end of the bar.
    bar->insertMenu(options ? options->menuAction() : nullptr, menu_);

    // Adds one action to menu_ with its object name, caption and shortcut, and connects it to a
    // member handler.
    const auto item = [this](const char* name, const char* caption, const QKeySequence& keys,
                             void (AnimationMenu::*handler)()) {
        QAction* a = menu_->addAction(QLatin1String(caption));
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    duplicate_ = item("Mnu_Animation_Duplicate", "&Duplicate", QKeySequence(Qt::CTRL | Qt::Key_D),
                      &AnimationMenu::Mnu_Animation_Duplicate_Click);
    delete_ = item("Mnu_Animation_Delete", "De&lete...", QKeySequence(Qt::Key_Delete),
                   &AnimationMenu::Mnu_Animation_Delete_Click);
    insert_ = item("Mnu_Animation_Insert", "&Insert from set...", QKeySequence(),
                   &AnimationMenu::Mnu_Animation_Insert_Click);
    move_ = item("Mnu_Animation_Move", "&Move to Position", QKeySequence(),
                 &AnimationMenu::Mnu_Animation_Move_Click);
    // Ctrl+D works window-wide; Del only in the list, so that it still deletes text in a box.
    window.addAction(duplicate_);
    delete_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ListBox* list = window.AniLst;
    list->addAction(delete_);
    // The same commands on the list's context menu.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    // With ActionsContextMenu the list's own actions make its context menu, so delete_, added
    // above, shows there too, along with these three.
    list->addActions({duplicate_, insert_, move_});

    // A line dragged to another place moves its animation; the list never reorders its own
    // lines (the drop is taken here and the list shown anew from the set).
    list->setDragEnabled(true);
    // InternalMove lets the list start drags of its lines and draw the drop indicator; the filter
    // on the viewport takes the drop before the list can move an item itself.
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    // Drag and drop events arrive at the viewport, not at the list widget, so the filter sits
    // there.
    list->viewport()->installEventFilter(this);

    // A selection change, a model reset and removed rows each recompute Export and Import, so the
    // buttons also follow refills of the list.
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list->model(), &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
    connect(list->model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

void AnimationMenu::UpdateButtons() {
    // Both act on the selected line: they are there whenever one is.
    const bool line = WorkAnimAt(w_.session_.Work(), w_.AniLst->ListIndex()) != nullptr;
    w_.Export->setEnabled(line);
    w_.Import->setEnabled(line);
}

// p and m are filled before any check. A running store refuses silently, while a missing moveable
// (m is -1) or line beeps and leaves a note.
bool AnimationMenu::Selection(int32_t& m, int32_t& p) {
    p = w_.AniLst->ListIndex();
    m = w_.session_.Selected().value_or(-1);
    if (w_.session_.StoreRunning()) return false;
    if (m < 0 || !WorkAnimAt(w_.session_.Work(), p)) {
        w_.services_.Beep();
        w_.Note->Refuse(QLatin1String("Select an animation first."));
        return false;
    }
    return true;
}

TableResult AnimationMenu::Run(const std::string& text, const Operation& op, int32_t select) {
    TableResult result;
    bool ran = false;
    // op runs only if EditTables calls back; its Ok tells EditTables whether to keep the change,
    // and ran records that it was called at all.
    const bool done = w_.EditTables(text, [&](WadObjectSet& wad) {
        ran = true;
        result = op(wad);
        return result.Ok;
    });
    // Not run at all (the list is being stored): a refusal with its reason, so that a dialog
    // waiting on it stays open rather than closing as if it were done.
    if (!ran) result.Problems = {"the set cannot be changed now; try again"};
    // A refused or failed edit returns here with no note, reselection or count; the callers show
    // its problems.
    if (!done) return result;
    w_.Note->Accepted();
    const int count = w_.AniLst->count();
    if (count > 0) w_.SelectAniLine(std::clamp(select, 0, count - 1));
    // The note names the step and the new count, e.g. "Duplicate: 6 animations now".
    w_.Note->Say(QString::fromStdString(text) + QLatin1String(": ") +
                 Plural(count, "animation") + QLatin1String(" now"));
    return result;
}

void AnimationMenu::Mnu_Animation_Duplicate_Click() {
    int32_t m = 0, p = 0;
    if (!Selection(m, p)) return;
    const TableResult r = Run(
        "Duplicate", [&](WadObjectSet& wad) { return DuplicateAnimation(wad, m, p); }, p + 1);
    if (!r.Ok) {
        w_.ShowMessage(QLatin1String("The animation cannot be duplicated:\n") +
                       QString::fromStdString(r.Problems.empty() ? "" : r.Problems.front()));
    }
}

void AnimationMenu::Mnu_Animation_Delete_Click() {
    int32_t m = 0, p = 0;
    if (!Selection(m, p)) return;
    // One attempt deletes line p of moveable m, passing redirect for the links that lead to it. m
    // and p are captured by value so the dialog can call it after this handler has returned.
    const auto attempt = [this, m, p](std::optional<int32_t> redirect) {
        return Run(
            "Delete",
            [&](WadObjectSet& wad) { return DeleteAnimations(wad, m, {p}, redirect); }, p);
    };
    const TableResult r = attempt(std::nullopt);
    if (r.Ok) return;
    // Problems other than links are not something the dialog can settle, so all of them are listed
    // in one message.
    if (!r.LinkProblems) {
        QString text = QLatin1String("The animation cannot be deleted:");
        for (const std::string& problem : r.Problems)
            text += QLatin1Char('\n') + QString::fromStdString(problem);
        w_.ShowMessage(text);
        return;
    }
    // Links lead to it: the dialog lists them and asks where they go instead.
    auto* dialog = new DeleteDialog(
        p, w_.AniLst->count(), r.Problems,
        [attempt](int32_t redirect) {
            // Each choice made in the dialog tries the delete again; an empty list tells the
            // dialog the delete was done.
            const TableResult again = attempt(redirect);
            return again.Ok ? std::vector<std::string>{} : again.Problems;
        },
        &w_);
    // open() shows the dialog window-modal and returns at once; it is parented to the window, not
    // to this handler.
    dialog->open();
}

void AnimationMenu::Mnu_Animation_Insert_Click() {
    // Insert needs a selected moveable but no selected line, so it makes its own checks rather
    // than going through Selection.
    if (w_.session_.StoreRunning()) return;
    const int32_t m = w_.session_.Selected().value_or(-1);
    if (m < 0) {
        w_.services_.Beep();
        w_.Note->Refuse(QLatin1String("Select the object to insert into first."));
        return;
    }
    FileDialog chooser;
    chooser.Filter = w_.FM.Filter;
    // The chooser starts in the folder of the set that is open.
    chooser.InitialFolder = QFileInfo(w_.SetFileName()).absolutePath();
    const QString name = w_.services_.OpenFileDialog(chooser);
    if (name.isEmpty()) return;
    auto source = std::make_unique<SetSession>();
    SetError err;
    // The source set gets a session of its own; on failure err gives the file and the reason.
    if (!source->Open(LocalPath(name), err)) {
        w_.ShowMessage(QLatin1String("The set to insert from cannot be opened.\n") +
                       QString::fromStdString(err.Error.File + ": " + err.Error.Description));
        return;
    }
    auto* dialog = new InsertDialog(
        std::move(source), QFileInfo(name).fileName(), w_.catalogue_, w_.AniLst->count(),
        [this, m](const InsertRequest& request) {
            const int32_t first = request.Replace ? 0 : request.At.value_or(0);
            const TableResult r = Run(
                request.Replace ? "Replace All" : "Insert",
                [&](WadObjectSet& wad) { return InsertAnimations(wad, m, request); }, first);
            return r.Ok ? std::vector<std::string>{} : r.Problems;
        },
        &w_);
    dialog->open();
}

void AnimationMenu::Mnu_Animation_Move_Click() {
    int32_t m = 0, p = 0;
    if (!Selection(m, p)) return;
    // The text of the AniID box is checked against the list's count; a bad entry gives no Position
    // and a Problem for the note.
    const TypedPosition target =
        TargetPosition(w_.AniID->text().toStdString(), w_.AniLst->count());
    if (!target.Position) {
        w_.services_.Beep();
        w_.Note->Refuse(QString::fromStdString(target.Problem));
        return;
    }
    Move(p, *target.Position);
}

bool AnimationMenu::Move(int32_t p, int32_t q) {
    const int32_t m = w_.session_.Selected().value_or(-1);
    // Also reached from a queued drop, so everything is checked again: the store may have started,
    // the selection changed or the list been refilled since the drag. p == q is no move and
    // returns false.
    if (w_.session_.StoreRunning() || m < 0 || p == q || !WorkAnimAt(w_.session_.Work(), p) ||
        !WorkAnimAt(w_.session_.Work(), q)) {
        return false;
    }
    const LinkRule links = w_.Links();
    const TableResult r = Run(
        "Move to Position " + std::to_string(q),
        [&](WadObjectSet& wad) { return MoveAnimation(wad, m, p, q, links); }, q);
    // A refusal that carries no problem shows no message.
    if (!r.Ok && !r.Problems.empty())
        w_.ShowMessage(QLatin1String("The animation cannot be moved:\n") +
                       QString::fromStdString(r.Problems.front()));
    return r.Ok;
}

int32_t AnimationMenu::DropTarget(const QPoint& pos, int32_t from) const {
    ListBox* list = w_.AniLst;
    const QModelIndex index = list->indexAt(pos);
    // Dropped below the last line: to the end.
    int32_t before = list->count();
    // The half of the line it lands in decides: above the middle of row 3 means before 3, below it
    // before 4.
    if (index.isValid()) {
        const QRect r = list->visualRect(index);
        before = pos.y() < r.center().y() ? index.row() : index.row() + 1;
    }
    // Lines after the dragged one move up once it is taken out: from 2, dropped before row 5,
    // gives 4; dropped before row 1 gives 1; dropped just above or just below itself gives 2,
    // which Move turns down as no move.
    return before > from ? before - 1 : before;
}

bool AnimationMenu::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drag = static_cast<QDropEvent*>(event);
    ListBox* list = w_.AniLst;
    // Only the selected line of this list, as the drag took it.
    const auto [row, text] = DraggedLine(drag->mimeData());
    const int p = list->ListIndex();
    // The drag must carry one line whose row and text match this list's selected line, so drags
    // from elsewhere, or of a line that is no longer selected, are ignored; returning true keeps
    // the list from handling them.
    const bool line = row >= 0 && row == p && list->item(p) && list->item(p)->text() == text &&
                      !w_.session_.StoreRunning();
    if (!line) {
        drag->ignore();
        return true;
    }
    if (type != QEvent::Drop) {
        // The list draws where the line would go for its own drags.
        if (drag->source() == list) return false;
        drag->acceptProposedAction();
        return true;
    }
    // position() is in viewport coordinates, as DropTarget expects.
    const int32_t q = DropTarget(drag->position().toPoint(), p);
    // Nothing for the list itself to remove or insert: it is filled anew from the set.
    drag->setDropAction(Qt::IgnoreAction);
    drag->accept();
    // Not while the list's drag is still being finished.
    QMetaObject::invokeMethod(
        this, [this, p, q] { Move(p, q); }, Qt::QueuedConnection);
    // Returning true keeps the drop from the list.
    return true;
}
