// import-gltf end to end: an unedited export comes back as the same set, a file's animations
// go in at a position with their links, and refusals exit 1 and write nothing.

#include "cli_harness.h"
#include "model/objectset.h"

namespace {

// Cuts the last three characters, so a set path ending in "set3.was" becomes "set3.", which is the
// stem-plus-dot form that ExpectSameSet compares against the imported "back." output.
std::string Base(const std::string& was) { return was.substr(0, was.size() - 3); }

}  // namespace

TEST_F(CliTest, ImportOfAnUneditedExportGivesBackTheSet) {
    // Every moveable of generated figures (links into other moveables, shared records, commands).
    for (uint32_t seed : {3u, 5u, 9u}) {
        // Each seed gives a different generated set, so the round trip is checked over several
        // layouts of links, shared records and commands, not just one.
        SetShape shape = Shape(seed, 6, 7);
        shape.FigureDetail = 1;
        const std::string set = WriteSet(shape, "set" + std::to_string(seed));
        const WadObjectSet wad = LoadWad(set);
        int tried = 0;
        for (int32_t m = 0; m < wad.NumMoveables; ++m) {
            // Moveables with no animations have nothing to export and are skipped; `tried` counts
            // the rest so each seed must exercise at least one moveable.
            if (CountAnimations(wad, m) <= 0) continue;
            const std::string what = set + " moveable " + std::to_string(m);
            // The same m.glb and back paths are reused for every moveable, so each export and
            // import overwrites the files of the previous iteration before they are compared.
            const std::string glb = (Dir / "m.glb").string();
            const CliRun out = Run({"gltf", set, std::to_string(m), "--out", glb});
            ASSERT_EQ(out.Status, 0) << what << ": " << out.Err;
            const std::string back = (Dir / "back").string();
            // With --replace, the file's animations take the place of the moveable's own. Because
            // the file is an unedited export of that same moveable, the written set must compare
            // equal to the source in every file.
            const CliRun in = Run({"import-gltf", set, std::to_string(m), glb, "--replace",
                                   "--out", back});
            ASSERT_EQ(in.Status, 0) << what << ": " << in.Err;
            ExpectSameSet(Base(set), back + ".");
            // Stops at the first moveable whose round trip differs, so one broken case does not
            // bury the log under repeated mismatches from later moveables and seeds.
            if (HasFailure()) return;
            ++tried;
        }
        EXPECT_GT(tried, 0) << set;
    }
}

TEST_F(CliTest, ImportedAnimationsGoInAtAPositionWithTheirLinks) {
    SetShape shape = Shape(11, 4, 5);
    shape.FigureDetail = 1;
    const std::string set = WriteSet(shape, "set");
    const WadObjectSet wad = LoadWad(set);
    // At least three animations are needed so that positions 0, 1 and 2 exist for the export list
    // "2,0" and for the link cases below.
    const int32_t m = FindMoveable(wad, [](int32_t, const AnimRun& run) { return run.Count >= 3; });
    ASSERT_GE(m, 0);
    const AnimRun run = MoveableAnimRun(wad, m);
    const std::string glb = (Dir / "m.glb").string();
    // The export lists position 2 first, so file animation 0 is position 2 and file animation 1 is
    // position 0.
    ASSERT_EQ(Run({"gltf", set, std::to_string(m), "--anims", "2,0", "--out", glb}).Status, 0);
    const std::string out = (Dir / "out").string();
    const std::string map = (Dir / "map.json").string();
    // Importing the file list "1,0" at position 1 inserts copies of positions 0 and 2, in that
    // order, before the moveable's old position 1. No --replace is given, so the total animation
    // count grows by two.
    const CliRun in = Run({"import-gltf", set, std::to_string(m), glb, "--anims", "1,0", "--at",
                           "1", "--out", out, "--map", map});
    ASSERT_EQ(in.Status, 0) << in.Err;
    const WadObjectSet after = LoadWad(out + ".was");
    ASSERT_EQ(after.NumAnimations, wad.NumAnimations + 2);
    // File animation 1 (list position 0) at 1, file animation 0 (position 2) at 2.
    const auto same = [&](int32_t newIndex, int32_t oldIndex) {
        const WadAnimation& a = after.Animations[size_t(newIndex)];
        const WadAnimation& b = wad.Animations[size_t(oldIndex)];
        // Only bytes 4 through 27 of each animation record are required to match the source
        // record; the other bytes are not compared here.
        for (size_t i = 4; i < 28; ++i) EXPECT_EQ(a.Bytes[i], b.Bytes[i]) << "byte " << i;
    };
    same(run.First + 1, run.First + 0);
    same(run.First + 2, run.First + 2);
    // The map: the old animations after position 0 moved two on.
    const std::string json = ReadFileBytes(map);
    // Only the opening of the map document is checked: it must start exactly with an "animations"
    // array.
    EXPECT_EQ(json.rfind("{\"animations\":[", 0), 0u) << json;
    // A link to position 0 of the exported list leads to the imported copy of it (position 1);
    // one to position 1, which the file lacks, leads to this moveable's position 1 (now 3).
    auto expected = [&](int16_t oldLink) -> int64_t {
        if (oldLink == run.First + 0) return run.First + 1;
        if (oldLink == run.First + 2) return run.First + 2;
        if (oldLink >= run.First && oldLink < run.First + run.Count) return oldLink + 2;
        if (oldLink >= run.First + run.Count && oldLink < wad.NumAnimations) return oldLink + 2;
        return oldLink;
    };
    // The record at First+1 is the copy of position 0, so its link is checked against position 0's
    // original link after remapping. The record at First+2 is checked the same way against
    // position 2.
    EXPECT_EQ(after.Animations[size_t(run.First + 1)].NextAnimation(),
              expected(wad.Animations[size_t(run.First)].NextAnimation()));
    EXPECT_EQ(after.Animations[size_t(run.First + 2)].NextAnimation(),
              expected(wad.Animations[size_t(run.First + 2)].NextAnimation()));
}

TEST_F(CliTest, ImportRefusalsExitOneAndWriteNothing) {
    SetShape shape = Shape(13, 5, 5);
    shape.FigureDetail = 1;
    ObjectSet generated = GenerateObjectSet(shape);
    const WadObjectSet& wad = generated.WadData;
    const int32_t m = FindMoveable(wad, [](int32_t, const AnimRun& run) { return run.Count >= 2; });
    ASSERT_GE(m, 0);
    // Another moveable that holds one mesh fewer.
    const int32_t other = m == 0 ? 1 : 0;
    WadMoveable& shorter = generated.WadData.Moveables[size_t(other)];
    shorter.SetNumMeshes(static_cast<uint16_t>(shorter.NumMeshes() - 1));
    const std::string set = WriteSet(generated, "set");
    const std::string glb = (Dir / "m.glb").string();
    ASSERT_EQ(Run({"gltf", set, std::to_string(m), "--out", glb}).Status, 0);
    // Gives a file with a .glb name whose bytes are plain text, so the reader must refuse it as
    // not a binary glTF.
    WriteFileBytes(Dir / "junk.glb", "glTF not really");
    const std::string junk = (Dir / "junk.glb").string();
    const std::string out = (Dir / "out").string();
    const std::string ms = std::to_string(m);
    // Taken before any refused run. Comparing it afterwards proves that none of the cases below,
    // including the usage errors, created or changed a file.
    const auto before = Snapshot();
    struct Case {
        std::vector<std::string> Args;
        int Status;
        const char* Says;
    };
    // Status 1 marks refusals about the inputs: mesh mismatch, bad or missing file, absent
    // animation, --at out of range. Status 2 marks argument misuse: --at combined with --replace,
    // or no --out. Each case also names a text its standard error must contain.
    const Case cases[] = {
        {{"import-gltf", set, std::to_string(other), glb, "--out", out}, 1, "joints"},
        {{"import-gltf", set, ms, junk, "--out", out}, 1, "not a binary glTF"},
        {{"import-gltf", set, ms, (Dir / "none.glb").string(), "--out", out}, 1, "none.glb"},
        {{"import-gltf", set, ms, glb, "--anims", "99", "--out", out}, 1, "no animation 99"},
        {{"import-gltf", set, ms, glb, "--at", "999", "--out", out}, 1, "out of range"},
        {{"import-gltf", set, ms, glb, "--at", "0", "--replace", "--out", out}, 2, "exclude"},
        {{"import-gltf", set, ms, glb}, 2, "--out"},
    };
    for (const Case& c : cases) {
        const CliRun r = Run(c.Args);
        EXPECT_EQ(r.Status, c.Status) << c.Says << ": " << r.Err;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    }
    EXPECT_EQ(Snapshot(), before);
}
