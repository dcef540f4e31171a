/*
 * Edits the animation command lists of a set. Each edit first checks that the section counts match
 * the held records and that the moveable and position exist. It then decodes the record's current
 * list and changes the decoded copy. StoreLists validates every new list and splices its words
 * into a copy of Animations and AnimCommands, copying back only when all splices succeed. Splice
 * either replaces a record's words where they lie or appends them to the section, and shifts the
 * other records' offsets to match. FollowCommandFields copies the stored count and offset back
 * onto the working animations after such an edit.
 */
#include "anim/setcommands.h"

#include <algorithm>
#include <limits>
#include <map>

#include "anim/ranges.h"
#include "anim/working.h"
#include "base/tablesizes.h"
#include "anim/commandedit.h"
#include "anim/table.h"

namespace {

// AnimCommandOffset and NumAnimCommands are signed 16-bit.
constexpr int64_t kMostCommandWord = std::numeric_limits<int16_t>::max();

// Only the message is set; every success path sets Ok itself, so a refusal is told apart by Ok.
CommandEditResult Refused(std::string message) {
    CommandEditResult r;
    r.Message = std::move(message);
    return r;
}

std::string Plural(int64_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Empty when id lies in 0 to kNumSoundIDs - 1.
std::string SoundIDProblem(int32_t id) {
    if (id >= 0 && id < kNumSoundIDs) return {};
    return "sound ID " + std::to_string(id) + " is outside 0 to " +
           std::to_string(kNumSoundIDs - 1);
}

// Splice and the offset arithmetic index AnimCommands and Animations directly, so each count must
// equal the size of the vector it describes.
std::string SectionProblem(const WadObjectSet& set) {
    if (set.NumAnimCommandWords < 0 ||
        static_cast<size_t>(set.NumAnimCommandWords) != set.AnimCommands.size() ||
        set.NumAnimations < 0 || static_cast<size_t>(set.NumAnimations) != set.Animations.size())
        return "a section count of the set differs from the records it holds";
    return {};
}

// The record index of position pos of moveable m, or a refusal.
std::string PositionProblem(const WadObjectSet& set, int32_t m, int32_t pos, size_t& index) {
    // Checked before MoveableAnimRun, so an unknown moveable gets its own message rather than a
    // zero animation count.
    if (m < 0 || static_cast<size_t>(m) >= set.Moveables.size())
        return "the set has no moveable " + std::to_string(m);
    const AnimRun run = MoveableAnimRun(set, m);
    if (pos < 0 || pos >= run.Count)
        return "position " + std::to_string(pos) + " is out of range: moveable " +
               std::to_string(m) + " has " + Plural(run.Count, "animation", "animations");
    // For example, a run starting at record 40 with pos 3 gives index 43.
    index = static_cast<size_t>(run.First + pos);
    return {};
}

// Why a list cannot be stored, or empty.
std::string ListProblem(const std::vector<DecodedCommand>& commands) {
    // NumAnimCommands is stored as a signed 16-bit value, so at most 32767 commands fit.
    if (static_cast<int64_t>(commands.size()) > kMostCommandWord)
        return "an animation holds at most " + std::to_string(kMostCommandWord) + " commands";
    for (size_t k = 0; k < commands.size(); ++k) {
        const std::string which = "command " + std::to_string(k + 1);
        if (commands[k].Words.empty()) return which + " has no words";
        // What the words say, whatever the rest of the record holds.
        const DecodedCommand c = MakeCommand(commands[k].Words);
        // An opcode with no known size counts as one word, the same step the decoder takes. An
        // opcode of 3 words given with 2 is refused.
        const int size = std::max(CommandWords(c.Opcode), 1);
        if (c.Kind == CommandKind::CutShort || commands[k].Words.size() != static_cast<size_t>(size))
            return which + ": opcode " + std::to_string(c.Opcode) + " takes " +
                   Plural(size, "word", "words") + ", not " +
                   std::to_string(commands[k].Words.size());
        if (c.Kind == CommandKind::PlaySound && c.Sound >= kNumSoundIDs)
            return which + ": " + SoundIDProblem(c.Sound);
    }
    return {};
}

// An animation's list is whole when its count is not negative and its commands do not run
// past the section: only then can an edit of some commands keep the others.
std::string WholeListProblem(const WadObjectSet& set, size_t a, int32_t pos,
                             const std::vector<DecodedCommand>& commands) {
    const std::string which = "animation " + std::to_string(pos);
    if (set.Animations[a].NumAnimCommands() < 0)
        return which + "'s NumAnimCommands is negative: set its whole list instead";
    // A CutShort entry at the end marks words that ran past the section, so re-storing the decoded
    // list would drop its tail.
    if (!commands.empty() && commands.back().Kind == CommandKind::CutShort)
        return which + "'s commands run past AnimCommands: set its whole list instead";
    return {};
}

// Compares half-open spans. r at 10 with Count 5 overlaps [14, 20) but not [15, 20), and an empty
// r overlaps nothing.
bool Overlaps(const WordRange& r, int64_t first, int64_t end) {
    return r.Count > 0 && r.First < end && first < r.First + r.Count;
}

// Puts words (count commands) in place of record a's commands; see the top of the header.
// Works on set's command words and records only.
bool Splice(WadObjectSet& set, size_t a, const std::vector<int16_t>& words, int16_t count,
            std::string& problem) {
    WadAnimation& own = set.Animations[a];
    const auto size = static_cast<int64_t>(set.AnimCommands.size());
    std::vector<WordRange> ranges;
    ranges.reserve(set.Animations.size());
    for (const WadAnimation& r : set.Animations) ranges.push_back(CommandRange(set, r));
    const WordRange range = ranges[a];
    // A record with no decoded words inserts at its own offset.
    int64_t at = range.Count > 0 ? range.First : own.AnimCommandOffset();
    const int64_t oldEnd = at + range.Count;
    // Outside 0 to size, there is no place to insert in the section.
    bool inPlace = at >= 0 && at <= size;
    // When any other list shares a word, or an insertion point falls strictly inside another list,
    // the new words are appended instead.
    for (size_t b = 0; b < ranges.size() && inPlace; ++b) {
        if (b == a) continue;
        const WordRange& other = ranges[b];
        // Shared words stay for the other; words where there were none go only between lists.
        inPlace = range.Count > 0 ? !Overlaps(other, at, oldEnd)
                                  : !(other.Count > 0 && other.First < at &&
                                      at < other.First + other.Count);
    }
    if (!inPlace) {
        // There is nothing to append: the count drops to 0 and the old words stay for the records
        // still sharing them.
        if (words.empty()) {
            own.SetNumAnimCommands(0);
            return true;
        }
        // The new words go at the end of the section. Every existing offset stays valid, which is
        // why moved returns them unchanged.
        at = size;
    }
    const int64_t removed = inPlace ? range.Count : 0;
    const int64_t cut = at + removed;
    const auto added = static_cast<int64_t>(words.size());
    // For example, replacing 4 words at 100 with 6 gives cut 104 and delta +2, so a record at 104
    // moves to 106.
    const int64_t delta = added - removed;
    // Where record b's offset goes. At the very place of new words, a record without commands
    // that comes before this one keeps naming it (as in stock sets, where such a record names
    // where the next one's words begin); later ones and records with words there move on.
    auto moved = [&](size_t b) {
        const int64_t offset = set.Animations[b].AnimCommandOffset();
        if (!inPlace || offset < at) return offset;
        if (offset == at && removed == 0)
            return ranges[b].Count > 0 || b > a ? offset + delta : offset;
        if (offset >= cut) return offset + delta;
        // Replacing 4 words at 100 with 2, a record naming 103 moves to 102.
        return std::min(offset, at + added);  // names no words of its own: kept inside the list
    };
    // own's new offset must fit int16, and NumAnimCommandWords must fit int32.
    bool fits = at <= kMostCommandWord && size + delta <= std::numeric_limits<int32_t>::max();
    // Every other record's new offset is checked before any is written, so a refusal leaves work
    // unchanged. Record a is skipped because its offset is at, checked above.
    for (size_t b = 0; b < ranges.size() && fits; ++b) fits = b == a || moved(b) <= kMostCommandWord;
    if (!fits) {
        problem = "AnimCommands would grow past the word an animation can name";
        return false;
    }
    std::vector<int16_t> offsets(ranges.size());
    for (size_t b = 0; b < ranges.size(); ++b) offsets[b] = static_cast<int16_t>(moved(b));
    for (size_t b = 0; b < ranges.size(); ++b)
        if (b != a) set.Animations[b].SetAnimCommandOffset(offsets[b]);
    std::vector<int16_t>& section = set.AnimCommands;
    // When appending, at and cut both equal size, so the erase removes nothing.
    section.erase(section.begin() + at, section.begin() + cut);
    section.insert(section.begin() + at, words.begin(), words.end());
    set.NumAnimCommandWords = static_cast<int32_t>(section.size());
    // own is written last, from at rather than from moved.
    own.SetAnimCommandOffset(static_cast<int16_t>(at));
    own.SetNumAnimCommands(count);
    return true;
}

// New lists for some records of set (record index -> list), stored all or none.
CommandEditResult StoreLists(WadObjectSet& set, const std::map<size_t, std::vector<DecodedCommand>>& lists) {
    // Every list is validated before any splice starts.
    for (const auto& [a, list] : lists) {
        const std::string problem = ListProblem(list);
        if (!problem.empty()) return Refused(problem);
    }
    // The edits go to a copy of the two arrays they change, so a refusal half-way leaves the
    // set as it was.
    WadObjectSet work;
    work.Animations = set.Animations;
    work.NumAnimations = set.NumAnimations;
    work.AnimCommands = set.AnimCommands;
    work.NumAnimCommandWords = set.NumAnimCommandWords;
    CommandEditResult r;
    // std::map visits lists in record order. Each splice sees the words and offsets left by the
    // earlier ones.
    for (const auto& [a, list] : lists) {
        std::string problem;
        if (!Splice(work, a, CommandListWords(list), static_cast<int16_t>(list.size()), problem))
            return Refused(problem);
        // Sums the stored commands; EditOne and the sound edits overwrite this total.
        r.Commands += static_cast<int32_t>(list.size());
    }
    set.Animations = std::move(work.Animations);
    set.AnimCommands = std::move(work.AnimCommands);
    set.NumAnimCommandWords = work.NumAnimCommandWords;
    r.Ok = true;
    // Counts every list stored, including ones whose words came out the same.
    r.Animations = static_cast<int32_t>(lists.size());
    return r;
}

// The checks every edit of one animation starts with; fills index and the current list.
std::string OneAnimation(const WadObjectSet& set, int32_t m, int32_t pos, size_t& index,
                         std::vector<DecodedCommand>& commands) {
    // The section check comes first, so PositionProblem and DecodeCommands index arrays whose
    // counts agree.
    std::string problem = SectionProblem(set);
    if (problem.empty()) problem = PositionProblem(set, m, pos, index);
    if (problem.empty()) commands = DecodeCommands(set, set.Animations[index]);
    return problem;
}

std::string ListText(int32_t m, int32_t pos, size_t count) {
    return "animation " + std::to_string(pos) + " of moveable " + std::to_string(m) + " has " +
           Plural(static_cast<int64_t>(count), "command", "commands");
}

std::string IndexProblem(int32_t index, size_t count, bool end) {
    // end lets index equal the count, for an append. With 3 commands, an insert takes 0 to 3 and a
    // remove or change 0 to 2. With none, last is -1 and the message says so.
    const auto last = static_cast<int64_t>(count) - (end ? 0 : 1);
    if (index >= 0 && index <= last) return {};
    return "command index " + std::to_string(index) + " is out of range (" +
           (last < 0 ? std::string("the animation has no commands")
                     : "0 to " + std::to_string(last)) +
           ")";
}

// An edit of command index of one animation's whole list (end: index may be the count, to
// append), stored when the checks pass.
template <class Edit>
CommandEditResult EditOne(WadObjectSet& set, int32_t m, int32_t pos, int32_t index, bool end,
                          Edit edit) {
    size_t a = 0;
    std::vector<DecodedCommand> commands;
    std::string problem = OneAnimation(set, m, pos, a, commands);
    // The whole-list check runs before the index check, so a broken list is refused whatever index
    // is asked for.
    if (problem.empty()) problem = WholeListProblem(set, a, pos, commands);
    if (problem.empty()) problem = IndexProblem(index, commands.size(), end);
    if (!problem.empty()) return Refused(problem);
    // index was checked against this very list, so the edit's insert, erase or assignment stays in
    // range.
    edit(commands);
    CommandEditResult r = StoreLists(set, {{a, commands}});
    if (!r.Ok) return r;
    // One command was edited, whatever StoreLists counted.
    r.Commands = 1;
    r.Message = ListText(m, pos, commands.size());
    return r;
}

// Applies edit to every animation of moveable m whose list it changes (edit returns how many
// commands it changed); the lists that change must be whole.
template <class Edit>
CommandEditResult EditMoveable(WadObjectSet& set, int32_t m, Edit edit, int32_t& changed) {
    changed = 0;
    std::string problem = SectionProblem(set);
    if (problem.empty() && (m < 0 || static_cast<size_t>(m) >= set.Moveables.size()))
        problem = "the set has no moveable " + std::to_string(m);
    if (!problem.empty()) return Refused(problem);
    const AnimRun run = MoveableAnimRun(set, m);
    std::map<size_t, std::vector<DecodedCommand>> lists;
    // A changed list that is not whole refuses the edit before anything is stored. Unchanged lists
    // are never checked or re-stored.
    for (int32_t pos = 0; pos < run.Count; ++pos) {
        const auto a = static_cast<size_t>(run.First + pos);
        std::vector<DecodedCommand> commands = DecodeCommands(set, set.Animations[a]);
        const int n = edit(commands);
        if (n == 0) continue;
        problem = WholeListProblem(set, a, pos, commands);
        if (!problem.empty()) return Refused(problem);
        changed += n;
        lists.emplace(a, std::move(commands));
    }
    // With no changed list, this stores nothing and succeeds with Animations 0.
    return StoreLists(set, lists);
}

}  // namespace

// Reads only: the section counts are not checked, so a set with mismatched counts can still be
// listed.
CommandEditResult AnimationCommandList(const WadObjectSet& set, int32_t m, int32_t pos,
                                       std::vector<DecodedCommand>& out) {
    size_t index = 0;
    const std::string problem = PositionProblem(set, m, pos, index);
    if (!problem.empty()) return Refused(problem);
    out = DecodeCommands(set, set.Animations[index]);
    CommandEditResult r;
    r.Ok = true;
    r.Commands = static_cast<int32_t>(out.size());
    r.Message = ListText(m, pos, out.size());
    return r;
}

// The old list is decoded only through the shared checks. The new list replaces it whole, so a
// negative or cut-short list can be set here.
CommandEditResult SetAnimationCommands(WadObjectSet& set, int32_t m, int32_t pos,
                                       const std::vector<DecodedCommand>& commands) {
    size_t index = 0;
    std::vector<DecodedCommand> old;
    const std::string problem = OneAnimation(set, m, pos, index, old);
    if (!problem.empty()) return Refused(problem);
    CommandEditResult r = StoreLists(set, {{index, commands}});
    if (r.Ok) r.Message = ListText(m, pos, commands.size());
    return r;
}

CommandEditResult SetAnimationCommandText(WadObjectSet& set, int32_t m, int32_t pos,
                                          const std::string& text) {
    std::vector<DecodedCommand> commands;
    std::string error;
    // A parse failure is refused before the set is touched.
    if (!ParseCommandList(text, commands, error)) return Refused("the command list: " + error);
    return SetAnimationCommands(set, m, pos, commands);
}

CommandEditResult AddCommand(WadObjectSet& set, int32_t m, int32_t pos, int32_t index,
                             const std::vector<int16_t>& words) {
    return EditOne(set, m, pos, index, true, [&](std::vector<DecodedCommand>& c) {
        c.insert(c.begin() + index, MakeCommand(words));
    });
}

CommandEditResult RemoveCommand(WadObjectSet& set, int32_t m, int32_t pos, int32_t index) {
    return EditOne(set, m, pos, index, false,
                   [&](std::vector<DecodedCommand>& c) { c.erase(c.begin() + index); });
}

CommandEditResult ChangeCommand(WadObjectSet& set, int32_t m, int32_t pos, int32_t index,
                                const std::vector<int16_t>& words) {
    return EditOne(set, m, pos, index, false, [&](std::vector<DecodedCommand>& c) {
        c[static_cast<size_t>(index)] = MakeCommand(words);
    });
}

CommandEditResult RemoveSoundInMoveable(WadObjectSet& set, int32_t m, int32_t id) {
    const std::string problem = SoundIDProblem(id);
    if (!problem.empty()) return Refused(problem);
    int32_t removed = 0;
    // RemoveSound's return is the number of commands removed from one list; zero leaves that list
    // out.
    CommandEditResult r = EditMoveable(
        set, m, [&](std::vector<DecodedCommand>& c) { return RemoveSound(c, id); }, removed);
    if (!r.Ok) return r;
    r.Commands = removed;
    r.Message = removed == 0 ? "no animation of moveable " + std::to_string(m) +
                                   " plays sound ID " + std::to_string(id)
                             : "removed " + Plural(removed, "command", "commands") +
                                   " playing sound ID " + std::to_string(id) + " from " +
                                   Plural(r.Animations, "animation", "animations");
    return r;
}

CommandEditResult ReplaceSoundInMoveable(WadObjectSet& set, int32_t m, int32_t oldID,
                                         int32_t newID) {
    std::string problem = SoundIDProblem(oldID);
    if (problem.empty()) problem = SoundIDProblem(newID);
    if (!problem.empty()) return Refused(problem);
    int32_t replaced = 0;
    CommandEditResult r = EditMoveable(
        set, m,
        [&](std::vector<DecodedCommand>& c) {
            // Equal IDs change no list, so nothing is stored.
            return oldID == newID ? 0 : ReplaceSound(c, oldID, newID);
        },
        replaced);
    if (!r.Ok) return r;
    r.Commands = replaced;
    r.Message = replaced == 0 ? "no animation of moveable " + std::to_string(m) +
                                    " plays sound ID " + std::to_string(oldID)
                              : "sound ID " + std::to_string(oldID) + " replaced by " +
                                    std::to_string(newID) + " in " +
                                    Plural(replaced, "command", "commands") + " of " +
                                    Plural(r.Animations, "animation", "animations");
    return r;
}

// A snapshot of the section's words and each record's (count, offset) pair in record order, for
// RestoreCommandSection.
CommandSection SaveCommandSection(const WadObjectSet& set) {
    CommandSection s;
    s.Words = set.AnimCommands;
    for (const WadAnimation& a : set.Animations)
        s.Fields.emplace_back(a.NumAnimCommands(), a.AnimCommandOffset());
    return s;
}

bool RestoreCommandSection(WadObjectSet& set, const CommandSection& section) {
    // A snapshot from a set with another number of records is refused, leaving set untouched.
    if (section.Fields.size() != set.Animations.size()) return false;
    set.AnimCommands = section.Words;
    set.NumAnimCommandWords = static_cast<int32_t>(section.Words.size());
    for (size_t a = 0; a < section.Fields.size(); ++a) {
        set.Animations[a].SetNumAnimCommands(section.Fields[a].first);
        set.Animations[a].SetAnimCommandOffset(section.Fields[a].second);
    }
    return true;
}

void FollowCommandFields(WorkingSet& ws, const WadObjectSet& set) {
    // CurObject is one above the moveable index; 0 or less selects none.
    if (ws.CurObject <= 0) return;
    const AnimRun run = MoveableAnimRun(set, ws.CurObject - 1);
    // StoredOrder maps stored position i to a working index. Entries beyond the run or naming no
    // working animation are skipped.
    const size_t n = std::min(static_cast<size_t>(run.Count), ws.StoredOrder.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t w = ws.StoredOrder[i];
        if (w < 0 || static_cast<size_t>(w) >= ws.WorkAnims.size()) continue;
        const WadAnimation& stored = set.Animations[static_cast<size_t>(run.First) + i];
        WadAnimation& work = ws.WorkAnims[static_cast<size_t>(w)].Animation;
        // Only the count and offset follow the set; the other working fields keep their edits.
        work.SetNumAnimCommands(stored.NumAnimCommands());
        work.SetAnimCommandOffset(stored.AnimCommandOffset());
    }
}
