#pragma once

// The extraction of a moveable's animations into the working set.

#include <cstdint>
#include <vector>

#include "anim/scan.h"
#include "anim/working.h"
#include "catalogue/catalogue.h"
#include "model/sfx.h"
#include "model/wad.h"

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

// Extracts moveable m's animations into ws and scans their commands. Sets CurObject
// (m + 1; 0 for an m outside the set), NumWorkAnims and SoundSeen (all -1); AnimOrder and
// StoredOrder become the identity. Without animations (or a negative count) NumWorkAnims is 0
// and WorkAnims, AnimOrder, StoredOrder and KeyframesChanged keep what they held. Each
// KeyframeWordCount equals the words copied: words outside Keyframes are left out, a negative count
// holds none.
LoadResult LoadAnimations(WorkingSet& ws, const WadObjectSet& set, int32_t m,
                          const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames);
