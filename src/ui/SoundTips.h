#pragma once

// The sound list's tool tips: each sound's own samples in the open set.

#include <cstdint>

#include "catalogue/catalogue.h"
#include "model/objectset.h"

class QListWidget;

// Gives each line of list (the sound list of moveable m, in its order) a tool tip naming the
// .wav files the set plays for that sound, or "not in this set's sounds" (such a line in
// italics).
void SetSoundTips(QListWidget& list, const ObjectSet& set, int32_t m,
                  const SoundNameTable& soundNames);
