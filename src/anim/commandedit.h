#pragma once

// Edits of one animation's decoded command list, before it goes back into the set's command
// section: remove or replace a sound ID, or set the whole list from text.

#include <cstdint>
#include <string>
#include <vector>

#include "anim/commands.h"

// Removes the sound commands that play id (any land / water bits); returns how many.
int RemoveSound(std::vector<DecodedCommand>& commands, int32_t id);

// Makes the sound commands that play oldID play newID (0 to 369), keeping their frames and
// land / water bits; returns how many. A newID outside 0 to 369 changes nothing and gives -1.
int ReplaceSound(std::vector<DecodedCommand>& commands, int32_t oldID, int32_t newID);

// The list as text: each command's words in decimal, commands separated by "; "
// ("5 12 16562; 3; 1 0 0 -20"). ParseCommandList reads it back.
std::string CommandListText(const std::vector<DecodedCommand>& commands);

// Reads a list written as CommandListText writes it (blanks around words and ";" are free; an
// empty text is an empty list). Each command must have its opcode's number of words; an
// opcode of unknown length stands alone. Words are -32768 to 65535 (65535 and below as the
// unsigned word). False with a message naming the command and the problem; out is left as it was.
bool ParseCommandList(const std::string& text, std::vector<DecodedCommand>& out,
                      std::string& error);

// The command that words (opcode first) make, decoded as DecodeCommands would.
DecodedCommand MakeCommand(const std::vector<int16_t>& words);
