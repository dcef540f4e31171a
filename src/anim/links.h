#pragma once

// Links between animations. An animation record names the animation that follows it
// (NextAnimation) and, through its state changes, dispatches that lead to others; both are
// absolute indexes in Animations, mostly into the moveable's own run and sometimes into another
// moveable's. This is where a reorder maps them, where they are described for the details area
// and the command line, and where the ones that lead nowhere are found.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "anim/ranges.h"
#include "anim/store.h"
#include "anim/working.h"
#include "catalogue/catalogue.h"

// Where each animation of a run of n moves when the set's order `from` becomes the list order
// `to` (both: position -> WorkAnims index): entry p is the new position of the animation that
// stands at position p now. Empty when nothing moves, or when from and to are not both
// permutations of 0 .. n - 1 (nothing is mapped then).
std::vector<int32_t> RunMoves(const std::vector<int32_t>& from, const std::vector<int32_t>& to,
                              int32_t n);

// A link value after the run's animations moved: First + p becomes First + moves[p]; values
// outside the run (negative ones and those past the end included) stay as they are.
int16_t MovedLink(int16_t link, const AnimRun& run, const std::vector<int32_t>& moves);

// Maps every link into the run through moves: the NextAnimation of every animation record and
// of every dispatch record of the set, each record once. Nothing else changes.
void MapLinks(WadObjectSet& set, const AnimRun& run, const std::vector<int32_t>& moves);

// The write-back's part with links following: maps every link into moveable's run, in set and
// in the working records, by what the list order changed since the set last took it
// (StoredOrder -> AnimOrder). Called before the records are copied, so a second write-back of
// the same order maps nothing.
void FollowLinks(WorkingSet& ws, WadObjectSet& set, const AnimRun& run);

// Where a link leads, as the user sees it.
struct LinkTarget {
    int32_t Index = 0;      // the link as stored: an absolute index in Animations
    int32_t Object = -1;    // the moveable it leads into, -1 for none
    int32_t Position = -1;  // the selected moveable: a position in its list; another: the
                            // animation's place in that moveable's animations; -1 for none
    std::string Text;       // "position 3", "object NAME, animation 7", "nowhere (index -1)";
                            // names are bytes of Windows-1252, as in the catalogue
};

struct DispatchDetails {
    int32_t Record = 0;  // index in Dispatches
    int16_t Low = 0;
    int16_t High = 0;
    LinkTarget Next;
    int32_t NextFrame = 0;
};

struct StateChangeDetails {
    int32_t Record = 0;  // index in StateChanges
    int16_t StateID = 0;
    std::vector<DispatchDetails> Dispatches;
    int32_t DispatchesOutside = 0;  // declared dispatches that lie outside Dispatches
};

// What the details area and `anims --json` show of one animation.
struct AnimationDetails {
    int32_t FrameStart = 0;
    int32_t FrameEnd = 0;
    int32_t FrameCount = 0;  // FrameEnd - FrameStart + 1
    int32_t FrameRate = 0;
    int32_t KeyframesHeld = 0;  // whole keyframes of KeyframeSize words in the words held
    int32_t Speed = 0;          // 16.16 fixed point, as stored
    int32_t Accel = 0;
    int32_t NumAnimCommands = 0;
    // The commands decoded, in order, as CommandText writes them (at most
    // kMostDescribedRecords; CommandsTruncated then).
    std::vector<std::string> Commands;
    bool CommandsTruncated = false;
    LinkTarget Next;
    int32_t NextFrame = 0;
    std::vector<StateChangeDetails> StateChanges;
    int32_t StateChangesOutside = 0;  // declared state changes that lie outside StateChanges
    // The state changes and dispatches stop after kMostDescribedRecords of them: real
    // animations have a few dozen, but a hostile set could make one reach billions through
    // shared records.
    bool Truncated = false;
};

constexpr int64_t kMostDescribedRecords = 1000;

// The animation at list position p of the selected moveable, with every link resolved. A link
// into the moveable shows the position it leads to in the current list: with links following,
// where that animation stands now; with links staying, the place the stored number names (what
// the file will hold). Nothing when no moveable is selected or p names no animation.
std::optional<AnimationDetails> DescribeAnimation(const WorkingSet& ws, const WadObjectSet& set,
                                                  int32_t p, LinkRule links,
                                                  const Catalogue& names);

// A 16.16 fixed-point value as a decimal: at most `decimals` digits after the point (16 gives
// the exact value), trailing zeros dropped, at least one digit after the point ("47.0").
std::string FixedPointText(int32_t raw, int decimals);

// A link that leads nowhere, found by `check`: one per record (an animation, a state change or
// a dispatch), at the first position of the moveable that reaches it.
struct LinkProblem {
    enum Record { Animation, StateChange, Dispatch } Kind = Animation;
    int32_t Position = 0;  // of the animation in its moveable's list
    std::string Text;      // the record and what is wrong with it
    // An index outside its table (a link to no animation, records outside their section);
    // otherwise only an entry frame lies outside its target's frames.
    bool IndexOutside = false;
    // The animation whose frames a NextFrame missed; -1 when no frame is at fault.
    int64_t FrameTarget = -1;
};

// Which shared state change and dispatch records a check has already looked at.
struct LinkCheck {
    std::vector<bool> StateChangeSeen;
    std::vector<bool> DispatchSeen;
};

// The links of moveable m's animations that lead nowhere: NextAnimation or a dispatch's target
// negative or past NumAnimations, a NextFrame outside its target's FrameStart .. FrameEnd + 1,
// a state change or dispatch range outside its section. Records already looked at (through
// seen) are not reported again.
std::vector<LinkProblem> MoveableLinkProblems(const WadObjectSet& set, int32_t m, LinkCheck& seen);

// How many links of the whole set lead nowhere: what `check` reports of the links of every
// moveable's animations, state changes and dispatches.
int64_t CountLinkProblems(const WadObjectSet& set);
