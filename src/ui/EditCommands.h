#pragma once

// The undoable edits of the animation list, one command per user action. Each command belongs
// to the moveable that was selected when it was made: undoing or redoing it first selects that
// moveable (which writes back the one selected now, as a click does) and then edits the working
// set by list position through the same functions as the command line.

#include <QUndoCommand>
#include <cstdint>

#include "anim/working.h"

// What the commands need from the window.
class EditHost {
  public:
    // How the window shows an edit at a list position.
    enum class Show {
        Line,    // select the line (both boxes follow it) and refresh the list
        Typing,  // as Line, but leave the StateID box alone while its text says the value
        Nothing  // refresh nothing: an import keeps the line's old text until the next refresh
    };

    virtual ~EditHost() = default;
    // The working set of moveable m, selected first when another one is; nullptr when m cannot
    // be selected.
    virtual WorkingSet* SelectMoveable(int32_t m) = 0;
    virtual void ShowEdit(int32_t position, Show how) = 0;
};

// Up, Down and Change: the animations at two list positions change places.
class SwapCommand : public QUndoCommand {
  public:
    SwapCommand(EditHost& host, int32_t moveable, int32_t from, int32_t to, const QString& text);
    void redo() override { Apply(to_); }
    void undo() override { Apply(from_); }

  private:
    void Apply(int32_t shown);

    EditHost& host_;
    int32_t moveable_, from_, to_;
};

// A StateID typed into the box. The keystrokes of one visit to a line make one step.
class StateIDCommand : public QUndoCommand {
  public:
    StateIDCommand(EditHost& host, int32_t moveable, int32_t position, int16_t from, int16_t to,
                   int visit);
    void redo() override { Apply(to_); }
    void undo() override { Apply(from_); }
    int id() const override { return kId; }
    bool mergeWith(const QUndoCommand* other) override;

  private:
    static constexpr int kId = 1;
    void Apply(int16_t value);

    EditHost& host_;
    int32_t moveable_, position_;
    int16_t from_, to_;
    int visit_;
};

// An animation read from a transfer file in place of the one at a list position.
class ImportCommand : public QUndoCommand {
  public:
    ImportCommand(EditHost& host, int32_t moveable, int32_t position, WorkAnimation before,
                  bool keyframesChangedBefore, WorkAnimation imported);
    void redo() override;
    void undo() override;

  private:
    void Apply(const WorkAnimation& w, bool keyframesChanged, EditHost::Show how);

    EditHost& host_;
    int32_t moveable_, position_;
    WorkAnimation before_, imported_;
    bool keyframesChangedBefore_;
    bool done_ = false;
};
