// check: what it reports on sets with known faults, as text and as JSON.

#include <algorithm>
#include <functional>

#include "anim/ranges.h"
#include "anim/setcheck.h"
#include "cli_harness.h"
#include "json_check.h"

namespace {

// Every test in this file starts from a set generated with this shape, so each case's fault is
// applied to the same layout.
SetShape CheckShape() {
    return Shape(21, 9, 5);
}

// The first moveable with at least minAnims animations whose first animation has commands.
int32_t MoveableWith(const WadObjectSet& wad, int32_t minAnims) {
    // The predicate also needs commands in the run's first animation, because the command cases
    // overwrite that animation's first command words.
    return FindMoveable(wad, [&](int32_t, const AnimRun& run) {
        return run.Count >= minAnims &&
               wad.Animations[static_cast<size_t>(run.First)].NumAnimCommands() > 0;
    });
}

const WadAnimation& FirstAnim(const WadObjectSet& wad, int32_t m) {
    return wad.Animations[static_cast<size_t>(MoveableAnimRun(wad, m).First)];
}

// The first animation of moveable m, its state changes pointed at state change 0 alone.
WadAnimation& WithStateChangeZero(WadObjectSet& wad, int32_t m) {
    WadAnimation& a = wad.Animations[static_cast<size_t>(MoveableAnimRun(wad, m).First)];
    // Offset 0 and count 1 make StateChanges[0] the only state change of this animation, so a case
    // can break StateChanges[0] and know whose finding it is.
    a.SetStateChangeOffset(0);
    a.SetNumStateChanges(1);
    return a;
}

// The first sound command of moveable m's first animation plays sound ID 42.
void PlaySound42(ObjectSet& s, int32_t m) {
    const auto at = static_cast<size_t>(FirstAnim(s.WadData, m).AnimCommandOffset());
    // Writes opcode 5 in the command's first word and the ID two words on. The expected messages
    // of both callers name sound ID 42 although 0x4000 is OR-ed into that word.
    s.WadData.AnimCommands[at] = 5;
    s.WadData.AnimCommands[at + 2] = 42 | 0x4000;
}

struct CheckCase {
    const char* Name;
    // Breaks the set and returns the moveable the finding is about (-1: a file).
    std::function<int32_t(ObjectSet&)> Break;
    std::string Kind;  // "" = no error or warning at all
    std::string Severity;
    std::string Text;  // part of the finding's message
    // Exit status of plain check. In the table, errors expect 4, warnings 3, and notes or no
    // finding 0.
    int Status;
};
// Marks a case whose plain status is not compared; the --all and --json runs must still return the
// same status as the plain run.
constexpr int kAnyStatus = -1;

// Each case edits a freshly generated set in memory before it is written. Break returns the
// moveable index that the test compares with the JSON "moveable" field and the message prefix.
std::vector<CheckCase> CheckCases() {
    return {
        {"a sound set", [](ObjectSet&) { return -1; }, "", "", "", 0},
        {"NextFrame at FrameEnd + 1 of its target",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 2);
             const int32_t first = MoveableAnimRun(wad, m).First;
             WadAnimation& a = wad.Animations[static_cast<size_t>(first)];
             a.SetNextAnimation(static_cast<int16_t>(first + 1));
             // FrameEnd + 1 of the target is the boundary still accepted, so this case expects no
             // finding; the + 2 case below expects a next-frame warning.
             a.SetNextFrame(static_cast<uint16_t>(
                 wad.Animations[static_cast<size_t>(first + 1)].FrameEnd() + 1));
             return m;
         },
         "", "", "", 0},
        {"animation starts that do not grow",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             // Skips later moveables whose AnimIndex is -1 to reach the next start in use. m's
             // start is then set 2 past it (e.g. 32 against 30), so the count the message quotes
             // is -2.
             int32_t next = m + 1;
             while (wad.Moveables[static_cast<size_t>(next)].AnimIndex() == -1) ++next;
             wad.Moveables[static_cast<size_t>(m)].SetAnimIndex(
                 static_cast<int16_t>(wad.Moveables[static_cast<size_t>(next)].AnimIndex() + 2));
             return m;
         },
         "negative-animation-count", "error", "its animation count comes out negative (-2)", 4},
        {"keyframe words before the start",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 2);
             // A negative offset puts the record's first keyframe words before Keyframes itself.
             wad.Animations[static_cast<size_t>(MoveableAnimRun(wad, m).First)].SetKeyframeOffset(
                 -20);
             return m;
         },
         "keyframes-outside", "error", "keyframe words lie outside Keyframes (KeyframeOffset -20, ",
         4},
        {"keyframe words past the end",
         [](ObjectSet& s) {
             // The last record starts past Keyframes, so the one before it ends there too.
             WadObjectSet& wad = s.WadData;
             const int32_t last = wad.NumAnimations - 1;
             wad.Animations[static_cast<size_t>(last)].SetKeyframeOffset(
                 2 * (wad.NumKeyframeWords + 10));
             // The finding is about the record before the last, so the owner returned is the
             // moveable whose run contains index last - 1.
             return FindMoveable(wad, [&](int32_t, const AnimRun& run) {
                 return run.First <= last - 1 && last - 1 < run.First + run.Count;
             });
         },
         "keyframes-outside", "error", "lie outside Keyframes", 4},
        {"fewer keyframes than the frames need",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             WadAnimation& a = wad.Animations[static_cast<size_t>(MoveableAnimRun(wad, m).First)];
             a.Bytes[4] = 1;  // FrameRate: a keyframe for every frame
             // With a keyframe per frame, frames 0 to 200 need 200 - 0 + 1 = 201 keyframes,
             // reported as a warning, not an error.
             a.SetFrameStart(0);
             a.SetFrameEnd(200);
             return m;
         },
         "keyframes-short", "warning", "frames 0 to 200 need 201", 3},
        {"FrameEnd far below FrameStart",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             WadAnimation& a = wad.Animations[static_cast<size_t>(MoveableAnimRun(wad, m).First)];
             a.SetFrameStart(10);
             // End 5 is five frames before start 10, which is a warning; the next case, with the
             // end one below the start, is only a note.
             a.SetFrameEnd(5);
             return m;
         },
         "frames-reversed", "warning", "FrameEnd 5 lies before FrameStart 10", 3},
        {"a pose of one keyframe",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             WadAnimation& a = wad.Animations[static_cast<size_t>(MoveableAnimRun(wad, m).First)];
             a.SetFrameStart(10);
             // FrameEnd = FrameStart - 1 is the one reversal reported as a note, the case the name
             // calls a pose of one keyframe.
             a.SetFrameEnd(9);
             return m;
         },
         // Links that entered the animation at its old frames now miss it.
         "one-keyframe", "note", "FrameEnd 9 is FrameStart - 1", kAnyStatus},
        {"an unknown opcode in a stock object",
         [](ObjectSet& s) {
             const int32_t m = MoveableWith(s.WadData, 1);
             // Opcode 7 in the first command word of a stock object gives only a note and status
             // 0.
             s.WadData
                 .AnimCommands[static_cast<size_t>(FirstAnim(s.WadData, m).AnimCommandOffset())] =
                 7;
             return m;
         },
         "stock-unknown-commands", "note", "Unknown AnimCommand - 7", 0},
        {"an unknown opcode in an object of no TR4 slot",
         [](ObjectSet& s) {
             const int32_t m = MoveableWith(s.WadData, 1);
             // This is the fault from the case above with only the ObjectID changed to 480, so the
             // move from note to warning and status 3 comes from the ObjectID alone.
             s.WadData.Moveables[static_cast<size_t>(m)].SetObjectID(480);
             s.WadData
                 .AnimCommands[static_cast<size_t>(FirstAnim(s.WadData, m).AnimCommandOffset())] =
                 7;
             return m;
         },
         "unknown-commands", "warning", "Unknown AnimCommand - 7", 3},
        {"commands past the command words",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             WadAnimation& a = wad.Animations[static_cast<size_t>(MoveableAnimRun(wad, m).First)];
             wad.AnimCommands.back() = 1;  // a 4-word command in the last word
             // The offset indexes the last command word, so the one command declared starts there
             // and its remaining words lie past the end.
             a.SetAnimCommandOffset(static_cast<int16_t>(wad.NumAnimCommandWords - 1));
             a.SetNumAnimCommands(1);
             return m;
         },
         "commands-outside", "error", "run past AnimCommands", 4},
        {"a sound ID of 370 or more",
         [](ObjectSet& s) {
             const int32_t m = MoveableWith(s.WadData, 1);
             const auto at = static_cast<size_t>(FirstAnim(s.WadData, m).AnimCommandOffset());
             s.WadData.AnimCommands[at] = 5;
             // Opcode 5 with 400 in the sound word, past the 370 limit the case name gives, is an
             // error.
             s.WadData.AnimCommands[at + 2] = 400;
             return m;
         },
         "unknown-sound-ids", "error", "Unknown SoundID found in AnimCommands!", 4},
        {"a sound the sound map leads to no sound info",
         [](ObjectSet& s) {
             const int32_t m = MoveableWith(s.WadData, 1);
             PlaySound42(s, m);
             // NumSoundInfos is one past the last sound info index, so the map entry for 42 points
             // at nothing, which is a warning.
             s.SfxData.SoundMap[42] = static_cast<int16_t>(s.SfxData.NumSoundInfos);
             return m;
         },
         "sound-info-missing", "warning", "sound ID 42 (animation", 3},
        {"a sound the level leaves out",
         [](ObjectSet& s) {
             const int32_t m = MoveableWith(s.WadData, 1);
             PlaySound42(s, m);
             // A map entry of -1 is the sound the case name says the level leaves out; it is
             // reported only as a note, with status 0.
             s.SfxData.SoundMap[42] = -1;
             return m;
         },
         "sound-not-in-set", "note", "sound ID 42 (animation", 0},
        {"a NextAnimation past the end",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 2);
             // The run's second animation, position 1 as the expected text says, is sent to
             // NumAnimations, one past the last index.
             wad.Animations[static_cast<size_t>(MoveableAnimRun(wad, m).First) + 1]
                 .SetNextAnimation(static_cast<int16_t>(wad.NumAnimations));
             return m;
         },
         "animation-link", "error", "animation 1 (index ", 4},
        {"a NextAnimation past the end in a weapon object",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 2);
             // The same fault with ObjectID 5 becomes a weapon-object-data note with status 0.
             wad.Moveables[static_cast<size_t>(m)].SetObjectID(5);
             wad.Animations[static_cast<size_t>(MoveableAnimRun(wad, m).First) + 1]
                 .SetNextAnimation(static_cast<int16_t>(wad.NumAnimations));
             return m;
         },
         "weapon-object-data", "note", "leads nowhere", 0},
        {"a NextFrame beyond FrameEnd + 1 of its target",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 2);
             const int32_t first = MoveableAnimRun(wad, m).First;
             WadAnimation& a = wad.Animations[static_cast<size_t>(first)];
             a.SetNextAnimation(static_cast<int16_t>(first + 1));
             // One frame past the FrameEnd + 1 boundary that the first link case accepts.
             a.SetNextFrame(static_cast<uint16_t>(
                 wad.Animations[static_cast<size_t>(first + 1)].FrameEnd() + 2));
             return m;
         },
         "next-frame", "warning", "animation 0 (index ", 3},
        {"state changes past their section",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             WadAnimation& a = WithStateChangeZero(wad, m);
             // The state changes are moved to start at NumStateChanges with a count of 2, so both
             // lie past the section.
             a.SetStateChangeOffset(static_cast<uint16_t>(wad.NumStateChanges));
             a.SetNumStateChanges(2);
             return m;
         },
         "animation-link", "error", "lie outside StateChanges (NumStateChanges ", 4},
        {"a dispatch range past its section",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             WithStateChangeZero(wad, m);
             // The range starts at the last dispatch and counts two, so its second dispatch lies
             // one past the section.
             wad.StateChanges[0].SetDispatchOffset(static_cast<uint16_t>(wad.NumDispatches - 1));
             wad.StateChanges[0].SetNumDispatches(2);
             return m;
         },
         "state-change-link", "error", "state change 0 (StateID ", 4},
        {"a dispatch entering past its own moveable's target frames",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             WithStateChangeZero(wad, m);
             // With a count of 1, d is the only dispatch of state change 0.
             wad.StateChanges[0].SetNumDispatches(1);
             WadDispatch& d = wad.Dispatches[wad.StateChanges[0].DispatchOffset()];
             const int32_t first = MoveableAnimRun(wad, m).First;
             d.SetNextAnimation(static_cast<int16_t>(first));
             // d enters m's own first animation at FrameEnd + 2, past the accepted boundary, which
             // is a warning.
             d.SetNextFrame(static_cast<int16_t>(
                 wad.Animations[static_cast<size_t>(first)].FrameEnd() + 2));
             return m;
         },
         "next-frame", "warning", " lies outside frames ", 3},
        {"a dispatch entering past another moveable's target frames",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             WithStateChangeZero(wad, m);
             wad.StateChanges[0].SetNumDispatches(1);
             WadDispatch& d = wad.Dispatches[wad.StateChanges[0].DispatchOffset()];
             const AnimRun run = MoveableAnimRun(wad, m);
             const int32_t other = run.First + run.Count;  // the next moveable's first
             // The same entry frame into another moveable's animation is reported as a
             // foreign-next-frame note, so status stays 0.
             d.SetNextAnimation(static_cast<int16_t>(other));
             d.SetNextFrame(static_cast<int16_t>(
                 wad.Animations[static_cast<size_t>(other)].FrameEnd() + 2));
             return m;
         },
         "foreign-next-frame", "note", " lies outside frames ", 0},
    };
}

const JsonValue* FindingOfKind(const JsonValue& doc, const std::string& kind) {
    // Get's results are dereferenced, so the document must have findings and each finding a kind.
    // Returns the first match or nullptr.
    for (const JsonValue& f : doc.Get("findings")->Items)
        if (f.Get("kind")->Text == kind) return &f;
    return nullptr;
}

// The summary line that ends the text.
std::string LastLine(const std::string& out) {
    // A single trailing newline is left out. For "a\nb\n", end is 3, the newline search from 2
    // finds 1, and the result is "b"; text with no newline comes back whole.
    const size_t end = out.size() - (out.empty() || out.back() != '\n' ? 0 : 1);
    const size_t start = out.rfind('\n', end == 0 ? 0 : end - 1);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace

TEST_F(CliTest, CheckReportsEachKindOfFaultWithItsSeverity) {
    for (const CheckCase& c : CheckCases()) {
        SCOPED_TRACE(c.Name);
        // A fresh set per case keeps each case's fault the only one it adds.
        ObjectSet generated = GenerateObjectSet(CheckShape());
        const int32_t m = c.Break(generated);
        const std::string set = WriteSet(generated, "set");

        const CliRun text = Run({"check", set});
        if (c.Status != kAnyStatus) {
            EXPECT_EQ(text.Status, c.Status) << text.Out;
        }
        // Findings go to stdout; stderr must stay empty even for faulty sets.
        EXPECT_EQ(text.Err, "");
        const CliRun all = Run({"check", set, "--all"});
        // --all and --json must return the plain run's status, so notes shown with --all never
        // change the exit status.
        EXPECT_EQ(all.Status, text.Status);
        const CliRun json = Run({"check", set, "--json", "--all"});
        EXPECT_EQ(json.Status, text.Status) << json.Err;
        JsonValue doc;
        std::string error;
        // ASSERT ends this whole test, not just the case, when the JSON does not parse.
        ASSERT_TRUE(ParseJson(json.Out, doc, error)) << error << "\n" << json.Out;
        // The summary counts every finding, notes too, with or without --all.
        FindingCounts counts;
        // The counts come from the JSON run, and FindingSummary must rebuild the plain run's last
        // line from them.
        counts.Errors = static_cast<int64_t>(doc.Get("errors")->Number);
        counts.Warnings = static_cast<int64_t>(doc.Get("warnings")->Number);
        counts.Notes = static_cast<int64_t>(doc.Get("notes")->Number);
        EXPECT_EQ(LastLine(text.Out), FindingSummary(counts));
        EXPECT_EQ(LastLine(text.Out), LastLine(all.Out));
        EXPECT_EQ(text.Out.find("note: "), std::string::npos) << "notes only with --all";
        if (c.Kind.empty()) {
            EXPECT_EQ(doc.Get("errors")->Number, 0);
            EXPECT_EQ(doc.Get("warnings")->Number, 0);
            // For a set without errors or warnings, plain check prints nothing but the summary
            // line.
            EXPECT_EQ(text.Out, LastLine(text.Out) + "\n");
            continue;
        }
        const JsonValue* finding = FindingOfKind(doc, c.Kind);
        // ASSERT because the lines below dereference finding.
        ASSERT_NE(finding, nullptr) << json.Out;
        EXPECT_EQ(finding->Get("severity")->Text, c.Severity);
        EXPECT_EQ(finding->Get("moveable")->Number, m);
        const std::string& message = finding->Get("message")->Text;
        // rfind with position 0 matches only at the start, so this checks that the message begins
        // with "moveable m (ObjectID ".
        EXPECT_EQ(message.rfind("moveable " + std::to_string(m) + " (ObjectID ", 0), 0u) << message;
        EXPECT_NE(message.find(c.Text), std::string::npos) << message;
        // A text line is the severity, ": " and the JSON message.
        const std::string line = c.Severity + ": " + message + "\n";
        EXPECT_NE(all.Out.find(line), std::string::npos) << all.Out;
        // The line appears in the plain output exactly when the finding is not a note; --all shows
        // it for every severity.
        EXPECT_EQ(text.Out.find(line) != std::string::npos, c.Severity != "note") << text.Out;
    }
}

// Members named in another case load fine and are no finding, however the cases mix; two files
// for one member that differ only in case are one finding, naming them and the one read.
TEST_F(CliTest, CheckReportsOnlyMemberNamesThatClashInCase) {
    struct Case {
        const char* Name;
        std::map<std::string, std::string> Renames;  // from the generated name
        std::vector<std::string> Twins;              // copies of set.wad under these names
        std::string Out;                             // with D for the folder
    };
    // In the expected lines the clashing files are listed in byte order. The file read is the name
    // asked for when it exists, and otherwise the first one listed.
    const std::vector<Case> cases{
        {"stock sets: .WAS, .SWD and .WAD with .sam and .sfx",
         {{"set.was", "set.WAS"}, {"set.swd", "set.SWD"}, {"set.wad", "set.WAD"}},
         {},
         ""},
        {"every member in another case, the base name too",
         {{"set.was", "SET.WAS"},
          {"set.swd", "Set.Swd"},
          {"set.sam", "SET.sam"},
          {"set.sfx", "sEt.SFX"},
          {"set.wad", "SET.WAD"}},
         {},
         ""},
        {"a twin beside the name asked for",
         {},
         {"set.WAD"},
         "warning: D/set.wad: 2 files differ only in case (D/set.WAD, D/set.wad); this one is read\n"},
        {"three files, none in the case asked for",
         {{"set.wad", "set.Wad"}},
         {"SET.WAD", "set.WAD"},
         "warning: D/SET.WAD: 3 files differ only in case (D/SET.WAD, D/set.WAD, D/set.Wad); this one "
         "is read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case rebuilds folder s from scratch, so the twins and renames of the previous case
        // do not carry over.
        fs::remove_all(Dir / "s");
        fs::create_directories(Dir / "s");
        const fs::path folder = Dir / "s";
        const std::string set = WriteSet(CheckShape(), "s/set");
        // Twins are copied before the renames, so every twin holds the generated set.wad even when
        // set.wad itself is then renamed, as in the last case.
        for (const std::string& twin : c.Twins) fs::copy_file(folder / "set.wad", folder / twin);
        for (const auto& [from, to] : c.Renames) fs::rename(folder / from, folder / to);

        const CliRun run = Run({"check", set});
        // A clash is one warning, so status 3; otherwise the set's own notes leave status 0.
        EXPECT_EQ(run.Status, c.Out.empty() ? 0 : 3) << run.Err;
        std::string expected = c.Out;
        // The D of each "D/" is replaced by the folder path, keeping the slash. The search resumes
        // past the inserted path, so that path is not scanned again.
        for (size_t at = expected.find("D/"); at != std::string::npos;
             at = expected.find("D/", at + folder.string().size())) {
            expected.replace(at, 1, folder.string());
        }
        // Then the summary line (the generated set has notes of its own).
        const std::string summary =
            std::string("0 errors, ") + (c.Out.empty() ? "0 warnings" : "1 warning") + ", ";
        // The comparison stops after the warnings count and leaves the notes count open.
        EXPECT_EQ(run.Out.substr(0, expected.size() + summary.size()), expected + summary);
        // One line for the summary alone, two with the warning before it.
        EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), c.Out.empty() ? 1 : 2);
        const CliRun json = Run({"check", set, "--json"});
        JsonValue doc;
        std::string error;
        ASSERT_TRUE(ParseJson(json.Out, doc, error)) << error << "\n" << json.Out;
        // The JSON run has no --all and still reports the clash, exactly when a warning line is
        // expected.
        EXPECT_EQ(FindingOfKind(doc, "member-case-clash") != nullptr, !c.Out.empty());
    }
}

// An import makes the write-back append the moveable's keyframe words at the end of Keyframes,
// so offsets no longer grow in record order; the extraction follows the words to their new
// place, and check must not take that for a fault.
TEST_F(CliTest, CheckAcceptsKeyframesMovedByAnImport) {
    const ObjectSet generated = GenerateObjectSet(CheckShape());
    const std::string set = WriteSet(generated, "set");
    const int32_t m = MoveableWith(generated.WadData, 2);
    const AnimRun run = MoveableAnimRun(generated.WadData, m);
    // Other animations must follow m's run, or words appended at the end of Keyframes would still
    // lie in record order.
    ASSERT_LT(run.First + run.Count, generated.WadData.NumAnimations);
    const std::string trl = (Dir / "a.trl").string();
    // Exports m's animation 0 and imports it back at position 0, writing the edited set under the
    // name out.
    ASSERT_EQ(Run({"export", set, std::to_string(m), "0", trl}).Status, 0);
    ASSERT_EQ(Run({"edit", set, std::to_string(m), "--import", "0=" + trl, "--out",
                   (Dir / "out").string()})
                  .Status,
              0);
    const CliRun check = Run({"check", (Dir / "out.was").string()});
    EXPECT_EQ(check.Status, 0);
    // A clean check starts its summary with no errors and no warnings; notes are allowed.
    EXPECT_EQ(check.Out.rfind("0 errors, 0 warnings, ", 0), 0u) << check.Out;
    // Every moveable prints the same animations from both sets, so moving the words changed
    // nothing the extraction reads.
    for (int32_t k = 0; k < static_cast<int32_t>(generated.WadData.Moveables.size()); ++k)
        EXPECT_EQ(Run({"anims", set, std::to_string(k)}).Out,
                  Run({"anims", (Dir / "out.was").string(), std::to_string(k)}).Out)
            << "moveable " << k;
}
