// Command edits stored into a set: the edited lists, and nothing else in the set moved.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "anim/commandedit.h"
#include "anim/setcommands.h"
#include "generator/generator.h"
#include "test_anim_table_support.h"

namespace {

using tabletest::Words;

// Keeps the low 16 bits of value as a signed word; 0x8000 | 178 = 32946 is stored as -32590.
int16_t W(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Flag bits ORed into an opcode-5 sound word; edits match a sound ID whatever these bits are, and
// replacing keeps them.
constexpr int kLand = 0x4000;
constexpr int kWater = 0x8000;

// Three moveables: 0 with records 0-1, 1 with records 2-5, 2 with records 6-7. Each record has
// its own keyframe words, a state change with a dispatch to the next record, and these
// commands, laid out in record order (a record without commands names where the next one's
// begin, as stock sets do). Record 7 shares record 6's words.
WadObjectSet Fixture() {
    // Command lengths here: opcode 1 takes 4 words, opcodes 2, 5 and 6 take 3, and opcodes 3 and 4
    // take 1, which gives the counts below.
    const std::vector<std::vector<int16_t>> commands{
        {5, 0, W(kLand | 178)},                                       // 0
        {4},                                                          // 1
        {5, 12, W(kLand | 178), 1, 10, 0, -20, 5, 14, W(kWater | 178)},  // 2
        {},                                                           // 3
        {6, 5, 32, 5, 3, 100},                                        // 4
        {3, 5, 9, 178},                                               // 5
        {2, -60, 25},                                                 // 6
    };
    // Command count per list of commands; record 7 uses entry 6 along with record 6's words.
    const std::vector<int16_t> counts{1, 1, 3, 0, 2, 2, 1};
    WadObjectSet set;
    for (int m = 0; m < 3; ++m) {
        WadMoveable mv;
        mv.SetObjectID(m);
        mv.SetNumMeshes(2);
        // AnimIndex 0, 2 and 6 split the 8 records into the runs 0-1, 2-5 and 6-7.
        mv.SetAnimIndex(static_cast<int16_t>(m == 0 ? 0 : m == 1 ? 2 : 6));
        set.Moveables.push_back(mv);
    }
    for (int a = 0; a < 8; ++a) {
        WadAnimation r;
        r.SetStateID(static_cast<int16_t>(100 + a));
        // A distinct byte per record, so a record moved or swapped by an edit shows in the
        // comparisons.
        r.Bytes[10] = static_cast<uint8_t>(a);
        r.SetFrameStart(static_cast<int16_t>(10 * a));
        r.SetFrameEnd(static_cast<int16_t>(10 * a + 9));
        // The offset is twice the words already stored, a byte offset to this record's four
        // keyframe words.
        r.SetKeyframeOffset(static_cast<int32_t>(2 * set.Keyframes.size()));
        for (int k = 0; k < 4; ++k) set.Keyframes.push_back(static_cast<int16_t>(100 * a + k));
        r.SetNextAnimation(static_cast<int16_t>(a));
        r.SetStateChangeOffset(static_cast<uint16_t>(a));
        r.SetNumStateChanges(1);
        WadStateChange sc;
        sc.SetStateID(static_cast<int16_t>(a));
        sc.SetDispatchOffset(static_cast<uint16_t>(a));
        sc.SetNumDispatches(1);
        set.StateChanges.push_back(sc);
        WadDispatch d;
        // Dispatch a leads to record a + 1, and record 7's leads back to 0.
        d.SetNextAnimation(static_cast<int16_t>((a + 1) % 8));
        set.Dispatches.push_back(d);
        const size_t from = static_cast<size_t>(a < 7 ? a : 6);
        // Offsets come out as 0, 3, 4, 14, 14, 20, 24, 24: record 3 names where record 4's words
        // begin, and record 7 reuses 24.
        r.SetAnimCommandOffset(static_cast<int16_t>(a < 7 ? set.AnimCommands.size()
                                                          : set.Animations[6].AnimCommandOffset()));
        r.SetNumAnimCommands(counts[from]);
        if (a < 7)
            set.AnimCommands.insert(set.AnimCommands.end(), commands[from].begin(),
                                    commands[from].end());
        set.Animations.push_back(r);
    }
    set.NumMoveables = 3;
    set.NumAnimations = 8;
    set.NumStateChanges = 8;
    set.NumDispatches = 8;
    set.NumKeyframeWords = static_cast<int32_t>(set.Keyframes.size());
    set.NumAnimCommandWords = static_cast<int32_t>(set.AnimCommands.size());
    set.MeshData = {1, 2, 3, 4};
    set.NumMeshWords = 2;
    return set;
}

// The words one record's command range covers, sliced from AnimCommands.
std::vector<int16_t> CommandWordsOf(const WadObjectSet& set, size_t a) {
    const WordRange r = CommandRange(set, set.Animations[a]);
    return {set.AnimCommands.begin() + r.First, set.AnimCommands.begin() + r.First + r.Count};
}

// The set with what a command edit may change blanked out.
WadObjectSet WithoutCommands(WadObjectSet set) {
    // Blanks the words and both per-record command fields, so equality compares everything an edit
    // must leave alone.
    set.AnimCommands.clear();
    set.NumAnimCommandWords = 0;
    for (WadAnimation& a : set.Animations) {
        a.SetNumAnimCommands(0);
        a.SetAnimCommandOffset(0);
    }
    return set;
}

// after is before with the lists of the records in edited replaced: every other section byte
// for byte, every other record's commands word for word and its fields but the command offset,
// the edited records' words as given, no word that no record uses added, and a set that writes
// and reads back.
void ExpectOnly(const WadObjectSet& before, const WadObjectSet& after,
                const std::map<size_t, std::vector<int16_t>>& edited) {
    EXPECT_TRUE(WithoutCommands(before) == WithoutCommands(after));
    ASSERT_EQ(after.Animations.size(), before.Animations.size());
    int64_t growth = 0;
    for (size_t a = 0; a < before.Animations.size(); ++a) {
        const auto e = edited.find(a);
        if (e == edited.end()) {
            // Unedited records keep their words and count; only their offset may move.
            EXPECT_EQ(Words(CommandWordsOf(after, a)), Words(CommandWordsOf(before, a))) << a;
            EXPECT_EQ(after.Animations[a].NumAnimCommands(), before.Animations[a].NumAnimCommands());
            continue;
        }
        EXPECT_EQ(Words(CommandWordsOf(after, a)), Words(e->second)) << a;
        // Decoding the stored words and encoding them again must give the same words, so the new
        // list parses with its stored count.
        std::vector<DecodedCommand> decoded = DecodeCommands(after, after.Animations[a]);
        EXPECT_EQ(Words(CommandListWords(decoded)), Words(e->second)) << a;
        // True when the record's old words overlap another record's nonempty range; those words
        // stay for the other record, so none are freed.
        const bool shared = [&] {
            const WordRange own = CommandRange(before, before.Animations[a]);
            for (size_t b = 0; b < before.Animations.size(); ++b) {
                const WordRange o = CommandRange(before, before.Animations[b]);
                if (b != a && o.Count > 0 && own.Count > 0 && o.First < own.First + own.Count &&
                    own.First < o.First + o.Count)
                    return true;
            }
            return false;
        }();
        // In the remove-178 case, record 2 goes from 10 words to 4 and record 5 from 4 to 1, so
        // AnimCommands shrinks by 9 words.
        growth += static_cast<int64_t>(e->second.size()) -
                  (shared ? 0 : static_cast<int64_t>(CommandWordsOf(before, a).size()));
    }
    EXPECT_EQ(static_cast<int64_t>(after.AnimCommands.size()),
              static_cast<int64_t>(before.AnimCommands.size()) + growth);
    EXPECT_EQ(after.NumAnimCommandWords, static_cast<int32_t>(after.AnimCommands.size()));
    // Writing and parsing the edited set must give it back unchanged.
    MemorySink sink;
    ASSERT_TRUE(WriteWAD(sink, after));
    WadObjectSet back;
    FileError err;
    ASSERT_TRUE(ParseWAD(SpanOf(sink.Data), back, err)) << err.Description;
    EXPECT_TRUE(back == after);
}

std::vector<int16_t> Of(std::initializer_list<int> words) {
    std::vector<int16_t> v;
    for (int w : words) v.push_back(W(w));
    return v;
}

TEST(SetCommands, EditsChangeTheirListsAndNothingElse) {
    struct Case {
        const char* Name;
        std::function<CommandEditResult(WadObjectSet&)> Edit;
        std::map<size_t, std::vector<int16_t>> Lists;  // record -> its words after
        int32_t Commands, Animations;
        std::string Message;
    };
    // Positions count within a moveable's run: moveable 1 position 1 is record 3 and moveable 2
    // position 1 is record 7; 16418 is kLand | 34.
    const std::vector<Case> cases{
        {"remove a sound ID from a moveable, any bits",
         [](WadObjectSet& s) { return RemoveSoundInMoveable(s, 1, 178); },
         {{2, Of({1, 10, 0, -20})}, {5, Of({3})}}, 3, 2,
         "removed 3 commands playing sound ID 178 from 2 animations"},
        {"replace a sound ID keeping frames and bits",
         [](WadObjectSet& s) { return ReplaceSoundInMoveable(s, 1, 178, 34); },
         {{2, Of({5, 12, kLand | 34, 1, 10, 0, -20, 5, 14, kWater | 34})}, {5, Of({3, 5, 9, 34})}},
         3, 2, "sound ID 178 replaced by 34 in 3 commands of 2 animations"},
        {"an ID no animation plays", [](WadObjectSet& s) { return RemoveSoundInMoveable(s, 1, 5); },
         {}, 0, 0, "no animation of moveable 1 plays sound ID 5"},
        {"a list grows (from none, between two lists)",
         [](WadObjectSet& s) { return SetAnimationCommandText(s, 1, 1, "5 2 16418; 4"); },
         {{3, Of({5, 2, 16418, 4})}}, 2, 1, "animation 1 of moveable 1 has 2 commands"},
        {"a list shrinks to none",
         [](WadObjectSet& s) { return SetAnimationCommandText(s, 1, 2, ""); }, {{4, {}}}, 0, 1,
         "animation 2 of moveable 1 has 0 commands"},
        {"a list of the first moveable grows",
         [](WadObjectSet& s) { return SetAnimationCommandText(s, 0, 1, "4; 3; 1 1 2 3"); },
         {{1, Of({4, 3, 1, 1, 2, 3})}}, 3, 1, ""},
        {"add a command",
         [](WadObjectSet& s) { return AddCommand(s, 1, 0, 1, Of({6, 7, 8})); },
         {{2, Of({5, 12, kLand | 178, 6, 7, 8, 1, 10, 0, -20, 5, 14, kWater | 178})}}, 1, 1,
         "animation 0 of moveable 1 has 4 commands"},
        {"add to an animation without commands",
         [](WadObjectSet& s) { return AddCommand(s, 1, 1, 0, Of({3})); }, {{3, Of({3})}}, 1, 1,
         ""},
        {"remove a command", [](WadObjectSet& s) { return RemoveCommand(s, 1, 2, 0); },
         {{4, Of({5, 3, 100})}}, 1, 1, "animation 2 of moveable 1 has 1 command"},
        {"change a command", [](WadObjectSet& s) { return ChangeCommand(s, 1, 3, 1, Of({1, 4, 5, 6})); },
         {{5, Of({3, 1, 4, 5, 6})}}, 1, 1, ""},
        {"words another animation shares stay for it",
         [](WadObjectSet& s) { return SetAnimationCommandText(s, 2, 1, "2 -60 30"); },
         {{7, Of({2, -60, 30})}}, 1, 1, ""},
        {"shared words emptied", [](WadObjectSet& s) { return RemoveCommand(s, 2, 0, 0); },
         {{6, {}}}, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const WadObjectSet before = Fixture();
        WadObjectSet set = before;
        const CommandEditResult r = c.Edit(set);
        // A refused edit stops the case here, before its counts and lists are compared.
        ASSERT_TRUE(r.Ok) << r.Message;
        EXPECT_EQ(r.Commands, c.Commands);
        EXPECT_EQ(r.Animations, c.Animations);
        // An empty Message leaves the result text unchecked.
        if (!c.Message.empty()) {
            EXPECT_EQ(r.Message, c.Message);
        }
        ExpectOnly(before, set, c.Lists);
    }
}

TEST(SetCommands, WordsAfterAnEditAndTheOffsetsThatNameThemMoveWithIt) {
    WadObjectSet set = Fixture();
    ASSERT_TRUE(SetAnimationCommandText(set, 1, 0, "3").Ok);  // 10 words become 1
    std::vector<int16_t> offsets;
    for (const WadAnimation& a : set.Animations) offsets.push_back(a.AnimCommandOffset());
    // Before: 0, 3, 4, 14, 14, 20, 24, 24.
    EXPECT_EQ(Words(offsets), Words(Of({0, 3, 4, 5, 5, 11, 15, 15})));
    EXPECT_EQ(Words(set.AnimCommands),
              Words(Of({5, 0, kLand | 178, 4, 3, 6, 5, 32, 5, 3, 100, 3, 5, 9, 178, 2, -60, 25})));
}

TEST(SetCommands, RefusalsSaySoAndLeaveTheSetAsItWas) {
    using Edit = std::function<CommandEditResult(WadObjectSet&)>;
    struct Case {
        const char* Name;
        Edit Run;
        std::string Message;
        std::function<void(WadObjectSet&)> Spoil;  // what the set looks like first, if not the fixture
    };
    // 16754 is kLand | 370, so the ID past 369 is found after the flag bit is masked off.
    const std::vector<Case> cases{
        {"remove an ID past 369", [](WadObjectSet& s) { return RemoveSoundInMoveable(s, 1, 370); },
         "sound ID 370 is outside 0 to 369", {}},
        {"remove a negative ID", [](WadObjectSet& s) { return RemoveSoundInMoveable(s, 1, -1); },
         "sound ID -1 is outside 0 to 369", {}},
        {"replace by an ID past 369",
         [](WadObjectSet& s) { return ReplaceSoundInMoveable(s, 1, 178, 400); },
         "sound ID 400 is outside 0 to 369", {}},
        {"replace an ID past 369",
         [](WadObjectSet& s) { return ReplaceSoundInMoveable(s, 1, 16000, 3); },
         "sound ID 16000 is outside 0 to 369", {}},
        {"no such moveable", [](WadObjectSet& s) { return RemoveSoundInMoveable(s, 3, 178); },
         "the set has no moveable 3", {}},
        {"a position out of range",
         [](WadObjectSet& s) { return SetAnimationCommandText(s, 1, 4, "3"); },
         "position 4 is out of range: moveable 1 has 4 animations", {}},
        {"a malformed list", [](WadObjectSet& s) { return SetAnimationCommandText(s, 1, 0, "5 1"); },
         "the command list: command 1: opcode 5 takes 3 words, not 2", {}},
        {"a list playing an ID past 369",
         [](WadObjectSet& s) { return SetAnimationCommandText(s, 1, 0, "3; 5 1 16754"); },
         "command 2: sound ID 370 is outside 0 to 369", {}},
        {"a command of the wrong length",
         [](WadObjectSet& s) { return AddCommand(s, 1, 0, 0, Of({1, 2})); },
         "command 1: opcode 1 takes 4 words, not 2", {}},
        {"a command with no words", [](WadObjectSet& s) { return AddCommand(s, 1, 0, 0, {}); },
         "command 1 has no words", {}},
        {"add past the end", [](WadObjectSet& s) { return AddCommand(s, 1, 0, 4, Of({3})); },
         "command index 4 is out of range (0 to 3)", {}},
        {"remove from none", [](WadObjectSet& s) { return RemoveCommand(s, 1, 1, 0); },
         "command index 0 is out of range (the animation has no commands)", {}},
        {"change a negative index",
         [](WadObjectSet& s) { return ChangeCommand(s, 1, 0, -1, Of({3})); },
         "command index -1 is out of range (0 to 2)", {}},
        {"a list cut short by the section's end",
         [](WadObjectSet& s) { return RemoveSoundInMoveable(s, 1, 178); },
         "animation 3's commands run past AnimCommands: set its whole list instead",
         [](WadObjectSet& s) {
             // Record 5: a sound of 178, record 6's words, then an opcode 5 the end cuts short.
             s.AnimCommands.push_back(5);
             s.NumAnimCommandWords += 1;
             // From word 21, record 5 reads 5 9 178, record 6's 2 -60 25, then the appended 5 with
             // no words left after it.
             s.Animations[5].SetAnimCommandOffset(21);
             s.Animations[5].SetNumAnimCommands(3);
         }},
        {"a negative count", [](WadObjectSet& s) { return RemoveCommand(s, 1, 3, 0); },
         "animation 3's NumAnimCommands is negative",
         [](WadObjectSet& s) { s.Animations[5].SetNumAnimCommands(-1); }},
        {"a count that differs from the words held",
         [](WadObjectSet& s) { return RemoveSoundInMoveable(s, 1, 178); },
         "a section count of the set differs from the records it holds",
         [](WadObjectSet& s) { s.NumAnimCommandWords = 3; }},
        {"an offset pushed past 32767",
         [](WadObjectSet& s) { return AddCommand(s, 1, 0, 0, Of({3})); },
         "AnimCommands would grow past the word an animation can name",
         [](WadObjectSet& s) {
             // Unused words before record 6's, which then start at word 32767.
             s.AnimCommands.insert(s.AnimCommands.begin() + 24, 32767 - 24, int16_t{3});
             s.NumAnimCommandWords = static_cast<int32_t>(s.AnimCommands.size());
             s.Animations[6].SetAnimCommandOffset(32767);
             s.Animations[7].SetAnimCommandOffset(32767);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WadObjectSet set = Fixture();
        // Spoil runs before the copy, so "as it was" means the spoiled set.
        if (c.Spoil) c.Spoil(set);
        const WadObjectSet before = set;
        const CommandEditResult r = c.Run(set);
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Message.find(c.Message), std::string::npos) << r.Message;
        // Every refusal must leave the whole set unchanged, not just the lists it would have
        // edited.
        EXPECT_TRUE(set == before);
    }
}

TEST(SetCommands, TheSectionTakenBeforeAnEditPutsTheSetBack) {
    const WadObjectSet before = Fixture();
    WadObjectSet set = before;
    const CommandSection section = SaveCommandSection(set);
    ASSERT_TRUE(RemoveSoundInMoveable(set, 1, 178).Ok);
    ASSERT_TRUE(SetAnimationCommandText(set, 2, 1, "4").Ok);
    ASSERT_FALSE(set == before);
    // Both edits are undone at once by restoring the section taken before them.
    ASSERT_TRUE(RestoreCommandSection(set, section));
    EXPECT_TRUE(set == before);
    set.Animations.pop_back();
    set.NumAnimations -= 1;
    const WadObjectSet shorter = set;
    // With 7 records instead of the 8 it was taken from, the section is refused and the set stays
    // as it is.
    EXPECT_FALSE(RestoreCommandSection(set, section));
    EXPECT_TRUE(set == shorter);
}

TEST(SetCommands, TheWorkingSetFollowsSoItsWriteBackKeepsTheEdit) {
    WadObjectSet set = Fixture();
    WorkingSet ws;
    LoadAnimations(ws, set, 1, SampleToInfoTable{}, SoundNameTable{});
    ASSERT_EQ(ws.CurObject, 2);
    // StoreAnimations writes this swap into the set, so the records sit in the new order before
    // the command edits.
    std::swap(ws.AnimOrder[0], ws.AnimOrder[3]);  // a pending reorder
    StoreAnimations(ws, set, [](const std::string&) {});
    ASSERT_TRUE(SetAnimationCommandText(set, 1, 3, "").Ok);  // the list stored at run position 3
    ASSERT_TRUE(RemoveSoundInMoveable(set, 1, 178).Ok);
    const WadObjectSet edited = set;
    WorkingSet stale = ws;
    // FollowCommandFields updates the working set from the set's new command fields, so the next
    // write-back stores them unchanged.
    FollowCommandFields(ws, set);
    StoreAnimations(ws, set, [](const std::string&) {});
    EXPECT_TRUE(set == edited);
    // Without it the write-back would put back the old command fields.
    StoreAnimations(stale, set, [](const std::string&) {});
    EXPECT_FALSE(set == edited);
}

// Random edits on generated sets: after each, only the edited lists changed; their old lists
// put back in reverse order give back the original bytes.
TEST(SetCommands, RandomEditsOnGeneratedSetsAndTheirInverses) {
    size_t changedLists = 0;
    // The same seed drives the generator and std::mt19937, so every run makes the same sets and
    // the same edits.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SetShape shape;
        shape.Seed = seed;
        shape.Moveables = 8;
        shape.MaxAnimsPerMoveable = 6;
        shape.KeyframeWordsPerAnim = 10;
        shape.CommandsPerAnim = 3;
        const WadObjectSet original = GenerateObjectSet(shape).WadData;
        WadObjectSet set = original;
        std::mt19937 random(seed);
        struct Undo {
            int32_t Moveable, Position;
            std::vector<DecodedCommand> Old;
        };
        std::vector<Undo> undo;
        for (int step = 0; step < 20; ++step) {
            const auto m = static_cast<int32_t>(random() % set.Moveables.size());
            const AnimRun run = MoveableAnimRun(set, m);
            // A moveable without animations has nothing to edit.
            if (run.Count == 0) continue;
            const WadObjectSet before = set;
            std::map<size_t, std::vector<int16_t>> lists;
            // A sound ID the moveable plays, or one it does not.
            std::vector<int32_t> played{static_cast<int32_t>(random() % 370)};
            for (int32_t p = 0; p < run.Count; ++p)
                for (const DecodedCommand& c :
                     DecodeCommands(set, set.Animations[static_cast<size_t>(run.First + p)]))
                    if (c.Kind == CommandKind::PlaySound) played.push_back(c.Sound);
            const int32_t id = played[random() % played.size()];
            const int32_t other = static_cast<int32_t>(random() % 370);
            // 0 removes a sound ID across the moveable, 1 replaces it and 2 sets one animation's
            // whole list.
            const int kind = static_cast<int>(random() % 3);
            CommandEditResult r;
            if (kind == 2) {
                const int32_t p = static_cast<int32_t>(random() % static_cast<uint32_t>(run.Count));
                std::vector<DecodedCommand> list;
                const uint32_t n = random() % 4;
                // Up to three commands, alternating opcode 1 and an opcode-5 sound with a random
                // frame and ID.
                for (uint32_t k = 0; k < n; ++k)
                    list.push_back(MakeCommand(
                        k % 2 ? Of({5, static_cast<int>(random() % 30), static_cast<int>(random() % 370)})
                              : Of({1, 1, 2, 3})));
                const auto a = static_cast<size_t>(run.First + p);
                lists[a] = CommandListWords(list);
                // The list is saved before the edit so it can be put back later.
                undo.push_back({m, p, DecodeCommands(set, set.Animations[a])});
                r = SetAnimationCommands(set, m, p, list);
            } else {
                for (int32_t p = 0; p < run.Count; ++p) {
                    const auto a = static_cast<size_t>(run.First + p);
                    std::vector<DecodedCommand> list = DecodeCommands(set, set.Animations[a]);
                    const std::vector<DecodedCommand> old = list;
                    // Each record's expected list is found by applying the same edit to its
                    // decoded list; records that don't change are left out, which includes
                    // replacing an ID by itself.
                    if ((kind == 0 ? RemoveSound(list, id) : ReplaceSound(list, id, other)) == 0 ||
                        (kind == 1 && id == other))
                        continue;
                    lists[a] = CommandListWords(list);
                    undo.push_back({m, p, old});
                }
                r = kind == 0 ? RemoveSoundInMoveable(set, m, id)
                              : ReplaceSoundInMoveable(set, m, id, other);
            }
            ASSERT_TRUE(r.Ok) << r.Message;
            ExpectOnly(before, set, lists);
            changedLists += lists.size();
        }
        // Undoing in reverse order puts each list back on the set it came from, so the original
        // bytes must return.
        for (auto u = undo.rbegin(); u != undo.rend(); ++u)
            ASSERT_TRUE(SetAnimationCommands(set, u->Moveable, u->Position, u->Old).Ok);
        EXPECT_TRUE(set == original);
    }
    // Many changed lists in all, so the checks ran on real edits and didn't pass with nothing
    // changed.
    EXPECT_GT(changedLists, 100u);
}

}  // namespace
