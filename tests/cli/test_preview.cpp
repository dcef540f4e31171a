// pose and render on a generated figure: the numbers, the JSON, and the PNG written.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cli_harness.h"
#include "generator/heavy.h"
#include "json_check.h"

namespace {

// The shape every test in this file generates, with FigureDetail set on top of Shape(3, 3, 4).
SetShape FigureShape() {
    SetShape shape = Shape(3, 3, 4);
    shape.FigureDetail = 1;
    return shape;
}

// Reads four bytes starting at `at`, most significant first, which is how PNG stores its IHDR
// width and height. Each char goes through uint8_t so that bytes of 0x80 and above are not
// sign-extended. For example, the bytes 00 00 02 80 give 640.
uint32_t BigEndian32(const std::string& b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

// The PNG's pixels as RGBA bytes, row by row; empty when it cannot be decoded.
struct Picture {
    uint32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;
    // Compares one pixel with the preview's fixed background colour, fully opaque. The index is (y
    // * Width + x) * 4 bytes, and size_t{y} widens y before the multiply so it does not wrap at 32
    // bits. x and y must lie inside the picture, because nothing here checks them.
    bool IsBackground(uint32_t x, uint32_t y) const {
        const uint8_t* p = &Rgba[(size_t{y} * Width + x) * 4];
        return p[0] == 0x30 && p[1] == 0x38 && p[2] == 0x40 && p[3] == 0xFF;
    }
};

// Uses libpng's simplified read API. If the header cannot be read, the Picture comes back empty
// with Width 0, which the caller's ASSERT_GT catches.
Picture DecodePng(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture out;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    // The format must be set before PNG_IMAGE_SIZE, because the buffer size depends on it. Asking
    // for RGBA makes libpng convert whatever the file stores into four bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    out.Rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows are packed one after another. On failure the image is freed and
    // an empty Picture is returned, so a half-decoded buffer is never used.
    if (!png_image_finish_read(&image, nullptr, out.Rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    out.Width = image.width;
    out.Height = image.height;
    return out;
}

// The smallest rectangle that holds every pixel that is not the background.
struct Extent {
    // Starts inverted, with Left above Right, so Empty() holds until the first non-background
    // pixel. A single pixel at x = 5 sets Left = Right = 5, and the extent is then no longer
    // empty.
    uint32_t Left = UINT32_MAX, Top = UINT32_MAX, Right = 0, Bottom = 0;
    bool Empty() const { return Left > Right; }
};

// Visits every pixel and widens the rectangle to hold each one that is not the background. A blank
// picture leaves the rectangle in its empty starting state.
Extent FigureExtent(const Picture& p) {
    Extent e;
    for (uint32_t y = 0; y < p.Height; ++y) {
        for (uint32_t x = 0; x < p.Width; ++x) {
            if (p.IsBackground(x, y)) continue;
            e.Left = std::min(e.Left, x);
            e.Right = std::max(e.Right, x);
            e.Top = std::min(e.Top, y);
            e.Bottom = std::max(e.Bottom, y);
        }
    }
    return e;
}

}  // namespace

// The figure is drawn where the camera frames it: inside the picture, about its middle, a good
// part of its height, upright (taller than wide), on the preview's background.
TEST_F(CliTest, RenderDrawsTheFigureInTheMiddleOfThePicture) {
    const std::string set = WriteSet(GenerateObjectSet(FigureShape()), "set");
    // Three runs: the defaults, a 200x300 picture with --flat, and a camera turned 90 degrees.
    // Each one must frame the figure the same way.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, {"--size", "200x300", "--flat"}, {"--yaw", "90"}}) {
        const std::string out = (Dir / "figure.png").string();
        std::vector<std::string> args = {"render", set, "0", "0", "--out", out};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliRun run = Run(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const Picture p = DecodePng(ReadFileBytes(out));
        ASSERT_GT(p.Width, 0u);
        const Extent e = FigureExtent(p);
        ASSERT_FALSE(e.Empty()) << "nothing drawn";
        // Both opposite corners show the background, which rules out a picture filled entirely by
        // the figure or by another colour.
        EXPECT_TRUE(p.IsBackground(0, 0) && p.IsBackground(p.Width - 1, p.Height - 1));
        // Strict inequalities at all four sides mean the figure is not cut off by any edge of the
        // picture.
        EXPECT_GT(e.Left, 0u);
        EXPECT_GT(e.Top, 0u);
        EXPECT_LT(e.Right, p.Width - 1);
        EXPECT_LT(e.Bottom, p.Height - 1);
        // The centre as a fraction of the picture's width. For example, Left 280 and Right 360 in
        // a 640-wide picture give 320 / 640 = 0.5. The tolerance accepts anything from 0.35 to
        // 0.65.
        const double centreX = (e.Left + e.Right) / 2.0 / p.Width;
        const double centreY = (e.Top + e.Bottom) / 2.0 / p.Height;
        EXPECT_NEAR(centreX, 0.5, 0.15);
        EXPECT_NEAR(centreY, 0.5, 0.15);
        // The +1 is there because Left, Right, Top and Bottom are inclusive pixel positions.
        const uint32_t height = e.Bottom - e.Top + 1, width = e.Right - e.Left + 1;
        // Integer division: in the default 480-high picture, the figure must be more than 160
        // pixels tall.
        EXPECT_GT(height, p.Height / 3) << "the figure fills a good part of the picture";
        EXPECT_GT(height, width) << "the figure stands upright";
    }
}

TEST_F(CliTest, PoseGivesMatricesAndBothBoxesInTextAndJson) {
    const ObjectSet generated = GenerateObjectSet(FigureShape());
    const std::string set = WriteSet(generated, "set");
    const CliRun json = Run({"pose", set, "0", "0", "--frame", "2", "--json"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    JsonValue v;
    std::string error;
    ASSERT_TRUE(ParseJson(json.Out, v, error)) << error << json.Out;
    ASSERT_NE(v.Get("frame"), nullptr);
    EXPECT_EQ(v.Get("frame")->Number, 2);
    ASSERT_NE(v.Get("keyframe"), nullptr);
    const JsonValue* meshes = v.Get("meshes");
    ASSERT_NE(meshes, nullptr);
    // The generated figure's moveable 0 is expected to have 15 meshes, each given as 12 numbers.
    ASSERT_EQ(meshes->Items.size(), 15u);
    for (const JsonValue& m : meshes->Items) EXPECT_EQ(m.Items.size(), 12u);
    const JsonValue* box = v.Get("box");
    const JsonValue* stored = v.Get("storedBox");
    ASSERT_TRUE(box != nullptr && stored != nullptr);
    ASSERT_EQ(box->Items.size(), 6u);
    ASSERT_EQ(stored->Items.size(), 6u);
    // At a keyframe the posed box is the stored one.
    const CliRun atKey = Run({"pose", set, "0", "0", "--json"});
    ASSERT_TRUE(ParseJson(atKey.Out, v, error)) << error;
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(v.Get("box")->Items[i].Number, v.Get("storedBox")->Items[i].Number, 0.5);

    // The text form: the same content, one line each.
    const CliRun text = Run({"pose", set, "0", "0"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    // rfind with position 0 only matches at the start, so this checks that the output begins with
    // the frame, keyframe and first mesh lines in that order.
    EXPECT_EQ(text.Out.rfind("frame\t0\nkeyframe\t0\nmesh 0\t", 0), 0u) << text.Out;
    EXPECT_NE(text.Out.find("\nmesh 14\t"), std::string::npos);
    EXPECT_NE(text.Out.find("\nbox\t"), std::string::npos);
    EXPECT_NE(text.Out.find("\nstoredBox\t"), std::string::npos);
}

TEST_F(CliTest, PoseOfAMoveableWithoutMeshesHasNoBox) {
    SetShape shape = FigureShape();
    ObjectSet generated = GenerateObjectSet(shape);
    // Moveable 0 is left with no meshes. The JSON must then give an empty mesh list followed
    // directly by a null box.
    generated.WadData.Moveables[0].SetNumMeshes(0);
    const std::string set = WriteSet(generated, "set");
    const CliRun json = Run({"pose", set, "0", "0", "--json"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    EXPECT_NE(json.Out.find("\"meshes\":[],\"box\":null"), std::string::npos) << json.Out;
}

TEST_F(CliTest, RenderWritesAPngOfTheSizeAsked) {
    const std::string set = WriteSet(GenerateObjectSet(FigureShape()), "set");
    struct Case {
        std::vector<std::string> Extra;
        uint32_t Width, Height;
    };
    const std::vector<Case> cases = {
        {{}, 640, 480},
        {{"--size", "96x64", "--yaw", "-45.5", "--flat", "--frame", "1"}, 96, 64},
    };
    for (const Case& c : cases) {
        const std::string out = (Dir / "frame.png").string();
        std::vector<std::string> args = {"render", set, "0", "0", "--out", out};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        const CliRun run = Run(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, "");
        const std::string png = ReadFileBytes(out);
        // A PNG's 8-byte signature plus a complete IHDR chunk (4-byte length, 4-byte type, 13
        // bytes of data, 4-byte CRC) make 33 bytes.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        // Width sits at offset 16, after the 8-byte signature and IHDR's length and type. Height
        // follows at offset 20.
        EXPECT_EQ(BigEndian32(png, 16), c.Width);
        EXPECT_EQ(BigEndian32(png, 20), c.Height);
        // Byte 24 is the bit depth and byte 25 the colour type, where 6 means RGBA.
        EXPECT_EQ(png[24], 8) << "8 bits a channel";
        EXPECT_EQ(png[25], 6) << "RGBA";
    }
}

// A set of 1.4 MB whose 65,535 mesh pointers all name one mesh of 65,535 quads: posed and
// drawn within the preview's limits, with a note that part of the moveable is left out.
TEST_F(CliTest, PoseAndRenderOfAModelBeyondThePreviewSaySo) {
    // The test expects a note on standard error while the command still exits with 0.
    const std::string set = WriteSet(SharedMeshSet(65535, 65535), "heavy");
    const CliRun pose = Run({"pose", set, "0", "0", "--json"});
    ASSERT_EQ(pose.Status, 0) << pose.Err;
    EXPECT_NE(pose.Err.find("note: the moveable is larger than the preview draws"),
              std::string::npos)
        << pose.Err;
    const CliRun render =
        Run({"render", set, "0", "0", "--size", "64x48", "--out", (Dir / "h.png").string()});
    ASSERT_EQ(render.Status, 0) << render.Err;
    EXPECT_NE(render.Err.find("note: the moveable is larger"), std::string::npos) << render.Err;
    // Only render gives the second note, the one about the polygons' coverage of a 64x48 picture.
    EXPECT_NE(render.Err.find("note: the polygons cover the picture more than 64 times over"),
              std::string::npos)
        << render.Err;
    // A set within the limits draws without a note.
    const std::string figure = WriteSet(GenerateObjectSet(FigureShape()), "set");
    const CliRun plain = Run({"render", figure, "0", "0", "--out", (Dir / "f.png").string()});
    EXPECT_EQ(plain.Status, 0);
    // An empty standard error shows that the notes come only from the heavy set.
    EXPECT_EQ(plain.Err, "");
}
