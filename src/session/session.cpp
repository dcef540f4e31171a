#include "session/session.h"

#include <algorithm>
#include <utility>

#include "anim/edit.h"
#include "anim/links.h"
#include "anim/numbering.h"

AnimTables TablesOf(const WadObjectSet& set) {
    return AnimTables{set.NumAnimations,       set.Animations,    set.NumStateChanges,
                      set.StateChanges,        set.NumDispatches, set.Dispatches,
                      set.NumAnimCommandWords, set.AnimCommands,  set.NumKeyframeWords,
                      set.Keyframes,           set.NumMoveables,  set.Moveables};
}

void PutTables(const AnimTables& t, WadObjectSet& set) {
    set.NumAnimations = t.NumAnimations;
    set.Animations = t.Animations;
    set.NumStateChanges = t.NumStateChanges;
    set.StateChanges = t.StateChanges;
    set.NumDispatches = t.NumDispatches;
    set.Dispatches = t.Dispatches;
    set.NumAnimCommandWords = t.NumAnimCommandWords;
    set.AnimCommands = t.AnimCommands;
    set.NumKeyframeWords = t.NumKeyframeWords;
    set.Keyframes = t.Keyframes;
    set.NumMoveables = t.NumMoveables;
    set.Moveables = t.Moveables;
}

// One undoable edit. Each belongs to the moveable selected when it was made (none for an edit
// of the tables made without a selection).
struct SetSession::Step {
    enum class Kind { Swap, StateID, Reorder, Import, Tables };
    Kind What = Kind::Swap;
    std::string Text;
    std::optional<int32_t> Moveable;
    int32_t P = 0, Q = 0;         // Swap: the two positions; StateID, Import: the position
    int16_t From = 0, To = 0;     // StateID
    int Visit = 0;                // StateID: the visit to the line it was typed in
    std::vector<int32_t> Order;   // Reorder: position p shows what position Order[p] showed
    WorkAnimation Before, After;  // Import
    bool KeyframesChangedBefore = false;
    bool Done = false;  // Import: redone once already
    int32_t NumberBefore = kNewAnimation;  // Import: the line's number before it
    AnimTables TablesBefore, TablesAfter;
};

// The steps, the next one to redo, and the step count at which the set was last saved (-1: a
// state no undo or redo can reach).
struct SetSession::History {
    std::vector<std::unique_ptr<Step>> Steps;
    int Index = 0;
    int Clean = 0;

    void Clear() {
        Steps.clear();
        Index = 0;
        Clean = 0;
    }
    // Removes the step at i that could not be applied.
    void Drop(int i) {
        Steps.erase(Steps.begin() + i);
        if (Clean > i) Clean = -1;
    }
};

SetSession::SetSession() : history_(std::make_unique<History>()) {}
SetSession::~SetSession() = default;

std::vector<Leftover> SetSession::LeftoversOf(const std::string& name) {
    return FindSaveLeftovers(BasePathFromName(name));
}

bool SetSession::Open(const std::string& name, SetError& err) {
    if (!LoadObjectSet(name, set_, sampleToInfo_, err)) return false;
    ++loads_;
    Deselect();
    history_->Clear();
    savedDigests_ = SetDigests(set_.WadData);
    savedLinkProblems_ = CountLinkProblems(set_.WadData);
    storedNumbers_.clear();
    return true;
}

void SetSession::Close() {
    set_ = ObjectSet{};
    sampleToInfo_ = SampleToInfoTable{};
    ++loads_;
    Deselect();
    history_->Clear();
    savedDigests_.clear();
    savedLinkProblems_ = 0;
    storedNumbers_.clear();
}

std::string SetSession::WasPath() const {
    if (set_.BasePath.empty()) return std::string();
    // The name as it is on disk: karnak.WAS stays karnak.WAS.
    const std::string& was = set_.MemberPaths[static_cast<size_t>(Member::Was)];
    return was.empty() ? set_.BasePath + "was" : was;
}

void SetSession::StoreSelected(const StoreProgress& progress) {
    if (!selected_ || storeRunning_) return;
    storeRunning_ = true;
    StoreAnimations(work_, set_.WadData, progress, links_);
    storeRunning_ = false;
    // The run now holds the list's order: its numbers go with it, for equal animations too.
    std::vector<int32_t>& numbers = storedNumbers_[*selected_];
    numbers.clear();
    for (int32_t r = 0; r < work_.NumWorkAnims && static_cast<size_t>(r) < work_.StoredOrder.size();
         ++r) {
        numbers.push_back(SavedNumberOf(work_, work_.StoredOrder[static_cast<size_t>(r)]));
    }
}

SelectResult SetSession::Load(int32_t m) {
    static const SoundNameTable kNoNames{};
    SelectResult loaded = LoadAnimations(work_, set_.WadData, m, sampleToInfo_,
                                         soundNames_ ? *soundNames_ : kNoNames);
    selected_ = work_.CurObject > 0 ? std::optional<int32_t>(work_.CurObject - 1) : std::nullopt;
    NumberWork();
    ++visit_;  // a new selection is a new visit to every line
    return loaded;
}

SelectResult SetSession::Select(int32_t m, const StoreProgress& progress) {
    StoreSelected(progress);
    return Load(m);
}

void SetSession::NumberWork() {
    static const std::vector<uint64_t> kNone;
    if (selected_) {
        const auto stored = storedNumbers_.find(*selected_);
        if (stored != storedNumbers_.end() &&
            static_cast<int64_t>(stored->second.size()) == work_.NumWorkAnims) {
            work_.SavedNumbers = stored->second;
            return;
        }
    }
    const bool known = selected_ && static_cast<size_t>(*selected_) < savedDigests_.size();
    NumberWorkingSet(work_, known ? savedDigests_[static_cast<size_t>(*selected_)] : kNone);
}

void SetSession::SetNumber(int32_t p, int32_t number) {
    const auto index = static_cast<size_t>(work_.AnimOrder[static_cast<size_t>(p)]);
    if (work_.SavedNumbers.size() != work_.WorkAnims.size()) {
        work_.SavedNumbers.resize(work_.WorkAnims.size());
        for (size_t i = 0; i < work_.SavedNumbers.size(); ++i)
            work_.SavedNumbers[i] = static_cast<int32_t>(i);
    }
    work_.SavedNumbers[index] = number;
}

void SetSession::Deselect() {
    selected_.reset();
    work_.CurObject = 0;
    work_.NumWorkAnims = 0;
}

SelectResult SetSession::Scan(int32_t m) const {
    static const SoundNameTable kNoNames{};
    WorkingSet scratch;
    return LoadAnimations(scratch, set_.WadData, m, sampleToInfo_,
                          soundNames_ ? *soundNames_ : kNoNames);
}

bool SetSession::Export(int32_t p, const std::string& path, FileError& err) const {
    return ExportAnimation(work_, p, path, err);
}

EditOutcome SetSession::Swap(int32_t p, int32_t q, const std::string& text) {
    if (!selected_ || p == q || !WorkAnimAt(work_, p) || !WorkAnimAt(work_, q)) return {};
    auto step = std::make_unique<Step>();
    step->What = Step::Kind::Swap;
    step->Text = text;
    step->P = p;
    step->Q = q;
    return Push(std::move(step));
}

EditOutcome SetSession::SetStateID(int32_t p, int16_t value) {
    const WorkAnimation* w = WorkAnimAt(work_, p);
    if (!selected_ || !w || w->Animation.StateID() == value) return {};
    auto step = std::make_unique<Step>();
    step->What = Step::Kind::StateID;
    step->Text = "StateID Edit";
    step->P = p;
    step->From = w->Animation.StateID();
    step->To = value;
    step->Visit = visit_;
    return Push(std::move(step));
}

EditOutcome SetSession::Reorder(const std::vector<int32_t>& order) {
    if (!selected_ || order.size() != work_.AnimOrder.size() ||
        static_cast<int64_t>(order.size()) != work_.NumWorkAnims) {
        return {};
    }
    std::vector<bool> seen(order.size());
    for (const int32_t i : order) {
        if (i < 0 || static_cast<size_t>(i) >= order.size() || seen[static_cast<size_t>(i)]) {
            return {};
        }
        seen[static_cast<size_t>(i)] = true;
    }
    if (order == work_.AnimOrder) return {};
    // Kept as a move of list positions, as the other steps are: an undo after the moveable was
    // stored and extracted again finds the list in the stored order.
    std::vector<int32_t> moves(order.size());
    for (size_t p = 0; p < order.size(); ++p) {
        const auto from = std::find(work_.AnimOrder.begin(), work_.AnimOrder.end(), order[p]);
        moves[p] = static_cast<int32_t>(from - work_.AnimOrder.begin());
    }
    auto step = std::make_unique<Step>();
    step->What = Step::Kind::Reorder;
    step->Text = "Reorder";
    step->Order = std::move(moves);
    return Push(std::move(step));
}

EditOutcome SetSession::Import(int32_t p, WorkAnimation imported) {
    const WorkAnimation* w = WorkAnimAt(work_, p);
    if (!selected_ || !w) return {};
    auto step = std::make_unique<Step>();
    step->What = Step::Kind::Import;
    step->Text = "Import";
    step->P = p;
    step->Before = *w;
    step->NumberBefore = SavedNumberOf(work_, work_.AnimOrder[static_cast<size_t>(p)]);
    step->KeyframesChangedBefore = work_.KeyframesChanged;
    step->After = std::move(imported);
    return Push(std::move(step));
}

EditOutcome SetSession::ImportFile(int32_t p, const std::string& path, FileError& err) {
    if (!selected_ || !WorkAnimAt(work_, p)) return {};
    WorkAnimation imported;
    if (!ReadTransferFile(path, imported, err)) return {};
    return Import(p, std::move(imported));
}

EditOutcome SetSession::EditTables(const std::string& text, const TableEdit& edit,
                                   const StoreProgress& progress) {
    if (storeRunning_ || !HasSet()) return {};
    StoreSelected(progress);
    auto step = std::make_unique<Step>();
    step->What = Step::Kind::Tables;
    step->Text = text;
    step->TablesBefore = TablesOf(set_.WadData);
    const auto numbersBefore = storedNumbers_;
    // The runs change as a whole: their animations are known again by what they are.
    storedNumbers_.clear();
    if (!edit(set_.WadData)) {
        storedNumbers_ = numbersBefore;
        // The edit promised to leave the set as it was; the tables are put back all the same.
        PutTables(step->TablesBefore, set_.WadData);
        return {};
    }
    step->TablesAfter = TablesOf(set_.WadData);
    step->Moveable = selected_;
    EditOutcome outcome;
    outcome.Done = true;
    if (selected_) outcome.Selected = Load(*selected_);
    History& h = *history_;
    h.Steps.resize(static_cast<size_t>(h.Index));
    if (h.Clean > h.Index) h.Clean = -1;
    h.Steps.push_back(std::move(step));
    ++h.Index;
    return outcome;
}

bool SetSession::Reach(int32_t moveable, const StoreProgress& progress, EditOutcome& outcome) {
    if (selected_ == moveable) return true;
    if (storeRunning_ || moveable < 0 ||
        static_cast<size_t>(moveable) >= set_.WadData.Moveables.size() ||
        moveable >= set_.WadData.NumMoveables) {
        return false;
    }
    outcome.Selected = Select(moveable, progress);
    return selected_ == moveable;
}

EditOutcome SetSession::Run(Step& s, bool undo, const StoreProgress& progress) {
    EditOutcome outcome;
    if (s.Moveable && !Reach(*s.Moveable, progress, outcome)) return outcome;
    bool applied = false;
    switch (s.What) {
        case Step::Kind::Swap:
            applied = SwapPositions(work_, s.P, s.Q);
            outcome.Position = undo ? s.P : s.Q;
            outcome.Show = EditShow::Line;
            break;
        case Step::Kind::StateID:
            applied = SetStateIDAt(work_, s.P, undo ? s.From : s.To);
            outcome.Position = s.P;
            outcome.Show = EditShow::Typing;
            break;
        case Step::Kind::Reorder: {
            applied = s.Order.size() == work_.AnimOrder.size();
            if (!applied) break;
            const std::vector<int32_t> was = work_.AnimOrder;
            for (size_t p = 0; p < s.Order.size(); ++p) {
                const auto from = static_cast<size_t>(s.Order[p]);
                if (undo) {
                    work_.AnimOrder[from] = was[p];
                } else {
                    work_.AnimOrder[p] = was[from];
                }
            }
            outcome.Show = EditShow::Line;
            break;
        }
        case Step::Kind::Import:
            applied = undo ? PutWorkAnimation(work_, s.P, s.Before, s.KeyframesChangedBefore)
                           : PutWorkAnimation(work_, s.P, s.After, true);
            outcome.Position = s.P;
            // The import itself leaves the line's text until the next refresh; a redo shows it.
            outcome.Show = undo || s.Done ? EditShow::Line : EditShow::Nothing;
            if (!undo) s.Done = true;
            if (applied) {
                // The imported animation is new unless it is the one it replaced.
                const bool same = AnimDigest(s.Before) == AnimDigest(s.After);
                SetNumber(s.P, undo || same ? s.NumberBefore : kNewAnimation);
            }
            break;
        case Step::Kind::Tables:
            StoreSelected(progress);
            PutTables(undo ? s.TablesBefore : s.TablesAfter, set_.WadData);
            storedNumbers_.clear();
            if (selected_) outcome.Selected = Load(*selected_);
            applied = true;
            break;
    }
    outcome.Done = applied;
    return outcome;
}

EditOutcome SetSession::Push(std::unique_ptr<Step> step) {
    History& h = *history_;
    h.Steps.resize(static_cast<size_t>(h.Index));
    if (h.Clean > h.Index) h.Clean = -1;
    step->Moveable = selected_;
    Step* top = h.Index > 0 ? h.Steps.back().get() : nullptr;
    // The keystrokes of one visit to a line are one step, unless the set was saved in between.
    if (top && step->What == Step::Kind::StateID && top->What == Step::Kind::StateID &&
        top->Moveable == step->Moveable && top->P == step->P && top->Visit == step->Visit &&
        h.Clean != h.Index) {
        EditOutcome outcome = Run(*step, false, {});
        if (!outcome.Done) return outcome;
        top->To = step->To;
        if (top->To == top->From) {
            // Typed back to where it started: the step is no edit at all.
            h.Steps.pop_back();
            --h.Index;
        }
        return outcome;
    }
    EditOutcome outcome = Run(*step, false, {});
    if (!outcome.Done) return outcome;
    h.Steps.push_back(std::move(step));
    ++h.Index;
    return outcome;
}

bool SetSession::CanUndo() const {
    return history_->Index > 0;
}

bool SetSession::CanRedo() const {
    return history_->Index < static_cast<int>(history_->Steps.size());
}

std::string SetSession::UndoText() const {
    return CanUndo() ? history_->Steps[static_cast<size_t>(history_->Index - 1)]->Text
                     : std::string();
}

std::string SetSession::RedoText() const {
    return CanRedo() ? history_->Steps[static_cast<size_t>(history_->Index)]->Text : std::string();
}

EditOutcome SetSession::Undo(const StoreProgress& progress) {
    History& h = *history_;
    if (!CanUndo() || storeRunning_) return {};
    const int i = h.Index - 1;
    EditOutcome outcome = Run(*h.Steps[static_cast<size_t>(i)], true, progress);
    if (!outcome.Done) h.Drop(i);
    h.Index = i;
    return outcome;
}

EditOutcome SetSession::Redo(const StoreProgress& progress) {
    History& h = *history_;
    if (!CanRedo() || storeRunning_) return {};
    const int i = h.Index;
    EditOutcome outcome = Run(*h.Steps[static_cast<size_t>(i)], false, progress);
    if (outcome.Done) {
        h.Index = i + 1;
    } else {
        h.Drop(i);
    }
    return outcome;
}

void SetSession::MarkSaved() {
    history_->Clean = history_->Index;
}

bool SetSession::HasUnsavedEdits() const {
    return history_->Clean != history_->Index;
}

bool SetSession::SaveAs(const std::string& name, SetError& err, std::vector<std::string>* notes) {
    if (storeRunning_) {
        err.Error.Description = "a write-back is under way";
        return false;
    }
    const std::string path = SaveAsName(name);
    // The edits are stored into the set first, so the files hold all of them; a failed save
    // takes the store back, so the session stays as it was.
    std::optional<AnimTables> tables;
    std::optional<WorkingSet> work;
    const auto numbers = storedNumbers_;
    if (selected_) {
        tables = TablesOf(set_.WadData);
        work = work_;
        StoreSelected();
    }
    if (!SaveObjectSet(path, set_, err, notes)) {
        if (tables) PutTables(*tables, set_.WadData);
        if (work) work_ = std::move(*work);
        storedNumbers_ = numbers;
        return false;
    }
    MarkSaved();
    storedNumbers_.clear();
    // The saved set is what the numbers count from now: the stored list reads 0, 1, 2, ...
    savedDigests_ = SetDigests(set_.WadData);
    savedLinkProblems_ = CountLinkProblems(set_.WadData);
    if (selected_) {
        work_.SavedNumbers.assign(work_.WorkAnims.size(), kNewAnimation);
        for (size_t r = 0; r < work_.StoredOrder.size(); ++r) {
            const auto index = static_cast<size_t>(work_.StoredOrder[r]);
            if (index < work_.SavedNumbers.size()) {
                work_.SavedNumbers[index] = static_cast<int32_t>(r);
            }
        }
    }
    return true;
}

int64_t SetSession::LinkProblemsToSave() const {
    if (!selected_) return CountLinkProblems(set_.WadData);
    // What the save would write: the working set stored into a copy, as SaveAs stores it.
    WadObjectSet wad = set_.WadData;
    WorkingSet work = work_;
    StoreAnimations(work, wad, {}, links_);
    return CountLinkProblems(wad);
}
