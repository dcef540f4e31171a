#pragma once

// The working set: the selected moveable's animations as the user edits them, and the lines
// of its animation list.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/tablesizes.h"
#include "model/wad.h"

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

constexpr int kNumSoundSeen = kNumObjectIDs;  // SoundSeen entries 0 to 500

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
    bool KeyframesChanged = false;
    std::array<int32_t, kNumSoundSeen> SoundSeen{};
    // Per WorkAnims index: the animation's position in the set as it was opened or last saved,
    // the number its list line shows; kNewAnimation for one the saved set does not hold. Empty:
    // the WorkAnims index is that number (a set read and not edited).
    std::vector<int32_t> SavedNumbers;
};

constexpr int32_t kNewAnimation = -1;

// The number the list line of the working animation at WorkAnims index shows (kNewAnimation for
// a new one).
int32_t SavedNumberOf(const WorkingSet& ws, int32_t index);

// Sign-slot number text: " 12" for 0 and above, "-5" below.
std::string SignSlot(int64_t n);

// The working animation shown at list position p (WorkAnims(AnimOrder(p))), or nullptr when
// p names none.
WorkAnimation* WorkAnimAt(WorkingSet& ws, int32_t p);
const WorkAnimation* WorkAnimAt(const WorkingSet& ws, int32_t p);

// Text of animation list line p: "Animation" + SignSlot(N) + " - StateID" + SignSlot(StateID),
// N the animation's position in the saved set (SavedNumberOf), so that the labels change only
// when the set is saved or opened. A new animation shows its list position marked as new:
// "Animation" + SignSlot(p) + " (new) - StateID" + .... Empty when p names no working animation.
std::string AnimListLine(const WorkingSet& ws, int32_t position);
