#pragma once

// The sounds a moveable's animations play, each with the set's own samples: a sound ID leads
// through the .sfx sound map to a sound info, whose samples are lines of the .sam companion.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "base/bytes.h"
#include "model/sfx.h"
#include "model/wad.h"

// The lines of a .sam companion, sample k on line k; line ends "\n" or "\r\n".
std::vector<std::string> SampleNames(const Bytes& sam);

struct SoundSample {
    int32_t Index = 0;                // sample index in the set
    std::optional<std::string> File;  // its .sam line; none when the .sam has fewer lines
};

// Where the set's sound map leads a sound ID.
struct SetSound {
    bool InSet = false;      // the map names a sound info that the set holds
    int32_t MapEntry = -1;   // the sound map's entry (-1: no sound in this set); -1 past the map
    std::vector<SoundSample> Samples;
};
SetSound SoundInSet(int32_t id, const SfxSoundSet& sfx, const std::vector<std::string>& sam);

// An animation command that plays the sound: the animation's position in the moveable (as the
// set stores them) and the frame operand.
struct SoundPlay {
    int32_t Position = 0;
    int32_t Frame = 0;
};

struct MoveableSound {
    int32_t ID = 0;
    std::string Name;  // the catalogue's name; empty when it has none
    std::string Line;  // the sound list line: "SoundID 178 - DOG_FOOT_1"
    SetSound Set;
    std::vector<SoundPlay> Plays;
};

// The sounds moveable m's animations play, in the sound list's order (animations in order,
// commands in order, each ID where first met), one per ID; IDs of 370 or more are left out,
// as in the list.
std::vector<MoveableSound> MoveableSounds(const WadObjectSet& wad, const SfxSoundSet& sfx,
                                          const Bytes& sam, int32_t m,
                                          const SoundNameTable& soundNames);

constexpr const char* kSoundNotInSet = "not in this set's sounds";

// The samples as text: "dog_f1.wav, dog_f2.wav", "sample 12: no line in the .sam", or
// kSoundNotInSet.
std::string SoundSamplesText(const MoveableSound& s);
