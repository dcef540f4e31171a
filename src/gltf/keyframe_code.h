#pragma once

// The stored keyframe words as the file carries them for an exact way back. The file's floats
// already say nearly all of a keyframe: its offset exactly, and each rotation as the words it
// is made of (the import finds them again from the quaternion). So each word goes as its
// difference from what the floats predict — mostly zero — and what they cannot say (the box,
// a rotation stored in another of its forms, words past the rotations) as its difference from
// the keyframe before. A check word after each keyframe tells an edited keyframe, whose floats
// no longer predict its words, from an unchanged one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gltf/rotation.h"

// What a keyframe's floats say, in the .wad's axes.
struct KeyframePose {
    std::array<int16_t, 3> Offset{};
    std::vector<Quaternion> Rotations;  // one per mesh
};

// What the floats say of one mesh's rotation: the words they are most likely stored as. That
// is the form the mesh had in the keyframe before where the rotation fits it (meshes keep
// their form), with the three-axis branch nearest the angles there; else the words the
// import would make.
struct RotationGuess {
    Quaternion Q;
    RotationWords Words;
    AxisUnits Before;
};

// Each mesh's guess for this keyframe. before: each mesh's words in the keyframe before, as
// stored (as the import settled on them, for an edited one), or empty for the first.
std::vector<RotationGuess> PredictRotations(const KeyframePose& pose,
                                            const std::vector<RotationWords>& before);

// The same guesses, for a keyframe whose stored words are known (stored: SlotRotations of it,
// pose: its floats): where a mesh keeps its form, the guess follows from the stored words with
// whole numbers alone, without the trigonometry that costs most of an export.
std::vector<RotationGuess> PredictStoredRotations(const KeyframePose& pose,
                                                  const std::vector<RotationWords>& before,
                                                  const std::vector<RotationWords>& stored);

// The rotation words of a slot, one per mesh (Count 0 for those the slot does not hold).
std::vector<RotationWords> SlotRotations(const int16_t* slot, size_t size, size_t meshes);

// The words of one keyframe slot in the file: its size words coded, then the check word.
constexpr size_t kCheckWords = 1;

// Appends the code of slot (size words) to out. previous is the slot before it (nullptr for
// the first); predicted comes from PredictRotations for this keyframe.
void EncodeSlot(const int16_t* slot, const int16_t* previous, size_t size, const KeyframePose& pose,
                const std::vector<RotationGuess>& predicted, std::vector<int16_t>& out);

// The slot (size words) back from its code (size + kCheckWords words). False when the check
// word does not match: the keyframe's floats were edited, and slot holds nothing to keep.
bool DecodeSlot(const int16_t* code, const int16_t* previous, size_t size, const KeyframePose& pose,
                const std::vector<RotationGuess>& predicted, int16_t* slot);
