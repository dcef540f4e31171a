#include "preview/model.h"

#include <algorithm>
#include <array>
#include <unordered_map>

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

// The meshes of a model, each decoded once however many pointers name it, within the limits of
// one picture.
class MeshDecoder {
  public:
    explicit MeshDecoder(const WadObjectSet& set) : set_(set) {}

    // Mesh i of owner, or an empty mesh (and Full from then on) once the limits are reached.
    Mesh MeshOf(const WadMoveable& owner, size_t i) {
        if (Full || i >= owner.NumMeshes()) return Mesh{};
        const size_t pointer = size_t{owner.MeshIndex()} + i;
        if (pointer >= set_.MeshPointers.size()) return Mesh{};
        const int64_t offset = set_.MeshPointers[pointer];
        auto it = decoded_.find(offset);
        if (it == decoded_.end()) {
            Mesh m;
            DecodeMesh(SpanOf(set_.MeshData), offset, m);
            it = decoded_.emplace(offset, std::move(m)).first;
        }
        const Mesh& m = it->second;
        if (m.Polygons.size() > kPreviewMaxPolygons - polygons_ ||
            m.Vertices.size() > kPreviewMaxVertices - vertices_) {
            Full = true;
            return Mesh{};
        }
        polygons_ += m.Polygons.size();
        vertices_ += m.Vertices.size();
        return m;
    }

    bool Full = false;

  private:
    const WadObjectSet& set_;
    std::unordered_map<int64_t, Mesh> decoded_;  // by byte offset in MeshData
    size_t polygons_ = 0, vertices_ = 0;
};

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

// Every sample's average opaque colour. Running sums over each page (of the opaque texels'
// channels and their count, from the page's top left corner) give any rectangle's sums from
// four of them, so a sample costs the same whatever its size. The sums fit 32 bits exactly:
// a page holds 65,536 texels of at most 255.
void AverageSamples(PreviewTextures& tx) {
    constexpr uint32_t kGrey = PackRGBA(160, 160, 160);
    constexpr size_t kRow = kTexturePageSize + 1;
    std::vector<std::vector<size_t>> byPage(static_cast<size_t>(tx.NumPages));
    for (size_t i = 0; i < tx.Samples.size(); ++i) {
        TextureRect& t = tx.Samples[i];
        t.Average = kGrey;
        if (t.Page >= 0) byPage[static_cast<size_t>(t.Page)].push_back(i);
    }
    std::vector<std::array<uint32_t, 4>> sums(kRow * kRow);  // row 0 and column 0 stay zero
    for (size_t page = 0; page < byPage.size(); ++page) {
        if (byPage[page].empty()) continue;
        const uint32_t* texels = &tx.Texels[page * kTexturePageSize * kTexturePageSize];
        for (size_t y = 0; y < size_t{kTexturePageSize}; ++y) {
            for (size_t x = 0; x < size_t{kTexturePageSize}; ++x) {
                const auto c = UnpackRGBA(texels[y * kTexturePageSize + x]);
                const bool opaque = c[3] != 0;
                const auto& up = sums[y * kRow + x + 1];
                const auto& left = sums[(y + 1) * kRow + x];
                const auto& diagonal = sums[y * kRow + x];
                auto& here = sums[(y + 1) * kRow + x + 1];
                for (size_t k = 0; k < 4; ++k) {
                    const uint32_t own = opaque ? (k < 3 ? c[k] : 1u) : 0u;
                    here[k] = own + up[k] + left[k] - diagonal[k];
                }
            }
        }
        for (const size_t i : byPage[page]) {
            TextureRect& t = tx.Samples[i];
            const auto x0 = static_cast<size_t>(t.X), y0 = static_cast<size_t>(t.Y);
            const size_t x1 = x0 + static_cast<size_t>(t.Width),
                         y1 = y0 + static_cast<size_t>(t.Height);
            std::array<uint32_t, 4> s{};
            for (size_t k = 0; k < 4; ++k) {
                s[k] = sums[y1 * kRow + x1][k] - sums[y0 * kRow + x1][k] - sums[y1 * kRow + x0][k] +
                       sums[y0 * kRow + x0][k];
            }
            if (s[3] == 0) continue;
            t.Average =
                PackRGBA(static_cast<uint8_t>(s[0] / s[3]), static_cast<uint8_t>(s[1] / s[3]),
                         static_cast<uint8_t>(s[2] / s[3]));
        }
    }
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
    const size_t held = std::min<size_t>(mv.NumMeshes(), pointed);
    const size_t meshes = std::min(held, kPreviewMaxMeshes);
    MeshDecoder decoder(set);
    model.Meshes.reserve(meshes);
    for (size_t i = 0; i < meshes; ++i) model.Meshes.push_back(decoder.MeshOf(source, i));
    model.Links = LinksOf(set, mv, meshes);
    model.Cut = meshes < held || decoder.Full;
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
    for (const WadTextureSample& s : set.TextureSamples)
        tx.Samples.push_back(SampleRect(s, tx.NumPages));
    AverageSamples(tx);
    return tx;
}
