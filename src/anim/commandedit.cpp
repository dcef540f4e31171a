/*
 * Edits one animation's decoded command list and converts it to and from text. Every built or
 * edited command goes through MakeCommand, which wraps its words in a throwaway object set and
 * decodes them with DecodeCommands, so its fields match what decoding the set would give.
 */
#include "anim/commandedit.h"

#include <algorithm>
#include <cstdlib>

#include "base/tablesizes.h"

namespace {

// Word index of the sound word in a three-word PlaySound command: opcode, frame, sound word.
constexpr size_t kSoundWord = 2;

// Keeps empty parts: "3;;4" gives "3", "", "4", and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char ch : text + ' ') {
        if (ch == ' ' || ch == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += ch;
        }
    }
    return words;
}

bool ParseWord(const std::string& text, int16_t& out) {
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // At most six digits after the sign keep strtol from overflowing; a lone sign fails.
    if (i == text.size() || text.size() - i > 6) return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < -32768 || v > 65535) return false;
    // Stored as the 16-bit word: 40000 becomes -25536, and 65535 becomes -1.
    out = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
    return true;
}

}  // namespace

DecodedCommand MakeCommand(const std::vector<int16_t>& words) {
    WadObjectSet set;
    set.AnimCommands = words;
    set.NumAnimCommandWords = static_cast<int32_t>(words.size());
    WadAnimation a;
    // One command at offset 0: extra words are dropped, too few give CutShort, and no words give a
    // default Unknown command.
    a.SetNumAnimCommands(1);
    a.SetAnimCommandOffset(0);
    const std::vector<DecodedCommand> decoded = DecodeCommands(set, a);
    return decoded.empty() ? DecodedCommand{} : decoded.front();
}

int RemoveSound(std::vector<DecodedCommand>& commands, int32_t id) {
    const auto before = commands.size();
    commands.erase(std::remove_if(commands.begin(), commands.end(),
                                  [&](const DecodedCommand& c) {
                                      // Only the 14-bit ID is compared, so land and water bits are
                                      // ignored.
                                      return c.Kind == CommandKind::PlaySound && c.Sound == id;
                                  }),
                   commands.end());
    return static_cast<int>(before - commands.size());
}

int ReplaceSound(std::vector<DecodedCommand>& commands, int32_t oldID, int32_t newID) {
    if (newID < 0 || newID >= kNumSoundIDs) return -1;
    int changed = 0;
    for (DecodedCommand& c : commands) {
        if (c.Kind != CommandKind::PlaySound || c.Sound != oldID) continue;
        const auto word = static_cast<uint16_t>(c.Words[kSoundWord]);
        // A PlaySound kind always has its three words. Bits 14 and 15 stay: 16562 (land, ID 178)
        // with newID 200 becomes 16584.
        c.Words[kSoundWord] = static_cast<int16_t>((word & ~kSoundIDMask) | newID);
        // Re-decoding refreshes Sound, Land and Water.
        c = MakeCommand(c.Words);
        ++changed;
    }
    return changed;
}

std::string CommandListText(const std::vector<DecodedCommand>& commands) {
    std::string text;
    for (const DecodedCommand& c : commands) {
        if (!text.empty()) text += "; ";
        for (size_t i = 0; i < c.Words.size(); ++i)
            text += (i ? " " : "") + std::to_string(c.Words[i]);
    }
    return text;
}

bool ParseCommandList(const std::string& text, std::vector<DecodedCommand>& out,
                      std::string& error) {
    std::vector<DecodedCommand> list;
    const std::vector<std::string> parts = Split(text, ';');
    for (size_t n = 0; n < parts.size(); ++n) {
        const std::vector<std::string> words = Words(parts[n]);
        const std::string which = "command " + std::to_string(n + 1);
        if (words.empty()) {
            // A lone blank part is the empty list; a blank part among several, as after a trailing
            // ';', fails.
            if (parts.size() == 1) break;  // the empty list
            error = which + " is empty";
            return false;
        }
        std::vector<int16_t> values;
        for (const std::string& w : words) {
            int16_t v = 0;
            if (!ParseWord(w, v)) {
                error = which + ": \"" + w + "\" is not a word (-32768 to 65535)";
                return false;
            }
            values.push_back(v);
        }
        // Unknown opcodes count as one word; "5 12" fails as "command 1: opcode 5 takes 3 words,
        // not 2".
        const int size = std::max(CommandWords(values[0]), 1);
        if (static_cast<int>(values.size()) != size) {
            error = which + ": opcode " + std::to_string(values[0]) + " takes " +
                    std::to_string(size) + (size == 1 ? " word" : " words") + ", not " +
                    std::to_string(values.size());
            return false;
        }
        list.push_back(MakeCommand(values));
    }
    // Assigned only after every command has parsed, so a failure leaves out as it was.
    out = std::move(list);
    return true;
}
