// Decoding what the preview draws: meshes, the moveable's model (LARA with LARA_SKIN's meshes)
// and texture pages, from well-formed and from broken records.

#include "generator/generator.h"
#include "test_preview_support.h"

namespace {

void Put16(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xff));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

// A mesh of four vertices with a triangle and a quad; normals > 0 or shades when negative.
Bytes FourVertexMesh(int numNormals, int quadVertex3 = 3, int shape2 = 9) {
    Bytes b;
    for (int v : {0, 0, 0, 50, 0}) Put16(b, v);  // sphere, unused word
    Put16(b, 4);
    for (int v : {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0}) Put16(b, v);
    Put16(b, numNormals);
    const int normalWords = numNormals > 0 ? 3 * numNormals : -numNormals;
    for (int i = 0; i < normalWords; ++i) Put16(b, 100);
    Put16(b, 2);
    for (int v : {8, 0, 1, 2, 0x2005, 1}) Put16(b, v);  // triangle, word 0x2005, attributes 1
    for (int v : {shape2, 0, 1, 2, quadVertex3, -3, 0}) Put16(b, v);
    return b;
}

}  // namespace

TEST(PreviewModel, DecodesMeshesWithNormalsOrShades) {
    for (const int numNormals : {4, -4, 0}) {
        const Bytes data = FourVertexMesh(numNormals);
        Mesh m;
        ASSERT_TRUE(DecodeMesh(SpanOf(data), 0, m)) << numNormals;
        ASSERT_EQ(m.Vertices.size(), 4u);
        EXPECT_EQ(m.Vertices[2].X, 10);
        EXPECT_EQ(m.Vertices[2].Y, 10);
        ASSERT_EQ(m.Polygons.size(), 2u) << numNormals;
        EXPECT_EQ(m.Polygons[0].Corners, 3);
        EXPECT_EQ(m.Polygons[0].TextureWord, 0x2005);
        EXPECT_EQ(m.Polygons[0].Attributes, 1);
        EXPECT_EQ(m.Polygons[1].Corners, 4);
        EXPECT_EQ(m.Polygons[1].Vertex[3], 3);
        EXPECT_EQ(m.Polygons[1].TextureWord, -3);
    }
}

TEST(PreviewModel, BrokenMeshesGiveWhatFitsAndNeverReadOutside) {
    // A vertex index past the vertices drops that polygon; an unknown shape ends the polygons.
    Mesh m;
    ASSERT_TRUE(DecodeMesh(SpanOf(FourVertexMesh(-4, 4)), 0, m));
    EXPECT_EQ(m.Polygons.size(), 1u);
    ASSERT_TRUE(DecodeMesh(SpanOf(FourVertexMesh(-4, 3, 7)), 0, m));
    EXPECT_EQ(m.Polygons.size(), 1u);
    // Every cut of a mesh fails cleanly: the bounded reader stops at the end of the span.
    const Bytes whole = FourVertexMesh(2);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(DecodeMesh(SpanOf(part), 0, m)) << cut;
        EXPECT_TRUE(m.Vertices.empty() && m.Polygons.empty()) << cut;
    }
    // Offsets outside the data.
    for (const int64_t offset : {int64_t{-2}, int64_t(whole.size()), int64_t{1} << 40})
        EXPECT_FALSE(DecodeMesh(SpanOf(whole), offset, m)) << offset;
}

TEST(PreviewModel, LaraIsDrawnWithLaraSkinsMeshesAndHerOwnLinks) {
    SetShape shape;
    shape.Moveables = 10;  // object IDs 0 to 9: LARA and LARA_SKIN among them
    shape.FigureDetail = 1;
    WadObjectSet wad = GenerateObjectSet(shape).WadData;
    // LARA's own pointers lead nowhere; LARA_SKIN (object 8, no animations) has the figure.
    wad.Moveables[0].SetMeshIndex(60000);
    wad.Moveables[8].SetNumMeshes(15);
    const PreviewModel lara = DecodeModel(wad, 0);
    EXPECT_EQ(lara.MeshSource, 8);
    ASSERT_EQ(lara.Meshes.size(), 15u);
    EXPECT_FALSE(lara.Empty());
    for (const Mesh& mesh : lara.Meshes) EXPECT_FALSE(mesh.Polygons.empty());
    ASSERT_EQ(lara.Links.size(), 14u);
    EXPECT_EQ(lara.Links[0].Op, 2);
    // A LARA_SKIN with fewer meshes than hers cannot dress her: she keeps her own.
    wad.Moveables[8].SetNumMeshes(14);
    EXPECT_EQ(DecodeModel(wad, 0).MeshSource, 0);
    wad.Moveables[8].SetNumMeshes(15);
    // Without LARA_SKIN she has her own (missing) meshes.
    wad.Moveables[8].SetObjectID(300);
    EXPECT_TRUE(DecodeModel(wad, 0).Empty());
    // Other moveables use their own.
    EXPECT_EQ(DecodeModel(wad, 1).MeshSource, 1);
}

TEST(PreviewModel, BadIndexesGiveEmptyPartsNotACrash) {
    SetShape shape;
    shape.Moveables = 2;
    shape.FigureDetail = 1;
    const WadObjectSet good = GenerateObjectSet(shape).WadData;
    struct Case {
        const char* Name;
        void (*Break)(WadObjectSet&);
        size_t WantMeshesWithPolygons;
        size_t WantLinksHeld;  // links that are not all zero
    };
    const std::vector<Case> cases = {
        {"intact", [](WadObjectSet&) {}, 15, 14},
        // Only the meshes that have pointers are kept, with the links between them.
        {"mesh index past the pointers", [](WadObjectSet& w) { w.Moveables[0].SetMeshIndex(10); },
         5, 4},
        {"negative pointer", [](WadObjectSet& w) { w.MeshPointers[3] = -8; }, 14, 14},
        {"pointer past the data", [](WadObjectSet& w) { w.MeshPointers[3] = 1 << 30; }, 14, 14},
        {"links index past the links",
         [](WadObjectSet& w) { w.Moveables[0].SetLinksIndex(0xFFFFFFF0u); }, 15, 0},
        {"links run out", [](WadObjectSet& w) { w.Links.resize(4 * 5 + 2); }, 15, 5},
        {"more meshes than pointers", [](WadObjectSet& w) { w.Moveables[0].SetNumMeshes(65535); },
         15, 14},
        {"no mesh data", [](WadObjectSet& w) { w.MeshData.clear(); }, 0, 14},
    };
    for (const Case& c : cases) {
        WadObjectSet wad = good;
        c.Break(wad);
        const PreviewModel model = DecodeModel(wad, 0);
        size_t drawn = 0, links = 0;
        for (const Mesh& mesh : model.Meshes) drawn += !mesh.Polygons.empty();
        for (const SkeletonLink& l : model.Links) links += (l.Op | l.Dx | l.Dy | l.Dz) != 0;
        EXPECT_EQ(drawn, c.WantMeshesWithPolygons) << c.Name;
        EXPECT_EQ(links, c.WantLinksHeld) << c.Name;
        EXPECT_EQ(model.Links.size() + 1, model.Meshes.size()) << c.Name;
    }
    for (const int32_t m : {-1, 2, 1 << 30}) EXPECT_TRUE(DecodeModel(good, m).Meshes.empty()) << m;
    // A moveable claiming 65,535 meshes costs no more than the pointers the set holds.
    WadObjectSet many = good;
    many.Moveables[0].SetNumMeshes(65535);
    EXPECT_EQ(DecodeModel(many, 0).Meshes.size(), good.MeshPointers.size());
}

TEST(PreviewModel, TexturePagesAndSamples) {
    WadObjectSet wad;
    // One page and a half: only the whole page counts.
    wad.TextureData.assign(kTexturePageBytes * 3 / 2, 40);
    wad.NumTextureBytes = static_cast<int32_t>(wad.TextureData.size());
    // Texel (1, 0) is magenta.
    wad.TextureData[3] = 255, wad.TextureData[4] = 0, wad.TextureData[5] = 255;
    auto sample = [](uint8_t x, uint8_t y, uint8_t page, uint8_t w1, uint8_t h1) {
        WadTextureSample s;
        s.Bytes = {x, y, page, 0, 0, w1, 0, h1};
        return s;
    };
    wad.TextureSamples = {sample(0, 0, 0, 1, 0), sample(200, 10, 0, 55, 3),
                          sample(200, 10, 0, 56, 3), sample(0, 0, 1, 0, 0)};
    wad.NumTextureSamples = 4;
    const PreviewTextures tx = DecodeTextures(wad);
    ASSERT_EQ(tx.NumPages, 1);
    ASSERT_EQ(tx.Texels.size(), 65536u);
    EXPECT_EQ(UnpackRGBA(tx.Texels[0]), (std::array<uint8_t, 4>{40, 40, 40, 255}));
    EXPECT_EQ(UnpackRGBA(tx.Texels[1])[3], 0) << "magenta is transparent";
    ASSERT_EQ(tx.Samples.size(), 4u);
    EXPECT_EQ(tx.Samples[0].Width, 2);
    EXPECT_EQ(tx.Samples[0].Page, 0);
    EXPECT_EQ(tx.Samples[0].Average, PackRGBA(40, 40, 40)) << "the magenta texel is left out";
    EXPECT_EQ(tx.Samples[1].Page, 0) << "ends on the page's last column";
    EXPECT_EQ(tx.Samples[2].Page, -1) << "passes the page's edge";
    EXPECT_EQ(tx.Samples[3].Page, -1) << "a page the set does not hold";
    // A count larger than the data held, or negative, gives only what is there.
    wad.NumTextureBytes = 1 << 30;
    EXPECT_EQ(DecodeTextures(wad).NumPages, 1);
    wad.NumTextureBytes = -5;
    EXPECT_EQ(DecodeTextures(wad).NumPages, 0);
}

// Figures without their page (the small fuzzing seed): the same meshes, samples on no page.
TEST(PreviewModel, FiguresWithoutTheirPageKeepTheirMeshes) {
    SetShape shape;
    shape.Moveables = 2;
    shape.FigureDetail = 1;
    const WadObjectSet paged = GenerateObjectSet(shape).WadData;
    shape.FigurePages = 0;
    const WadObjectSet bare = GenerateObjectSet(shape).WadData;
    EXPECT_EQ(bare.NumTextureBytes, 0);
    EXPECT_TRUE(bare.TextureData.empty());
    EXPECT_EQ(bare.MeshData, paged.MeshData);
    EXPECT_EQ(bare.Keyframes, paged.Keyframes);
    const PreviewTextures tx = DecodeTextures(bare);
    EXPECT_EQ(tx.NumPages, 0);
    ASSERT_FALSE(tx.Samples.empty());
    for (const TextureRect& t : tx.Samples) EXPECT_EQ(t.Page, -1);
    EXPECT_FALSE(DecodeModel(bare, 0).Empty());
}
