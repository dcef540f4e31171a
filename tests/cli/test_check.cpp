// check: what it reports on sets with known faults, as text and as JSON.

#include <functional>

#include "anim/ranges.h"
#include "cli_harness.h"
#include "json_check.h"

namespace {

SetShape CheckShape() {
    return Shape(21, 9, 5);
}

// The first moveable with at least minAnims animations whose first animation has commands.
int32_t MoveableWith(const WadObjectSet& wad, int32_t minAnims) {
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
    a.SetStateChangeOffset(0);
    a.SetNumStateChanges(1);
    return a;
}

struct CheckCase {
    const char* Name;
    // Breaks the set and returns the moveable the finding is about (-1: a file).
    std::function<int32_t(ObjectSet&)> Break;
    std::string Kind;  // "" = no finding at all
    std::string Text;  // part of the finding's line
};

std::vector<CheckCase> CheckCases() {
    return {
        {"a sound set", [](ObjectSet&) { return -1; }, "", ""},
        {"animation starts that do not grow",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             int32_t next = m + 1;
             while (wad.Moveables[static_cast<size_t>(next)].AnimIndex() == -1) ++next;
             wad.Moveables[static_cast<size_t>(m)].SetAnimIndex(
                 static_cast<int16_t>(wad.Moveables[static_cast<size_t>(next)].AnimIndex() + 2));
             return m;
         },
         "negative-animation-count", "its animation count comes out negative (-2)"},
        {"keyframe words before the start",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 2);
             wad.Animations[static_cast<size_t>(MoveableAnimRun(wad, m).First)].SetKeyframeOffset(
                 -20);
             return m;
         },
         "keyframes-outside", "keyframe words lie outside Keyframes (KeyframeOffset -20, "},
        {"keyframe words past the end",
         [](ObjectSet& s) {
             // The last record starts past Keyframes, so the one before it ends there too.
             WadObjectSet& wad = s.WadData;
             const int32_t last = wad.NumAnimations - 1;
             wad.Animations[static_cast<size_t>(last)].SetKeyframeOffset(
                 2 * (wad.NumKeyframeWords + 10));
             return FindMoveable(wad, [&](int32_t, const AnimRun& run) {
                 return run.First <= last - 1 && last - 1 < run.First + run.Count;
             });
         },
         "keyframes-outside", "lie outside Keyframes"},
        {"an unknown opcode",
         [](ObjectSet& s) {
             const int32_t m = MoveableWith(s.WadData, 1);
             s.WadData
                 .AnimCommands[static_cast<size_t>(FirstAnim(s.WadData, m).AnimCommandOffset())] =
                 7;
             return m;
         },
         "unknown-commands", "Unknown AnimCommand - 7"},
        {"a sound ID of 370 or more",
         [](ObjectSet& s) {
             const int32_t m = MoveableWith(s.WadData, 1);
             const auto at = static_cast<size_t>(FirstAnim(s.WadData, m).AnimCommandOffset());
             s.WadData.AnimCommands[at] = 5;
             s.WadData.AnimCommands[at + 2] = 400;
             return m;
         },
         "unknown-sound-ids", "Unknown SoundID found in AnimCommands!"},
        {"a NextAnimation past the end",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 2);
             wad.Animations[static_cast<size_t>(MoveableAnimRun(wad, m).First) + 1]
                 .SetNextAnimation(static_cast<int16_t>(wad.NumAnimations));
             return m;
         },
         "animation-link", "animation 1 (index "},
        {"state changes past their section",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             WadAnimation& a = WithStateChangeZero(wad, m);
             a.SetStateChangeOffset(static_cast<uint16_t>(wad.NumStateChanges));
             a.SetNumStateChanges(2);
             return m;
         },
         "animation-link", "lie outside StateChanges (NumStateChanges "},
        {"a dispatch range past its section",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             WithStateChangeZero(wad, m);
             wad.StateChanges[0].SetDispatchOffset(static_cast<uint16_t>(wad.NumDispatches - 1));
             wad.StateChanges[0].SetNumDispatches(2);
             return m;
         },
         "state-change-link", "state change 0 (StateID "},
        {"a dispatch entering past its target's frames",
         [](ObjectSet& s) {
             WadObjectSet& wad = s.WadData;
             const int32_t m = MoveableWith(wad, 1);
             WithStateChangeZero(wad, m);
             WadDispatch& d = wad.Dispatches[wad.StateChanges[0].DispatchOffset()];
             d.SetNextFrame(static_cast<int16_t>(
                 wad.Animations[static_cast<size_t>(d.NextAnimation())].FrameEnd() + 2));
             return m;
         },
         "dispatch-link", " lies outside frames "},
    };
}

const JsonValue* FindingOfKind(const JsonValue& doc, const std::string& kind) {
    for (const JsonValue& f : doc.Get("findings")->Items)
        if (f.Get("kind")->Text == kind) return &f;
    return nullptr;
}

}  // namespace

TEST_F(CliTest, CheckReportsEachKindOfFault) {
    for (const CheckCase& c : CheckCases()) {
        SCOPED_TRACE(c.Name);
        ObjectSet generated = GenerateObjectSet(CheckShape());
        const int32_t m = c.Break(generated);
        const std::string set = WriteSet(generated, "set");

        const CliRun text = Run({"check", set});
        EXPECT_EQ(text.Status, 0) << text.Err;
        EXPECT_EQ(text.Err, "");
        const CliRun json = Run({"check", set, "--json"});
        EXPECT_EQ(json.Status, 0) << json.Err;
        JsonValue doc;
        std::string error;
        ASSERT_TRUE(ParseJson(json.Out, doc, error)) << error << "\n" << json.Out;
        if (c.Kind.empty()) {
            EXPECT_EQ(text.Out, "");
            EXPECT_TRUE(doc.Get("findings")->Items.empty());
            continue;
        }
        const std::string prefix = "moveable " + std::to_string(m) + " (ObjectID ";
        EXPECT_NE(text.Out.find(prefix), std::string::npos) << text.Out;
        EXPECT_NE(text.Out.find(c.Text), std::string::npos) << text.Out;
        const JsonValue* finding = FindingOfKind(doc, c.Kind);
        ASSERT_NE(finding, nullptr) << json.Out;
        EXPECT_EQ(finding->Get("object")->Number, m);
        EXPECT_NE(text.Out.find(finding->Get("text")->Text + "\n"), std::string::npos);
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
         "D/set.wad: 2 files differ only in case (D/set.WAD, D/set.wad); this one is read\n"},
        {"three files, none in the case asked for",
         {{"set.wad", "set.Wad"}},
         {"SET.WAD", "set.WAD"},
         "D/SET.WAD: 3 files differ only in case (D/SET.WAD, D/set.WAD, D/set.Wad); this one "
         "is read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Dir / "s");
        fs::create_directories(Dir / "s");
        const fs::path folder = Dir / "s";
        const std::string set = WriteSet(CheckShape(), "s/set");
        for (const std::string& twin : c.Twins) fs::copy_file(folder / "set.wad", folder / twin);
        for (const auto& [from, to] : c.Renames) fs::rename(folder / from, folder / to);

        const CliRun run = Run({"check", set});
        EXPECT_EQ(run.Status, 0) << run.Err;
        std::string expected = c.Out;
        for (size_t at = expected.find("D/"); at != std::string::npos;
             at = expected.find("D/", at + folder.string().size())) {
            expected.replace(at, 1, folder.string());
        }
        EXPECT_EQ(run.Out, expected);
        const CliRun json = Run({"check", set, "--json"});
        JsonValue doc;
        std::string error;
        ASSERT_TRUE(ParseJson(json.Out, doc, error)) << error << "\n" << json.Out;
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
    ASSERT_LT(run.First + run.Count, generated.WadData.NumAnimations);
    const std::string trl = (Dir / "a.trl").string();
    ASSERT_EQ(Run({"export", set, std::to_string(m), "0", trl}).Status, 0);
    ASSERT_EQ(Run({"edit", set, std::to_string(m), "--import", "0=" + trl, "--out",
                   (Dir / "out").string()})
                  .Status,
              0);
    const CliRun check = Run({"check", (Dir / "out.was").string()});
    EXPECT_EQ(check.Status, 0);
    EXPECT_EQ(check.Out, "");
    for (int32_t k = 0; k < static_cast<int32_t>(generated.WadData.Moveables.size()); ++k)
        EXPECT_EQ(Run({"anims", set, std::to_string(k)}).Out,
                  Run({"anims", (Dir / "out.was").string(), std::to_string(k)}).Out)
            << "moveable " << k;
}
