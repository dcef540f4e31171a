#pragma once

// The write-back of the working set into the object set.

#include <cstdint>
#include <functional>
#include <string>

#include "anim/working.h"
#include "model/wad.h"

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
// Reports progress once per stored animation. With LinkRule::Follow every link in the set into
// the moveable's animations follows the reorder (see FollowLinks). Leaves the working set
// consistent with set, so that storing it again writes the same records and appends nothing
// twice: after an import each working animation's KeyframeOffset is set to its new place and
// KeyframesChanged is cleared; StoredOrder becomes AnimOrder and the working records hold the
// links as written. CurObject keeps naming the selected moveable.
void StoreAnimations(WorkingSet& ws, WadObjectSet& set, const StoreProgress& progress,
                     LinkRule links = LinkRule::Stay);

// Appends w's keyframe words to set.Keyframes as one block and updates NumKeyframeWords;
// returns the byte offset where they begin (the old word count x 2). Appends only the words w
// holds, so a KeyframeWordCount of 0 or less appends nothing.
int32_t AppendKeyframes(WadObjectSet& set, const WorkAnimation& w);
