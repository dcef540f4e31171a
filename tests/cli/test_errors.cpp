// Wrong command lines give status 2 with a usage text, unreadable or unwritable files status 1
// with one line naming the file; neither writes anything.

#include "anim/ranges.h"
#include "cli_harness.h"

namespace {

// One command line with the exit status it must give and a piece of text that must appear in the
// first line of standard error. Both Args and Message have their placeholders filled in by
// Replace, using the map that the test builds.
struct ErrorCase {
    std::vector<std::string> Args;  // "{set}", "{m}", "{out}", ... are replaced before the run
    int Status;
    std::string Message;  // part of the first line on standard error
};

// Status 2 cases must also print the usage text, and status 1 cases must print exactly one line.
// The edit case with status 0 shows that the same arguments succeed once nothing is wrong, so each
// failing case nearby fails only because of what it adds. The snapshot is taken fresh before every
// run, so files written by that case do not count against later ones.
std::vector<ErrorCase> ErrorCases() {
    return {
        // Usage errors.
        {{}, 2, "Usage: tessivane-cli COMMAND"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"objects"}, 2, "too few arguments"},
        {{"objects", "{set}", "extra"}, 2, "too many arguments"},
        {{"objects", "{set}", "--bogus"}, 2, "unknown option --bogus"},
        {{"copy", "{set}", "{out}", "--json"}, 2, "unknown option --json"},
        {{"objects", "{set}", "--catalogue"}, 2, "--catalogue needs a value"},
        {{"anims", "{set}", "99"},
         2,
         "OBJECT 99 is out of range: the set has 8 moveables (0 to 7)"},
        {{"anims", "{set}", "-1"}, 2, "OBJECT -1 is out of range"},
        {{"anims", "{set}", "1x"},
         2,
         "OBJECT must be a moveable's index or the catalogue name of one of the set's moveables, "
         "not \"1x\""},
        {{"export", "{set}", "{m}", "99", "{out}.trl"},
         2,
         "POS 99 is out of range: moveable {m} has {n} animations"},
        {{"edit", "{set}", "{m}", "--out", "{out}"}, 0, ""},
        {{"edit", "{set}", "{m}"}, 2, "--out OUT is required"},
        {{"edit", "{set}", "{m}", "--out", "{out}", "--out", "{out}2"}, 2, "--out given twice"},
        {{"edit", "{set}", "{m}", "--order", "0,0,1", "--out", "{out}"},
         2,
         "--order must name each of moveable {m}'s {n}"},
        {{"edit", "{set}", "{m}", "--order", "0,1", "--out", "{out}"}, 2, "--order must name each"},
        {{"edit", "{set}", "{m}", "--order", "0,,1", "--out", "{out}"},
         2,
         "--order must list animation indexes"},
        {{"edit", "{set}", "{m}", "--state", "0=32768", "--out", "{out}"},
         2,
         "from -32768 to 32767, not \"32768\""},
        {{"edit", "{set}", "{m}", "--state", "0=1.5", "--out", "{out}"}, 2, "from -32768 to 32767"},
        {{"edit", "{set}", "{m}", "--state", "05", "--out", "{out}"}, 2, "--state takes POS=VALUE"},
        {{"edit", "{set}", "{m}", "--state", "99=1", "--out", "{out}"},
         2,
         "POS 99 is out of range"},
        {{"edit", "{set}", "{m}", "--import", "0=", "--out", "{out}"},
         2,
         "--import takes POS=FILE"},
        {{"edit", "{set}", "{m}", "--links", "sideways", "--out", "{out}"},
         2,
         "--links takes follow or stay, not \"sideways\""},
        {{"edit", "{set}", "{m}", "--links", "follow", "--links", "stay", "--out", "{out}"},
         2,
         "--links given twice"},
        {{"pose", "{set}", "{m}", "99"}, 2, "POS 99 is out of range"},
        {{"pose", "{set}", "{m}", "0", "--frame", "70000"},
         2,
         "--frame must be a frame of the animation (0 to"},
        {{"pose", "{set}", "{m}", "0", "--frame", "-1"}, 2, "--frame must be a frame"},
        {{"render", "{set}", "{m}", "0"}, 2, "--out FILE.png is required"},
        {{"render", "{set}", "{m}", "0", "--out", "{out}.png", "--size", "0x5"},
         2,
         "--size takes WIDTHxHEIGHT, each from 1 to 8192, not \"0x5\""},
        {{"render", "{set}", "{m}", "0", "--out", "{out}.png", "--size", "640"},
         2,
         "--size takes WIDTHxHEIGHT"},
        {{"render", "{set}", "{m}", "0", "--out", "{out}.png", "--yaw", "east"},
         2,
         "--yaw takes a number of degrees, not \"east\""},
        {{"render", "{set}", "{m}", "0", "--out", "{out}.png", "--yaw", "nan"},
         2,
         "--yaw takes a number of degrees"},
        {{"render", "{set}", "{m}", "0", "--out", "{out}.png", "--json"},
         2,
         "unknown option --json"},
        // Files that cannot be read or written.
        {{"copy", "{dir}/nothere.was", "{out}"}, 1, "{dir}/nothere.was: "},
        {{"copy", "{dir}/bad.was", "{out}"}, 1, "{dir}/bad.wad: "},
        {{"objects", "{set}", "--catalogue", "{dir}/none.dat"},
         1,
         "{dir}/none.dat: no such catalogue file"},
        {{"objects", "{set}", "--catalogue", "{dir}/cut.dat"},
         1,
         "{dir}/cut.dat: Error reading TR4Objects.dat"},
        {{"copy", "{set}", "{out}", "--catalogue", "{dir}/none.dat"},
         1,
         "{dir}/none.dat: no such catalogue file"},
        {{"edit", "{set}", "{m}", "--import", "0={dir}/none.trl", "--out", "{out}"},
         1,
         "{dir}/none.trl: "},
        {{"edit", "{set}", "{m}", "--state", "0=5", "--import", "1={dir}/short.trl", "--out",
          "{out}"},
         1,
         "{dir}/short.trl: "},
        {{"copy", "{set}", "{dir}/nodir/out"}, 1, "{dir}/nodir/out.was: "},
        {{"export", "{set}", "{m}", "0", "{dir}/nodir/a.trl"}, 1, "{dir}/nodir/a.trl: "},
        {{"render", "{set}", "{m}", "0", "--out", "{dir}/nodir/a.png"}, 1, "{dir}/nodir/a.png: "},
        {{"pose", "{dir}/bad.was", "0", "0"}, 1, "{dir}/bad.wad: "},
    };
}

// Keys are handled in map order. Each search starts again from the start of the text, so every
// occurrence is replaced: "{out}2" becomes the out path followed by 2.
std::string Replace(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values)
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    return text;
}

}  // namespace

// Builds every file the cases refer to, then runs each case and checks that the directory is
// unchanged afterwards.
TEST_F(CliTest, BadArgumentsAndFilesFailWithoutWriting) {
    // The "anims 99" case expects this set to hold 8 moveables, numbered 0 to 7.
    SetShape shape = Shape(5, 8, 5);
    const ObjectSet generated = GenerateObjectSet(shape);
    const std::string set = WriteSet(generated, "set");
    // Needs at least three animations, so that "0,1" names too few of them, "0,0,1" repeats one,
    // and positions 0 and 1 exist for the --state and --import cases.
    const int32_t m =
        FindMoveable(generated.WadData, [](int32_t, const AnimRun& run) { return run.Count >= 3; });
    // Filled in for "{n}", so messages that give the animation count match this moveable.
    const int32_t n = MoveableAnimRun(generated.WadData, m).Count;
    // A target set already exists: a failed command must leave it as it was.
    shape.Seed = 6;
    // A different set already sits at the out path, so a failing command that wrote its output
    // there would change these files, and the snapshot would catch it.
    WriteSet(shape, "out");
    // A set whose .wad ends inside a section, a catalogue cut short, a transfer file cut short.
    WriteSet(generated, "bad");
    // Only the .wad is cut to half its length, so loading bad.was must fail with a message naming
    // bad.wad, not bad.was.
    const std::string wad = ReadFileBytes(Dir / "bad.wad");
    WriteFileBytes(Dir / "bad.wad", wad.substr(0, wad.size() / 2));
    // Cut to 10 bytes, the catalogue ends while it is being read; this differs from none.dat,
    // which is missing altogether.
    WriteCatalogue(Dir / "cut.dat", {"LARA", "PISTOLS"});
    WriteFileBytes(Dir / "cut.dat", ReadFileBytes(Dir / "cut.dat").substr(0, 10));
    // A transfer file is 48 bytes plus two per keyframe word, so 30 bytes ends before the header
    // and record are complete. Its case puts a valid --state before the import, so a late failure
    // must still write nothing.
    ASSERT_EQ(Run({"export", set, std::to_string(m), "0", (Dir / "short.trl").string()}).Status, 0);
    WriteFileBytes(Dir / "short.trl", ReadFileBytes(Dir / "short.trl").substr(0, 30));

    const std::map<std::string, std::string> values = {{"{set}", set},
                                                       {"{m}", std::to_string(m)},
                                                       {"{n}", std::to_string(n)},
                                                       {"{out}", (Dir / "out").string()},
                                                       {"{dir}", Dir.string()}};
    for (const ErrorCase& c : ErrorCases()) {
        std::vector<std::string> args;
        // Each argument is substituted on its own, so one argument may contain several
        // placeholders, as in "0={dir}/none.trl".
        for (const std::string& a : c.Args) args.push_back(Replace(a, values));
        const std::string message = Replace(c.Message, values);
        SCOPED_TRACE(testing::PrintToString(args));
        const auto before = Snapshot();
        const CliRun run = Run(args);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        // This case only shows that the arguments are accepted, so only its status is checked.
        if (c.Status == 0) continue;
        EXPECT_EQ(run.Out, "");
        // If there is no newline, find gives npos, and the first line is then the whole of
        // standard error.
        const std::string firstLine = run.Err.substr(0, run.Err.find('\n'));
        EXPECT_NE(firstLine.find(message), std::string::npos) << run.Err;
        if (c.Status == 1) {
            EXPECT_EQ(run.Err, firstLine + "\n") << "one line only";
        } else {
            EXPECT_NE(run.Err.find("Usage: tessivane-cli"), std::string::npos);
        }
        // Compares the whole directory with its state before the run, so any file written, removed
        // or changed fails the case.
        EXPECT_TRUE(Snapshot() == before) << "files changed";
    }
}

TEST_F(CliTest, EveryCommandPrintsHelp) {
    // Taking each name as a std::string lets it be joined with the string literals below.
    for (const std::string command :
         {"objects", "anims", "sounds", "commands", "edit", "export", "copy", "check", "pose",
          "render"}) {
        SCOPED_TRACE(command);
        const CliRun run = Run({command, "--help"});
        EXPECT_EQ(run.Status, 0);
        // rfind starting at position 0 can only match at the start, so this checks that the output
        // begins with the usage line. The trailing space keeps one command name from matching
        // another that starts with it.
        EXPECT_EQ(run.Out.rfind("Usage: tessivane-cli " + command + " ", 0), 0u) << run.Out;
        EXPECT_NE(run.Out.find("--catalogue PATH"), std::string::npos);
        EXPECT_EQ(run.Err, "");
    }
    // The general help must list each command, followed by a space, somewhere in its output.
    const CliRun run = Run({"--help"});
    EXPECT_EQ(run.Status, 0);
    for (const char* command :
         {"objects", "anims", "sounds", "commands", "edit", "export", "copy", "check", "pose",
          "render"})
        EXPECT_NE(run.Out.find(std::string("tessivane-cli ") + command + " "), std::string::npos);
}
