#pragma once

// The edits of the working set, one function each, shared by the window (and its undo) and the
// command line. Each names animations by list position and changes nothing when a position
// names none.

#include <cstdint>

#include "anim/working.h"

// Exchanges the animations shown at list positions p and q (Up, Down and Change). False, and
// nothing changed, when either position names no working animation.
bool SwapPositions(WorkingSet& ws, int32_t p, int32_t q);

// Stores v as the StateID of the animation at list position p.
bool SetStateIDAt(WorkingSet& ws, int32_t p, int16_t v);

// Puts w in place of the animation at list position p and sets KeyframesChanged to
// keyframesChanged: an import, and the way back from one.
bool PutWorkAnimation(WorkingSet& ws, int32_t p, const WorkAnimation& w, bool keyframesChanged);
