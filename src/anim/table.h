#pragma once

// Changing a moveable's animation table: delete, duplicate, insert (from this or another set)
// and move animations, with every link of the set kept.
//
// An animation is its 40-byte record with its keyframe words, its command words and its state
// changes with their dispatches: an AnimParcel. Every operation builds the moveable's new run
// as a list of parcels and one table of where each old animation index goes, and hands both to
// RebuildRun, which writes the run and maps every link of the set through that table:
// - keyframe words stay in animation order, each animation's words right after the previous
//   one's; each moveable's KeyframeOffset follows its first animation's;
// - the runs after the changed one move and their AnimIndex follows;
// - commands, state changes and dispatches of animations that remain keep their records where
//   they are; those of new animations are appended to their sections; records at the end of a
//   section that only removed animations used are dropped (so an insert followed by the delete
//   of what it inserted gives back the sections as they were);
// - nothing else in the set changes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "anim/anim.h"

// Where a link of a parcel (its NextAnimation, or a dispatch's) leads.
struct ParcelLink {
    enum Kind : uint8_t {
        Value,      // a value that leads to no animation: written as it is
        Animation,  // Target is an animation index of the set before the operation: it goes
                    // through the operation's LinkRoute table (index and entry frame)
        Parcel,     // Target is a position in the new run
    };
    Kind Type = Value;
    int32_t Target = 0;

    bool operator==(const ParcelLink& o) const { return Type == o.Type && Target == o.Target; }
};

struct ParcelDispatch {
    WadDispatch Record;  // Low, High and NextFrame as written; NextAnimation comes from Next
    ParcelLink Next;
};

struct ParcelStateChange {
    WadStateChange Record;  // StateID as written; the dispatch count and offset are set on placing
    std::vector<ParcelDispatch> Dispatches;
    int32_t DispatchHome = -1;  // see AnimParcel::CommandHome
};

struct AnimParcel {
    // Written as it is except KeyframeOffset, NextAnimation (from Next), and, unless Kept,
    // AnimCommandOffset, StateChangeOffset and NumStateChanges. NumAnimCommands is the caller's:
    // it counts the commands in CommandWords.
    WadAnimation Record;
    ParcelLink Next;
    std::vector<int16_t> KeyframeWords;
    // Kept: the animation already stands in this set and keeps its command, state change and
    // dispatch records where they are (their links are mapped like every link of the set); the
    // three members below are then ignored. Otherwise the parcel's own are placed.
    bool Kept = false;
    std::vector<int16_t> CommandWords;
    std::vector<ParcelStateChange> StateChanges;
    // Where the records lay in this set, or -1: a home that still holds exactly these records
    // is used again, and one at the very end of its section is filled again, so that an
    // animation put back after a delete gets its old records; otherwise they are appended.
    int32_t CommandHome = -1;
    int32_t StateChangeHome = -1;
};

// Where a link that led to an old animation index leads after an operation.
struct LinkRoute {
    int32_t Index = -1;  // the new index; -1: nowhere (the operation refuses such a link)
    // The entry frame (NextFrame) of such a link: kept, set to EnterFrame, or moved by the
    // difference of the two FrameStarts and kept inside FromStart .. the target's FrameEnd + 1.
    enum Frame : uint8_t { KeepFrame, SetFrame, ShiftFrame } FrameRule = KeepFrame;
    int32_t EnterFrame = 0;  // SetFrame: the frame; ShiftFrame: the new target's FrameStart
    int32_t OldStart = 0;    // ShiftFrame: the old target's FrameStart
    int32_t NewEnd = 0;      // ShiftFrame: the new target's FrameEnd
};

// One operation on one moveable's run, ready for RebuildRun.
struct TableChange {
    int32_t Moveable = 0;
    std::vector<AnimParcel> Run;  // the new run, in order
    // Per old animation index: the new index or -1 (deleted). This is the renumbering map.
    std::vector<int32_t> Renumbering;
    // Per old animation index: where links to it lead (with a redirect, a deleted animation's
    // links lead somewhere; with links staying after a move, they keep their numbers).
    std::vector<LinkRoute> Routes;
};

// What an operation gives back. Refused: nothing in the set changed, and Problems lists each
// link that cannot be kept (or says what else stands in the way).
struct TableResult {
    bool Ok = false;
    std::vector<std::string> Problems;
    bool LinkProblems = false;  // Problems are links that would lead nowhere, one a line
    std::vector<int32_t> Renumbering;  // per old animation index: new index or -1
};

// Where moveable m's run starts, also when it has none: its AnimIndex, or else where the next
// run starts (the end of the table when none follows).
int32_t RunStart(const WadObjectSet& set, int32_t m);

// Why the set's tables cannot take a table change, or empty: counts that differ from what the
// arrays hold, runs whose start indexes decrease, a run whose keyframe words do not follow
// animation order.
std::string TableProblem(const WadObjectSet& set, int32_t m);

// Rebuilds moveable change.Moveable's run from change.Run and maps every link of the set
// through change.Routes (see the top of this file). Refuses (and changes nothing) when the
// set's tables cannot take it or the result would not fit the file's fields.
TableResult RebuildRun(WadObjectSet& set, const TableChange& change);

// The change that leaves moveable m's run as it is: its animations as kept parcels, every index
// and link where it is. A caller replaces a parcel by an edited one (ParcelOf(set, a, false)
// with, say, other CommandWords and NumAnimCommands) and hands the change to RebuildRun; the
// records that did not change are found at their homes again, the others are appended.
TableChange UnchangedRun(const WadObjectSet& set, int32_t m);

// The parcel of animation a of set, its links as Animation or Value links; with kept, a parcel
// that keeps its records in set (only the record, its links and keyframe words are filled).
AnimParcel ParcelOf(const WadObjectSet& set, int32_t a, bool kept);

// The words of the commands of record a: NumAnimCommands commands from AnimCommandOffset, each
// as long as its opcode says (an unknown opcode counts as one word), inside AnimCommands.
struct WordRange {
    int64_t First = 0;
    int64_t Count = 0;
};
WordRange CommandRange(const WadObjectSet& set, const WadAnimation& a);

// The operations. Positions are list positions of moveable m, from 0; a redirect is a position
// of the list after the operation (for delete: of the list before it, not one deleted), where
// links that would lead nowhere lead instead, entering at its FrameStart.
TableResult DeleteAnimations(WadObjectSet& set, int32_t m, const std::vector<int32_t>& positions,
                             std::optional<int32_t> redirect = std::nullopt);
// Copies the animation at p to position at (default p + 1) of the new list.
TableResult DuplicateAnimation(WadObjectSet& set, int32_t m, int32_t p,
                               std::optional<int32_t> at = std::nullopt);

struct InsertRequest {
    const WadObjectSet* Source = nullptr;  // may be the destination set itself
    int32_t SourceMoveable = 0;
    std::vector<int32_t> Positions;  // of the source moveable; empty: all of them, in order
    std::optional<int32_t> At;       // position in the destination's list; default: the end
    bool Replace = false;            // the inserted animations become the whole run
    std::optional<int32_t> Redirect;
};
TableResult InsertAnimations(WadObjectSet& set, int32_t m, const InsertRequest& request);

// Moves the animation at p to position q (the others between close up). With LinkRule::Follow
// every link keeps leading to the same animation; with Stay links keep their numbers.
TableResult MoveAnimation(WadObjectSet& set, int32_t m, int32_t p, int32_t q, LinkRule links);

// The renumbering map as JSON: {"animations":[new index or null, ...]}.
std::string RenumberingJson(const std::vector<int32_t>& renumbering);
