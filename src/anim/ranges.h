#pragma once

// The animations of a moveable: how many, and which records of the set they are.

#include <cstdint>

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
