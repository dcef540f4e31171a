#include "preview/model.h"

#include <algorithm>

namespace {

constexpr int32_t kObjectLara = 0;
constexpr int32_t kObjectLaraSkin = 8;
constexpr uint16_t kShapeTriangle = 8;
constexpr uint16_t kShapeQuad = 9;
constexpr size_t kTextureSampleBytes = 8;

uint16_t ReadU16(ByteReader& r, const char* section) {
    return static_cast<uint16_t>(r.ReadI16(section));
}

// Reads the normals, or skips the shades, whose count's sign says which follow. Normals are
// kept only when there is one per vertex.
void ReadNormals(ByteReader& r, Mesh& m) {
    const int16_t n = r.ReadI16("mesh normals");
    if (n > 0 && static_cast<size_t>(n) == m.Vertices.size()) {
        r.Require(n, 6, "mesh normals");
        m.Normals.resize(static_cast<size_t>(n));
        for (MeshVertex& v : m.Normals) {
            v.X = r.ReadI16("mesh normals");
            v.Y = r.ReadI16("mesh normals");
            v.Z = r.ReadI16("mesh normals");
        }
        return;
    }
    const int64_t bytes = n > 0 ? int64_t{n} * 6 : -int64_t{n} * 2;
    r.Require(bytes, 1, "mesh normals");
    r.ReadBytes(static_cast<size_t>(bytes), "mesh normals");
}

// Reads one polygon; false when its shape is unknown (the rest of the mesh cannot be found).
bool ReadPolygon(ByteReader& r, MeshPolygon& p) {
    const uint16_t shape = ReadU16(r, "mesh polygons");
    if (shape != kShapeTriangle && shape != kShapeQuad) return false;
    p.Corners = shape == kShapeQuad ? 4 : 3;
    for (int i = 0; i < p.Corners; ++i) p.Vertex[i] = ReadU16(r, "mesh polygons");
    p.TextureWord = r.ReadI16("mesh polygons");
    const uint16_t attributes = ReadU16(r, "mesh polygons");
    p.Attributes = static_cast<uint8_t>(attributes & 0xff);
    return true;
}

bool IndexesFit(const MeshPolygon& p, size_t numVertices) {
    for (int i = 0; i < p.Corners; ++i)
        if (p.Vertex[i] >= numVertices) return false;
    return true;
}

void DecodeMeshBody(ByteReader& r, Mesh& m) {
    r.ReadBytes(10, "mesh header");  // bounding sphere and an unused word
    const uint16_t numVertices = ReadU16(r, "mesh vertices");
    r.Require(numVertices, 6, "mesh vertices");
    m.Vertices.resize(numVertices);
    for (MeshVertex& v : m.Vertices) {
        v.X = r.ReadI16("mesh vertices");
        v.Y = r.ReadI16("mesh vertices");
        v.Z = r.ReadI16("mesh vertices");
    }
    ReadNormals(r, m);
    const uint16_t numPolygons = ReadU16(r, "mesh polygons");
    r.Require(numPolygons, 12, "mesh polygons");
    m.Polygons.reserve(numPolygons);
    for (uint16_t i = 0; i < numPolygons; ++i) {
        MeshPolygon p;
        if (!ReadPolygon(r, p)) return;
        if (IndexesFit(p, m.Vertices.size())) m.Polygons.push_back(p);
    }
}

// The moveable index of the first moveable with objectID, or -1.
int32_t FindObject(const WadObjectSet& set, int32_t objectID) {
    for (size_t i = 0; i < set.Moveables.size(); ++i)
        if (set.Moveables[i].ObjectID() == objectID) return static_cast<int32_t>(i);
    return -1;
}

Mesh MeshOf(const WadObjectSet& set, const WadMoveable& owner, size_t i) {
    Mesh m;
    if (i >= owner.NumMeshes()) return m;
    const size_t pointer = size_t{owner.MeshIndex()} + i;
    if (pointer >= set.MeshPointers.size()) return m;
    DecodeMesh(SpanOf(set.MeshData), set.MeshPointers[pointer], m);
    return m;
}

std::vector<SkeletonLink> LinksOf(const WadObjectSet& set, const WadMoveable& mv, size_t meshes) {
    std::vector<SkeletonLink> links(meshes > 0 ? meshes - 1u : 0u);
    const uint64_t first = mv.LinksIndex();
    for (size_t i = 0; i < links.size(); ++i) {
        const uint64_t at = first + uint64_t{4} * i;
        if (at + 4 > set.Links.size()) break;
        const int32_t* w = &set.Links[static_cast<size_t>(at)];
        links[i] = SkeletonLink{w[0], w[1], w[2], w[3]};
    }
    return links;
}

// Decodes the 8-byte sample record: u8 x, u8 y, u16 page, i8, u8 width - 1, i8, u8 height - 1.
TextureRect SampleRect(const WadTextureSample& s, int32_t numPages) {
    TextureRect t;
    t.X = s.Bytes[0];
    t.Y = s.Bytes[1];
    t.Page = static_cast<uint16_t>(s.Bytes[2] | (s.Bytes[3] << 8));
    t.Width = s.Bytes[5] + 1;
    t.Height = s.Bytes[7] + 1;
    const bool fits = t.Page < numPages && t.X + t.Width <= kTexturePageSize &&
                      t.Y + t.Height <= kTexturePageSize;
    if (!fits) t.Page = -1;
    return t;
}

uint32_t AverageColour(const PreviewTextures& tx, const TextureRect& t) {
    if (t.Page < 0) return PackRGBA(160, 160, 160);
    uint64_t sum[3] = {0, 0, 0};
    uint64_t n = 0;
    const uint32_t* page =
        &tx.Texels[static_cast<size_t>(t.Page) * kTexturePageSize * kTexturePageSize];
    for (int32_t y = t.Y; y < t.Y + t.Height; ++y) {
        for (int32_t x = t.X; x < t.X + t.Width; ++x) {
            const auto c = UnpackRGBA(page[y * kTexturePageSize + x]);
            if (c[3] == 0) continue;
            sum[0] += c[0], sum[1] += c[1], sum[2] += c[2];
            ++n;
        }
    }
    if (n == 0) return PackRGBA(160, 160, 160);
    return PackRGBA(static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
                    static_cast<uint8_t>(sum[2] / n));
}

}  // namespace

bool PreviewModel::Empty() const {
    for (const Mesh& mesh : Meshes)
        if (!mesh.Polygons.empty()) return false;
    return true;
}

bool DecodeMesh(ByteSpan meshData, int64_t offset, Mesh& out) {
    out = Mesh{};
    if (offset < 0 || static_cast<uint64_t>(offset) >= meshData.Size) return false;
    const auto at = static_cast<size_t>(offset);
    ByteReader r(ByteSpan{meshData.Data + at, meshData.Size - at});
    Mesh m;
    try {
        DecodeMeshBody(r, m);
    } catch (const ReadFailure&) {
        return false;
    }
    out = std::move(m);
    return true;
}

PreviewModel DecodeModel(const WadObjectSet& set, int32_t m) {
    PreviewModel model;
    if (m < 0 || static_cast<size_t>(m) >= set.Moveables.size()) return model;
    const WadMoveable& mv = set.Moveables[static_cast<size_t>(m)];
    model.Moveable = m;
    model.MeshSource = m;
    if (mv.ObjectID() == kObjectLara) {
        // A skin with fewer meshes than LARA cannot dress her mesh for mesh (the generated sets'
        // LARA_SKIN has none): she keeps her own then.
        const int32_t skin = FindObject(set, kObjectLaraSkin);
        if (skin >= 0 && set.Moveables[static_cast<size_t>(skin)].NumMeshes() >= mv.NumMeshes())
            model.MeshSource = skin;
    }
    const WadMoveable& source = set.Moveables[static_cast<size_t>(model.MeshSource)];
    // Meshes past the set's mesh pointers could only be empty: leaving them out keeps the work
    // of every pose in proportion to the file, whatever NumMeshes claims.
    const size_t first = source.MeshIndex();
    const size_t pointed = first < set.MeshPointers.size() ? set.MeshPointers.size() - first : 0;
    const size_t meshes = std::min<size_t>(mv.NumMeshes(), pointed);
    model.Meshes.reserve(meshes);
    for (size_t i = 0; i < meshes; ++i) model.Meshes.push_back(MeshOf(set, source, i));
    model.Links = LinksOf(set, mv, meshes);
    return model;
}

PreviewTextures DecodeTextures(const WadObjectSet& set) {
    PreviewTextures tx;
    const size_t held = std::min<size_t>(set.TextureData.size(),
                                         static_cast<size_t>(std::max(0, set.NumTextureBytes)));
    tx.NumPages = static_cast<int32_t>(held / kTexturePageBytes);
    tx.Texels.resize(static_cast<size_t>(tx.NumPages) * kTexturePageSize * kTexturePageSize);
    const uint8_t* rgb = set.TextureData.data();
    for (size_t i = 0; i < tx.Texels.size(); ++i, rgb += 3) {
        const bool magenta = rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 255;
        tx.Texels[i] = PackRGBA(rgb[0], rgb[1], rgb[2], magenta ? 0 : 255);
    }
    static_assert(sizeof(WadTextureSample) == kTextureSampleBytes, "sample records are 8 bytes");
    tx.Samples.reserve(set.TextureSamples.size());
    for (const WadTextureSample& s : set.TextureSamples) {
        TextureRect t = SampleRect(s, tx.NumPages);
        t.Average = AverageColour(tx, t);
        tx.Samples.push_back(t);
    }
    return tx;
}
