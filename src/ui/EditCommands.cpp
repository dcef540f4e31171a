/*
 * Undo commands for edits of a moveable's working set through an EditHost. Each command's Apply
 * selects its moveable, runs its edit and asks the host to show the position. When no working set
 * comes back or the edit fails, the command marks itself obsolete instead. StateID edits at one
 * place merge into one step, and Import keeps both animations so undo and redo each put one back
 * whole.
 */
#include "anim/working.h"
#include "ui/EditCommands.h"

#include <utility>

#include "anim/edit.h"

namespace {

// Selects the command's moveable, edits its working set and shows position; a command that
// cannot be applied any more leaves the stack.
template <class Edit>
void Apply(QUndoCommand& command, EditHost& host, int32_t moveable, int32_t position,
           EditHost::Show how, Edit edit) {
    WorkingSet* ws = host.SelectMoveable(moveable);
    // An obsolete command is removed by QUndoStack, so a step that changed nothing never stays on
    // the stack.
    if (!ws || !edit(*ws)) {
        command.setObsolete(true);
        return;
    }
    host.ShowEdit(position, how);
}

}  // namespace

SwapCommand::SwapCommand(EditHost& host, int32_t moveable, int32_t from, int32_t to,
                         const QString& text)
    : QUndoCommand(text), host_(host), moveable_(moveable), from_(from), to_(to) {}

// shown is the position the host shows after swapping from_ and to_.
void SwapCommand::Apply(int32_t shown) {
    ::Apply(*this, host_, moveable_, shown, EditHost::Show::Line,
            [this](WorkingSet& ws) { return SwapPositions(ws, from_, to_); });
}

StateIDCommand::StateIDCommand(EditHost& host, int32_t moveable, int32_t position, int16_t from,
                               int16_t to, int visit)
    : QUndoCommand(QStringLiteral("StateID Edit")),
      host_(host),
      moveable_(moveable),
      position_(position),
      from_(from),
      to_(to),
      visit_(visit) {}

// Successive StateID edits at the same moveable, position and visit merge into one step: the first
// from_ stays, the latest to_ is taken.
bool StateIDCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const StateIDCommand*>(other);
    if (next->moveable_ != moveable_ || next->position_ != position_ || next->visit_ != visit_) {
        return false;
    }
    to_ = next->to_;
    // Typed back to where it started: the step is no edit at all.
    setObsolete(to_ == from_);
    return true;
}

void StateIDCommand::Apply(int16_t value) {
    ::Apply(*this, host_, moveable_, position_, EditHost::Show::Typing,
            [this, value](WorkingSet& ws) { return SetStateIDAt(ws, position_, value); });
}

ImportCommand::ImportCommand(EditHost& host, int32_t moveable, int32_t position,
                             WorkAnimation before, bool keyframesChangedBefore,
                             WorkAnimation imported)
    : QUndoCommand(QStringLiteral("Import")),
      host_(host),
      moveable_(moveable),
      position_(position),
      before_(std::move(before)),
      imported_(std::move(imported)),
      keyframesChangedBefore_(keyframesChangedBefore) {}

void ImportCommand::redo() {
    // The import itself leaves the line's text until the next refresh; a redo shows it.
    Apply(imported_, true, done_ ? EditHost::Show::Line : EditHost::Show::Nothing);
    // done_ makes every later redo, after an undo, show the line.
    done_ = true;
}

void ImportCommand::undo() {
    // Undo puts back the animation as it was, with the keyframes-changed flag it had before the
    // import.
    Apply(before_, keyframesChangedBefore_, EditHost::Show::Line);
}

// The whole WorkAnimation replaces the one at position_, with keyframesChanged passed on to
// PutWorkAnimation.
void ImportCommand::Apply(const WorkAnimation& w, bool keyframesChanged, EditHost::Show how) {
    ::Apply(*this, host_, moveable_, position_, how,
            [&](WorkingSet& ws) { return PutWorkAnimation(ws, position_, w, keyframesChanged); });
}
