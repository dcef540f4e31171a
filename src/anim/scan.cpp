#include <algorithm>

#include "anim/commands.h"
#include "anim/ranges.h"
#include "anim/scan.h"
#include "anim/working.h"

namespace {

constexpr int kSoundWordOffset = 2;  // the sound word is the command's third word
constexpr size_t kOpcodeValues = 65536;

void NoteUnknownOpcode(int16_t opcode, ScanReport& r) {
    if (r.UnknownCommandWords == 0) r.FirstUnknownOpcode = opcode;
    ++r.UnknownCommandWords;
    if (r.UnknownOpcodeListed.empty()) r.UnknownOpcodeListed.resize(kOpcodeValues);
    const auto slot = static_cast<size_t>(static_cast<uint16_t>(opcode));
    if (r.UnknownOpcodeListed[slot]) return;
    r.UnknownOpcodeListed[slot] = true;
    r.UnknownOpcodes.push_back(opcode);
}

// The line names the sound ID itself: SampleToInfo maps sample indexes, not sound IDs, to sound
// infos, so looking an ID up there names an unrelated sound.
void NoteSoundWord(int16_t word, WorkingSet& ws, const SoundNameTable& soundNames,
                   LoadResult& result) {
    const int32_t id = SoundIDOf(word);
    if (id >= kNumSoundIDs) {
        result.Report.UnknownSoundIDs.push_back(id);
        return;
    }
    int32_t& seen = ws.SoundSeen[static_cast<size_t>(id)];
    if (seen != -1) return;
    seen = id;
    result.SoundLines.push_back(SoundLine(id, soundNames));
}

}  // namespace

void ScanAnimCommands(WorkingSet& ws, const WadObjectSet& set, int32_t i,
                      const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames,
                      LoadResult& result) {
    const AnimRun run = MoveableAnimRun(set, ws.CurObject - 1);
    if (i < 0 || i >= run.Count) return;
    ScanCommandsOf(ws, set, set.Animations[static_cast<size_t>(run.First + i)], sampleToInfo,
                   soundNames, result);
}

void ScanCommandsOf(WorkingSet& ws, const WadObjectSet& set, const WadAnimation& a,
                    const SampleToInfoTable& /*sampleToInfo*/, const SoundNameTable& soundNames,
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
                          soundNames, result);
        } else if (size == 0) {
            NoteUnknownOpcode(opcode, result.Report);
        }
        j += std::max(size, 1);
        if (++k == numCommands) return;
    }
}
