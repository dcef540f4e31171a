/*
 * Checks the walk over AnimCommand words that loading a moveable's animations performs. Each
 * animation's commands are read from its offset, and opcodes are stepped over by their known
 * lengths. Sound commands add one line per distinct sound ID, while unknown opcodes and
 * out-of-range IDs are gathered into a ScanReport. Most cases go through Scan, which calls
 * LoadAnimations on a fresh WorkingSet. The message tests check how a report becomes text.
 */
#include <gtest/gtest.h>

#include "test_anim_fixtures.h"

#include "anim/working.h"
#include "anim/scan.h"
#include "anim/load.h"

using animtest::CatalogueSoundNames;
using animtest::IdentitySampleToInfo;
using animtest::MakeSet;
using animtest::SetCommands;
using animtest::SetCommandWords;

namespace {

// Reinterprets a 16-bit pattern as int16_t, so 0x8000 | 34 becomes a negative word with bit 15
// set, as stored data holds it.
int16_t Word(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// One animation's command run: how many commands, from which word.
struct Walk {
    int16_t NumCommands;
    int16_t Offset;
};

// Expected results: sound lines in first-met order, skipped IDs, distinct unknown opcodes in
// first-met order, and the count of every unknown word met.
struct ScanCase {
    const char* Name;
    std::vector<int16_t> Words;
    std::vector<Walk> Animations;
    std::vector<std::string> Lines;
    std::vector<int32_t> UnknownSoundIDs;
    std::vector<int16_t> UnknownOpcodes;
    int64_t UnknownCommandWords;
};

// Every animation belongs to moveable 0, so one load scans each Walk in record order and one
// LoadResult gathers them all.
LoadResult Scan(const std::vector<int16_t>& words, const std::vector<Walk>& walks,
                const SampleToInfoTable& sampleToInfo = IdentitySampleToInfo()) {
    WadObjectSet set = MakeSet({0}, static_cast<int32_t>(walks.size()));
    SetCommandWords(set, words);
    for (size_t a = 0; a < walks.size(); ++a) {
        SetCommands(set, static_cast<int32_t>(a), walks[a].NumCommands, walks[a].Offset);
    }
    WorkingSet ws;
    return LoadAnimations(ws, set, 0, sampleToInfo, CatalogueSoundNames());
}

TEST(ScanAnimCommands, WalksCommandsAndListsSounds) {
    // A sound command is three words (5, a frame word, the sound word) and takes its ID from the
    // low 14 bits; IDs from 370 up are skipped and reported. In "same sound", animation 1's two
    // commands start at word 3, so 34 is met twice but listed once. In "many unknown words", the
    // one-word unknowns 7, 7, 9, -1, 7 count as 5 words but only 3 opcodes, and 3 is a known
    // one-word command.
    const std::vector<ScanCase> cases = {
        {"no commands, any offset", {5, 0, 34}, {{0, 999}}, {}, {}, {}, 0},
        {"4-word command, then a sound; stops after two",
         {1, 10, 0, 20, 5, 12, 34, 5, 0, 35},
         {{2, 0}},
         {"SoundID 34"},
         {},
         {},
         0},
        {"bits 14 and 15 are not part of the ID",
         {5, 0, Word(0x8000 | 34), 5, 0, Word(0x4000 | 34), 5, 0, Word(0xC000 | 35)},
         {{3, 0}},
         {"SoundID 34", "SoundID 35"},
         {},
         {},
         0},
        {"same sound in two animations",
         {5, 0, 34, 5, 0, 12, 5, 0, 34},
         {{1, 0}, {2, 3}},
         {"SoundID 34", "SoundID 12"},
         {},
         {},
         0},
        {"369 listed, 370 skipped and the walk goes on",
         {5, 0, 370, 5, 0, 369},
         {{2, 0}},
         {"SoundID 369"},
         {370},
         {},
         0},
        {"370 with bit 15 set",
         {5, 0, Word(0x8000 | 370), 5, 0, 3},
         {{2, 0}},
         {"SoundID 3"},
         {370},
         {},
         0},
        {"largest sound ID", {5, 0, Word(0xFFFF)}, {{1, 0}}, {}, {0x3FFF}, {}, 0},
        {"opcode 7 takes one word", {7, 5, 0, 34}, {{2, 0}}, {"SoundID 34"}, {}, {7}, 1},
        {"opcode -1 takes one word", {-1, 5, 0, 34}, {{2, 0}}, {"SoundID 34"}, {}, {-1}, 1},
        {"walk reaches the end first", {1, 0, 0, 0, 5, 0, 34}, {{5, 0}}, {"SoundID 34"}, {}, {}, 0},
        {"walk starts at the last word", {3, 3}, {{3, 1}}, {}, {}, {}, 0},
        {"negative offset", {5, 0, 34}, {{1, -3}}, {}, {}, {}, 0},
        {"offset past the end", {5, 0, 34}, {{1, 3}}, {}, {}, {}, 0},
        {"sound word past the end", {1, 0, 0, 0, 5, 0}, {{2, 0}}, {}, {}, {}, 0},
        {"lone sound opcode", {5}, {{1, 0}}, {}, {}, {}, 0},
        {"negative count walks until the words end",
         {5, 0, 34, 3, 5, 0, 35, 99, 5, 0, 36},
         {{-1, 0}},
         {"SoundID 34", "SoundID 35", "SoundID 36"},
         {},
         {99},
         1},
        {"many unknown words", {7, 7, 9, -1, 7, 3}, {{-5, 0}}, {}, {}, {7, 9, -1}, 5},
    };
    for (const ScanCase& c : cases) {
        const LoadResult r = Scan(c.Words, c.Animations);
        EXPECT_EQ(r.SoundLines, c.Lines) << c.Name;
        EXPECT_EQ(r.Report.UnknownSoundIDs, c.UnknownSoundIDs) << c.Name;
        EXPECT_EQ(r.Report.UnknownOpcodes, c.UnknownOpcodes) << c.Name;
        EXPECT_EQ(r.Report.UnknownCommandWords, c.UnknownCommandWords) << c.Name;
        if (!c.UnknownOpcodes.empty()) {
            EXPECT_EQ(r.Report.FirstUnknownOpcode, c.UnknownOpcodes[0]) << c.Name;
        }
    }
}

// A command of the given size, padded with zeros (an unknown opcode), then a sound command:
// a wrong size makes the walk meet the zero padding or miss the sound.
TEST(ScanAnimCommands, KnowsEachOpcodesLength) {
    // Each pair is an opcode and its length in words; with two commands to walk, the second one
    // must be the sound.
    const std::vector<std::pair<int16_t, int>> sizes = {
        {1, 4},  {2, 3},  {3, 1},  {4, 1},  {6, 3},  {14, 1}, {15, 1}, {18, 1},
        {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {26, 1}};
    for (const auto& [opcode, size] : sizes) {
        std::vector<int16_t> words(static_cast<size_t>(size), 0);
        words[0] = opcode;
        words.insert(words.end(), {5, 0, 34});
        const LoadResult r = Scan(words, {{2, 0}});
        EXPECT_EQ(r.SoundLines, std::vector<std::string>{"SoundID 34"}) << opcode;
        EXPECT_TRUE(r.Report.Empty()) << opcode;
    }
    // Opcodes with no known length: each counts as one unknown word, so the sound right after it
    // is still listed.
    const std::vector<int16_t> unknown = {0,  -1, 7,  8,  9,  10,    11,    12,
                                          13, 16, 17, 25, 27, 32767, -32768};
    for (int16_t opcode : unknown) {
        const LoadResult r = Scan({opcode, 5, 0, 34}, {{2, 0}});
        EXPECT_EQ(r.SoundLines, std::vector<std::string>{"SoundID 34"}) << opcode;
        EXPECT_EQ(r.Report.UnknownOpcodes, std::vector<int16_t>{opcode});
    }
}

// A line names the sound ID itself, then the catalogue's name when it has one; SampleToInfo
// (sample index -> sound info) has nothing to say about sound IDs.
TEST(ScanAnimCommands, SoundLineNamesTheSoundID) {
    // Changing SampleToInfo entries, even to a negative value, must leave the lines unchanged.
    SampleToInfoTable sampleToInfo = IdentitySampleToInfo();
    sampleToInfo[34] = 7;
    sampleToInfo[35] = 7;
    sampleToInfo[36] = -4;
    SoundNameTable names = CatalogueSoundNames();
    names[35] = "LARA_JUMP";
    WadObjectSet set = MakeSet({0}, 1);
    SetCommandWords(set, {5, 0, 34, 5, 0, 35, 5, 0, 36, 5, 0, 369});
    SetCommands(set, 0, 4, 0);
    WorkingSet ws;
    const LoadResult r = LoadAnimations(ws, set, 0, sampleToInfo, names);
    EXPECT_EQ(r.SoundLines, (std::vector<std::string>{"SoundID 34", "SoundID 35 - LARA_JUMP",
                                                      "SoundID 36", "SoundID 369"}));
}

TEST(ScanAnimCommands, MarksListedSoundsSeen) {
    WadObjectSet set = MakeSet({0}, 1);
    // 400 is above the known IDs, so only 34 is marked; SoundSeen holds the ID itself at its own
    // index.
    SetCommandWords(set, {5, 0, 34, 5, 0, 400});
    SetCommands(set, 0, 2, 0);
    WorkingSet ws;
    LoadAnimations(ws, set, 0, IdentitySampleToInfo(), CatalogueSoundNames());
    for (size_t id = 0; id < ws.SoundSeen.size(); ++id) {
        EXPECT_EQ(ws.SoundSeen[id], id == 34 ? 34 : -1) << id;
    }
}

TEST(ScanAnimCommands, OutsideTheWorkingSetDoesNothing) {
    WadObjectSet set = MakeSet({0}, 1);
    SetCommandWords(set, {5, 0, 34});
    SetCommands(set, 0, 1, 0);
    WorkingSet ws;
    LoadResult r;
    // ws was never filled by a load, and r is shared by every call, so output from any one call
    // would show in the final checks.
    for (int32_t curObject : {0, 2, -7}) {
        ws.CurObject = curObject;
        ScanAnimCommands(ws, set, 0, IdentitySampleToInfo(), CatalogueSoundNames(), r);
    }
    ws.CurObject = 1;
    ScanAnimCommands(ws, set, 1, IdentitySampleToInfo(), CatalogueSoundNames(), r);
    ScanAnimCommands(ws, set, -1, IdentitySampleToInfo(), CatalogueSoundNames(), r);
    EXPECT_TRUE(r.SoundLines.empty());
    EXPECT_TRUE(r.Report.Empty());
}

TEST(ScanAnimCommands, CountedWordsBeyondTheArrayAreNotRead) {
    WadObjectSet set = MakeSet({0}, 1);
    SetCommandWords(set, {1, 0, 0, 0, 5, 0});
    // The count claims 100 words while the array holds 6; the sound command at word 4 lacks its ID
    // word, so a line would mean a read past the array.
    set.NumAnimCommandWords = 100;
    SetCommands(set, 0, 2, 0);
    WorkingSet ws;
    const LoadResult r = LoadAnimations(ws, set, 0, IdentitySampleToInfo(), CatalogueSoundNames());
    EXPECT_TRUE(r.SoundLines.empty());
}

// Builds a report as a scan would; the list must not be empty, since its first entry becomes
// FirstUnknownOpcode.
ScanReport UnknownOpcodes(std::initializer_list<int16_t> opcodes, int64_t words) {
    ScanReport r;
    r.UnknownOpcodes = opcodes;
    r.FirstUnknownOpcode = *opcodes.begin();
    r.UnknownCommandWords = words;
    return r;
}

TEST(ScanMessages, OneBoxPerKind) {
    EXPECT_EQ(UnknownCommandMessage(ScanReport{}), "");
    EXPECT_EQ(UnknownSoundMessage(ScanReport{}), "");
    EXPECT_EQ(UnknownCommandMessage(UnknownOpcodes({7}, 1)), "Unknown AnimCommand - 7");
    // The opcode follows "- " directly, so -1 reads as "--1".
    EXPECT_EQ(UnknownCommandMessage(UnknownOpcodes({-1}, 1)), "Unknown AnimCommand --1");
    EXPECT_EQ(UnknownCommandMessage(UnknownOpcodes({7}, 2)),
              "Unknown AnimCommand - 7\n1 more unknown command word was met.\n"
              "Unknown opcodes: 7");
    // With 12000 words the count line says 11999 more: the words after the first opcode's own.
    EXPECT_EQ(UnknownCommandMessage(UnknownOpcodes({0, 9, -1}, 12000)),
              "Unknown AnimCommand - 0\n11999 more unknown command words were met.\n"
              "Unknown opcodes: 0, 9, -1");

    ScanReport sounds;
    sounds.UnknownSoundIDs = {370};
    EXPECT_EQ(UnknownSoundMessage(sounds),
              "Unknown SoundID found in AnimCommands!\nSound ID 370 was skipped.");
    // The count covers every skipped command, duplicates included, while the ID list names each ID
    // once in first-met order.
    sounds.UnknownSoundIDs = {400, 370, 400};
    EXPECT_EQ(UnknownSoundMessage(sounds),
              "Unknown SoundID found in AnimCommands!\n3 sound commands were skipped; sound IDs: "
              "400, 370");
    EXPECT_STREQ(kUnknownSoundTitle, "Error");
}

TEST(ScanMessages, LongListsAreCut) {
    ScanReport r;
    // Thirty opcodes 100..129: the list shows the first sixteen, up to 115, then "and 14 more", so
    // 116 must not appear.
    for (int16_t op = 100; op < 130; ++op) r.UnknownOpcodes.push_back(op);
    r.FirstUnknownOpcode = 100;
    r.UnknownCommandWords = 30;
    const std::string text = UnknownCommandMessage(r);
    EXPECT_NE(text.find("115 and 14 more"), std::string::npos) << text;
    EXPECT_EQ(text.find("116"), std::string::npos) << text;
}

TEST(ScanMessages, GarbageRunGivesOneReport) {
    // A run of twenty thousand unknown words of many kinds is gathered, not shown word by word.
    std::vector<int16_t> words;
    // Values cycle through 1000..5999, all unknown one-word opcodes, so 20000 words give 5000
    // distinct opcodes.
    for (int k = 0; k < 20000; ++k) words.push_back(Word(1000 + k % 5000));
    const LoadResult r = Scan(words, {{-1, 0}});
    EXPECT_EQ(r.Report.UnknownCommandWords, 20000);
    EXPECT_EQ(r.Report.UnknownOpcodes.size(), 5000u);
    // The first 26 characters are the header with the first opcode met, 1000.
    EXPECT_EQ(UnknownCommandMessage(r.Report).substr(0, 26), "Unknown AnimCommand - 1000");
}

}  // namespace
