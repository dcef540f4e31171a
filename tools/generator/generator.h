#pragma once

// Synthetic, valid object sets of a chosen shape, seeded and deterministic. Used by the tests,
// the fuzz corpora, the benchmarks and the demo set.

#include <cstdint>
#include <string>

#include "model/objectset.h"

// A section count that follows from the animations (see SetShape).
constexpr int32_t kSizedByAnimations = -1;

struct SetShape {
    uint32_t Seed = 1;
    int32_t Moveables = 6;
    int32_t MaxAnimsPerMoveable = 5;  // each moveable gets 0..max; every third has none
    int32_t KeyframeWordsPerAnim = 40;
    int32_t CommandsPerAnim = 3;  // some of them sound commands (opcode 5)
    // Records of the state change and dispatch sections (0: an empty section); with
    // kSizedByAnimations each animation gets zero to three state changes with one or two
    // dispatches each. A fixed count cuts that short or leaves records no animation uses.
    int32_t StateChanges = kSizedByAnimations;
    int32_t Dispatches = kSizedByAnimations;
    int32_t Links = 8;
    int32_t Statics = 2;  // 0: NumStatics is 0 and nothing follows
    int32_t TextureRows = 1;
    int32_t MeshWords = 64;
    int32_t TextureSamples = 4;
    int32_t SoundInfos = 6;
    int32_t Samples = 12;
    int32_t CompanionBytes = 16;  // size of each of .was, .swd, .sam (0 allowed)
    int32_t WadTrailingBytes = 0;
    int32_t SfxTrailingBytes = 0;
    // First object ID; moveables get increasing IDs from here (0 = LARA).
    int32_t FirstObjectID = 0;
    int32_t MeshPointers = 4;
    // 0: random mesh, texture and keyframe bytes. 1 or more: every moveable is a walking
    // figure whose box faces are split into FigureDetail x FigureDetail quads (figure.h).
    int32_t FigureDetail = 0;
    // Texture pages of the figures: 1, or 0 for samples that name a page the set lacks (drawn in
    // flat colours), which keeps a figure set a few kilobytes, as a fuzzing seed wants.
    int32_t FigurePages = 1;
};

// Limits the generator keeps so that the set stays valid: AnimIndex and AnimCommandOffset are
// signed 16-bit fields.
constexpr int32_t kMaxGeneratedAnimations = 32767;
constexpr int32_t kMaxGeneratedCommandWords = 32767;
// Sound IDs of the generated sound commands lie below this; sample indexes stay in 0..400.
constexpr int32_t kSoundIDLimit = kNumSoundIDs;
constexpr int32_t kLastSampleIndex = kNumSampleIndexes - 1;

ObjectSet GenerateObjectSet(const SetShape& shape);

// Writes a generated set's five files under basePath + "was" etc. (basePath ends in the dot).
bool WriteGeneratedSet(const ObjectSet& set, const std::string& basePath, FileError& err);

// The bytes of one member as it is written to its file.
Bytes SerializeMember(const ObjectSet& set, Member m);

// A shape whose files add up to at least minBytes (for benchmarks).
SetShape LargeShape(size_t minBytes, uint32_t seed);
