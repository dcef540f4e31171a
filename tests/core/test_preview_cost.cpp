// The preview's work stays in proportion to the file and within the limits of one picture:
// a mesh named by many pointers is decoded once, a model beyond the limits is cut and says so,
// a picture stops once its polygons cover the image too many times over, and every texture
// sample's colour costs the same whatever its size.

#include <random>

#include "generator/heavy.h"
#include "preview/render.h"
#include "test_preview_support.h"

namespace {

size_t CountPolygons(const PreviewModel& model) {
    size_t n = 0;
    for (const Mesh& mesh : model.Meshes) n += mesh.Polygons.size();
    return n;
}

// The average the preview takes of a sample: its opaque texels' channels, each rounded down.
uint32_t BruteAverage(const PreviewTextures& tx, const TextureRect& t) {
    uint64_t sum[3] = {0, 0, 0}, n = 0;
    const uint32_t* page = &tx.Texels[static_cast<size_t>(t.Page) * 65536];
    for (int32_t y = t.Y; y < t.Y + t.Height; ++y) {
        for (int32_t x = t.X; x < t.X + t.Width; ++x) {
            const auto c = UnpackRGBA(page[y * 256 + x]);
            if (c[3] == 0) continue;
            for (int k = 0; k < 3; ++k) sum[k] += c[k];
            ++n;
        }
    }
    if (n == 0) return PackRGBA(160, 160, 160);
    return PackRGBA(uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n));
}

}  // namespace

// The reported sets: 65,535 pointers to one mesh of 65,535 quads, 1,000 to one of 1,000, and
// a small moveable, which is kept and drawn whole.
TEST(PreviewCost, SharedMeshesAreBoundedByThePicturesLimits) {
    struct Case {
        uint16_t Pointers, Quads;
        bool Cut;
    };
    const std::vector<Case> cases{{65535, 65535, true}, {1000, 1000, true}, {15, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Pointers) + " pointers to " + std::to_string(c.Quads));
        const ObjectSet set = SharedMeshSet(c.Pointers, c.Quads);
        const PreviewModel model = DecodeModel(set.WadData, 0);
        EXPECT_EQ(model.Cut, c.Cut);
        EXPECT_EQ(model.Meshes.size(), std::min<size_t>(c.Pointers, kPreviewMaxMeshes));
        EXPECT_EQ(model.Links.size() + 1, model.Meshes.size());
        const size_t polygons = CountPolygons(model);
        EXPECT_LE(polygons, kPreviewMaxPolygons);
        // The first meshes are kept whole, as many as fit.
        EXPECT_EQ(polygons, std::min<size_t>(c.Pointers, kPreviewMaxPolygons / c.Quads) * c.Quads);

        const WorkAnimation still;
        const Pose pose = PoseAt(model, still, 0);
        EXPECT_EQ(pose.Meshes.size(), model.Meshes.size());
        Image image;
        image.Resize(64, 48);
        const RenderWork work =
            RenderPose(image, model, DecodeTextures(set.WadData), pose, Box{}, RenderOptions{});
        EXPECT_LE(work.PixelsTested, kRenderMaxCover * 64 * 48);
        EXPECT_LE(work.Polygons, polygons);
        // Every quad covers most of the picture: only the real-sized model is drawn whole.
        EXPECT_EQ(work.Cut, c.Cut);
        if (!c.Cut) {
            EXPECT_EQ(work.Polygons, polygons);
        }
    }
}

// The running sums give each sample exactly the average of its texels, for any rectangle,
// with magenta texels left out and a sample of nothing but magenta grey.
TEST(PreviewCost, SampleColoursAreExactAverages) {
    ObjectSet set = WholePageSamplesSet(1);
    WadObjectSet& wad = set.WadData;
    std::mt19937 rng(5);
    for (size_t i = 0; i < size_t{kTexturePageBytes}; i += 3) {
        const bool magenta = rng() % 4 == 0;
        wad.TextureData[i] = magenta ? 255 : uint8_t(rng());
        wad.TextureData[i + 1] = magenta ? 0 : uint8_t(rng());
        wad.TextureData[i + 2] = magenta ? 255 : uint8_t(rng());
    }
    for (size_t i = 0; i < 3 * 16; i += 3) {  // texels 0 to 15 of the top row: all magenta
        wad.TextureData[i] = 255, wad.TextureData[i + 1] = 0, wad.TextureData[i + 2] = 255;
    }
    auto sample = [](uint8_t x, uint8_t y, uint8_t w1, uint8_t h1) {
        WadTextureSample s;
        s.Bytes = {x, y, 0, 0, 0, w1, 0, h1};
        return s;
    };
    wad.TextureSamples = {sample(0, 0, 255, 255), sample(0, 0, 15, 0), sample(255, 255, 0, 0)};
    for (int i = 0; i < 200; ++i) {
        const auto x = uint8_t(rng()), y = uint8_t(rng());
        wad.TextureSamples.push_back(
            sample(x, y, uint8_t(rng() % (256u - x)), uint8_t(rng() % (256u - y))));
    }
    wad.NumTextureSamples = static_cast<int32_t>(wad.TextureSamples.size());
    const PreviewTextures tx = DecodeTextures(wad);
    ASSERT_EQ(tx.NumPages, 1);
    EXPECT_EQ(tx.Samples[1].Average, PackRGBA(160, 160, 160)) << "all magenta";
    for (size_t i = 0; i < tx.Samples.size(); ++i) {
        ASSERT_EQ(tx.Samples[i].Page, 0) << i;
        EXPECT_EQ(tx.Samples[i].Average, BruteAverage(tx, tx.Samples[i])) << i;
    }
}
