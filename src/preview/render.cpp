/*
 * Draws a posed moveable in software into an RGBA image that has a depth buffer. RenderPose clears
 * the image and fits a camera to a box. For each mesh it projects the vertices through the view
 * and the mesh's world matrix, then hands each polygon to DrawPolygon. DrawPolygon picks texels or
 * a flat colour and splits quads into two triangles for DrawTriangle's edge-function rasterizer.
 * Every triangle charges its screen box to a RenderWork budget; the first one that would go over
 * ends the picture, leaving it partly drawn and marked Cut.
 */
#include "preview/render.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
// Half the angle the view spans across the image's shorter side.
constexpr double kHalfFieldOfView = 25.0 * kPi / 180.0;
constexpr double kMargin = 0.92;  // of the image's half size that the framed box fills
// The near plane sits this fraction of the model's radius in front of the camera.
constexpr double kNearFraction = 0.05;
constexpr uint32_t kFallbackGrey = PackRGBA(160, 160, 160);

// A projected vertex: pixel position, 1/depth, and the view-space point for the face normal.
struct ScreenVertex {
    float X, Y, InvZ;
    float Vx, Vy, Vz;
};

// What a corner of a polygon carries into the rasterizer: position and texel coordinates.
struct Corner {
    const ScreenVertex* V;
    float U, T;
};

// How one polygon fills its pixels.
struct Fill {
    const uint32_t* Page = nullptr;  // nullptr: the flat Colour
    // Inclusive bounds of the sample rectangle; every texel lookup is clamped to them.
    int32_t MinU = 0, MaxU = 0, MinT = 0, MaxT = 0;
    uint32_t Colour = kFallbackGrey;
    float Light = 1;
    bool Additive = false;
};

struct View {
    Matrix34 Transform;  // world to view space: x right, y down, z away from the camera
    // Distance puts the box's centre ahead of the camera, Focal is pixels per unit at depth 1, and
    // Near is the smallest depth that is projected.
    double Distance = 1, Focal = 1, Near = 0;
    double CentreX = 0, CentreY = 0;
};

View MakeView(const Box& box, const Camera& cam, int32_t width, int32_t height) {
    const double cx = (box.MinX + box.MaxX) / 2, cy = (box.MinY + box.MaxY) / 2,
                 cz = (box.MinZ + box.MaxZ) / 2;
    const double dx = box.MaxX - box.MinX, dy = box.MaxY - box.MinY, dz = box.MaxZ - box.MinZ;
    // Half the box's diagonal, and at least 1, so a flat box or a single point still gives a
    // camera distance and near plane above 0.
    const double radius = std::max(1.0, std::sqrt(dx * dx + dy * dy + dz * dz) / 2);
    View v;
    // Yaw 0 looks at the model's front, which faces +Z: turn it half a turn about Y.
    const double yaw = kPi + cam.YawDegrees * kPi / 180.0;
    const double pitch = -cam.PitchDegrees * kPi / 180.0;
    // Read right to left: the box's centre moves to the origin, then the view turns by yaw about Y
    // and then by pitch about X.
    v.Transform = RotationMatrix(MeshAngles{pitch, 0, 0}) * RotationMatrix(MeshAngles{0, yaw, 0}) *
                  Matrix34::Translation(-cx, -cy, -cz);
    // At this distance the box's sphere just fills the field of view.
    v.Distance = radius / std::sin(kHalfFieldOfView);
    // Added after the rotations, this moves the centre Distance straight ahead along the view
    // axis.
    v.Transform.M[11] += v.Distance;
    const double zoom = cam.Zoom > 0 ? cam.Zoom : 1;
    // For a 400 x 300 image at zoom 1, this is 0.92 x 300 / 2 / tan 25° ≈ 295.9, so the bounding
    // sphere spans 92% of the shorter half-size. A zoom of 0 or below counts as 1.
    v.Focal = kMargin * zoom * std::min(width, height) / 2.0 / std::tan(kHalfFieldOfView);
    v.Near = kNearFraction * radius;
    v.CentreX = width / 2.0;
    v.CentreY = height / 2.0;
    return v;
}

void Project(const View& view, const Matrix34& world, const Mesh& mesh,
             std::vector<ScreenVertex>& out) {
    const Matrix34 m = view.Transform * world;
    // The buffer is resized to this mesh's vertex count, so the polygons' vertex indexes stay in
    // range.
    out.resize(mesh.Vertices.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const MeshVertex& v = mesh.Vertices[i];
        const auto p = m.Apply(v.X, v.Y, v.Z);
        // A NaN depth also fails this test and is treated as behind the near plane.
        const double invZ = p[2] > view.Near ? 1.0 / p[2] : 0.0;  // 0: behind the near plane
        out[i] = ScreenVertex{float(view.CentreX + view.Focal * p[0] * invZ),
                              float(view.CentreY + view.Focal * p[1] * invZ),
                              float(invZ),
                              float(p[0]),
                              float(p[1]),
                              float(p[2])};
    }
}

// Diffuse light from above, left and the camera's side; faces are lit on either side.
float FaceLight(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    // The normal is the cross product of two edges in view space, so the projection does not
    // distort it.
    const float ux = b.Vx - a.Vx, uy = b.Vy - a.Vy, uz = b.Vz - a.Vz;
    const float vx = c.Vx - a.Vx, vy = c.Vy - a.Vy, vz = c.Vz - a.Vz;
    const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A zero or NaN length comes from a degenerate face, which is then fully lit.
    if (!(len > 0)) return 1;
    const float lx = -0.40f, ly = -0.55f, lz = -0.73f;  // unit length
    // The absolute cosine lights both windings alike, from 0 edge-on to 1 facing the light.
    return std::fabs(nx * lx + ny * ly + nz * lz) / len;
}

uint32_t Shade(uint32_t colour, float light) {
    const auto c = UnpackRGBA(colour);
    // Channels saturate at 255, and alpha is forced opaque.
    auto scale = [light](uint8_t v) { return static_cast<uint8_t>(std::min(255.0f, v * light)); };
    return PackRGBA(scale(c[0]), scale(c[1]), scale(c[2]), 255);
}

uint32_t AddColours(uint32_t dst, uint32_t src) {
    const auto a = UnpackRGBA(dst), b = UnpackRGBA(src);
    // Each channel saturates on its own: 200 + 100 gives 255.
    auto add = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::min(255, x + y)); };
    return PackRGBA(add(a[0], b[0]), add(a[1], b[1]), add(a[2], b[2]), 255);
}

// Draws the triangle unless its box would take work past its limit (then false).
bool DrawTriangle(Image& img, Corner a, Corner b, Corner c, const Fill& fill, RenderWork& work,
                  uint64_t limit) {
    // A corner at or behind the near plane drops the whole triangle, and it still counts as drawn.
    if (a.V->InvZ == 0 || b.V->InvZ == 0 || c.V->InvZ == 0) return true;
    auto edge = [](const ScreenVertex& p, const ScreenVertex& q, float x, float y) {
        return (q.X - p.X) * (y - p.Y) - (q.Y - p.Y) * (x - p.X);
    };
    float area = edge(*a.V, *b.V, c.V->X, c.V->Y);
    if (!(std::fabs(area) > 1e-6f)) return true;  // also drops NaN
    // Both windings are drawn. Swapping b and c makes the area positive, so a pixel is inside when
    // all three edge functions are 0 or more.
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    const float minX = std::min({a.V->X, b.V->X, c.V->X}),
                maxX = std::max({a.V->X, b.V->X, c.V->X});
    const float minY = std::min({a.V->Y, b.V->Y, c.V->Y}),
                maxY = std::max({a.V->Y, b.V->Y, c.V->Y});
    // Floor and ceil are capped at -1 and 1e8 before the cast, so far off-screen coordinates
    // cannot overflow int32; the result is then clipped to the image.
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::max(-1.0f, std::floor(minX))));
    const int32_t y0 = std::max(0, static_cast<int32_t>(std::max(-1.0f, std::floor(minY))));
    const int32_t x1 =
        std::min(img.Width - 1, static_cast<int32_t>(std::min(1e8f, std::ceil(maxX))));
    const int32_t y1 =
        std::min(img.Height - 1, static_cast<int32_t>(std::min(1e8f, std::ceil(maxY))));
    if (x0 > x1 || y0 > y1) return true;
    const uint64_t box = uint64_t(x1 - x0 + 1) * uint64_t(y1 - y0 + 1);
    // The whole screen box is charged, whether or not its pixels fall inside the triangle.
    if (box > limit - work.PixelsTested) return false;
    work.PixelsTested += box;

    const float inv = 1.0f / area;
    // Per-pixel steps of the three edge functions (weights of c, a and b).
    const float ax = -(b.V->Y - a.V->Y), bx = -(c.V->Y - b.V->Y), cx = -(a.V->Y - c.V->Y);
    // Texel coordinates are multiplied by 1/depth here and by depth again at each pixel, which
    // keeps the texture perspective-correct.
    const float uz[3] = {a.U * a.V->InvZ, b.U * b.V->InvZ, c.U * c.V->InvZ};
    const float tz[3] = {a.T * a.V->InvZ, b.T * b.V->InvZ, c.T * c.V->InvZ};
    const float iz[3] = {a.V->InvZ, b.V->InvZ, c.V->InvZ};
    for (int32_t y = y0; y <= y1; ++y) {
        const float py = float(y) + 0.5f, px = float(x0) + 0.5f;
        float wc = edge(*a.V, *b.V, px, py), wa = edge(*b.V, *c.V, px, py),
              wb = edge(*c.V, *a.V, px, py);
        const size_t row = static_cast<size_t>(y) * img.Width;
        for (int32_t x = x0; x <= x1; ++x, wc += ax, wa += bx, wb += cx) {
            if (wa < 0 || wb < 0 || wc < 0) continue;
            // wa belongs to the edge opposite a, so la is a's barycentric share.
            const float la = wa * inv, lb = wb * inv, lc = wc * inv;
            const float invZ = la * iz[0] + lb * iz[1] + lc * iz[2];
            const float z = 1.0f / invZ;
            float& depth = img.Depth[row + x];
            // Only strictly nearer fragments pass, so on a tie the first one drawn stays.
            if (!(z < depth)) continue;
            uint32_t colour = fill.Colour;
            if (fill.Page != nullptr) {
                const float u = (la * uz[0] + lb * uz[1] + lc * uz[2]) * z;
                const float t = (la * tz[0] + lb * tz[1] + lc * tz[2]) * z;
                // Clamping to the inclusive bounds puts a u at the far edge (X + Width) on the
                // last column, so no lookup reads a neighbouring sample.
                const int32_t tu = std::clamp(static_cast<int32_t>(u), fill.MinU, fill.MaxU);
                const int32_t tt = std::clamp(static_cast<int32_t>(t), fill.MinT, fill.MaxT);
                colour = fill.Page[tt * kTexturePageSize + tu];
                if (UnpackRGBA(colour)[3] == 0) continue;  // magenta: transparent
                colour = Shade(colour, fill.Light);
            }
            uint32_t& pixel = img.Pixels[row + x];
            // Additive pixels are depth-tested but write no depth, so they hide nothing drawn
            // after them.
            if (fill.Additive) {
                pixel = AddColours(pixel, colour);
                continue;
            }
            pixel = colour;
            depth = z;
        }
    }
    return true;
}

}  // namespace

// The sample rectangle's corners TL, TR, BR, BL in texel coordinates.
static std::array<std::array<float, 2>, 4> RectCorners(const TextureRect& r) {
    // The right and bottom edges lie one past the last texel.
    const auto x0 = float(r.X), y0 = float(r.Y), x1 = float(r.X + r.Width),
               y1 = float(r.Y + r.Height);
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// The texel coordinates of each polygon corner from its texture word.
std::array<std::array<float, 2>, 4> CornerTexels(const MeshPolygon& p, const TextureRect& r) {
    const auto rect = RectCorners(r);
    std::array<std::array<float, 2>, 4> out{};
    if (p.Corners == 4) {
        // Negative: mirrored, corners TR, TL, BL, BR.
        static constexpr int kPlain[4] = {0, 1, 2, 3}, kMirrored[4] = {1, 0, 3, 2};
        // A quad's word is a signed sample index, and its sign alone picks the corner order.
        const int* order = p.TextureWord < 0 ? kMirrored : kPlain;
        for (int i = 0; i < 4; ++i) out[i] = rect[order[i]];
        return out;
    }
    const auto word = static_cast<uint16_t>(p.TextureWord);
    // Bits 12 to 14, halved, give the rectangle corner (0 to 3) that the first vertex takes, and
    // the next vertices follow in TL, TR, BR, BL order. A value of 6 gives corner 3, so the
    // corners are BL, TL, TR.
    const int start = ((word >> 12) & 7) / 2;
    const bool mirrored = (word & 0x8000) != 0;
    for (int i = 0; i < 3; ++i) {
        out[i] = rect[(start + i) % 4];
        // Mirroring reflects u about the rectangle's centre: with X = 10 and Width 20, u = 10
        // becomes 30 and 30 becomes 10.
        if (mirrored) out[i][0] = float(2 * r.X + r.Width) - out[i][0];
    }
    return out;
}

int32_t SampleIndex(const MeshPolygon& p) {
    // Done in 32 bits, -32768 gives 32768. A mirrored quad's word -5 names the same sample as 5.
    if (p.Corners == 4) return std::abs(int32_t{p.TextureWord});
    // Only the 12 low bits index the sample; the high bits hold the corner and mirror flags that
    // CornerTexels reads.
    return static_cast<uint16_t>(p.TextureWord) & 0x0FFF;
}

namespace {

// Draws the polygon; false when it would take the picture's work past limit.
bool DrawPolygon(Image& img, const std::vector<ScreenVertex>& sv, const MeshPolygon& p,
                 const PreviewTextures& textures, Shading shade, RenderWork& work, uint64_t limit) {
    // A triangle repeats its third vertex as the fourth, so v[3] always points into sv.
    const ScreenVertex* v[4] = {&sv[p.Vertex[0]], &sv[p.Vertex[1]], &sv[p.Vertex[2]],
                                &sv[p.Vertex[p.Corners == 4 ? 3 : 2]]};
    const int32_t sample = SampleIndex(p);
    // A sample index past the held samples gives no rectangle, which means flat grey.
    const TextureRect* rect = sample < static_cast<int32_t>(textures.Samples.size())
                                  ? &textures.Samples[static_cast<size_t>(sample)]
                                  : nullptr;
    Fill fill;
    fill.Additive = (p.Attributes & 1) != 0;
    const float light = FaceLight(*v[0], *v[1], *v[2]);
    std::array<std::array<float, 2>, 4> uv{};
    // Flat shading, a missing sample, or a sample that lies on no held page (Page -1) all give a
    // flat colour: the sample's average, or grey.
    if (shade == Shading::Textured && rect != nullptr && rect->Page >= 0) {
        fill.Page =
            &textures.Texels[static_cast<size_t>(rect->Page) * kTexturePageSize * kTexturePageSize];
        fill.MinU = rect->X, fill.MaxU = rect->X + rect->Width - 1;
        fill.MinT = rect->Y, fill.MaxT = rect->Y + rect->Height - 1;
        // Light runs from 0.55 to 1 when textured and from 0.35 to 1 when flat, so faces edge-on
        // to the light still show.
        fill.Light = 0.55f + 0.45f * light;
        uv = CornerTexels(p, *rect);
    } else {
        fill.Colour = Shade(rect != nullptr ? rect->Average : kFallbackGrey, 0.35f + 0.65f * light);
    }
    auto corner = [&](int i) { return Corner{v[i], uv[i][0], uv[i][1]}; };
    // A quad is split along its 0-2 diagonal.
    if (!DrawTriangle(img, corner(0), corner(1), corner(2), fill, work, limit)) return false;
    if (p.Corners == 4 && !DrawTriangle(img, corner(0), corner(2), corner(3), fill, work, limit))
        return false;
    // Counts every polygon that stayed within budget, including those dropped as degenerate or
    // behind the near plane.
    ++work.Polygons;
    return true;
}

}  // namespace

void Image::Resize(int32_t w, int32_t h) {
    // At least 1 x 1, and Pixels and Depth always match Width x Height.
    Width = std::max(1, w);
    Height = std::max(1, h);
    const size_t n = static_cast<size_t>(Width) * static_cast<size_t>(Height);
    Pixels.resize(n);
    Depth.resize(n);
}

void Image::Clear(uint32_t colour) {
    std::fill(Pixels.begin(), Pixels.end(), colour);
    // An infinite depth lets the first fragment at each pixel pass.
    std::fill(Depth.begin(), Depth.end(), std::numeric_limits<float>::infinity());
}

Box KeyframeBox(const PreviewModel& model, const WorkAnimation& w, int32_t f) {
    const Pose pose = PoseAt(model, w, f);
    // Between keyframes the box is that of the keyframe at or before the frame, not of the blend.
    // With no keyframe held, it is the bind pose's box.
    if (pose.Keyframe < 0 || pose.Weight == 0) return PosedBox(model, pose);
    return PosedBox(model, PoseAtKeyframe(model, w, pose.Keyframe, pose.Frame));
}

RenderWork RenderPose(Image& image, const PreviewModel& model, const PreviewTextures& textures,
                      const Pose& pose, const Box& box, const RenderOptions& options) {
    RenderWork work;
    // An image that was never sized gets its buffers from its Width and Height, at least 1 x 1.
    if (image.Pixels.empty()) image.Resize(image.Width, image.Height);
    image.Clear(options.Background);
    // An empty box means framing by this pose's own vertices; if those are empty too, only the
    // background is drawn.
    const Box framed = box.Empty ? PosedBox(model, pose) : box;
    if (framed.Empty) return work;
    // The budget scales with the image's pixel count, not with the model.
    const uint64_t limit = kRenderMaxCover * image.Pixels.size();
    const View view = MakeView(framed, options.View, image.Width, image.Height);
    std::vector<ScreenVertex> screen;
    // A pose with fewer matrices than meshes draws only the meshes it has.
    const size_t n = std::min(model.Meshes.size(), pose.Meshes.size());
    for (size_t i = 0; i < n; ++i) {
        const Mesh& mesh = model.Meshes[i];
        if (mesh.Polygons.empty()) continue;
        Project(view, pose.Meshes[i], mesh, screen);
        for (const MeshPolygon& p : mesh.Polygons) {
            // The first polygon over budget ends the picture; what is already drawn stays, and Cut
            // is set.
            if (!DrawPolygon(image, screen, p, textures, options.Shade, work, limit)) {
                work.Cut = true;
                return work;
            }
        }
    }
    return work;
}
