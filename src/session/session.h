#pragma once

// One editing session over an object set: the open set, the selected moveable and its working
// set, the write-back that stores the working set into the set, Save As, and the undo history of
// the user's edits. The window and the command line run every operation through it; it builds
// no widget and reports through return values.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "anim/load.h"
#include "anim/ranges.h"
#include "anim/scan.h"
#include "anim/store.h"
#include "anim/transfer.h"
#include "anim/working.h"
#include "model/objectset.h"
#include "model/setsave.h"

// How the caller shows an edit that an operation, an undo or a redo made.
enum class EditShow {
    Line,    // select the line at the position (its boxes follow it) and refresh the list
    Typing,  // as Line, but a StateID box whose text says the value keeps it
    Nothing  // refresh nothing: an import keeps the line's old text until the next refresh
};

// What a selection found: the sound list lines and the command scan's report.
using SelectResult = LoadResult;

// What an edit, an undo or a redo did.
struct EditOutcome {
    bool Done = false;  // false: nothing changed (nothing to undo, or the step could not apply)
    // Set when the step belonged to another moveable, which was selected first (its edits
    // stored): the caller shows the new selection before the edit.
    std::optional<SelectResult> Selected;
    int32_t Position = -1;  // the list position the edit concerns; -1 for the whole list
    EditShow Show = EditShow::Nothing;
};

// The animation tables of a set: everything an edit of the table may change. An undo step of
// such an edit keeps the tables from before and after it.
struct AnimTables {
    int32_t NumAnimations = 0;
    std::vector<WadAnimation> Animations;
    int32_t NumStateChanges = 0;
    std::vector<WadStateChange> StateChanges;
    int32_t NumDispatches = 0;
    std::vector<WadDispatch> Dispatches;
    int32_t NumAnimCommandWords = 0;
    std::vector<int16_t> AnimCommands;
    int32_t NumKeyframeWords = 0;
    std::vector<int16_t> Keyframes;
    int32_t NumMoveables = 0;
    std::vector<WadMoveable> Moveables;
};
AnimTables TablesOf(const WadObjectSet& set);
void PutTables(const AnimTables& tables, WadObjectSet& set);

// An edit of the whole set's animation tables (insert, delete, move animations, commands). It
// returns false, and must then leave the set as it was, when it cannot apply.
using TableEdit = std::function<bool(WadObjectSet&)>;

class SetSession {
  public:
    SetSession();
    ~SetSession();
    SetSession(const SetSession&) = delete;
    SetSession& operator=(const SetSession&) = delete;

    // The sound names that the command scan of a selection uses (none until given); the table
    // must outlive the session.
    void UseSoundNames(const SoundNameTable& names) { soundNames_ = &names; }
    // What a write-back does with the links into the stored moveable's animations.
    void SetLinkRule(LinkRule rule) { links_ = rule; }
    LinkRule Links() const { return links_; }

    // --- Open -----------------------------------------------------------------------------
    // Files that a save cut short left beside the set that name (any member's path) belongs to;
    // the caller asks or refuses before Open.
    static std::vector<Leftover> LeftoversOf(const std::string& name);
    // Reads the set's five files. On success the set replaces the open one, nothing is
    // selected, the history is empty and the set counts as saved; on failure the session stays
    // exactly as it was and err names the member and the problem.
    bool Open(const std::string& name, SetError& err);
    // Forgets the open set: no set, no selection, no history.
    void Close();
    bool HasSet() const { return !set_.BasePath.empty(); }
    // Counts the sets opened: a changed count means another set (or the same set read anew).
    int Loads() const { return loads_; }

    // --- Selection --------------------------------------------------------------------------
    // Stores the selected moveable's edits into the set (StoreSelected), then selects moveable
    // m and extracts its working set; an m outside the set selects nothing.
    SelectResult Select(int32_t m, const StoreProgress& progress = {});
    // Stores the working set into the set: the selection stays, and storing the same working set
    // again writes the same records (after an import the words are appended once). progress is
    // called once per stored animation and may let events run: StoreRunning() is true then.
    void StoreSelected(const StoreProgress& progress = {});
    // Loads moveable m without storing the selected one first (after StoreSelected).
    SelectResult Load(int32_t m);
    // Nothing selected any more; the working set is dropped without storing.
    void Deselect();
    std::optional<int32_t> Selected() const { return selected_; }
    // True while a write-back runs (its progress may let events run): no other operation may
    // start then.
    bool StoreRunning() const { return storeRunning_; }
    // The command scan of moveable m as a selection would make it, without selecting it.
    SelectResult Scan(int32_t m) const;

    // --- Edits of the selected moveable (each one undo step) -------------------------------
    // Up, Down and Change: the animations at list positions p and q change places.
    EditOutcome Swap(int32_t p, int32_t q, const std::string& text);
    // Sets the StateID at position p. The keystrokes of one visit to a line (see NewVisit) are
    // one step; a step typed back to where it started is no step at all.
    EditOutcome SetStateID(int32_t p, int16_t value);
    // Reorders the whole list at once: order[p] is the working animation shown at p.
    EditOutcome Reorder(const std::vector<int32_t>& order);
    // Puts the imported animation in place of the one at position p.
    EditOutcome Import(int32_t p, WorkAnimation imported);
    // Reads a transfer file and imports it at p; err on a failed read, nothing changed.
    EditOutcome ImportFile(int32_t p, const std::string& path, FileError& err);
    // Writes the animation at p to a transfer file.
    bool Export(int32_t p, const std::string& path, FileError& err) const;
    // A new visit to an animation line begins: the next StateID keystroke starts a new step.
    void NewVisit() { ++visit_; }

    // Runs an edit of the whole set's animation tables as one undo step: the selected
    // moveable's edits are stored first, then edit runs over the set, then the selected
    // moveable is extracted anew. Undo gives back the tables exactly. False (nothing changed)
    // when edit fails.
    EditOutcome EditTables(const std::string& text, const TableEdit& edit,
                           const StoreProgress& progress = {});

    // --- Undo -------------------------------------------------------------------------------
    // Undo and redo select the step's moveable first (storing the selected one, as a
    // selection does), with progress reported as for StoreSelected.
    bool CanUndo() const;
    bool CanRedo() const;
    std::string UndoText() const;  // the step's name ("Move Up"), empty when there is none
    std::string RedoText() const;
    EditOutcome Undo(const StoreProgress& progress = {});
    EditOutcome Redo(const StoreProgress& progress = {});
    // The set's state now counts as saved.
    void MarkSaved();
    // An edit since the last Open or Save As that undo has not taken back.
    bool HasUnsavedEdits() const;

    // --- Save -------------------------------------------------------------------------------
    // Stores the selected moveable's edits and writes all five files under name (".was" added
    // when missing) as one. On success the set lives at the new base path and counts as saved;
    // notes receives what the user should hear of the save. On failure err names the member and
    // the problem, and the session stays exactly as it was (the store is taken back).
    bool SaveAs(const std::string& name, SetError& err, std::vector<std::string>* notes = nullptr);
    // Links that lead nowhere (CountLinkProblems) in the set as opened or last saved, and in
    // what a save would write now (the selected moveable's edits stored into a copy).
    int64_t SavedLinkProblems() const { return savedLinkProblems_; }
    int64_t LinkProblemsToSave() const;

    // --- State --------------------------------------------------------------------------------
    const ObjectSet& Set() const { return set_; }
    const WadObjectSet& Wad() const { return set_.WadData; }
    const SampleToInfoTable& SampleToInfo() const { return sampleToInfo_; }
    const WorkingSet& Work() const { return work_; }
    // The path of the set's .was file ("" without a set).
    std::string WasPath() const;

  private:
    struct Step;
    struct History;

    // Selects step's moveable (storing the selected one) when another is selected; false when
    // it cannot be selected.
    bool Reach(int32_t moveable, const StoreProgress& progress, EditOutcome& outcome);
    EditOutcome Push(std::unique_ptr<Step> step);
    EditOutcome Run(Step& step, bool undo, const StoreProgress& progress);
    // Numbers the working set's lines by the saved set (see anim/numbering.h).
    void NumberWork();
    // Gives the line at list position p (which names a working animation) its number.
    void SetNumber(int32_t p, int32_t number);

    ObjectSet set_;
    SampleToInfoTable sampleToInfo_{};
    WorkingSet work_;
    std::optional<int32_t> selected_;
    bool storeRunning_ = false;
    LinkRule links_ = LinkRule::Stay;
    const SoundNameTable* soundNames_ = nullptr;
    int loads_ = 0;
    int visit_ = 0;
    std::unique_ptr<History> history_;
    // Per moveable, the digests of its animations in the set as opened or last saved.
    std::vector<std::vector<uint64_t>> savedDigests_;
    int64_t savedLinkProblems_ = 0;
    // Per moveable stored since the set was opened, saved or its tables edited: the numbers of
    // its run, so that equal animations keep theirs through a write-back.
    std::map<int32_t, std::vector<int32_t>> storedNumbers_;
};
