#pragma once

// Editing the commands an object set stores: one animation's list (set whole, or one command
// added, removed or changed), or a sound ID removed or replaced in every animation of a
// moveable.
//
// A list that grows or shrinks is spliced into AnimCommands where its words lay, and the
// AnimCommandOffset of every animation whose words lie after them moves with them, as the
// table operations splice keyframe words. So other animations keep their commands word for
// word and nothing else in the set changes; the section keeps no words that nothing uses.
// Words that another animation shares stay for it: the edited animation then gets its own
// copy at the end of the section. Each edit checks everything first; a refusal (Ok false,
// Message saying why) leaves the set as it was.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "anim/working.h"
#include "anim/commands.h"
#include "model/wad.h"

struct CommandEditResult {
    bool Ok = false;
    std::string Message;     // the refusal, or what changed, as one line for the user
    int32_t Commands = 0;    // commands removed, changed or written
    int32_t Animations = 0;  // animations whose lists changed
};

// The decoded commands of the animation at position pos of moveable m (empty when it has
// none); Ok false when there is no such animation.
CommandEditResult AnimationCommandList(const WadObjectSet& set, int32_t m, int32_t pos,
                                       std::vector<DecodedCommand>& out);

// Makes commands the whole list of the animation at position pos of moveable m. Each command
// must have its opcode's number of words (an opcode of unknown length stands alone) and play
// a sound ID from 0 to 369.
CommandEditResult SetAnimationCommands(WadObjectSet& set, int32_t m, int32_t pos,
                                       const std::vector<DecodedCommand>& commands);
// The same from a list as CommandListText writes it ("5 12 16562; 3").
CommandEditResult SetAnimationCommandText(WadObjectSet& set, int32_t m, int32_t pos,
                                          const std::string& text);

// One command (its words, opcode first) added before command index (index = the number of
// commands appends it), removed, or changed into another.
CommandEditResult AddCommand(WadObjectSet& set, int32_t m, int32_t pos, int32_t index,
                             const std::vector<int16_t>& words);
CommandEditResult RemoveCommand(WadObjectSet& set, int32_t m, int32_t pos, int32_t index);
CommandEditResult ChangeCommand(WadObjectSet& set, int32_t m, int32_t pos, int32_t index,
                                const std::vector<int16_t>& words);

// Every sound command of moveable m's animations that plays id (any land / water bits)
// removed, or made to play newID keeping its frame and land / water bits. IDs are 0 to 369.
CommandEditResult RemoveSoundInMoveable(WadObjectSet& set, int32_t m, int32_t id);
CommandEditResult ReplaceSoundInMoveable(WadObjectSet& set, int32_t m, int32_t oldID,
                                         int32_t newID);

// The selected moveable's working animations take their NumAnimCommands and AnimCommandOffset
// from the set as it now holds them (through StoredOrder), so that writing the working set back
// keeps a command edit made to the set meanwhile. Call it after every edit above while a
// moveable is selected: an edit moves the offsets of later animations too.
void FollowCommandFields(WorkingSet& ws, const WadObjectSet& set);

// What a command edit can change: the command words and each animation's NumAnimCommands and
// AnimCommandOffset. Taken before an edit, it puts the set back exactly (undo).
struct CommandSection {
    std::vector<int16_t> Words;
    std::vector<std::pair<int16_t, int16_t>> Fields;  // per animation: count, offset
};
CommandSection SaveCommandSection(const WadObjectSet& set);
// False (and nothing changed) when the set no longer has the section's number of animations.
bool RestoreCommandSection(WadObjectSet& set, const CommandSection& section);
