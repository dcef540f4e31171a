/*
 * Decodes animation command words into typed commands and renders them as text. One opcode table
 * gives each known opcode its length and kind; FindOpcode indexes it by opcode, and both
 * CommandWords and DecodeCommands read through it, so sizes agree everywhere. DecodeCommands walks
 * a record's commands from its offset, cutting at the end of the command words, and FillOperands
 * splits out the frame and the sound or effect word of the two kinds that carry them.
 */
#include "anim/commands.h"

#include <algorithm>

#include "base/tablesizes.h"

namespace {

// Word indexes of the frame and of the sound or effect word, after the opcode.
constexpr int kFrameOperand = 1;
constexpr int kValueOperand = 2;

// The generated sound name; SoundName treats a catalogue name equal to it as no name.
std::string Generated(int32_t id) {
    return "SoundID " + std::to_string(id);
}

std::string Number(int64_t v) {
    return std::to_string(v);
}

std::string WordsText(const std::vector<int16_t>& words) {
    std::string text;
    for (const int16_t w : words) text += (text.empty() ? "" : " ") + Number(w);
    return text;
}

// " (land)", " (water)", " (land water)" or nothing.
std::string BitsText(const DecodedCommand& c) {
    std::string bits;
    if (c.Land) bits += " land";
    if (c.Water) bits += " water";
    // Both bits give " (land water)"; substr drops the leading blank.
    return bits.empty() ? bits : " (" + bits.substr(1) + ")";
}

void FillOperands(DecodedCommand& c) {
    // A missing word reads as 0; DecodeCommands only gives these two kinds when all three words
    // are present.
    const auto at = [&](int i) -> int32_t {
        return static_cast<size_t>(i) < c.Words.size() ? c.Words[static_cast<size_t>(i)] : 0;
    };
    if (c.Kind == CommandKind::PlaySound) {
        c.Frame = at(kFrameOperand);
        // Read unsigned so the bit tests see bits 14 and 15: 16562 gives sound 178 with land set
        // and water clear.
        const auto word = static_cast<uint16_t>(at(kValueOperand));
        c.Sound = SoundIDOf(static_cast<int16_t>(word));
        c.Land = (word & kSoundLandBit) != 0;
        c.Water = (word & kSoundWaterBit) != 0;
    } else if (c.Kind == CommandKind::Effect) {
        // Real sets set the same land / water bits on effect words as on sound words
        // (0x4020 and 0x8020: effect 32 on land, in water).
        c.Frame = at(kFrameOperand);
        const auto word = static_cast<uint16_t>(at(kValueOperand));
        c.Effect = word & kSoundIDMask;
        c.Land = (word & kSoundLandBit) != 0;
        c.Water = (word & kSoundWaterBit) != 0;
    }
}

}  // namespace

const std::vector<CommandOpcode>& CommandOpcodes() {
    // Each entry is opcode, words including the opcode, and kind; the largest opcode is 26.
    static const std::vector<CommandOpcode> table = {
        {1, 4, CommandKind::SetPosition}, {2, 3, CommandKind::JumpVelocity},
        {3, 1, CommandKind::EmptyHands},  {4, 1, CommandKind::Kill},
        {5, 3, CommandKind::PlaySound},   {6, 3, CommandKind::Effect},
        {14, 1, CommandKind::Word},       {15, 1, CommandKind::Word},
        {18, 1, CommandKind::Word},       {19, 1, CommandKind::Word},
        {20, 1, CommandKind::Word},       {21, 1, CommandKind::Word},
        {22, 1, CommandKind::Word},       {23, 1, CommandKind::Word},
        {24, 1, CommandKind::Word},       {26, 1, CommandKind::Word},
    };
    return table;
}

namespace {

const CommandOpcode* FindOpcode(int16_t opcode) {
    // Opcodes of known length lie in 1..26: a direct table keeps the scan of garbage runs cheap.
    static const std::vector<const CommandOpcode*> byOpcode = [] {
        // 27 slots cover opcodes 0 to 26; gaps such as 7 stay nullptr and so read as unknown.
        // Built once, pointing into the static table.
        std::vector<const CommandOpcode*> t(27, nullptr);
        for (const CommandOpcode& c : CommandOpcodes()) t[static_cast<size_t>(c.Opcode)] = &c;
        return t;
    }();
    // Negative or larger opcodes are unknown without indexing.
    if (opcode < 0 || static_cast<size_t>(opcode) >= byOpcode.size()) return nullptr;
    return byOpcode[static_cast<size_t>(opcode)];
}

}  // namespace

int CommandWords(int16_t opcode) {
    const CommandOpcode* c = FindOpcode(opcode);
    return c ? c->Words : 0;
}

std::vector<DecodedCommand> DecodeCommands(const WadObjectSet& set, const WadAnimation& a) {
    std::vector<DecodedCommand> out;
    const int16_t numCommands = a.NumAnimCommands();
    // A count of 0 gives no commands; a negative count never equals k below, so the walk runs to
    // the end of the words.
    if (numCommands == 0) return out;
    // The smaller of the declared word count and the words held, so neither a short vector nor a
    // short count is overrun.
    const int64_t words =
        std::min<int64_t>(set.NumAnimCommandWords, static_cast<int64_t>(set.AnimCommands.size()));
    int64_t j = a.AnimCommandOffset();
    if (j < 0) return out;
    for (int64_t k = 0; j < words;) {
        DecodedCommand c;
        c.Opcode = set.AnimCommands[static_cast<size_t>(j)];
        const CommandOpcode* known = FindOpcode(c.Opcode);
        // Unknown opcodes advance by one word.
        const int size = known ? known->Words : 1;
        c.Kind = known ? known->Kind : CommandKind::Unknown;
        const int64_t end = std::min<int64_t>(j + size, words);
        // Example: 10 words and a sound command at word 8: end is 10, the command is CutShort with
        // 2 words, and j becomes 11, ending the walk.
        if (j + size > words) c.Kind = CommandKind::CutShort;
        c.Words.assign(set.AnimCommands.begin() + j, set.AnimCommands.begin() + end);
        FillOperands(c);
        out.push_back(std::move(c));
        j += size;
        // The count test follows the push, so a count of 1 decodes exactly one command.
        if (++k == numCommands) break;
    }
    return out;
}

std::vector<int16_t> CommandListWords(const std::vector<DecodedCommand>& commands) {
    std::vector<int16_t> words;
    // CutShort commands contribute only the words they kept.
    for (const DecodedCommand& c : commands) words.insert(words.end(), c.Words.begin(), c.Words.end());
    return words;
}

std::string SoundName(int32_t id, const SoundNameTable& soundNames) {
    // IDs outside 0 to 369 have no name.
    if (id < 0 || id >= kNumSoundIDs) return {};
    const std::string& name = soundNames[static_cast<size_t>(id)];
    return name == Generated(id) ? std::string() : name;
}

std::string SoundLine(int32_t id, const SoundNameTable& soundNames) {
    const std::string name = SoundName(id, soundNames);
    return Generated(id) + (name.empty() ? "" : " - " + name);
}

const char* CommandKindName(CommandKind kind) {
    switch (kind) {
        case CommandKind::SetPosition:
            return "position";
        case CommandKind::JumpVelocity:
            return "jump";
        case CommandKind::EmptyHands:
            return "emptyHands";
        case CommandKind::Kill:
            return "kill";
        case CommandKind::PlaySound:
            return "sound";
        case CommandKind::Effect:
            return "effect";
        case CommandKind::Word:
            return "word";
        case CommandKind::CutShort:
            return "cutShort";
        case CommandKind::Unknown:
            // Unknown, and any value not listed, leave the switch and get "unknown".
            break;
    }
    return "unknown";
}

std::string CommandText(const DecodedCommand& c, const SoundNameTable& soundNames) {
    // Missing words print as 0.
    const auto w = [&](size_t i) { return Number(i < c.Words.size() ? c.Words[i] : 0); };
    switch (c.Kind) {
        case CommandKind::SetPosition:
            return "set position x " + w(1) + ", y " + w(2) + ", z " + w(3);
        case CommandKind::JumpVelocity:
            return "jump velocity vertical " + w(1) + ", horizontal " + w(2);
        case CommandKind::EmptyHands:
            return "empty hands";
        case CommandKind::Kill:
            return "kill";
        case CommandKind::PlaySound:
            return "play sound at frame " + Number(c.Frame) + ": " + SoundLine(c.Sound, soundNames) +
                   BitsText(c);
        case CommandKind::Effect:
            return "effect " + Number(c.Effect) + " at frame " + Number(c.Frame) + BitsText(c);
        case CommandKind::Word:
            return "word " + Number(c.Opcode);
        case CommandKind::CutShort:
            return "cut short: " + WordsText(c.Words);
        case CommandKind::Unknown:
            break;
    }
    return "unknown " + Number(c.Opcode);
}
