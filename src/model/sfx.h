#pragma once

// The .sfx sound effects file: 370 sound-map entries, the sound infos and the sample entries.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/tablesizes.h"
#include "model/fileio.h"

constexpr int kSoundMapEntries = kNumSoundIDs;

struct SfxSoundInfo {
    std::array<uint8_t, 8> Bytes{};

    int16_t FirstSample() const { return GetI16(&Bytes[0]); }
    uint8_t Flags() const { return Bytes[6]; }
    // Number of samples of this info: bits 2 to 6 of Flags.
    int SampleCount() const { return (Flags() & 0x7C) / 4; }
    void SetFirstSample(int16_t v) { PutI16(&Bytes[0], v); }
    void SetFlags(uint8_t v) { Bytes[6] = v; }

    bool operator==(const SfxSoundInfo& o) const { return Bytes == o.Bytes; }
};

struct SfxSoundSet {
    std::array<int16_t, kSoundMapEntries> SoundMap{};
    int32_t NumSoundInfos = 0;
    std::vector<SfxSoundInfo> SoundInfos;
    int32_t NumSamples = 0;
    std::vector<int32_t> Samples;
    Bytes TrailingBytes;  // whatever follows the samples section, written back after it

    bool operator==(const SfxSoundSet& o) const;
};

// Sample index (0 to 400) to the index of the sound info that owns it. Never cleared: each
// load overwrites only the entries that its sound infos cover.
using SampleToInfoTable = std::array<int32_t, kNumSampleIndexes>;

// Parses a .sfx image. On failure returns false, fills err and leaves out untouched.
bool ParseSFX(ByteSpan data, SfxSoundSet& out, FileError& err);
bool ReadSFX(const std::string& path, SfxSoundSet& out, FileError& err);

// Records, for every sample the set's infos cover, the info that owns it; the later info wins
// and sample indexes outside 0 to 400 are skipped.
void FillSampleToInfo(const SfxSoundSet& set, SampleToInfoTable& table);

bool WriteSFX(ByteSink& sink, const SfxSoundSet& set);
bool WriteSFX(const std::string& path, const SfxSoundSet& set, FileError& err);
