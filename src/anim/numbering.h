#pragma once

// The numbers of the animation list's lines: each animation's position in the set as it was
// opened or last saved. An animation is known again by what it is (its keyframe words and frame
// timing), so a line keeps its number through moves, write-backs and table edits, and a list
// taken back to the saved state reads 0, 1, 2, ... again.

#include <cstdint>
#include <vector>

#include "anim/working.h"
#include "model/wad.h"

// What tells animations apart for their numbers: keyframe words, frame rate, keyframe size and
// frame count (not the StateID, links or commands, which an edit changes in place).
uint64_t AnimDigest(const WorkAnimation& w);

// The digests of each moveable's animations in set, in run order: [moveable][run position].
std::vector<std::vector<uint64_t>> SetDigests(const WadObjectSet& set);

// The saved number of each of current's animations: the first position of saved with the same
// digest that no earlier animation of current took, or kNewAnimation.
std::vector<int32_t> MatchSavedNumbers(const std::vector<uint64_t>& saved,
                                       const std::vector<uint64_t>& current);

// Fills ws.SavedNumbers for its NumWorkAnims working animations against saved, the digests of
// the moveable's run in the saved set.
void NumberWorkingSet(WorkingSet& ws, const std::vector<uint64_t>& saved);
