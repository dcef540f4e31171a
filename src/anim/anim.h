#pragma once

// The animation editing model: a moveable's animation range, the working set of the selected
// moveable, its write-back into the object set, the command scan that names the sounds, and
// the single-animation transfer file.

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
int32_t CountAnimations(const WadObjectSet& set, int32_t m);

struct WorkAnimation {
    int32_t KeyframeWordCount = 0;
    int32_t FrameCount = 0;
    std::vector<int16_t> KeyframeWords;
    WadAnimation Animation;
};

constexpr int kNumSoundSeen = 501;

// The selected moveable's animations as the user edits them.
struct WorkingSet {
    std::vector<WorkAnimation> WorkAnims;
    std::vector<int32_t> AnimOrder;  // list position -> WorkAnims index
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
    // Sound IDs of 370 or more (skipped), in the order met.
    std::vector<int32_t> UnknownSoundIDs;

    bool Empty() const { return UnknownCommandWords == 0 && UnknownSoundIDs.empty(); }
};

// Box texts for a scan report ("Unknown AnimCommand - 7" + summary lines, and the
// "Unknown SoundID found in AnimCommands!" box with title "Error"); empty text = no box.
std::string UnknownCommandMessage(const ScanReport& r);
std::string UnknownSoundMessage(const ScanReport& r);
constexpr const char* kUnknownSoundTitle = "Error";

// Result of one extraction: the sound list lines in order and the scan's reports.
struct LoadResult {
    std::vector<std::string> SoundLines;
    ScanReport Report;
};

// Sign-slot number text: " 12" for 0 and above, "-5" below.
std::string SignSlot(int64_t n);

// Extracts moveable m's animations into ws and scans their commands.
LoadResult LoadAnimations(WorkingSet& ws, const WadObjectSet& set, int32_t m,
                          const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames);

// Walks the commands of working animation i of the selected moveable; appends sound lines and
// reports. Used by LoadAnimations.
void ScanAnimCommands(WorkingSet& ws, const WadObjectSet& set, int32_t i,
                      const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames,
                      LoadResult& result);

// Progress text for position i of n: " 49%".
std::string ProgressText(int32_t i, int32_t n);

// Called once per stored animation with the progress text; the window sets its caption and
// lets the event loop run.
using StoreProgress = std::function<void(const std::string& caption)>;

// Writes the working set back into set in list order (see the write-back rules).
void StoreAnimations(WorkingSet& ws, WadObjectSet& set, const StoreProgress& progress);

// Stores the working set and leaves it consistent with set, so that storing it again (at Save
// As, or at the next selection) writes the same records and appends nothing twice: after an
// import, each working animation's KeyframeOffset is set to its new place and
// KeyframesChanged is cleared. CurObject keeps naming the selected moveable.
void StorePendingAnimations(WorkingSet& ws, WadObjectSet& set, const StoreProgress& progress);

// Appends w's keyframe words to set.Keyframes; returns the byte offset where they begin.
int32_t AppendKeyframes(WadObjectSet& set, const WorkAnimation& w);

// Transfer file (.trl): KeywordCount, FrameCount, the words, the 40-byte record.
bool WriteTransferFile(const std::string& path, const WorkAnimation& w, FileError& err);
bool ReadTransferFile(const std::string& path, WorkAnimation& out, FileError& err);
