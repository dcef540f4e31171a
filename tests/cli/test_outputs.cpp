// A command's output file (a picture, a transfer file, a saved set) never replaces a file of
// the set it reads, however the output path reaches it: by another case, a link or a hard link.

#include "anim/working.h"
#include "cli_harness.h"

namespace {

// One refused command: its label for SCOPED_TRACE, the full argument list, and a piece of the
// expected error line. The test only searches the error for Message, so a case may give a whole
// line or just its core.
struct OutputCase {
    const char* What;
    std::vector<std::string> Args;
    std::string Message;  // part of the one line on standard error
};

}  // namespace

TEST_F(CliTest, OutputsOntoTheSetsOwnFilesAreRefused) {
    const ObjectSet generated = GenerateObjectSet(Shape(7, 4, 3));
    const std::string set = WriteSet(generated, "karnak");
    // A moveable with at least one animation, so that render and export have frame 0 of animation
    // 0 to work on. FindMoveable gives a negative number when none matches, and the next line
    // stops on that.
    const int32_t m =
        FindMoveable(generated.WadData, [](int32_t, const AnimRun& run) { return run.Count >= 1; });
    ASSERT_GE(m, 0);
    std::error_code ec;
    // Each link is made only if the one before it succeeded. link.trl leads to the .sam, other.wad
    // and cross.was lead to the .wad, and hard.png is a second name for the .swd's data. If any of
    // them fails, the test is skipped rather than failed.
    fs::create_symlink(Dir / "karnak.sam", Dir / "link.trl", ec);
    if (!ec) fs::create_symlink(Dir / "karnak.wad", Dir / "other.wad", ec);
    if (!ec) fs::create_symlink(Dir / "karnak.wad", Dir / "cross.was", ec);
    if (!ec) fs::create_hard_link(Dir / "karnak.swd", Dir / "hard.png", ec);
    if (ec) GTEST_SKIP() << "links cannot be made here: " << ec.message();

    const std::string dir = Dir.string(), object = std::to_string(m);
    // The set path with an upper-case extension. These cases expect a refusal even when the output
    // differs from a member only in the case of its name.
    const std::string upper = dir + "/karnak.WAS";
    const std::vector<OutputCase> cases{
        {"render onto the .wad",
         {"render", set, object, "0", "--out", dir + "/karnak.wad"},
         dir + "/karnak.wad: it is the .wad of the set being read (" + dir + "/karnak.wad)"},
        {"a set named in another case, a picture named in another case",
         {"render", upper, object, "0", "--out", dir + "/karnak.WAD"},
         "it is the .wad of the set being read"},
        {"a picture through a hard link",
         {"render", set, object, "0", "--out", dir + "/hard.png"},
         "it is the .swd of the set being read"},
        {"export onto the .was",
         {"export", set, object, "0", dir + "/KARNAK.was"},
         "it is the .was of the set being read"},
        {"export through a link",
         {"export", set, object, "0", dir + "/link.trl"},
         "it is the .sam of the set being read"},
        {"a set whose .wad is a link to this one's",
         {"copy", set, dir + "/other"},
         dir + "/other.was: some of its files are files of the set being read"},
        {"a set one of whose files is another member",
         {"edit", set, object, "--out", dir + "/cross"},
         dir + "/cross.was: its .was (" + dir + "/cross.was) is the .wad of the set being read"},
    };
    // A single snapshot, taken before any case runs. Each case compares every member against it,
    // so a write by any case is caught.
    const auto before = Snapshot();
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.What);
        const CliRun run = Run(c.Args);
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        // The first newline must be the last character, so the error is exactly one line ending in
        // a newline.
        EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "one line: " << run.Err;
        for (const Member mb : kMembers) {
            const std::string name = (Dir / "karnak.").string() + MemberExtension(mb);
            EXPECT_TRUE(ReadFileBytes(name) == before.at(name)) << name << " changed";
        }
    }
    // The set saved over itself, and outputs beside it, are still written.
    EXPECT_EQ(Run({"copy", set, (Dir / "karnak").string()}).Status, 0);
    // An export to a new .trl beside the set still succeeds. The refusal depends on the path
    // reaching a member, not on sharing the set's directory or base name.
    EXPECT_EQ(Run({"export", set, std::to_string(m), "0", (Dir / "karnak.trl").string()}).Status,
              0);
}
