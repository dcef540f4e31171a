#pragma once

// The animation editing model: a moveable's animation range, the working set of the selected
// moveable, its write-back into the object set, the command scan that names the sounds, and
// the single-animation transfer file.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "model/fileio.h"
#include "model/sfx.h"
#include "model/wad.h"

// Number of animations of moveable m (0 <= m < NumMoveables), from the AnimIndex run lengths.
// Only AnimIndex -1 means "no animations"; a malformed set can give a negative count. A moveable
// index outside the set gives 0.
int32_t CountAnimations(const WadObjectSet& set, int32_t m);

// The animations of moveable m that actually exist in set.Animations: First is the index of
// working animation 0, Count how many there are. Empty (0, 0) for a moveable without
// animations, a negative count or an index outside the set. Extraction, scan and write-back all
// address the animation records through this one run.
struct AnimRun {
    int32_t First = 0;
    int32_t Count = 0;
};
AnimRun MoveableAnimRun(const WadObjectSet& set, int32_t m);

struct WorkAnimation {
    int32_t KeyframeWordCount = 0;
    int32_t FrameCount = 0;
    std::vector<int16_t> KeyframeWords;
    WadAnimation Animation;

    bool operator==(const WorkAnimation& o) const {
        return KeyframeWordCount == o.KeyframeWordCount && FrameCount == o.FrameCount &&
               KeyframeWords == o.KeyframeWords && Animation == o.Animation;
    }
};

// The keyframe words w really holds: KeyframeWordCount, limited to 0 .. KeyframeWords.size().
inline size_t KeyframeWordsHeld(const WorkAnimation& w) {
    if (w.KeyframeWordCount <= 0) return 0;
    return std::min(static_cast<size_t>(w.KeyframeWordCount), w.KeyframeWords.size());
}

constexpr int kNumSoundSeen = 501;

// The selected moveable's animations as the user edits them.
struct WorkingSet {
    std::vector<WorkAnimation> WorkAnims;
    std::vector<int32_t> AnimOrder;  // list position -> WorkAnims index
    // The order the object set holds the moveable's records in: run position -> WorkAnims
    // index. The identity after an extraction and AnimOrder after every write-back, so that a
    // write-back with links following moves each link only by what the list changed since.
    std::vector<int32_t> StoredOrder;
    int32_t NumWorkAnims = 0;
    int32_t CurObject = 0;  // selected moveable + 1; 0 = none
    bool AnimsLoaded = false;
    bool KeyframesChanged = false;
    std::array<int32_t, kNumSoundSeen> SoundSeen{};
};

// What a command scan met that the user should hear about. The window shows at most one box
// per kind per object selection.
struct ScanReport {
    // Unknown opcodes: the first one met, how many more unknown words followed, and the
    // distinct opcodes among all of them in the order first met.
    int64_t UnknownCommandWords = 0;
    int16_t FirstUnknownOpcode = 0;
    std::vector<int16_t> UnknownOpcodes;
    // Which opcodes UnknownOpcodes already holds, indexed by the opcode as unsigned 16-bit;
    // sized on the first unknown word, so a garbage run costs no search per word.
    std::vector<bool> UnknownOpcodeListed;
    // Sound IDs of 370 or more (skipped), in the order met.
    std::vector<int32_t> UnknownSoundIDs;

    bool Empty() const { return UnknownCommandWords == 0 && UnknownSoundIDs.empty(); }
};

// Box texts for a scan report ("Unknown AnimCommand - 7" + summary lines, and the
// "Unknown SoundID found in AnimCommands!" box with title "Error"); empty text = no box.
std::string UnknownCommandMessage(const ScanReport& r);
std::string UnknownSoundMessage(const ScanReport& r);
constexpr const char* kUnknownSoundTitle = "Error";
constexpr const char* kUnknownSoundText = "Unknown SoundID found in AnimCommands!";
constexpr int32_t kNumSoundIDs = 370;  // sound IDs 0 to 369 are valid

// Result of one extraction: the sound list lines in order and the scan's reports.
struct LoadResult {
    std::vector<std::string> SoundLines;
    ScanReport Report;
};

// Sign-slot number text: " 12" for 0 and above, "-5" below.
std::string SignSlot(int64_t n);

// The working animation shown at list position p (WorkAnims(AnimOrder(p))), or nullptr when
// p names none.
WorkAnimation* WorkAnimAt(WorkingSet& ws, int32_t p);
const WorkAnimation* WorkAnimAt(const WorkingSet& ws, int32_t p);

// Text of animation list line p: "Animation" + SignSlot(AnimOrder(p)) + " - StateID" +
// SignSlot(StateID). Empty when p names no working animation.
std::string AnimListLine(const WorkingSet& ws, int32_t position);

// Where the keyframe words of each of moveable m's animations lie, as word indexes
// [First, First + Count) into Keyframes, before the extraction limits them to Keyframes. An
// animation's words end where the next record's begin (the last record's at the end of
// Keyframes); once a write-back has moved a moveable's words, also at the nearest offset above
// its own. A range outside Keyframes marks a malformed set.
struct KeyframeWordRange {
    int64_t First = 0;
    int64_t Count = 0;
};
std::vector<KeyframeWordRange> MoveableKeyframeRanges(const WadObjectSet& set, int32_t m);

// Extracts moveable m's animations into ws and scans their commands. Sets AnimsLoaded, CurObject
// (m + 1; 0 for an m outside the set), NumWorkAnims and SoundSeen (all -1); AnimOrder and
// StoredOrder become the identity. Without animations (or a negative count) NumWorkAnims is 0
// and WorkAnims, AnimOrder, StoredOrder and KeyframesChanged keep what they held. Each
// KeyframeWordCount equals the words copied: words outside Keyframes are left out, a negative count
// holds none.
LoadResult LoadAnimations(WorkingSet& ws, const WadObjectSet& set, int32_t m,
                          const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames);

// Walks the commands of working animation i of the selected moveable; appends sound lines and
// reports. Used by LoadAnimations. A sound line names the sound ID (SoundLine of
// anim/commands.h); sampleToInfo is no longer read and stays only for the callers' sake.
void ScanAnimCommands(WorkingSet& ws, const WadObjectSet& set, int32_t i,
                      const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames,
                      LoadResult& result);
// The walk itself, over the commands of one animation record of set.
void ScanCommandsOf(WorkingSet& ws, const WadObjectSet& set, const WadAnimation& a,
                    const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames,
                    LoadResult& result);

// Words a command occupies, opcode included; 0 for an opcode of unknown length.
int AnimCommandSize(int16_t opcode);

// Progress text for position i of n: " 49%".
std::string ProgressText(int32_t i, int32_t n);

// Called once per stored animation with the progress text; the window sets its caption and
// lets the event loop run.
using StoreProgress = std::function<void(const std::string& caption)>;

// What a write-back does with the links (NextAnimation of animation records and dispatches)
// that lead into the moveable's animations. Stay: they keep their numbers, so they lead to
// whatever animation now stands at their old place (slots the engine uses by number stay
// where they are). Follow: they are mapped through the reorder and keep leading to the same
// animations.
enum class LinkRule { Stay, Follow };

// Writes the working set back over the selected moveable's records in list order; after an
// import (KeyframesChanged) appends every animation's words and points its record at them.
// Reports progress once per stored animation. Leaves CurObject decremented (the moveable index),
// as the extraction that follows sets it anew; where the working set stays selected (Save As,
// the command-line tool) use StorePendingAnimations. With LinkRule::Follow every link in the set
// into the moveable's animations follows the reorder (see FollowLinks).
void StoreAnimations(WorkingSet& ws, WadObjectSet& set, const StoreProgress& progress,
                     LinkRule links = LinkRule::Stay);

// Stores the working set and leaves it consistent with set, so that storing it again (at Save
// As, or at the next selection) writes the same records and appends nothing twice: after an
// import, each working animation's KeyframeOffset is set to its new place and
// KeyframesChanged is cleared; StoredOrder becomes AnimOrder and the working records hold the
// links as written. CurObject keeps naming the selected moveable.
void StorePendingAnimations(WorkingSet& ws, WadObjectSet& set, const StoreProgress& progress,
                            LinkRule links = LinkRule::Stay);

// Appends w's keyframe words to set.Keyframes as one block and updates NumKeyframeWords;
// returns the byte offset where they begin (the old word count x 2). Appends only the words w
// holds, so a KeyframeWordCount of 0 or less appends nothing.
int32_t AppendKeyframes(WadObjectSet& set, const WorkAnimation& w);

// Transfer file (.trl): KeyframeWordCount, FrameCount, the words, the 40-byte record;
// 48 + 2 x N bytes. Only the first 48 + 2 x N bytes of a file are read.
constexpr size_t kTransferHeaderBytes = 8;
constexpr size_t kTransferFileBytesWithoutWords = kTransferHeaderBytes + sizeof(WadAnimation);

// Error numbers of a failed transfer file read (FileError::Number).
enum TransferErrorNumber : int32_t {
    kTransferNoAnimation = 9,   // the list position names no working animation
    kTransferBadWordCount = 9,  // a negative KeyframeWordCount
    kTransferTooShort = 62,     // the file ends before the declared content
};

// Writes the transfer file through a temporary file and a rename. The count written is the
// number of words written: KeyframeWordCount, limited to 0 .. KeyframeWords.size().
bool WriteTransferFile(const std::string& path, const WorkAnimation& w, FileError& err);
// Reads a transfer file. Fills out only on success; a missing or too short file, or a
// negative or impossible KeyframeWordCount, gives false and an error naming the file.
bool ReadTransferFile(const std::string& path, WorkAnimation& out, FileError& err);

// The Export and Import commands on the animation at list position p. Import replaces that
// working animation with the file's and sets KeyframesChanged; on any failure the working set
// stays exactly as it was.
bool ExportAnimation(const WorkingSet& ws, int32_t p, const std::string& path, FileError& err);
bool ImportAnimation(WorkingSet& ws, int32_t p, const std::string& path, FileError& err);
