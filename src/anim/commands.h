#pragma once

// Animation commands: the one table of opcodes and their sizes that the scan, the decoder and
// the generator share, and the decoding of an animation's commands for display.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "model/wad.h"

enum class CommandKind {
    SetPosition,   // 1: x, y, z
    JumpVelocity,  // 2: vertical, horizontal
    EmptyHands,    // 3
    Kill,          // 4
    PlaySound,     // 5: frame, sound word
    Effect,        // 6: frame, effect number
    Word,          // a one-word opcode the scan passes over without meaning (14, 15, 18-24, 26)
    Unknown,       // an opcode of unknown length: taken as one word
    CutShort,      // a command whose words run past the command section
};

struct CommandOpcode {
    int16_t Opcode;
    int Words;  // opcode included
    CommandKind Kind;
};

// Every opcode of known length, in opcode order.
const std::vector<CommandOpcode>& CommandOpcodes();

// Words a command occupies, opcode included; 0 for an opcode of unknown length.
int CommandWords(int16_t opcode);
// The same, under the name the table core uses.
inline int AnimCommandSize(int16_t opcode) {
    return CommandWords(opcode);
}

constexpr int16_t kSoundOpcode = 5;
constexpr uint16_t kSoundIDMask = 0x3FFF;
constexpr uint16_t kSoundLandBit = 0x4000;
constexpr uint16_t kSoundWaterBit = 0x8000;

// The sound ID of a sound word: its low 14 bits.
inline int32_t SoundIDOf(int16_t word) {
    return static_cast<uint16_t>(word) & kSoundIDMask;
}

struct DecodedCommand {
    CommandKind Kind = CommandKind::Unknown;
    int16_t Opcode = 0;
    std::vector<int16_t> Words;  // as stored, opcode included
    // PlaySound and Effect: the frame (in the moveable's frame numbering).
    int32_t Frame = 0;
    // PlaySound: the ID (low 14 bits of the sound word). Effect: the effect number (low 14
    // bits of its word). Both: the land (bit 14) and water (bit 15) bits of that word.
    int32_t Sound = 0;
    int32_t Effect = 0;
    bool Land = false;
    bool Water = false;
};

// The commands of animation record a, in word order, as the scan walks them: NumAnimCommands
// commands from AnimCommandOffset, stopping where the command words end (a command cut short
// by the end comes out as CutShort with the words that are there). A negative offset gives
// none; a negative count walks to the end of the words.
std::vector<DecodedCommand> DecodeCommands(const WadObjectSet& set, const WadAnimation& a);

// The words of a decoded list, in order: what the list stores.
std::vector<int16_t> CommandListWords(const std::vector<DecodedCommand>& commands);

// One command as text: "set position x 10, y 0, z -20", "play sound at frame 12: SoundID 178 -
// DOG_FOOT_1 (land)", "effect 32 at frame 5 (water)", "word 14", "unknown 7".
std::string CommandText(const DecodedCommand& c, const SoundNameTable& soundNames);

// The JSON name of a kind: "position", "jump", "emptyHands", "kill", "sound", "effect", "word",
// "unknown", "cutShort".
const char* CommandKindName(CommandKind kind);

// The sound list line of a sound ID: "SoundID 178 - DOG_FOOT_1", or "SoundID 178" when the
// catalogue has no name for it.
std::string SoundLine(int32_t id, const SoundNameTable& soundNames);
// The catalogue's name of a sound ID; empty when it has none (only the generated "SoundID N").
std::string SoundName(int32_t id, const SoundNameTable& soundNames);
