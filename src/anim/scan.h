#pragma once

// The animation command scan: the sound list of a moveable and what the scan reports.

#include <cstdint>
#include <string>
#include <vector>

#include "anim/working.h"
#include "catalogue/catalogue.h"
#include "model/sfx.h"
#include "model/wad.h"

// What a command scan met that the user should hear about. The window shows at most one box
// per kind per object selection.
struct ScanReport {
    // Unknown opcodes: the first one met, how many more unknown words followed, and the
    // distinct opcodes among all of them in the order first met.
    int64_t UnknownCommandWords = 0;
    int16_t FirstUnknownOpcode = 0;
    std::vector<int16_t> UnknownOpcodes;
    // Which opcodes UnknownOpcodes already holds, indexed by the opcode as unsigned 16-bit;
    // sized on the first unknown word, so a garbage run costs no search per word.
    std::vector<bool> UnknownOpcodeListed;
    // Sound IDs of 370 or more (skipped), in the order met.
    std::vector<int32_t> UnknownSoundIDs;

    bool Empty() const { return UnknownCommandWords == 0 && UnknownSoundIDs.empty(); }
};

// Box texts for a scan report ("Unknown AnimCommand - 7" + summary lines, and the
// "Unknown SoundID found in AnimCommands!" box with title "Error"); empty text = no box.
std::string UnknownCommandMessage(const ScanReport& r);
std::string UnknownSoundMessage(const ScanReport& r);
constexpr const char* kUnknownSoundTitle = "Error";
constexpr const char* kUnknownSoundText = "Unknown SoundID found in AnimCommands!";

// Result of one extraction: the sound list lines in order and the scan's reports.
struct LoadResult {
    std::vector<std::string> SoundLines;
    ScanReport Report;
};

// Walks the commands of working animation i of the selected moveable; appends sound lines and
// reports. Used by LoadAnimations. A sound line names the sound ID (SoundLine of
// anim/commands.h); sampleToInfo is no longer read and stays only for the callers' sake.
void ScanAnimCommands(WorkingSet& ws, const WadObjectSet& set, int32_t i,
                      const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames,
                      LoadResult& result);
// The walk itself, over the commands of one animation record of set.
void ScanCommandsOf(WorkingSet& ws, const WadObjectSet& set, const WadAnimation& a,
                    const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames,
                    LoadResult& result);
