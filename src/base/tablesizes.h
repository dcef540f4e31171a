#pragma once

// The fixed table sizes of the object set files and the catalogue, each in one place. Standalone
// (the catalogue builder, built for the build machine alone, includes it too).

#include <cstdint>

// Sound IDs 0 to 369: the .sfx sound map's entries, and the IDs a sound command may name.
constexpr int32_t kNumSoundIDs = 370;
// Catalogue sound names 0 to 370: one per sound ID and one more, which stays empty.
constexpr int32_t kNumSoundNames = kNumSoundIDs + 1;
// Sample indexes 0 to 400, which SampleToInfo maps to their sound infos.
constexpr int32_t kNumSampleIndexes = 401;
// Object IDs 0 to 500: the catalogue's rows. The working set's SoundSeen has as many entries.
constexpr int32_t kNumObjectIDs = 501;
