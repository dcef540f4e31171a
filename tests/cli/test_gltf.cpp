// gltf on a generated figure: the file written, its animations in the order asked and its
// names; wrong arguments and moveables without meshes write nothing.

#include "cli_harness.h"
#include "json_check.h"

namespace {

SetShape FigureShape() {
    // The first gltf test expects moveable 0 to be named LARA and its skin to have 15 joints.
    SetShape shape = Shape(3, 3, 4);  // LARA has four animations
    shape.FigureDetail = 1;
    return shape;
}

// The JSON chunk of a .glb.
bool GlbJson(const std::string& glb, JsonValue& v, std::string& error) {
    // A .glb has a 12-byte header starting with "glTF", followed by the first chunk's 4-byte
    // length, its 4-byte type, and then its data from byte 20.
    if (glb.size() < 20 || glb.compare(0, 4, "glTF") != 0) {
        error = "not a .glb";
        return false;
    }
    // The chunk length is read little-endian: bytes 34 12 00 00 give 0x1234. substr keeps only the
    // bytes that are really there.
    const uint32_t length = uint32_t(uint8_t(glb[12])) | (uint32_t(uint8_t(glb[13])) << 8) |
                            (uint32_t(uint8_t(glb[14])) << 16) | (uint32_t(uint8_t(glb[15])) << 24);
    return ParseJson(glb.substr(20, length), v, error);
}

}  // namespace

TEST_F(CliTest, GltfWritesTheAnimationsAskedUnderTheirListNames) {
    const ObjectSet generated = GenerateObjectSet(FigureShape());
    const std::string set = WriteSet(generated, "set");
    // The listing gives one line per animation of moveable 0, with the animation's name before the
    // first tab.
    const CliRun listing = Run({"anims", set, "0", "--catalogue", CatalogueFile()});
    ASSERT_EQ(listing.Status, 0) << listing.Err;
    const fs::path out = Dir / "lara.glb";
    // "1,0" asks for the animations in reverse, so glTF animation 0 must carry the name on the
    // second listing line, and animation 1 the name on the first.
    const CliRun run = Run({"gltf", set, "0", "--anims", "1,0", "--out", out.string(),
                            "--catalogue", CatalogueFile()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    JsonValue v;
    std::string error;
    ASSERT_TRUE(GlbJson(ReadFileBytes(out), v, error)) << error;
    const JsonValue* anims = v.Get("animations");
    ASSERT_NE(anims, nullptr);
    ASSERT_EQ(anims->Items.size(), 2u);
    // Everything after the first newline, so the part up to the next tab is the second animation's
    // name.
    const std::string second = listing.Out.substr(listing.Out.find('\n') + 1);
    EXPECT_EQ(anims->Items[0].Get("name")->Text, second.substr(0, second.find('\t')));
    EXPECT_EQ(anims->Items[1].Get("name")->Text, listing.Out.substr(0, listing.Out.find('\t')));
    const JsonValue* extras = v.Get("extras");
    ASSERT_NE(extras, nullptr);
    // The set is recorded by file name alone, without its directory.
    EXPECT_EQ(extras->Get("set")->Text, "set.was");
    EXPECT_EQ(extras->Get("name")->Text, "LARA");
    ASSERT_NE(v.Get("skins"), nullptr);
    EXPECT_EQ(v.Get("skins")->Items[0].Get("joints")->Items.size(), 15u);
}

TEST_F(CliTest, GltfRefusesWrongArgumentsAndWritesNothing) {
    const ObjectSet generated = GenerateObjectSet(FigureShape());
    const std::string set = WriteSet(generated, "set");
    const std::string out = (Dir / "x.glb").string();
    const std::string cat = CatalogueFile();
    // Taken once before all the cases; the single comparison at the end fails if any of them
    // wrote, removed or changed a file.
    const auto before = Snapshot();
    struct Case {
        std::vector<std::string> Args;
        int Status;
        const char* Says;
    };
    // Cases in order: no --out, a range given high to low, an index past the animations, a skin
    // moveable out of range, and a set file that does not exist, the only one with status 1.
    const Case cases[] = {
        {{"gltf", set, "0", "--catalogue", cat}, 2, "--out FILE.glb is required"},
        {{"gltf", set, "0", "--anims", "2-1", "--out", out, "--catalogue", cat}, 2, "--anims"},
        {{"gltf", set, "0", "--anims", "0,99", "--out", out, "--catalogue", cat}, 2, "--anims"},
        {{"gltf", set, "0", "--skin", "99", "--out", out, "--catalogue", cat}, 2, "OBJECT"},
        {{"gltf", (Dir / "missing.was").string(), "0", "--out", out, "--catalogue", cat}, 1,
         "missing"},
    };
    for (const Case& c : cases) {
        const CliRun r = Run(c.Args);
        EXPECT_EQ(r.Status, c.Status) << c.Says << ": " << r.Err;
        // Says only has to appear somewhere in standard error, not on its first line.
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    }
    EXPECT_EQ(Snapshot(), before);
}
