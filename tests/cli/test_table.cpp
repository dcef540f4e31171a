// insert, delete and duplicate against what the table core does with the same set; refusals
// that write nothing; OBJECT by catalogue name.

#include "anim/table.h"
#include "cli_harness.h"
#include "model/objectset.h"

namespace {

// One table command and its expected result. Core applies the same edit through the core API to a
// copy. Its last argument is the unedited set, which the insert cases use as their source. The
// lambdas below capture nothing, so they convert to this function pointer.
struct TableCase {
    const char* Name;
    std::vector<std::string> Args;  // after SET OBJECT; "SET" stands for the set's path
    TableResult (*Core)(WadObjectSet&, int32_t m, const WadObjectSet& self);
};

TEST_F(CliTest, TableCommandsGiveTheCoresResultAndItsMap) {
    const std::string set = WriteSet(Shape(7, 8, 6), "set");
    const WadObjectSet wad = LoadWad(set);
    // The moveable needs at least three animations, so that positions 0 to 2 named in the cases
    // exist.
    const int32_t m = FindMoveable(wad, [](int32_t, const AnimRun& run) { return run.Count >= 3; });
    ASSERT_GE(m, 0);
    const std::vector<TableCase> cases = {
        {"duplicate", {"duplicate", "1"}, [](WadObjectSet& w, int32_t mv, const WadObjectSet&) {
             return DuplicateAnimation(w, mv, 1);
         }},
        {"duplicate to the front", {"duplicate", "2", "--at", "0"},
         [](WadObjectSet& w, int32_t mv, const WadObjectSet&) { return DuplicateAnimation(w, mv, 2, 0); }},
        {"delete with a redirect", {"delete", "0,2", "--redirect", "1"},
         [](WadObjectSet& w, int32_t mv, const WadObjectSet&) { return DeleteAnimations(w, mv, {0, 2}, 1); }},
        {"insert some of its own", {"insert", "--from", "SET", "OBJECT", "--anims", "2,0-1", "--at", "1"},
         [](WadObjectSet& w, int32_t mv, const WadObjectSet& self) {
             InsertRequest r;
             r.Source = &self;
             r.SourceMoveable = mv;
             r.Positions = {2, 0, 1};
             r.At = 1;
             return InsertAnimations(w, mv, r);
         }},
        {"replace by its own", {"insert", "--from", "SET", "OBJECT", "--anims", "1", "--replace", "--redirect", "0"},
         [](WadObjectSet& w, int32_t mv, const WadObjectSet& self) {
             InsertRequest r;
             r.Source = &self;
             r.SourceMoveable = mv;
             r.Positions = {1};
             r.Replace = true;
             r.Redirect = 0;
             return InsertAnimations(w, mv, r);
         }},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The command line is the command, the set and the moveable number, then the rest of Args
        // with the placeholders "SET" and "OBJECT" replaced by the same path and number.
        std::vector<std::string> args{c.Args[0], set, std::to_string(m)};
        for (size_t i = 1; i < c.Args.size(); ++i)
            args.push_back(c.Args[i] == "SET" ? set : c.Args[i] == "OBJECT" ? std::to_string(m) : c.Args[i]);
        // Writing to a new set "out" leaves the source untouched, so every case compares against
        // the same original.
        args.insert(args.end(), {"--out", (Dir / "out").string(), "--map", (Dir / "map.json").string()});
        const CliRun run = Run(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        // A fresh copy of the loaded set for each case, edited by the core. The tool's .wad must
        // equal its bytes, and the tool's map must equal the core's renumbering as JSON.
        WadObjectSet expected = wad;
        const TableResult r = c.Core(expected, m, wad);
        ASSERT_TRUE(r.Ok);
        EXPECT_TRUE(ReadFileBytes(Dir / "out.wad") == WadBytes(expected));
        EXPECT_EQ(ReadFileBytes(Dir / "map.json"), RenumberingJson(r.Renumbering));
        // Only the .wad changes. The other four members of the output are byte-for-byte those of
        // the source.
        for (const char* ext : {"was", "swd", "sam", "sfx"})
            EXPECT_TRUE(ReadFileBytes(Dir / (std::string("out.") + ext)) ==
                        ReadFileBytes(Dir / (std::string("set.") + ext)))
                << ext;
    }
}

TEST_F(CliTest, TableRefusalsExitWithOneAndWriteNothing) {
    const std::string set = WriteSet(Shape(7, 8, 6), "set");
    const WadObjectSet wad = LoadWad(set);
    const int32_t m = FindMoveable(wad, [](int32_t, const AnimRun& run) { return run.Count >= 3; });
    // A position some other animation links to.
    const AnimRun run = MoveableAnimRun(wad, m);
    // Tries deleting each position alone on its own copy and keeps the first one the core refuses.
    // That position is one another animation links to, so deleting it would leave a link leading
    // nowhere.
    int32_t linked = -1;
    for (int32_t p = 0; p < run.Count && linked < 0; ++p) {
        WadObjectSet probe = wad;
        if (!DeleteAnimations(probe, m, {p}).Ok) linked = p;
    }
    ASSERT_GE(linked, 0);
    const std::string catalogue = CatalogueFile();
    // Taken once. Every refusal below must leave the whole directory exactly as it was, including
    // not creating out or map.json.
    const std::map<std::string, std::string> before = Snapshot();
    const std::string out = (Dir / "out").string();
    CliRun r = Run({"delete", set, std::to_string(m), std::to_string(linked), "--out", out,
                    "--map", (Dir / "map.json").string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("delete refused, these links would lead nowhere"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("which is deleted"), std::string::npos) << r.Err;
    EXPECT_TRUE(Snapshot() == before);

    // A moveable of another mesh count.
    int32_t other = -1;
    // The first other moveable with a different mesh count and at least one animation. Inserting
    // its animations must be refused.
    for (int32_t k = 0; k < wad.NumMoveables && other < 0; ++k)
        if (wad.Moveables[static_cast<size_t>(k)].NumMeshes() != wad.Moveables[static_cast<size_t>(m)].NumMeshes() &&
            MoveableAnimRun(wad, k).Count > 0)
            other = k;
    ASSERT_GE(other, 0);
    r = Run({"insert", set, std::to_string(m), "--from", set, std::to_string(other), "--out", out});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("insert refused: the source moveable has"), std::string::npos) << r.Err;
    EXPECT_TRUE(Snapshot() == before);

    // Usage errors: exit 2.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"insert", set, "0", "--from", set, "0", "--at", "0", "--replace", "--out", out},
             {"insert", set, "0", "--from", set, "0", "--anims", "3-1", "--out", out},
             {"delete", set, "0", "1,x", "--out", out},
             {"delete", set, "0", "1"},
             {"duplicate", set, "NOSUCHNAME", "0", "--out", out, "--catalogue", catalogue},
         }) {
        // Every argument list in this loop must exit with 2, as a usage error. Printing args[3]
        // tells the cases apart, and all of them have at least four arguments.
        EXPECT_EQ(Run(args).Status, 2) << args[0] << " " << args[3];
    }
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(CliTest, TableCommandsTakeObjectNamesAndMayWriteOverTheSet) {
    SetShape shape = Shape(11, 6, 5);
    shape.FirstObjectID = 0;  // moveable 0 is LARA in the test catalogue
    const std::string set = WriteSet(shape, "set");
    const WadObjectSet wad = LoadWad(set);
    ASSERT_GT(CountAnimations(wad, 0), 0);
    const std::string catalogue = CatalogueFile();
    WadObjectSet expected = wad;
    // The expected result duplicates animation 0 at its default position. moveable 0 here is the
    // one the catalogue names.
    ASSERT_TRUE(DuplicateAnimation(expected, 0, 0).Ok);
    // The name is given in lower case, and --out is the set's own path. The set is written over
    // itself and must then hold the core's result.
    const CliRun r = Run({"duplicate", set, "lara", "0", "--out", set, "--catalogue", catalogue});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(ReadFileBytes(Dir / "set.wad") == WadBytes(expected));
    // The other commands take the name too.
    const CliRun anims = Run({"anims", set, "LARA", "--catalogue", catalogue});
    EXPECT_EQ(anims.Status, 0) << anims.Err;
    // A name and the matching number must produce the same listing.
    EXPECT_EQ(anims.Out, Run({"anims", set, "0", "--catalogue", catalogue}).Out);
}

TEST_F(CliTest, TableHelpExplainsTheLinkRules) {
    for (const char* command : {"insert", "delete", "duplicate"}) {
        const CliRun r = Run({command, "--help"});
        EXPECT_EQ(r.Status, 0);
        // Each of the three commands' help must state the link rule and mention --map.
        EXPECT_NE(r.Out.find("that led to an animation still leads to it"), std::string::npos) << command;
        EXPECT_NE(r.Out.find("--map"), std::string::npos) << command;
    }
}

}  // namespace
