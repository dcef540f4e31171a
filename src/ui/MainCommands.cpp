// The window's commands about animation commands and the checker: File > Check set... and
// Edit > Commands....

#include <QFileInfo>
#include <functional>

#include "anim/commandedit.h"
#include "anim/commands.h"
#include "anim/setcheck.h"
#include "anim/setcommands.h"
#include "base/tablesizes.h"
#include "ui/CheckSetDialog.h"
#include "ui/CodePage.h"
#include "ui/CommandsDialog.h"
#include "ui/ListBox.h"
#include "ui/Main_Frm.h"

namespace {

// A sound ID typed into a box: a whole number; the core says whether it is one it takes.
std::optional<int32_t> SoundIDText(const QString& text) {
    // Trimming lets spaces around the number pass, so " 12 " gives 12; an empty text, a fraction
    // or a value beyond int leaves ok false and gives no ID at all.
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return id;
}

// The range shown runs from 0 to kNumSoundIDs - 1; the typed text is quoted as it stands,
// untrimmed.
QString NotASoundID(const QString& text) {
    return QLatin1String("\"") + text + QLatin1String("\" is no sound ID (0 to ") +
           QString::number(kNumSoundIDs - 1) + QLatin1Char(')');
}

}  // namespace

// Refused without a set, and while a write-back lets events run, because storing the selected
// moveable now would start a second write-back inside the first.
void Main_Frm::Mnu_File_Check_Click() {
    if (!session_.HasSet() || session_.StoreRunning()) return;
    // The check reads the set as stored: the selected moveable's edits go in first, as a
    // selection of another moveable would store them.
    session_.StoreSelected();
    // Findings about files left by a cut-short save come first in the dialog, followed by the
    // findings of the check of the stored set.
    std::vector<Finding> findings = SaveLeftoverFindings(session_.WasPath());
    const std::vector<Finding> more = CheckObjectSet(session_.Set());
    findings.insert(findings.end(), more.begin(), more.end());
    // The dialog is made once and kept; connecting only at creation keeps a second Check from
    // running GoToLink twice for one activation.
    if (!CheckDialog) {
        CheckDialog = new CheckSetDialog(this);
        // A finding about the whole moveable (position -1) selects the moveable alone.
        connect(CheckDialog, &CheckSetDialog::FindingActivated, this,
                [this](int moveable, int position) { GoToLink(moveable, position); });
    }
    CheckDialog->Show(QFileInfo(SetFileName()).fileName(), std::move(findings));
}

// Without a selected moveable neither the list nor the sound edits have anything to act on, so the
// dialog is not opened.
void Main_Frm::Mnu_Edit_Commands_Click() {
    if (!session_.Selected()) return;
    // The list shown is the selected animation's, as the set holds it now.
    const auto showList = [this] {
        const int32_t p = AniLst->ListIndex();
        const WorkAnimation* w = WorkAnimAt(session_.Work(), p);
        // With no valid line selected (none, or a position past the working set) the dialog shows
        // two empty texts rather than a stale list.
        if (!CommandsEditor) return;
        if (!w) {
            CommandsEditor->ShowAnimation(QString(), QString());
            return;
        }
        const std::vector<DecodedCommand> commands = DecodeCommands(session_.Wad(), w->Animation);
        CommandsEditor->ShowAnimation(FromWindows1252(AnimListLine(session_.Work(), p)),
                                      QString::fromStdString(CommandListText(commands)));
    };
    // Each edit is one undo step over the set's tables; the selected line stays selected.
    const auto run = [this, showList](const char* undoText,
                                      const std::function<CommandEditResult(WadObjectSet&)>& edit) {
        // The moveable and the line are read when the edit runs, not when the dialog opened, so an
        // edit after another click acts on what is selected then.
        const int32_t m = session_.Selected().value_or(-1);
        const int32_t p = AniLst->ListIndex();
        if (m < 0) return;
        CommandEditResult r;
        const bool done = EditTables(undoText, [&](WadObjectSet& wad) {
            r = edit(wad);
            return r.Ok;
        });
        // Reselecting the line after a done edit reruns the click handler, so the StateID box,
        // details and preview follow the changed tables; a line that no longer exists is left
        // alone.
        if (done && WorkAnimAt(session_.Work(), p)) SelectAniLine(p);
        if (!done) services_.Beep();
        // Shown even when the edit failed; if EditTables refused before running the edit, r still
        // holds its default and its message is shown as it is.
        CommandsEditor->ShowResult(QString::fromStdString(r.Message));
        showList();
    };
    // Later calls skip this block and only refresh, clear the last result and raise the dialog;
    // the connections below are made exactly once.
    if (!CommandsEditor) {
        CommandsEditor = new CommandsDialog(this);
        // The dialog is the connection's context, so the list refresh stops when the dialog is
        // destroyed.
        connect(AniLst, &QListWidget::itemSelectionChanged, CommandsEditor, showList);
        connect(CommandsEditor, &CommandsDialog::SetListRequested, this,
                [this, run](const QString& text) {
                    const int32_t m = session_.Selected().value_or(-1);
                    const int32_t p = AniLst->ListIndex();
                    // Setting the list needs a selected line; the sound edits below act over the
                    // whole moveable and need none.
                    if (!WorkAnimAt(session_.Work(), p)) return;
                    const std::string list = text.toStdString();
                    run("Set Commands", [m, p, list](WadObjectSet& wad) {
                        return SetAnimationCommandText(wad, m, p, list);
                    });
                });
        connect(CommandsEditor, &CommandsDialog::RemoveSoundRequested, this,
                [this, run](const QString& text) {
                    // A text that is no number beeps and names the text in the dialog without
                    // starting an undo step.
                    const std::optional<int32_t> id = SoundIDText(text);
                    if (!id) {
                        services_.Beep();
                        CommandsEditor->ShowResult(NotASoundID(text));
                        return;
                    }
                    const int32_t m = session_.Selected().value_or(-1);
                    run("Remove Sound", [m, id](WadObjectSet& wad) {
                        return RemoveSoundInMoveable(wad, m, *id);
                    });
                });
        connect(CommandsEditor, &CommandsDialog::ReplaceSoundRequested, this,
                [this, run](const QString& text, const QString& newText) {
                    const std::optional<int32_t> id = SoundIDText(text);
                    const std::optional<int32_t> newID = SoundIDText(newText);
                    if (!id || !newID) {
                        services_.Beep();
                        // The message names the first box that fails: when the old ID parsed, the
                        // fault lies in the new one.
                        CommandsEditor->ShowResult(NotASoundID(id ? newText : text));
                        return;
                    }
                    const int32_t m = session_.Selected().value_or(-1);
                    run("Replace Sound", [m, id, newID](WadObjectSet& wad) {
                        return ReplaceSoundInMoveable(wad, m, *id, *newID);
                    });
                });
    }
    // Each opening refreshes the list for the line selected now and clears the result of an
    // earlier edit.
    showList();
    CommandsEditor->ShowResult(QString());
    CommandsEditor->show();
    CommandsEditor->raise();
    CommandsEditor->activateWindow();
}
