// The set checker on small hand-built sets: each kind of finding with its severity.

#include <gtest/gtest.h>

#include <functional>

#include "anim/setcheck.h"
#include "test_anim_fixtures.h"

using animtest::MakeSet;
using animtest::SetCommands;
using animtest::SetCommandWords;
using animtest::SetKeyframeRuns;

namespace {

// Moveable 0 (ObjectID 40) has animations 0 and 1, moveable 1 (ObjectID 41) animations 2 and
// 3; every animation frames 0 to 9 at one keyframe every 5 frames, 3 keyframes of 10 words,
// entering the next one of its moveable at frame 0. Sound 42 leads to sound info 0.
ObjectSet CleanSet() {
    // Each case starts from this set and breaks one thing, so a correct checker must report
    // nothing for the set as built here.
    ObjectSet s;
    s.WadData = MakeSet({0, 2}, 4);
    WadObjectSet& wad = s.WadData;
    wad.Moveables[0].SetObjectID(40);
    wad.Moveables[1].SetObjectID(41);
    // Each animation gets 30 keyframe words: the 3 keyframes of the comment above times the
    // KeyframeSize of 10 set below.
    SetKeyframeRuns(wad, {30, 30, 30, 30});
    for (int32_t a = 0; a < 4; ++a) {
        WadAnimation& anim = wad.Animations[static_cast<size_t>(a)];
        anim.Bytes[4] = 5;   // FrameRate
        anim.Bytes[5] = 10;  // KeyframeSize
        anim.SetFrameStart(0);
        anim.SetFrameEnd(9);
        // a ^ 1 pairs 0 with 1 and 2 with 3, so every animation links to the other one of its own
        // moveable.
        anim.SetNextAnimation(static_cast<int16_t>(a ^ 1));
        anim.SetNextFrame(0);
    }
    // The seven words are two commands: opcode 5 playing sound 42 at frame 3 with bit 14 set, then
    // opcode 1 with three argument words.
    SetCommandWords(wad, {5, 3, 0x4000 | 42, 1, 0, 0, 0});
    SetCommands(wad, 0, 2, 0);
    // Only sound 42 maps to a sound info; its entry 0 lies inside the single info kept below,
    // whose count agrees with the vector.
    s.SfxData.SoundMap.fill(-1);
    s.SfxData.SoundMap[42] = 0;
    s.SfxData.SoundInfos.resize(1);
    s.SfxData.NumSoundInfos = 1;
    return s;
}

WadAnimation& Anim(ObjectSet& s, int32_t a) {
    return s.WadData.Animations[static_cast<size_t>(a)];
}

// One way to break the clean set and the single finding that must follow; -1 in Moveable or
// Position marks a field the finding leaves unset.
struct Case {
    const char* Name;
    std::function<void(ObjectSet&)> Break;
    std::string Kind;  // "" = no finding at all
    Severity Level;
    int32_t Moveable;
    int32_t Position;
};

TEST(CheckObjectSet, EachKindHasItsSeverity) {
    const std::vector<Case> cases{
        {"clean", [](ObjectSet&) {}, "", Severity::Note, -1, -1},
        {"NextFrame at FrameEnd + 1", [](ObjectSet& s) { Anim(s, 0).SetNextFrame(10); }, "",
         Severity::Note, -1, -1},
        {"negative count", [](ObjectSet& s) { s.WadData.Moveables[0].SetAnimIndex(3); },
         "negative-animation-count", Severity::Error, 0, -1},
        {"animations outside",
         [](ObjectSet& s) {
             s.WadData.Animations.pop_back();  // NumAnimations still says 4
             // Pointing animation 2 at itself keeps it from linking to the removed animation 3, so
             // the only finding left is the run reaching past the records.
             Anim(s, 2).SetNextAnimation(2);
         },
         "animations-outside", Severity::Error, 1, -1},
        {"keyframes outside", [](ObjectSet& s) { Anim(s, 1).SetKeyframeOffset(-2); },
         "keyframes-outside", Severity::Error, 0, 1},
        {"keyframes short", [](ObjectSet& s) { Anim(s, 3).Bytes[4] = 1; }, "keyframes-short",
         Severity::Warning, 1, 1},
        {"one keyframe",
         [](ObjectSet& s) {
             Anim(s, 2).SetFrameStart(10);
             // Animation 3 enters animation 2 at frame 10 instead of 0, which would now lie before
             // its FrameStart and be reported as well.
             Anim(s, 3).SetNextFrame(10);
         },
         "one-keyframe", Severity::Note, 1, 0},
        {"frames reversed",
         [](ObjectSet& s) {
             Anim(s, 2).SetFrameStart(12);
             // Animation 3 links to itself, so no link into the reversed animation 2 adds a second
             // finding.
             Anim(s, 3).SetNextAnimation(3);
         },
         "frames-reversed", Severity::Warning, 1, 0},
        {"link nowhere", [](ObjectSet& s) { Anim(s, 1).SetNextAnimation(4); }, "animation-link",
         Severity::Error, 0, 1},
        {"state changes outside", [](ObjectSet& s) { Anim(s, 1).SetNumStateChanges(1); },
         "animation-link", Severity::Error, 0, 1},
        {"dispatches outside",
         [](ObjectSet& s) {
             // One state change makes animation 3's state-change range valid; its single dispatch
             // is then what the checker reports at state-change-link.
             s.WadData.StateChanges.resize(1);
             s.WadData.NumStateChanges = 1;
             s.WadData.StateChanges[0].SetNumDispatches(1);
             Anim(s, 3).SetNumStateChanges(1);
         },
         "state-change-link", Severity::Error, 1, 1},
        {"NextFrame past FrameEnd + 1 in the moveable",
         [](ObjectSet& s) { Anim(s, 0).SetNextFrame(11); }, "next-frame", Severity::Warning, 0, 0},
        {"NextFrame past FrameEnd + 1 in another moveable",
         [](ObjectSet& s) {
             // Entering moveable 1's animation 2 turns the same NextFrame 11 from a next-frame
             // warning into a foreign-next-frame note.
             Anim(s, 0).SetNextAnimation(2);
             Anim(s, 0).SetNextFrame(11);
         },
         "foreign-next-frame", Severity::Note, 0, 0},
        {"a weapon object's link",
         [](ObjectSet& s) {
             // With ObjectID 3, the link -5 is reported as weapon-object-data at Note level, not
             // as an animation-link error.
             s.WadData.Moveables[1].SetObjectID(3);
             Anim(s, 2).SetNextAnimation(-5);
         },
         "weapon-object-data", Severity::Note, 1, 0},
        {"commands cut short", [](ObjectSet& s) { SetCommands(s.WadData, 0, 2, 3); },
         "commands-outside", Severity::Error, 0, 0},
        {"unknown opcode, stock object", [](ObjectSet& s) { s.WadData.AnimCommands[3] = 9; },
         "stock-unknown-commands", Severity::Note, 0, -1},
        {"unknown opcode, other object",
         [](ObjectSet& s) {
             // Opcode 9 over the second command's opcode is a note for ObjectID 40 but a warning
             // for ObjectID 470.
             s.WadData.Moveables[0].SetObjectID(470);
             s.WadData.AnimCommands[3] = 9;
         },
         "unknown-commands", Severity::Warning, 0, -1},
        {"sound ID 370 (bit 15 set)",
         [](ObjectSet& s) { s.WadData.AnimCommands[2] = static_cast<int16_t>(0x8000 | 370); },
         "unknown-sound-ids", Severity::Error, 0, -1},
        {"sound the level leaves out", [](ObjectSet& s) { s.SfxData.SoundMap[42] = -1; },
         "sound-not-in-set", Severity::Note, 0, 0},
        {"sound map entry past the sound infos", [](ObjectSet& s) { s.SfxData.SoundMap[42] = 1; },
         "sound-info-missing", Severity::Warning, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh set per case, so no break leaks into the next one.
        ObjectSet s = CleanSet();
        c.Break(s);
        const std::vector<Finding> findings = CheckObjectSet(s);
        // An empty Kind demands no findings at all, and each stray finding fails the case with its
        // kind and message.
        if (c.Kind.empty()) {
            for (const Finding& f : findings) ADD_FAILURE() << f.Kind << ": " << f.Message;
            continue;
        }
        ASSERT_EQ(findings.size(), 1u) << findings[0].Kind << ": " << findings[0].Message;
        EXPECT_EQ(findings[0].Kind, c.Kind) << findings[0].Message;
        EXPECT_EQ(findings[0].Level, c.Level);
        EXPECT_EQ(findings[0].Moveable, c.Moveable);
        EXPECT_EQ(findings[0].Position, c.Position);
        const std::string prefix = "moveable " + std::to_string(c.Moveable) + " (ObjectID ";
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with the moveable and ObjectID prefix.
        EXPECT_EQ(findings[0].Message.rfind(prefix, 0), 0u) << findings[0].Message;
    }
}

TEST(CheckObjectSet, SummaryCountsEachSeverity) {
    std::vector<Finding> findings(8);
    findings[0].Level = findings[1].Level = Severity::Error;
    findings[2].Level = Severity::Warning;
    for (size_t i = 3; i < findings.size(); ++i) findings[i].Level = Severity::Note;
    // The counts are spelled with singular and plural forms: "1 warning" but "2 errors" and "0
    // notes".
    EXPECT_EQ(FindingSummary(CountFindings(findings)), "2 errors, 1 warning, 5 notes");
    EXPECT_EQ(FindingSummary(CountFindings({})), "0 errors, 0 warnings, 0 notes");
    EXPECT_STREQ(SeverityName(Severity::Warning), "warning");
}

}  // namespace
