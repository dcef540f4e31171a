// Animation commands decoded for display, and the sounds a moveable plays with the set's own
// samples.

#include <gtest/gtest.h>

#include <functional>

#include "anim/commandedit.h"
#include "anim/commands.h"
#include "anim/sounds.h"
#include "test_anim_fixtures.h"

using animtest::CatalogueSoundNames;
using animtest::MakeSet;
using animtest::SetCommands;
using animtest::SetCommandWords;

namespace {

// Keeps the low 16 bits of value as a signed word. For example, 0x8005 becomes -32763, and 0x4000
// | 178 becomes 16562.
int16_t Word(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// One animation with the given command words and count.
WadObjectSet OneAnimation(const std::vector<int16_t>& words, int16_t numCommands) {
    // Stores the given words as the set's command words and gives animation 0 numCommands commands
    // starting at offset 0.
    WadObjectSet set = MakeSet({0}, 1);
    SetCommandWords(set, words);
    SetCommands(set, 0, numCommands, 0);
    return set;
}

// A copy of the catalogue's sound names with one entry overwritten. id must be a valid index into
// the table.
SoundNameTable NamesWith(int32_t id, const std::string& name) {
    SoundNameTable names = CatalogueSoundNames();
    names[static_cast<size_t>(id)] = name;
    return names;
}

TEST(CommandTable, SizesAreTheScansSizes) {
    // Opcode and its size in words, the opcode itself included: set position takes 4. A size of 0
    // marks an opcode with no size, such as 7, -1 or a word with its top bit set.
    const std::vector<std::pair<int16_t, int>> sizes{
        {1, 4},  {2, 3},  {3, 1},  {4, 1},  {5, 3},  {6, 3},  {14, 1}, {15, 1}, {18, 1}, {19, 1},
        {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {26, 1}, {0, 0},  {7, 0},  {13, 0}, {16, 0},
        {17, 0}, {25, 0}, {27, 0}, {-1, 0}, {Word(0x8005), 0}};
    for (const auto& [opcode, words] : sizes) EXPECT_EQ(CommandWords(opcode), words) << opcode;
    // Every entry in the opcode list must agree with CommandWords.
    for (const CommandOpcode& c : CommandOpcodes()) EXPECT_EQ(CommandWords(c.Opcode), c.Words);
}

TEST(DecodeCommands, EachOpcodeDecodes) {
    const SoundNameTable names = NamesWith(178, "DOG_FOOT_1");
    struct Case {
        const char* Name;
        std::vector<int16_t> Words;
        CommandKind Kind;
        std::string Text;
        std::string KindName;
    };
    // In a sound's third word the low bits are the ID, 0x4000 adds "land" and 0x8000 adds "water".
    // For example, 0x4000 | 178 gives ID 178 with land. Effects use the same two bits on their
    // effect number, so 0x4020 is effect 32 with land. An opcode without enough words left decodes
    // as CutShort, keeping the words it found.
    const std::vector<Case> cases{
        {"set position", {1, 10, 0, -20}, CommandKind::SetPosition,
         "set position x 10, y 0, z -20", "position"},
        {"jump velocity", {2, -60, 25}, CommandKind::JumpVelocity,
         "jump velocity vertical -60, horizontal 25", "jump"},
        {"empty hands", {3}, CommandKind::EmptyHands, "empty hands", "emptyHands"},
        {"kill", {4}, CommandKind::Kill, "kill", "kill"},
        {"sound, land", {5, 12, Word(0x4000 | 178)}, CommandKind::PlaySound,
         "play sound at frame 12: SoundID 178 - DOG_FOOT_1 (land)", "sound"},
        {"sound, water", {5, 3, Word(0x8000 | 34)}, CommandKind::PlaySound,
         "play sound at frame 3: SoundID 34 (water)", "sound"},
        {"sound, both bits", {5, 0, Word(0xC000 | 178)}, CommandKind::PlaySound,
         "play sound at frame 0: SoundID 178 - DOG_FOOT_1 (land water)", "sound"},
        {"sound ID past the map", {5, 0, 400}, CommandKind::PlaySound,
         "play sound at frame 0: SoundID 400", "sound"},
        {"effect", {6, 5, 32}, CommandKind::Effect, "effect 32 at frame 5", "effect"},
        {"effect, land", {6, 78, Word(0x4020)}, CommandKind::Effect, "effect 32 at frame 78 (land)",
         "effect"},
        {"effect, water", {6, 88, Word(0x8020)}, CommandKind::Effect,
         "effect 32 at frame 88 (water)", "effect"},
        {"one-word opcode", {14}, CommandKind::Word, "word 14", "word"},
        {"unknown opcode", {7}, CommandKind::Unknown, "unknown 7", "unknown"},
        {"negative opcode", {-1}, CommandKind::Unknown, "unknown -1", "unknown"},
        {"cut short", {1, 10}, CommandKind::CutShort, "cut short: 1 10", "cutShort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case counts exactly one command, so DecodeCommands must return exactly one entry.
        const WadObjectSet set = OneAnimation(c.Words, 1);
        const std::vector<DecodedCommand> decoded = DecodeCommands(set, set.Animations[0]);
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(decoded[0].Kind, c.Kind);
        EXPECT_EQ(decoded[0].Opcode, c.Words[0]);
        EXPECT_EQ(decoded[0].Words, c.Words);
        EXPECT_EQ(CommandText(decoded[0], names), c.Text);
        EXPECT_EQ(CommandKindName(decoded[0].Kind), c.KindName);
    }
}

TEST(DecodeCommands, WalksAsTheScanDoes) {
    // Two commands counted: the 4-word one and the sound; the effect after them is not its own.
    WadObjectSet set = OneAnimation({1, 10, 0, 20, 5, 12, 34, 6, 1, 2}, 2);
    std::vector<DecodedCommand> d = DecodeCommands(set, set.Animations[0]);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].Sound, 34);
    EXPECT_EQ(d[1].Frame, 12);
    EXPECT_EQ(CommandListWords(d), (std::vector<int16_t>{1, 10, 0, 20, 5, 12, 34}));

    SetCommands(set, 0, 0, 3);  // no commands, whatever the offset
    EXPECT_TRUE(DecodeCommands(set, set.Animations[0]).empty());
    SetCommands(set, 0, 5, -1);  // a negative offset
    EXPECT_TRUE(DecodeCommands(set, set.Animations[0]).empty());
    SetCommands(set, 0, -1, 4);  // a negative count walks to the end of the words
    // From offset 4 the walk reads 5 12 34 and then 6 1 2, which is effect 2 at frame 1.
    d = DecodeCommands(set, set.Animations[0]);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].Kind, CommandKind::Effect);
    EXPECT_EQ(d[1].Effect, 2);
    // NumAnimCommandWords smaller than the array: words past it are not read.
    set.NumAnimCommandWords = 9;
    // Only nine words now exist, so the effect finds only 6 1 and is cut short with those two
    // words.
    d = DecodeCommands(set, set.Animations[0]);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].Kind, CommandKind::CutShort);
    EXPECT_EQ(d[1].Words, (std::vector<int16_t>{6, 1}));
}

// A .sfx whose sound map leads the given IDs to infos, each info with (first sample, count).
SfxSoundSet Sfx(const std::vector<std::pair<int32_t, int16_t>>& map,
                const std::vector<std::pair<int16_t, int>>& infos) {
    // Every map entry starts at -1, so any ID not listed shows as not in the set. A sample count
    // is stored from bit 2 up in the flags: a count of 3 gives 12 | 0x83.
    SfxSoundSet sfx;
    sfx.SoundMap.fill(-1);
    for (const auto& [id, info] : map) sfx.SoundMap[static_cast<size_t>(id)] = info;
    for (const auto& [first, count] : infos) {
        SfxSoundInfo i;
        i.SetFirstSample(first);
        i.SetFlags(static_cast<uint8_t>(count * 4 | 0x83));
        sfx.SoundInfos.push_back(i);
    }
    sfx.NumSoundInfos = static_cast<int32_t>(sfx.SoundInfos.size());
    return sfx;
}

Bytes Sam(const std::string& text) {
    // The .sam is raw bytes. The test passes text so that line endings can be controlled exactly.
    return Bytes(text.begin(), text.end());
}

TEST(SampleNames, OneNamePerLine) {
    // Both CRLF and LF end a line. A blank line is kept as an empty name, and a final newline adds
    // no entry.
    EXPECT_EQ(SampleNames(Sam("a.wav\r\nb.wav\nc.wav")),
              (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(SampleNames(Sam("a.wav\n\nc.wav\n")), (std::vector<std::string>{"a.wav", "", "c.wav"}));
    EXPECT_TRUE(SampleNames({}).empty());
}

// The sound list against IDs worked out by hand: two animations, IDs met in command order,
// bits 14 and 15 dropped, an ID the map leaves at -1, an ID past the map, and a .sam one line
// short of the samples.
TEST(MoveableSounds, ListsEachIDWithItsSamplesAndPlays) {
    WadObjectSet set = MakeSet({0, 2}, 3);
    // Animation 0 (offset 0, 3 commands): a sound of ID 20 at frame 4, a set position, and ID 21.
    // Animation 1 (offset 10, 4 commands): ID 20 at frame 9, ID 400, an effect, and ID 22.
    // Animation 2 (offset 22): ID 99.
    SetCommandWords(set, {5, 4, Word(0x4000 | 20), 1, 0, 0, 0, 5, 7, Word(0x8000 | 21),  // anim 0
                          5, 9, 20, 5, 2, 400, 6, 3, 1, 5, 1, Word(0xC000 | 22),         // anim 1
                          5, 0, 99});                                                    // anim 2
    SetCommands(set, 0, 3, 0);
    SetCommands(set, 1, 4, 10);
    SetCommands(set, 2, 1, 22);
    // ID 20 -> info 1 (samples 2, 3); ID 21 -> -1; ID 22 -> info 2 (samples 3, 4: the .sam has
    // no line 4).
    const SfxSoundSet sfx = Sfx({{20, 1}, {22, 2}}, {{0, 3}, {2, 2}, {3, 2}});
    const Bytes sam = Sam("a.wav\nb.wav\nc.wav\nd.wav\n");
    const SoundNameTable names = NamesWith(20, "LARA_FEET");

    // Moveable 0 covers animations 0 and 1. Its IDs come out in the order first met, 20, 21 and
    // 22. ID 400, past the map, adds no entry.
    const std::vector<MoveableSound> sounds = MoveableSounds(set, sfx, sam, 0, names);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].ID, 20);
    EXPECT_EQ(sounds[0].Line, "SoundID 20 - LARA_FEET");
    EXPECT_EQ(sounds[0].Name, "LARA_FEET");
    EXPECT_TRUE(sounds[0].Set.InSet);
    EXPECT_EQ(SoundSamplesText(sounds[0]), "c.wav, d.wav");
    ASSERT_EQ(sounds[0].Plays.size(), 2u);
    // Position is the animation's place within the moveable, and Frame comes from the sound
    // command. ID 20 is played in both animations.
    EXPECT_EQ(sounds[0].Plays[0].Position, 0);
    EXPECT_EQ(sounds[0].Plays[0].Frame, 4);
    EXPECT_EQ(sounds[0].Plays[1].Position, 1);
    EXPECT_EQ(sounds[0].Plays[1].Frame, 9);

    EXPECT_EQ(sounds[1].ID, 21);
    EXPECT_EQ(sounds[1].Line, "SoundID 21");
    EXPECT_EQ(sounds[1].Name, "");
    EXPECT_FALSE(sounds[1].Set.InSet);
    EXPECT_EQ(sounds[1].Set.MapEntry, -1);
    EXPECT_EQ(SoundSamplesText(sounds[1]), "not in this set's sounds");

    EXPECT_EQ(sounds[2].ID, 22);
    EXPECT_TRUE(sounds[2].Set.InSet);
    EXPECT_EQ(SoundSamplesText(sounds[2]), "d.wav, sample 4: no line in the .sam");
    EXPECT_EQ(sounds[2].Set.MapEntry, 2);

    // Moveable 1 has animation 2 only.
    const std::vector<MoveableSound> other = MoveableSounds(set, sfx, sam, 1, names);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].ID, 99);
    EXPECT_EQ(other[0].Plays[0].Position, 0);
}

TEST(MoveableSounds, SamplesOfAnInfo) {
    // ID 5 leads to info 0 (samples 1 and 2), ID 6 to info 1 (no samples), and ID 7 to entry 9,
    // past the two infos.
    const SfxSoundSet sfx = Sfx({{5, 0}, {6, 1}, {7, 9}}, {{1, 2}, {0, 0}});
    const std::vector<std::string> sam{"a.wav", "b.wav", "c.wav"};
    const SetSound two = SoundInSet(5, sfx, sam);
    ASSERT_EQ(two.Samples.size(), 2u);
    EXPECT_EQ(*two.Samples[0].File, "b.wav");
    EXPECT_EQ(*two.Samples[1].File, "c.wav");
    // An info with a count of 0 is still in the set, just with no samples.
    EXPECT_TRUE(SoundInSet(6, sfx, sam).InSet);
    EXPECT_TRUE(SoundInSet(6, sfx, sam).Samples.empty());
    // A map entry past the set's sound infos, an ID past the map.
    EXPECT_FALSE(SoundInSet(7, sfx, sam).InSet);
    EXPECT_EQ(SoundInSet(7, sfx, sam).MapEntry, 9);
    EXPECT_FALSE(SoundInSet(370, sfx, sam).InSet);
}

// The wolf's shape: IDs 175 to 181 played, six sound infos (FOUNTAIN_LOOP, 177, is not the
// wolf's and not in the set). The lines name 175 to 181, not the infos they lead to.
TEST(MoveableSounds, TheWolfNamesItsOwnIDs) {
    WadObjectSet set = MakeSet({0}, 1);
    std::vector<int16_t> words;
    // One sound command for each ID from 175 to 181, at frames 0 to 6, each with the land bit.
    for (int id = 175; id <= 181; ++id) {
        words.insert(words.end(), {5, static_cast<int16_t>(id - 175), Word(0x4000 | id)});
    }
    SetCommandWords(set, words);
    SetCommands(set, 0, 7, 0);
    // ID 177 is left out of the map, so it stays -1 and shows as not in the set.
    const SfxSoundSet sfx = Sfx({{175, 0}, {176, 1}, {178, 2}, {179, 3}, {180, 4}, {181, 5}},
                                {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    const Bytes sam = Sam("howl.wav\nhit.wav\nfoot.wav\njump.wav\nbite.wav\ndeath.wav\n");
    SoundNameTable names = CatalogueSoundNames();
    names[175] = "DOG_HOWL";
    names[178] = "DOG_FOOT_1";

    const std::vector<MoveableSound> sounds = MoveableSounds(set, sfx, sam, 0, names);
    std::vector<std::string> lines;
    for (const MoveableSound& s : sounds) lines.push_back(s.Line);
    EXPECT_EQ(lines, (std::vector<std::string>{"SoundID 175 - DOG_HOWL", "SoundID 176",
                                               "SoundID 177", "SoundID 178 - DOG_FOOT_1",
                                               "SoundID 179", "SoundID 180", "SoundID 181"}));
    EXPECT_EQ(SoundSamplesText(sounds[3]), "foot.wav");
    EXPECT_FALSE(sounds[2].Set.InSet);
    // The window's list holds the same lines.
    WorkingSet ws;
    // The animation window builds its list through the sample-to-info table filled from the same
    // .sfx. Its lines must match MoveableSounds.
    SampleToInfoTable s2i{};
    FillSampleToInfo(sfx, s2i);
    EXPECT_EQ(LoadAnimations(ws, set, 0, s2i, names).SoundLines, lines);
}

// Edits of a decoded list, one table per edit, over a list holding every opcode.
std::vector<DecodedCommand> EveryOpcode() {
    std::vector<DecodedCommand> list;
    // Ten commands. Position 4 is ID 178 with land (16562), position 8 is ID 178 with water, given
    // unsigned and read back as -32590, and position 9 is ID 34. 7 is an unknown opcode kept as a
    // single word.
    const std::string text = "1 10 0 -20; 2 -60 25; 3; 4; 5 12 16562; 6 5 32; 14; 7; 5 3 " +
                             std::to_string(0x8000 | 178) + "; 5 4 34";
    std::string error;
    EXPECT_TRUE(ParseCommandList(text, list, error)) << error;
    return list;
}

TEST(CommandEdits, RemoveAndReplaceSounds) {
    struct Case {
        const char* Name;
        std::function<int(std::vector<DecodedCommand>&)> Edit;
        int Result;
        std::string Text;
    };
    const std::string kept = "1 10 0 -20; 2 -60 25; 3; 4; ";
    // Removing 178 drops both of its commands, at positions 4 and 8. Replacing it changes only the
    // ID bits, so 16562 becomes 16418 and -32590 becomes -32734. An ID past the map returns -1 and
    // leaves the list as it was.
    const std::vector<Case> cases{
        {"remove 178, both bits", [](auto& l) { return RemoveSound(l, 178); }, 2,
         kept + "6 5 32; 14; 7; 5 4 34"},
        {"remove an ID not played", [](auto& l) { return RemoveSound(l, 35); }, 0,
         kept + "5 12 16562; 6 5 32; 14; 7; 5 3 -32590; 5 4 34"},
        {"replace 178 by 34 keeps frames and bits", [](auto& l) { return ReplaceSound(l, 178, 34); },
         2, kept + "5 12 16418; 6 5 32; 14; 7; 5 3 -32734; 5 4 34"},
        {"replace by an ID past the map", [](auto& l) { return ReplaceSound(l, 178, 370); }, -1,
         kept + "5 12 16562; 6 5 32; 14; 7; 5 3 -32590; 5 4 34"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<DecodedCommand> list = EveryOpcode();
        EXPECT_EQ(c.Edit(list), c.Result);
        EXPECT_EQ(CommandListText(list), c.Text);
    }
    std::vector<DecodedCommand> list = EveryOpcode();
    ReplaceSound(list, 178, 34);
    EXPECT_EQ(list[4].Sound, 34);
    EXPECT_TRUE(list[4].Land);
    EXPECT_EQ(CommandText(list[8], CatalogueSoundNames()), "play sound at frame 3: SoundID 34 (water)");
}

TEST(CommandEdits, ParseCommandList) {
    struct Case {
        const char* Text;
        bool Ok;
        std::string Back;  // CommandListText of the result, or part of the error
    };
    // Words may be written unsigned up to 65535 and come back signed, so 49330 gives -16206. 65536
    // fits neither form. Unknown opcodes such as 7, -1 and 0 take one word each. Any failure must
    // leave the list unchanged.
    const std::vector<Case> cases{
        {"", true, ""},
        {"  5 12 178 ;3;  1 1 2 3 ", true, "5 12 178; 3; 1 1 2 3"},
        {"5 0 49330", true, "5 0 -16206"},
        {"7; -1; 0", true, "7; -1; 0"},
        {"5 12", false, "command 1: opcode 5 takes 3 words, not 2"},
        {"3; 4 1", false, "command 2: opcode 4 takes 1 word, not 2"},
        {"3;; 4", false, "command 2 is empty"},
        {"3;", false, "command 2 is empty"},
        {"5 12 x", false, "command 1: \"x\" is not a word"},
        {"5 12 65536", false, "\"65536\" is not a word"},
        {"7 1", false, "opcode 7 takes 1 word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        std::vector<DecodedCommand> list = EveryOpcode();
        const std::vector<DecodedCommand> before = list;
        std::string error;
        EXPECT_EQ(ParseCommandList(c.Text, list, error), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(CommandListText(list), c.Back);
        } else {
            EXPECT_NE(error.find(c.Back), std::string::npos) << error;
            EXPECT_EQ(CommandListWords(list), CommandListWords(before));
        }
    }
    // Each command decodes as the set's own would.
    std::vector<DecodedCommand> list = EveryOpcode();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0].Kind, CommandKind::SetPosition);
    EXPECT_EQ(list[5].Kind, CommandKind::Effect);
    EXPECT_EQ(list[6].Kind, CommandKind::Word);
    EXPECT_EQ(list[7].Kind, CommandKind::Unknown);
    // The word given unsigned, 0x8000 | 178, decodes as ID 178 with the water bit, just as a
    // command read from the set would.
    EXPECT_EQ(list[8].Sound, 178);
    EXPECT_TRUE(list[8].Water);
}

}  // namespace
