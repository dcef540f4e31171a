// commands --remove-sound, --replace-sound and --set: the core's result saved, refusals that
// write nothing, OUT over SET.

#include "anim/setcommands.h"
#include "cli_harness.h"
#include "model/objectset.h"

namespace {

// The sound IDs that moveable m plays, in the order met.
std::vector<int32_t> PlayedSounds(const WadObjectSet& wad, int32_t m) {
    // Walks each animation of m's run and keeps the sound of every PlaySound command, repeats
    // included.
    std::vector<int32_t> ids;
    const AnimRun run = MoveableAnimRun(wad, m);
    for (int32_t p = 0; p < run.Count; ++p)
        for (const DecodedCommand& c : DecodeCommands(wad, wad.Animations[static_cast<size_t>(run.First + p)]))
            if (c.Kind == CommandKind::PlaySound) ids.push_back(c.Sound);
    return ids;
}

struct Fixture {
    std::string Set;
    WadObjectSet Wad;
    int32_t Moveable = -1;
    int32_t Sound = 0;  // an ID the moveable plays
};

class CommandEditTest : public CliTest {
  protected:
    Fixture Make() {
        Fixture f;
        f.Set = WriteSet(Shape(5, 8, 6), "set");
        f.Wad = LoadWad(f.Set);
        // The chosen moveable has at least three animations and plays at least one sound, so
        // positions 0 and 1 exist for --set and there is a sound to remove or replace.
        f.Moveable = FindMoveable(f.Wad, [&](int32_t m, const AnimRun& run) {
            return run.Count >= 3 && !PlayedSounds(f.Wad, m).empty();
        });
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; each test then asserts Moveable itself.
        EXPECT_GE(f.Moveable, 0);
        // The first sound met is the one the remove and replace cases target.
        if (f.Moveable >= 0) f.Sound = PlayedSounds(f.Wad, f.Moveable).front();
        return f;
    }
};

TEST_F(CommandEditTest, EditsSaveTheCoresResult) {
    const Fixture f = Make();
    ASSERT_GE(f.Moveable, 0);
    const int32_t m = f.Moveable;
    const std::string id = std::to_string(f.Sound);
    struct Case {
        const char* Name;
        std::vector<std::string> Options;
        // Applies the same edit through the library to a copy of the loaded wad, giving the result
        // that the CLI's saved file must match byte for byte.
        std::function<CommandEditResult(WadObjectSet&)> Core;
    };
    const std::vector<Case> cases{
        {"remove a sound", {"--remove-sound", id},
         [&](WadObjectSet& w) { return RemoveSoundInMoveable(w, m, f.Sound); }},
        {"replace a sound", {"--replace-sound", id + "=369"},
         [&](WadObjectSet& w) { return ReplaceSoundInMoveable(w, m, f.Sound, 369); }},
        {"two lists", {"--set", "1:5 3 16562; 3", "--set", "0:"},
         [&](WadObjectSet& w) {
             CommandEditResult r = SetAnimationCommandText(w, m, 1, "5 3 16562; 3");
             // The second edit runs only if the first succeeded; otherwise the first failure is
             // returned and fails the Ok assertion.
             return r.Ok ? SetAnimationCommandText(w, m, 0, "") : r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args{"commands", f.Set, std::to_string(m)};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        // Every case writes the same out set, overwriting the previous one.
        args.insert(args.end(), {"--out", (Dir / "out").string()});
        const CliRun run = Run(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        // A copy of the wad as loaded, so each case starts from the unedited set.
        WadObjectSet expected = f.Wad;
        const CommandEditResult r = c.Core(expected);
        ASSERT_TRUE(r.Ok) << r.Message;
        EXPECT_NE(run.Out.find(r.Message), std::string::npos) << run.Out;
        EXPECT_TRUE(ReadFileBytes(Dir / "out.wad") == WadBytes(expected));
        // Only the .wad changes; the other four files of the set must be byte copies of the input.
        for (const char* ext : {"was", "swd", "sam", "sfx"})
            EXPECT_TRUE(ReadFileBytes(Dir / (std::string("out.") + ext)) ==
                        ReadFileBytes(Dir / (std::string("set.") + ext)))
                << ext;
    }
    // The saved set prints the emptied list.
    const CliRun first = Run({"commands", (Dir / "out.was").string(), std::to_string(m), "0", "--json"});
    // out was last written by the "two lists" case, whose second --set emptied position 0.
    EXPECT_NE(first.Out.find("\"position\":0,\"commands\":[]"), std::string::npos) << first.Out;
}

TEST_F(CommandEditTest, RefusalsAndUsageErrorsWriteNothing) {
    const Fixture f = Make();
    ASSERT_GE(f.Moveable, 0);
    const std::string m = std::to_string(f.Moveable);
    const std::string out = (Dir / "out").string();
    // Taken before any run; every case must leave the Snapshot unchanged.
    const std::map<std::string, std::string> before = Snapshot();
    struct Case {
        std::vector<std::string> Options;  // after SET OBJECT
        int Status;
        std::string Message;
    };
    // Status 1 marks edits refused on their content and 2 marks usage errors in the arguments; in
    // both, nothing may be written.
    const std::vector<Case> cases{
        {{"--remove-sound", "370", "--out", out}, 1, "commands refused: sound ID 370 is outside 0 to 369"},
        {{"--replace-sound", "3=-1", "--out", out}, 1, "sound ID -1 is outside 0 to 369"},
        {{"--set", "99:3", "--out", out}, 1, "commands refused: --set 99: position 99 is out of range"},
        {{"--set", "0:5 1", "--out", out}, 1,
         "--set 0: the command list: command 1: opcode 5 takes 3 words, not 2"},
        {{"--set", "0:3", "--set", "1:5 0 400", "--out", out}, 1, "--set 1: command 1: sound ID 400 is outside"},
        {{"--remove-sound", "x", "--out", out}, 2, "--remove-sound takes a sound ID"},
        {{"--replace-sound", "5", "--out", out}, 2, "--replace-sound takes OLD=NEW"},
        {{"--set", "3", "--out", out}, 2, "--set takes POS:'LIST'"},
        {{"--remove-sound", "5"}, 2, "--out OUT is required"},
        {{"--remove-sound", "5", "--set", "0:3", "--out", out}, 2, "exclude each other"},
        {{"0", "--remove-sound", "5", "--out", out}, 2, "POS is for printing"},
        {{"--out", out}, 2, "--out goes with"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"commands", f.Set, m};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        // Every case has at least two options, and these name the trace.
        SCOPED_TRACE(c.Options[0] + " " + c.Options[1]);
        const CliRun run = Run(args);
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_TRUE(Snapshot() == before);
    }
}

TEST_F(CommandEditTest, OutMayBeTheSetAndObjectAName) {
    SetShape shape = Shape(11, 6, 5);
    shape.FirstObjectID = 0;  // moveable 0 is LARA in the test catalogue
    const std::string set = WriteSet(shape, "set");
    const WadObjectSet wad = LoadWad(set);
    const std::vector<int32_t> played = PlayedSounds(wad, 0);
    ASSERT_FALSE(played.empty());
    WadObjectSet expected = wad;
    ASSERT_TRUE(RemoveSoundInMoveable(expected, 0, played.front()).Ok);
    // The object is given as lara, resolved through the catalogue file, and --out is the set
    // itself, so set.wad is overwritten in place.
    const CliRun r = Run({"commands", set, "lara", "--remove-sound", std::to_string(played.front()),
                          "--out", set, "--catalogue", CatalogueFile()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(ReadFileBytes(Dir / "set.wad") == WadBytes(expected));
}

TEST_F(CommandEditTest, HelpExplainsTheEdits) {
    const CliRun r = Run({"commands", "--help"});
    EXPECT_EQ(r.Status, 0);
    // Each phrase must appear verbatim, "(OUT\nmay be SET)" including its line break.
    for (const char* text : {"--remove-sound ID", "--replace-sound OLD=NEW", "--set POS:'LIST'",
                             "(OUT\nmay be SET)", "exits with 1 and writes nothing"})
        EXPECT_NE(r.Out.find(text), std::string::npos) << text;
}

}  // namespace
