#include <algorithm>

#include "anim/ranges.h"
#include "anim/scan.h"
#include "anim/working.h"

namespace {

constexpr int16_t kSoundOpcode = 5;
constexpr int kSoundWordOffset = 2;  // the sound word is the command's third word
constexpr uint16_t kSoundIDMask = 0x3FFF;
constexpr size_t kOpcodeValues = 65536;

}  // namespace

int CommandWords(int16_t opcode) {
    switch (opcode) {
        case 1:
            return 4;
        case 2:
        case 5:
        case 6:
            return 3;
        case 3:
        case 4:
        case 14:
        case 15:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 26:
            return 1;
        default:
            return 0;
    }
}

namespace {

std::string SoundLineText(int32_t info, const SoundNameTable& soundNames) {
    if (info >= 0 && info < kNumSoundNames) return soundNames[static_cast<size_t>(info)];
    // Past the catalogue's names: the line takes the catalogue's own form.
    return "SoundID" + SignSlot(info);
}

void NoteUnknownOpcode(int16_t opcode, ScanReport& r) {
    if (r.UnknownCommandWords == 0) r.FirstUnknownOpcode = opcode;
    ++r.UnknownCommandWords;
    if (r.UnknownOpcodeListed.empty()) r.UnknownOpcodeListed.resize(kOpcodeValues);
    const auto slot = static_cast<size_t>(static_cast<uint16_t>(opcode));
    if (r.UnknownOpcodeListed[slot]) return;
    r.UnknownOpcodeListed[slot] = true;
    r.UnknownOpcodes.push_back(opcode);
}

void NoteSoundWord(int16_t word, WorkingSet& ws, const SampleToInfoTable& sampleToInfo,
                   const SoundNameTable& soundNames, LoadResult& result) {
    const int32_t id = static_cast<uint16_t>(word) & kSoundIDMask;
    if (id >= kNumSoundIDs) {
        result.Report.UnknownSoundIDs.push_back(id);
        return;
    }
    int32_t& seen = ws.SoundSeen[static_cast<size_t>(id)];
    if (seen != -1) return;
    seen = id;
    result.SoundLines.push_back(SoundLineText(sampleToInfo[static_cast<size_t>(id)], soundNames));
}

}  // namespace

int AnimCommandSize(int16_t opcode) {
    return CommandWords(opcode);
}

void ScanAnimCommands(WorkingSet& ws, const WadObjectSet& set, int32_t i,
                      const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames,
                      LoadResult& result) {
    const AnimRun run = MoveableAnimRun(set, ws.CurObject - 1);
    if (i < 0 || i >= run.Count) return;
    ScanCommandsOf(ws, set, set.Animations[static_cast<size_t>(run.First + i)], sampleToInfo,
                   soundNames, result);
}

void ScanCommandsOf(WorkingSet& ws, const WadObjectSet& set, const WadAnimation& a,
                    const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames,
                    LoadResult& result) {
    const int16_t numCommands = a.NumAnimCommands();
    if (numCommands == 0) return;

    const int64_t words = Held(set.AnimCommands);
    int64_t j = a.AnimCommandOffset();
    if (j < 0) return;
    // A negative command count never matches k, so that walk runs until the words end.
    for (int64_t k = 0; j < words;) {
        const int16_t opcode = set.AnimCommands[static_cast<size_t>(j)];
        const int size = CommandWords(opcode);
        if (opcode == kSoundOpcode) {
            if (j + kSoundWordOffset >= words) return;
            NoteSoundWord(set.AnimCommands[static_cast<size_t>(j + kSoundWordOffset)], ws,
                          sampleToInfo, soundNames, result);
        } else if (size == 0) {
            NoteUnknownOpcode(opcode, result.Report);
        }
        j += std::max(size, 1);
        if (++k == numCommands) return;
    }
}
