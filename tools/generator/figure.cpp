/*
 * Builds one walking box figure into a WadObjectSet and points its moveables and animations at it.
 * MakeTextures paints a 256x256 RGB page with eight striped samples, MakeMeshes encodes the
 * fifteen boxes of kParts into MeshData with one byte-offset pointer each, and MakeLinks turns
 * each part's Op and Joint into the link table. MakeKeyframes then poses the same skeleton with
 * WalkAngles and writes, for every animation, keyframes whose boxes come from PosePoint.
 * GiveFigures runs these in that order; MakeKeyframes needs Moveables and Animations to be filled
 * in already.
 */
#include "generator/figure.h"

#include <array>
#include <cmath>
#include <vector>

#include "anim/ranges.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Eight samples of 32 pixels side by side fill the 256-pixel width of the page exactly: 8 x 32 =
// 256.
constexpr int32_t kSamples = 8;
constexpr int32_t kSampleSide = 32;
constexpr int32_t kPageBytes = 256 * 256 * 3;

// Parts are listed so that each Parent index is lower than the part's own, with -1 only for the
// root, so PosePoint's walk up the chain ends.
struct Part {
    int Parent;
    int Op;                    // link op: bit 0 pops the parent, bit 1 pushes it
    std::array<int, 3> Joint;  // from the parent's origin
    std::array<int, 6> Box;    // minX, maxX, minY, maxY, minZ, maxZ of the mesh
    int Sample;
};

// Hips, left leg, right leg, torso, right arm, left arm, head: +X right, +Y down, +Z forward.
constexpr Part kParts[kFigureMeshes] = {
    {-1, 0, {0, 0, 0}, {-70, 70, -40, 40, -40, 40}, 2},
    {0, 2, {45, 30, 0}, {-30, 30, 0, 190, -30, 30}, 2},
    {1, 0, {0, 190, 0}, {-25, 25, 0, 190, -25, 25}, 0},
    {2, 0, {0, 190, 0}, {-25, 25, 0, 40, -25, 75}, 3},
    {0, 3, {-45, 30, 0}, {-30, 30, 0, 190, -30, 30}, 2},
    {4, 0, {0, 190, 0}, {-25, 25, 0, 190, -25, 25}, 0},
    {5, 0, {0, 190, 0}, {-25, 25, 0, 40, -25, 75}, 3},
    {0, 1, {0, -30, 0}, {-80, 80, -250, 0, -45, 45}, 1},
    {7, 2, {-100, -230, 0}, {-22, 22, 0, 140, -22, 22}, 1},
    {8, 0, {0, 140, 0}, {-20, 20, 0, 130, -20, 20}, 0},
    {9, 0, {0, 130, 0}, {-18, 18, 0, 60, -12, 12}, 5},
    {7, 3, {100, -230, 0}, {-22, 22, 0, 140, -22, 22}, 1},
    {11, 0, {0, 140, 0}, {-20, 20, 0, 130, -20, 20}, 0},
    {12, 0, {0, 130, 0}, {-18, 18, 0, 60, -12, 12}, 5},
    {7, 1, {0, -250, 0}, {-55, 55, -120, 0, -55, 55}, 4},
};
// The head is the only mesh whose top face is built from triangles.
constexpr int kHead = 14;

// The rotation forms each mesh's keyframe words take: both axes forms and all three
// single-axis forms occur.
enum class Form { ThreeAxes, X, Y, Z };
// The three-axes form holds 10-bit angles (1024 a turn) and the single-axis forms 12-bit angles
// (4096 a turn); WalkAngles sets only the axes each mesh's form stores.
constexpr Form kForms[kFigureMeshes] = {
    Form::ThreeAxes, Form::X, Form::X, Form::Y, Form::X, Form::X, Form::Y, Form::ThreeAxes,
    Form::X,         Form::X, Form::Z, Form::X, Form::X, Form::Z, Form::Y};

// Colours of the samples: skin, shirt, trousers, boots, hair, gloves, and two spare.
constexpr std::array<std::array<uint8_t, 3>, kSamples> kColours = {{{222, 170, 130},
                                                                    {60, 130, 110},
                                                                    {150, 110, 70},
                                                                    {70, 50, 40},
                                                                    {110, 60, 30},
                                                                    {40, 40, 40},
                                                                    {200, 200, 60},
                                                                    {90, 90, 200}}};

// Little-endian low 16 bits; negative values wrap as two's complement, so -3 gives 0xFD, 0xFF.
void PutU16(Bytes& b, int32_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xff));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

// One page: each sample a square of its colour with darker stripes, so the mapping shows.
void MakeTextures(WadObjectSet& wad) {
    // Only rows 0 to 31 are painted; the rest of the page stays black.
    wad.TextureData.assign(kPageBytes, 0);
    wad.TextureSamples.assign(kSamples, WadTextureSample{});
    for (int32_t s = 0; s < kSamples; ++s) {
        const int32_t x0 = s * kSampleSide, y0 = 0;
        for (int32_t y = 0; y < kSampleSide; ++y) {
            for (int32_t x = 0; x < kSampleSide; ++x) {
                // Rows 4-7, 12-15 and so on are darkened to 3/4, so skin 222 becomes 166 in a
                // stripe.
                const bool stripe = (y / 4) % 2 == 1;
                uint8_t* p = &wad.TextureData[static_cast<size_t>(((y0 + y) * 256 + x0 + x) * 3)];
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<uint8_t>(kColours[s][c] * (stripe ? 3 : 4) / 4);
            }
        }
        // The record starts with the sample's x and y on the page (x0 is at most 224, so it fits a
        // byte) and carries kSampleSide - 1 in bytes 5 and 7.
        auto& b = wad.TextureSamples[static_cast<size_t>(s)].Bytes;
        b = {static_cast<uint8_t>(x0),
             static_cast<uint8_t>(y0),
             0,
             0,
             0,
             static_cast<uint8_t>(kSampleSide - 1),
             0,
             static_cast<uint8_t>(kSampleSide - 1)};
    }
    wad.NumTextureSamples = kSamples;
    wad.NumTextureBytes = kPageBytes;
}

// Quads are counted apart from the other polygons because EncodeMesh pads the mesh only when there
// is an odd number of them.
struct BoxMesh {
    std::vector<std::array<int, 3>> Vertices;
    Bytes Polygons;
    int32_t NumPolygons = 0;
    int32_t Quads = 0;
};

// The faces of a box split into detail x detail cells; the head's top is made of triangles,
// and meshes on the left take their samples mirrored.
BoxMesh MakeBox(const Part& part, int32_t detail, bool triangleTop, bool mirrored) {
    BoxMesh m;
    const std::array<int, 6>& b = part.Box;
    for (int face = 0; face < 6; ++face) {
        // face / 2 is the axis the face is flat on, face % 2 picks its min or max side, and u, v
        // are the other two axes in cyclic order.
        const int axis = face / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
        const auto first = static_cast<int32_t>(m.Vertices.size());
        // Faces share no vertices, so a box has 6 x (detail+1)^2 of them (24 at detail 1); integer
        // division places grid points, e.g. -70..70 at detail 3, i = 1 gives -70 + 140/3 = -24.
        for (int32_t j = 0; j <= detail; ++j) {
            for (int32_t i = 0; i <= detail; ++i) {
                std::array<int, 3> p{};
                p[axis] = b[2 * axis + face % 2];
                p[u] = b[2 * u] + (b[2 * u + 1] - b[2 * u]) * i / detail;
                p[v] = b[2 * v] + (b[2 * v + 1] - b[2 * v]) * j / detail;
                m.Vertices.push_back(p);
            }
        }
        const bool triangles = triangleTop && axis == 1 && face % 2 == 0;  // minimum Y: the top
        for (int32_t j = 0; j < detail; ++j) {
            for (int32_t i = 0; i < detail; ++i) {
                // c0, c1, c2 and c3 are the cell corners at (i,j), (i+1,j), (i+1,j+1) and (i,j+1).
                const int32_t c0 = first + j * (detail + 1) + i, c1 = c0 + 1, c2 = c1 + detail + 1,
                              c3 = c0 + detail + 1;
                if (triangles) {
                    for (const std::array<int32_t, 3>& t :
                         {std::array<int32_t, 3>{c0, c1, c2}, std::array<int32_t, 3>{c0, c2, c3}}) {
                        // Triangle record: tag 8, three vertex indices, the sample word (the
                        // second triangle of a cell gets bit 0x4000), then a zero word: six words.
                        PutU16(m.Polygons, 8);
                        for (int32_t c : t) PutU16(m.Polygons, c);
                        PutU16(m.Polygons, part.Sample | (t[2] == c2 ? 0 : 0x4000));
                        PutU16(m.Polygons, 0);
                        ++m.NumPolygons;
                    }
                    continue;
                }
                // Quad record: tag 9, four indices, the sample word, a zero word: seven words.
                // Sample 0 cannot be negated, so it is never mirrored.
                PutU16(m.Polygons, 9);
                for (int32_t c : {c0, c1, c2, c3}) PutU16(m.Polygons, c);
                PutU16(m.Polygons, mirrored && part.Sample > 0 ? -part.Sample : part.Sample);
                PutU16(m.Polygons, 0);
                ++m.NumPolygons;
                ++m.Quads;
            }
        }
    }
    return m;
}

// Mesh layout: sphere, unused word, vertices, shades, polygons, padding to 4 bytes.
Bytes EncodeMesh(const Part& part, const BoxMesh& m) {
    Bytes out;
    const std::array<int, 6>& b = part.Box;
    // The sphere's centre is the box midpoint and its radius half the sum of the three extents:
    // the hips give centre (0,0,0) and radius (140+80+80)/2 = 150.
    for (int axis = 0; axis < 3; ++axis) PutU16(out, (b[2 * axis] + b[2 * axis + 1]) / 2);
    PutU16(out, (b[1] - b[0] + b[3] - b[2] + b[5] - b[4]) / 2);
    PutU16(out, 1);
    PutU16(out, static_cast<int32_t>(m.Vertices.size()));
    for (const auto& v : m.Vertices)
        for (int c : v) PutU16(out, c);
    const auto shades = static_cast<int32_t>(m.Vertices.size());
    PutU16(out, -shades);
    for (int32_t i = 0; i < shades; ++i) PutU16(out, 4096);
    PutU16(out, m.NumPolygons);
    out.insert(out.end(), m.Polygons.begin(), m.Polygons.end());
    // The words before the polygons number 8 + 4 x vertices, which is even, and each quad adds 7
    // words and each triangle 6, so an odd quad count leaves an odd total; one zero word brings
    // the mesh to a multiple of 4 bytes.
    if (m.Quads % 2 == 1) PutU16(out, 0);
    return out;
}

void MakeMeshes(WadObjectSet& wad, int32_t detail) {
    wad.MeshData.clear();
    wad.MeshPointers.clear();
    for (int i = 0; i < kFigureMeshes; ++i) {
        // Meshes 1 to 3 and 11 to 13, the chains at +X, get mirrored samples.
        const bool left = (i >= 1 && i <= 3) || (i >= 11 && i <= 13);
        // Pointers are byte offsets; the padding in EncodeMesh keeps each one a multiple of 4.
        wad.MeshPointers.push_back(static_cast<int32_t>(wad.MeshData.size()));
        const Bytes mesh = EncodeMesh(kParts[i], MakeBox(kParts[i], detail, i == kHead, left));
        wad.MeshData.insert(wad.MeshData.end(), mesh.begin(), mesh.end());
    }
    wad.NumMeshPointers = kFigureMeshes;
    wad.NumMeshWords = static_cast<int32_t>(wad.MeshData.size() / 2);
}

// The root has no link, so 14 links of four ints each (56 in all). The ops replay Parent through a
// stack: mesh 1 pushes the hips, mesh 4 pops them and pushes them again, and mesh 7 pops them.
void MakeLinks(WadObjectSet& wad) {
    wad.Links.clear();
    for (int i = 1; i < kFigureMeshes; ++i) {
        wad.Links.push_back(kParts[i].Op);
        for (int c : kParts[i].Joint) wad.Links.push_back(c);
    }
    wad.NumLinks = static_cast<int32_t>(wad.Links.size());
}

// Angles of one keyframe in the units of each mesh's form (1024 or 4096 a turn).
struct Angles {
    std::array<std::array<int32_t, 3>, kFigureMeshes> Units{};  // x, y, z
};

// Rounds, then wraps into 0..4095: -20 degrees gives lround(-227.56) = -228, which wraps to 3868.
int32_t Turn4096(double degrees) {
    const auto u = static_cast<int32_t>(std::lround(degrees * 4096.0 / 360.0));
    return ((u % 4096) + 4096) % 4096;
}
// Same wrap in 1024ths, so the result fits 10 bits: 120 degrees gives 341.
int32_t Turn1024(double degrees) {
    const auto u = static_cast<int32_t>(std::lround(degrees * 1024.0 / 360.0));
    return ((u % 1024) + 1024) % 1024;
}

// A walk: legs and arms swing in opposite phase, knees and elbows bend, the head and feet
// turn a little; each animation its own heading and stride.
Angles WalkAngles(double phase, int32_t variant) {
    // stride runs over 20, 25, 30 and 35 degrees with variant; the hips' heading turns 40 degrees
    // per variant.
    const double s = std::sin(phase), stride = 20 + 5 * (variant % 4);
    Angles a;
    a.Units[0] = {Turn1024(4 * std::sin(2 * phase)), Turn1024(variant * 40.0), Turn1024(3 * s)};
    a.Units[1][0] = Turn4096(stride * s);
    a.Units[2][0] = Turn4096(-20 * (1 - std::cos(phase)));
    a.Units[3][1] = Turn4096(10 * s);
    a.Units[4][0] = Turn4096(-stride * s);
    a.Units[5][0] = Turn4096(-20 * (1 + std::cos(phase)));
    a.Units[6][1] = Turn4096(-10 * s);
    a.Units[7] = {Turn1024(5), Turn1024(-8 * s), 0};
    a.Units[8][0] = Turn4096(-stride * s);
    a.Units[9][0] = Turn4096(25 + 10 * s);
    a.Units[10][2] = Turn4096(15);
    a.Units[11][0] = Turn4096(stride * s);
    a.Units[12][0] = Turn4096(25 - 10 * s);
    a.Units[13][2] = Turn4096(-15);
    a.Units[14][1] = Turn4096(20 * std::sin(phase / 2));
    return a;
}

void AppendRotation(std::vector<int16_t>& words, Form form, const std::array<int32_t, 3>& u) {
    switch (form) {
        case Form::ThreeAxes:
            // Three 10-bit angles over two words: x in bits 4-13 and the top 4 bits of y in the
            // first word, the low 6 bits of y and then z in the second. Bits 14-15 of the first
            // word stay 0, which the single-axis forms set to 01, 10 or 11.
            words.push_back(static_cast<int16_t>((u[0] << 4) | (u[1] >> 6)));
            words.push_back(static_cast<int16_t>(((u[1] & 0x3F) << 10) | u[2]));
            return;
        case Form::X:
            words.push_back(static_cast<int16_t>(0x4000 | u[0]));
            return;
        case Form::Y:
            words.push_back(static_cast<int16_t>(0x8000 | u[1]));
            return;
        case Form::Z:
            words.push_back(static_cast<int16_t>(0xC000 | u[2]));
            return;
    }
}

// Two three-axes meshes at two words and thirteen single-axis meshes at one word give 17 words.
int32_t RotationWords() {
    int32_t n = 0;
    for (Form f : kForms) n += f == Form::ThreeAxes ? 2 : 1;
    return n;
}

// A point of mesh i carried up the skeleton: turned by each mesh's rotation (about Z, then X,
// then Y) and moved by its joint, from the mesh to the root; then by the offset.
std::array<double, 3> PosePoint(std::array<double, 3> p, int i, const Angles& a,
                                const std::array<int, 3>& offset) {
    for (; i >= 0; i = kParts[i].Parent) {
        // Units match AppendRotation: three-axes angles are in 1024ths of a turn, single-axis
        // angles in 4096ths.
        const double unit = kForms[i] == Form::ThreeAxes ? 2 * kPi / 1024 : 2 * kPi / 4096;
        const double x = a.Units[i][0] * unit, y = a.Units[i][1] * unit, z = a.Units[i][2] * unit;
        p = {p[0] * std::cos(z) - p[1] * std::sin(z), p[0] * std::sin(z) + p[1] * std::cos(z),
             p[2]};
        p = {p[0], p[1] * std::cos(x) - p[2] * std::sin(x),
             p[1] * std::sin(x) + p[2] * std::cos(x)};
        p = {p[0] * std::cos(y) + p[2] * std::sin(y), p[1],
             -p[0] * std::sin(y) + p[2] * std::cos(y)};
        // The root's joint is replaced by the keyframe offset, so the whole figure moves with it.
        const std::array<int, 3>& d = i == 0 ? offset : kParts[i].Joint;
        for (int c = 0; c < 3; ++c) p[c] += d[c];
    }
    return p;
}

// The keyframe's stored box: the posed box of every vertex, rounded to whole units.
std::array<int16_t, 6> StoredBox(const Angles& a, const std::array<int, 3>& offset) {
    // The ±1e9 starting values never remain, because every mesh adds eight corners.
    std::array<double, 6> box{1e9, -1e9, 1e9, -1e9, 1e9, -1e9};
    for (int i = 0; i < kFigureMeshes; ++i) {
        // Only the corners matter for a box mesh, whatever its detail.
        const std::array<int, 6>& b = kParts[i].Box;
        // Bits 0, 1 and 2 of c choose the min or max of x, y and z.
        for (int c = 0; c < 8; ++c) {
            const auto p = PosePoint(
                {double(b[c & 1]), double(b[2 + ((c >> 1) & 1)]), double(b[4 + ((c >> 2) & 1)])}, i,
                a, offset);
            for (int k = 0; k < 3; ++k) {
                box[2 * k] = std::min(box[2 * k], p[k]);
                box[2 * k + 1] = std::max(box[2 * k + 1], p[k]);
            }
        }
    }
    std::array<int16_t, 6> out{};
    for (int k = 0; k < 6; ++k) out[k] = static_cast<int16_t>(std::lround(box[k]));
    return out;
}

void MakeKeyframes(WadObjectSet& wad) {
    wad.Keyframes.clear();
    // 9 words of box and offset plus 17 of rotation: 26 words per keyframe.
    const int32_t size = 9 + RotationWords();
    for (int32_t m = 0; m < static_cast<int32_t>(wad.Moveables.size()); ++m) {
        WadMoveable& mv = wad.Moveables[static_cast<size_t>(m)];
        const AnimRun run = MoveableAnimRun(wad, m);
        // Moveables without animations keep no meshes, as pickups and markers often do.
        mv.SetNumMeshes(run.Count > 0 ? kFigureMeshes : 0);
        mv.SetMeshIndex(0);
        mv.SetLinksIndex(0);
        // Bytes 12-15 of the moveable get the byte offset of its first keyframe, which is the
        // current end of Keyframes.
        PutI32(&mv.Bytes[12], run.Count > 0 ? 2 * static_cast<int32_t>(wad.Keyframes.size()) : 0);
        for (int32_t i = 0; i < run.Count; ++i) {
            WadAnimation& anim = wad.Animations[static_cast<size_t>(run.First + i)];
            // Within a moveable the rates cycle 1, 2, 3.
            const int32_t rate = 1 + i % 3;
            const int32_t frames = std::max(1, FrameCount(anim));
            // One keyframe every rate frames, with the last frame included: 10 frames at rate 3
            // give (9+2)/3+1 = 4 keyframes, at frames 0, 3, 6 and 9.
            const int32_t keyframes = (frames - 1 + rate - 1) / rate + 1;
            anim.Bytes[4] = static_cast<uint8_t>(rate);
            anim.Bytes[5] = static_cast<uint8_t>(size);
            anim.SetKeyframeOffset(2 * static_cast<int32_t>(wad.Keyframes.size()));
            for (int32_t k = 0; k < keyframes; ++k) {
                // One walk cycle spans the animation: for 10 frames at rate 3, keyframe 3 sits at
                // phase 2π x 9/10.
                const double phase = 2 * kPi * k * rate / frames;
                const Angles a = WalkAngles(phase, i);
                // The hips sit 470 units up (+Y is down) and bob up to 15 units twice per cycle,
                // while z advances 10 units per keyframe.
                const std::array<int, 3> offset{
                    0, -470 + static_cast<int>(std::lround(15 * std::fabs(std::sin(phase)))),
                    10 * k};
                const std::array<int16_t, 6> box = StoredBox(a, offset);
                // The six box words, three offset words and 17 rotation words add up to the 26 set
                // in byte 5.
                wad.Keyframes.insert(wad.Keyframes.end(), box.begin(), box.end());
                for (int c : offset) wad.Keyframes.push_back(static_cast<int16_t>(c));
                for (int j = 0; j < kFigureMeshes; ++j)
                    AppendRotation(wad.Keyframes, kForms[j], a.Units[j]);
            }
        }
    }
    wad.NumKeyframeWords = static_cast<int32_t>(wad.Keyframes.size());
}

}  // namespace

void GiveFigures(WadObjectSet& wad, int32_t detail, bool withPage) {
    // The samples are always made; without withPage only the page bytes are dropped afterwards.
    MakeTextures(wad);
    if (!withPage) {
        wad.TextureData.clear();
        wad.NumTextureBytes = 0;
    }
    // Detail is raised to at least 1 because MakeBox divides by it.
    MakeMeshes(wad, std::max(1, detail));
    MakeLinks(wad);
    MakeKeyframes(wad);
}
