// The software rasterizer: a generated figure's silhouette and colours, depth order,
// transparent texels, and inputs that must not crash it.

#include "anim/load.h"
#include "anim/working.h"
#include "generator/generator.h"
#include "preview/render.h"
#include "test_preview_support.h"

using namespace previewtest;

namespace {

// Bounding box of non-background pixels plus their count; the minimums start at 1 << 30 and the
// maximums at -1, so the first pixel found sets all four, and a blank image keeps Pixels 0 with
// MaxX below MinX.
struct Extent {
    int32_t MinX = 1 << 30, MaxX = -1, MinY = 1 << 30, MaxY = -1;
    int64_t Pixels = 0;
};

// Scans every pixel row by row and counts as figure any value that differs from the background
// exactly, so a drawn pixel that equals the background colour is left out.
Extent Silhouette(const Image& img, uint32_t background) {
    Extent e;
    for (int32_t y = 0; y < img.Height; ++y) {
        for (int32_t x = 0; x < img.Width; ++x) {
            if (img.At(x, y) == background) continue;
            e.MinX = std::min(e.MinX, x), e.MaxX = std::max(e.MaxX, x);
            e.MinY = std::min(e.MinY, y), e.MaxY = std::max(e.MaxY, y);
            ++e.Pixels;
        }
    }
    return e;
}

struct Figure {
    WadObjectSet Wad;
    WorkingSet Work;
    PreviewModel Model;
    PreviewTextures Textures;
};

// Generates a two-moveable set and decodes moveable 0; Wad is filled first because the animations,
// the model and the textures are all read from it.
Figure MakeFigure() {
    SetShape shape;
    shape.Moveables = 2;
    shape.MaxAnimsPerMoveable = 2;
    shape.FigureDetail = 1;
    Figure f;
    f.Wad = GenerateObjectSet(shape).WadData;
    LoadAnimations(f.Work, f.Wad, 0, SampleToInfoTable{}, SoundNameTable{});
    f.Model = DecodeModel(f.Wad, 0);
    f.Textures = DecodeTextures(f.Wad);
    return f;
}

// One square quad of side 2 x half at depth z (in front of the camera: smaller z).
Mesh Square(int16_t half, int16_t z, int16_t textureWord) {
    // The casts are needed because negating an int16_t yields an int, which a braced initializer
    // may not narrow; the corners run round the square in order as polygon corners 0 to 3.
    Mesh m;
    m.Vertices = {{static_cast<int16_t>(-half), static_cast<int16_t>(-half), z},
                  {half, static_cast<int16_t>(-half), z},
                  {half, half, z},
                  {static_cast<int16_t>(-half), half, z}};
    MeshPolygon p;
    p.Corners = 4;
    p.Vertex = {0, 1, 2, 3};
    p.TextureWord = textureWord;
    m.Polygons.push_back(p);
    return m;
}

// Sample 0 red, sample 1 all magenta, sample 2 green; one page.
PreviewTextures ThreeSamples() {
    // One 256 x 256 page, all red, with columns 8..15 and 16..23 of rows 0..7 overwritten; sample
    // s is the 8 x 8 rect starting at column 8s, and magenta alone is packed with a fourth
    // argument 0.
    PreviewTextures tx;
    tx.NumPages = 1;
    tx.Texels.assign(65536, PackRGBA(255, 0, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) tx.Texels[y * 256 + x] = PackRGBA(255, 0, 255, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 16; x < 24; ++x) tx.Texels[y * 256 + x] = PackRGBA(0, 255, 0);
    for (int s = 0; s < 3; ++s) tx.Samples.push_back(TextureRect{8 * s, 0, 8, 8, 0, 0});
    return tx;
}

// One default matrix per mesh, the same unturned matrix the pose tests expect for no rotation or
// offset, so each mesh is drawn where its vertices lie.
Pose StillPose(size_t meshes) {
    Pose p;
    p.Meshes.assign(meshes, Matrix34{});
    return p;
}

bool Reddish(uint32_t c) {
    const auto v = UnpackRGBA(c);
    return v[0] > 60 && v[1] == 0 && v[2] == 0;
}
bool Greenish(uint32_t c) {
    const auto v = UnpackRGBA(c);
    return v[1] > 60 && v[0] == 0 && v[2] == 0;
}

}  // namespace

// Pitch 0 views the figure side-on, and the animation's box frames the 200 x 200 image; the extent
// checks below depend on that framing.
TEST(PreviewRender, FigureFillsTheMiddleAndKeepsTheCornersClear) {
    const Figure f = MakeFigure();
    const WorkAnimation& w = *WorkAnimAt(f.Work, 0);
    const Box box = AnimationBox(f.Model, w);
    RenderOptions options;
    options.View.PitchDegrees = 0;
    Image img;
    img.Resize(200, 200);
    RenderPose(img, f.Model, f.Textures, PoseAt(f.Model, w, 0), box, options);
    const Extent e = Silhouette(img, options.Background);
    // A standing figure: taller than wide, inside the frame, around the middle column.
    ASSERT_GT(e.Pixels, 1000);
    EXPECT_GT(e.MaxY - e.MinY, 2 * (e.MaxX - e.MinX));
    EXPECT_GT(e.MaxY - e.MinY, 80);
    EXPECT_GT(e.MinX, 0);
    EXPECT_LT(e.MaxX, 199);
    EXPECT_GT(e.MinY, 0);
    EXPECT_LT(e.MaxY, 199);
    EXPECT_NEAR((e.MinX + e.MaxX) / 2.0, 100, 20);
    for (const auto& [x, y] : {std::pair{0, 0}, {199, 0}, {0, 199}, {199, 199}})
        EXPECT_EQ(img.At(x, y), options.Background);
    // Head at the top (hair colour), feet at the bottom (boots), both from the page's samples.
    const auto top = UnpackRGBA(img.At((e.MinX + e.MaxX) / 2, e.MinY + 2));
    // Sampled two rows below the topmost figure pixel in the middle column; more red than blue is
    // taken as the brown hair.
    EXPECT_GT(top[0], top[2]) << "hair is brown";
    // An image twice the size shows the figure twice as tall; zoom 0.5 half as tall.
    Image large;
    large.Resize(400, 400);
    RenderPose(large, f.Model, f.Textures, PoseAt(f.Model, w, 0), box, options);
    const Extent l = Silhouette(large, options.Background);
    EXPECT_NEAR(l.MaxY - l.MinY, 2 * (e.MaxY - e.MinY), 4);
    // img is drawn into again, so this check relies on RenderPose painting the background over the
    // earlier figure before drawing.
    options.View.Zoom = 0.5;
    RenderPose(img, f.Model, f.Textures, PoseAt(f.Model, w, 0), box, options);
    const Extent h = Silhouette(img, options.Background);
    EXPECT_NEAR(h.MaxY - h.MinY, (e.MaxY - e.MinY) / 2.0, 3);
}

TEST(PreviewRender, FlatAndTexturedCoverTheSamePixels) {
    const Figure f = MakeFigure();
    ASSERT_GT(f.Work.NumWorkAnims, 0);
    // The last animation at its middle played frame, turned 70 degrees in yaw, so the comparison
    // is not of a single keyframe seen straight on.
    const WorkAnimation& w = *WorkAnimAt(f.Work, f.Work.NumWorkAnims - 1);
    const Pose pose = PoseAt(f.Model, w, PlayedFrames(w.Animation) / 2);
    const Box box = AnimationBox(f.Model, w);
    RenderOptions options;
    options.View.YawDegrees = 70;
    Image textured, flat;
    textured.Resize(160, 120);
    flat.Resize(160, 120);
    RenderPose(textured, f.Model, f.Textures, pose, box, options);
    options.Shade = Shading::Flat;
    RenderPose(flat, f.Model, f.Textures, pose, box, options);
    int64_t differ = 0;
    for (size_t i = 0; i < flat.Pixels.size(); ++i) {
        // Coverage must match pixel for pixel: the shading mode may change a pixel's colour but
        // never whether it is drawn.
        EXPECT_EQ(flat.Pixels[i] == options.Background, textured.Pixels[i] == options.Background)
            << "pixel " << i;
        differ += flat.Pixels[i] != textured.Pixels[i];
    }
    EXPECT_GT(differ, 100) << "the stripes of the texture show only when textured";
}

TEST(PreviewRender, NearerPolygonsHideFartherOnesInEitherOrder) {
    const PreviewTextures tx = ThreeSamples();
    // Both mesh orders are drawn, so a pass shows that depth decides what is seen, not drawing
    // order.
    for (const bool nearFirst : {true, false}) {
        PreviewModel model;
        // The red square is 30 units across at z = 100 and the green one 120 across at z = -100,
        // so green can show only around the red.
        const Mesh nearRed = Square(15, 100, 0), farGreen = Square(60, -100, 2);
        model.Meshes =
            nearFirst ? std::vector<Mesh>{nearRed, farGreen} : std::vector<Mesh>{farGreen, nearRed};
        model.Links.resize(1);
        RenderOptions options;
        options.View.PitchDegrees = 0;  // yaw 0 looks from +Z: z = 100 is nearer
        Image img;
        img.Resize(100, 100);
        RenderPose(img, model, tx, StillPose(2), Box{}, options);
        // The centre lies on both squares and must be red; row 40 lies outside the red square but
        // still inside the green one.
        EXPECT_TRUE(Reddish(img.At(50, 50))) << nearFirst;
        EXPECT_TRUE(Greenish(img.At(50, 40))) << nearFirst;
        EXPECT_EQ(img.At(2, 2), options.Background);
    }
}

TEST(PreviewRender, TransparentTexelsAndMissingSamples) {
    const PreviewTextures tx = ThreeSamples();
    struct Case {
        const char* Name;
        int16_t Word;
        Shading Shade;
        bool (*Want)(uint32_t pixel, uint32_t background);
    };
    const std::vector<Case> cases = {
        {"opaque sample", 0, Shading::Textured, [](uint32_t p, uint32_t) { return Reddish(p); }},
        {"magenta sample", 1, Shading::Textured, [](uint32_t p, uint32_t b) { return p == b; }},
        {"mirrored magenta sample", -1, Shading::Textured,
         [](uint32_t p, uint32_t b) { return p == b; }},
        // Flat shading draws the sample's average colour; all magenta averages to grey.
        {"magenta sample, flat", 1, Shading::Flat, [](uint32_t p, uint32_t b) { return p != b; }},
        {"sample past the list", 77, Shading::Textured,
         [](uint32_t p, uint32_t b) {
             // A word naming a sample beyond the three held must still draw, in a grey whose three
             // channels are equal, not leave the background.
             const auto v = UnpackRGBA(p);
             return p != b && v[0] == v[1] && v[1] == v[2];
         }},
    };
    for (const Case& c : cases) {
        PreviewModel model;
        // One 80-unit square at z = 0 with no links, posed by one default matrix, is expected to
        // cover the centre of the 64 x 64 image.
        model.Meshes = {Square(40, 0, c.Word)};
        RenderOptions options;
        options.Shade = c.Shade;
        Image img;
        img.Resize(64, 64);
        RenderPose(img, model, tx, StillPose(1), Box{}, options);
        EXPECT_TRUE(c.Want(img.At(32, 32), options.Background)) << c.Name;
    }
}

TEST(PreviewRender, OddInputsDrawWhatTheyCanWithoutCrashing) {
    const Figure f = MakeFigure();
    const WorkAnimation& w = *WorkAnimAt(f.Work, 0);
    const Pose pose = PoseAt(f.Model, w, 0);
    RenderOptions zero;
    zero.View.Zoom = 0;  // taken as 1
    RenderOptions huge;
    huge.View.Zoom = 1e6;
    Box tiny;
    tiny.Add(0, 0, 0);
    Pose short_ = pose;
    short_.Meshes.resize(3);  // fewer matrices than meshes
    Pose far = pose;
    for (Matrix34& m : far.Meshes) m.M[3] = 1e30;
    struct Case {
        const char* Name;
        int32_t Width, Height;
        const Pose* P;
        Box B;
        RenderOptions O;
    };
    const std::vector<Case> cases = {
        {"1 x 1 image", 1, 1, &pose, Box{}, RenderOptions{}},
        {"zoom 0", 64, 48, &pose, Box{}, zero},
        {"zoom far in", 64, 48, &pose, Box{}, huge},
        {"a box of one point", 64, 48, &pose, tiny, RenderOptions{}},
        {"fewer matrices than meshes", 64, 48, &short_, Box{}, RenderOptions{}},
        {"meshes far away", 64, 48, &far, tiny, RenderOptions{}},
    };
    for (const Case& c : cases) {
        Image img;
        img.Resize(c.Width, c.Height);
        RenderPose(img, f.Model, f.Textures, *c.P, c.B, c.O);
        EXPECT_EQ(img.Pixels.size(), size_t(c.Width) * c.Height) << c.Name;
    }
    // An empty model draws only the background.
    Image img;
    img.Resize(8, 8);
    // Default options with an empty model, textures and pose; the check against kPreviewBackground
    // relies on that being the default background.
    RenderPose(img, PreviewModel{}, PreviewTextures{}, Pose{}, Box{}, RenderOptions{});
    EXPECT_EQ(Silhouette(img, kPreviewBackground).Pixels, 0);
}

// An animation whose first keyframe stands far below its last: framed by its keyframe, the
// figure fills the view at the first frame and at the last, where the whole animation's box
// shows it small.
TEST(PreviewRender, KeyframeBoxFillsTheView) {
    Figure f = MakeFigure();
    // A copy, so editing its keyframe words leaves the figure's own working set untouched.
    WorkAnimation w = *WorkAnimAt(f.Work, 0);
    ASSERT_GE(KeyframesHeld(w), 2);
    // Words per keyframe slot; slot k starts at k * size, and words 6..8 of a slot are its offset.
    const size_t size = w.Animation.KeyframeSize();
    const int32_t last = KeyframesHeld(w) - 1;
    w.KeyframeWords[6 + 1] = 8000;  // keyframe 0's offset y: far below
    // With the last keyframe's offset y at 0, it stands 8000 units from the first, so the
    // animation's whole box is far taller than either keyframe's.
    w.KeyframeWords[static_cast<size_t>(last) * size + 6 + 1] = 0;
    const int32_t lastFrame = FrameCount(w.Animation) - 1;
    RenderOptions options;
    options.View.PitchDegrees = 0;
    const auto height = [&](int32_t frame, const Box& box) {
        Image img;
        img.Resize(200, 200);
        RenderPose(img, f.Model, f.Textures, PoseAt(f.Model, w, frame), box, options);
        const Extent e = Silhouette(img, options.Background);
        // Height in rows of the drawn figure, or 0 when nothing was drawn, since the extent of a
        // blank image is not a span.
        return e.Pixels == 0 ? 0 : e.MaxY - e.MinY;
    };
    const Box whole = AnimationBox(f.Model, w);
    for (const int32_t frame : {0, lastFrame}) {
        SCOPED_TRACE(frame);
        const Box box = KeyframeBox(f.Model, w, frame);
        // Framed by its keyframe's box the figure spans over 150 of 200 rows; framed by the whole
        // box, under 100.
        EXPECT_GT(height(frame, box), 150);
        EXPECT_LT(height(frame, whole), 100);
    }
    // Between keyframes the box is the one of the keyframe the frame starts from.
    if (w.Animation.FrameRate() > 1) {
        // With a rate above 1, frame 1 lies between keyframes 0 and 1 (at rate 2 it is halfway,
        // with Keyframe 0), so it must get keyframe 0's box.
        const Box a = KeyframeBox(f.Model, w, 0), b = KeyframeBox(f.Model, w, 1);
        EXPECT_EQ(a.MinY, b.MinY);
        EXPECT_EQ(a.MaxY, b.MaxY);
    }
}
