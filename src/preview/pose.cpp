/*
 * Turns an animation's packed keyframes and a moveable's skeleton into one world matrix per mesh,
 * and measures boxes around the result. DecodeKeyframe reads a slot's box, offset and packed
 * rotations through a cursor that never reads past the slot. PoseAt finds the keyframe at or
 * before a frame and the one after it, blends their offsets and angles, and passes them to
 * PoseMeshes, which walks the link records with a stack of parents. PosedBox and AnimationBox pose
 * vertices or mesh-box corners to give a box that frames the camera.
 */
#include "anim/working.h"
#include "preview/pose.h"

#include <algorithm>
#include <cmath>

// Identity rotation with (x, y, z) in the last column, so Apply adds the vector to any point.
Matrix34 Matrix34::Translation(double x, double y, double z) {
    Matrix34 m;
    m.M[3] = x;
    m.M[7] = y;
    m.M[11] = z;
    return m;
}

// Multiplies as 4 x 4 matrices with an implied bottom row 0 0 0 1: the product applies o first and
// then this, so its translation is this rotation of o's translation plus this translation.
Matrix34 Matrix34::operator*(const Matrix34& o) const {
    Matrix34 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            double v = j == 3 ? M[i * 4 + 3] : 0.0;
            for (int k = 0; k < 3; ++k) v += M[i * 4 + k] * o.M[k * 4 + j];
            r.M[i * 4 + j] = v;
        }
    }
    return r;
}

std::array<double, 3> Matrix34::Apply(double x, double y, double z) const {
    return {M[0] * x + M[1] * y + M[2] * z + M[3], M[4] * x + M[5] * y + M[6] * z + M[7],
            M[8] * x + M[9] * y + M[10] * z + M[11]};
}

// The first point sets both ends of every axis and later points only widen them, so the zeros a
// box starts with never take part.
void Box::Add(double x, double y, double z) {
    if (Empty) {
        MinX = MaxX = x;
        MinY = MaxY = y;
        MinZ = MaxZ = z;
        Empty = false;
        return;
    }
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y);
    MaxY = std::max(MaxY, y);
    MinZ = std::min(MinZ, z);
    MaxZ = std::max(MaxZ, z);
}

// The two opposite corners are enough to take in the whole other box; an empty one changes
// nothing.
void Box::Add(const Box& o) {
    if (o.Empty) return;
    Add(o.MinX, o.MinY, o.MinZ);
    Add(o.MaxX, o.MaxY, o.MaxZ);
}

Matrix34 RotationMatrix(const MeshAngles& a) {
    const double cx = std::cos(a.X), sx = std::sin(a.X);
    const double cy = std::cos(a.Y), sy = std::sin(a.Y);
    const double cz = std::cos(a.Z), sz = std::sin(a.Z);
    // Ry x Rx x Rz multiplied out: it runs for every mesh of every frame.
    Matrix34 r;
    r.M = {cy * cz + sy * sx * sz,
           -cy * sz + sy * sx * cz,
           sy * cx,
           0,  //
           cx * sz,
           cx * cz,
           -sx,
           0,  //
           -sy * cz + cy * sx * sz,
           sy * sz + cy * sx * cz,
           cy * cx,
           0};
    return r;
}

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr size_t kBoxWords = 6;
constexpr size_t kOffsetWords = 3;
constexpr size_t kRotationStart = kBoxWords + kOffsetWords;

// Reads the words of one keyframe slot; a word past the slot reads as missing.
struct SlotCursor {
    const int16_t* Words;
    size_t Size;
    size_t Pos = 0;

    // Compares by subtraction so it cannot overflow; Pos stays within Size because every Next
    // follows a Has that succeeded.
    bool Has(size_t n) const { return Size - Pos >= n; }
    uint16_t Next() { return static_cast<uint16_t>(Words[Pos++]); }
};

// Decodes one rotation: two words for all three axes (1024 units a turn), or one word for a
// single axis (4096 units a turn). False when the slot ends first.
bool ReadRotation(SlotCursor& c, MeshAngles& a) {
    // The top two bits choose the form: 0 packs X, Y and Z in 10 bits each across two words; 1, 2
    // and 3 name X, Y or Z, with the angle in the 12 low bits. For example, 0x4400 sets X to 1024
    // x 2π/4096, a quarter turn, and leaves Y and Z as they were.
    if (!c.Has(1)) return false;
    const uint16_t first = c.Next();
    const unsigned form = first >> 14;
    if (form != 0) {
        const double angle = (first & 0x0FFF) * kTwoPi / 4096.0;
        (form == 1 ? a.X : form == 2 ? a.Y : a.Z) = angle;
        return true;
    }
    if (!c.Has(1)) return false;
    const uint16_t second = c.Next();
    const double unit = kTwoPi / 1024.0;
    // Y straddles the words: the first word's low 4 bits sit above the second's top 6. A first
    // word of 0x1000 and a second of 0 give X = 256, a quarter turn, with Y and Z both 0.
    a.X = ((first >> 4) & 0x3FF) * unit;
    a.Y = (((first & 0xF) << 6) | (second >> 10)) * unit;
    a.Z = (second & 0x3FF) * unit;
    return true;
}

// The angle from a towards b the shortest way round, at weight t.
double BlendAngle(double a, double b, double t) {
    // fmod keeps the sign of b - a, so d lies in (-2π, 2π), and the two steps fold it into [-π,
    // π]. From 0.1 to 2π - 0.1, d becomes -0.2, and t = 0.5 gives 0 rather than π.
    double d = std::fmod(b - a, kTwoPi);
    if (d > kTwoPi / 2) d -= kTwoPi;
    if (d < -kTwoPi / 2) d += kTwoPi;
    return a + d * t;
}

int32_t FrameRateOf(const WadAnimation& a) {
    // A rate below 1 counts as 1, so no division by the rate is a division by zero.
    return std::max<int32_t>(1, a.FrameRate());
}

// Keyframes the animation's frames reach: ceil((frames - 1) / rate) + 1.
int32_t KeyframesNeeded(const WadAnimation& a) {
    const int32_t rate = FrameRateOf(a);
    // For 10 frames at rate 4, (9 + 3) / 4 + 1 = 4, because frame 9 lies between keyframes 2 and
    // 3.
    return (PlayedFrames(a) - 1 + rate - 1) / rate + 1;
}

}  // namespace

int32_t PlayedFrames(const WadAnimation& a) {
    return std::max(1, FrameCount(a));
}

int32_t KeyframesHeld(const WorkAnimation& w) {
    const size_t size = w.Animation.KeyframeSize();
    if (size == 0) return 0;
    return static_cast<int32_t>(KeyframeWordsHeld(w) / size);
}

Keyframe DecodeKeyframe(const WorkAnimation& w, int32_t k, size_t numMeshes) {
    Keyframe out;
    // Angles is sized before any check, so every return carries numMeshes angles, which PoseAt
    // indexes without checking. A k out of range, or a slot shorter than the box and offset, gives
    // all zeros: the bind pose.
    out.Angles.resize(numMeshes);
    if (k < 0 || k >= KeyframesHeld(w)) return out;
    const size_t size = w.Animation.KeyframeSize();
    SlotCursor c{w.KeyframeWords.data() + static_cast<size_t>(k) * size, size};
    if (!c.Has(kRotationStart)) return out;
    for (int16_t& v : out.StoredBox) v = static_cast<int16_t>(c.Next());
    for (int16_t& v : out.Offset) v = static_cast<int16_t>(c.Next());
    // Meshes after the last rotation that fits in the slot keep zero angles.
    for (MeshAngles& a : out.Angles)
        if (!ReadRotation(c, a)) break;
    return out;
}

std::vector<Matrix34> PoseMeshes(const PreviewModel& model, const std::array<double, 3>& offset,
                                 const std::vector<MeshAngles>& angles) {
    const size_t n = model.Meshes.size();
    std::vector<Matrix34> world(n);
    if (n == 0) return world;
    auto rotation = [&](size_t i) {
        return i < angles.size() ? RotationMatrix(angles[i]) : Matrix34::Identity();
    };
    world[0] = Matrix34::Translation(offset[0], offset[1], offset[2]) * rotation(0);
    std::vector<size_t> stack;
    size_t parent = 0;
    for (size_t i = 1; i < n; ++i) {
        // A mesh past the link records gets a zero link: Op 0 and no offset, so it hangs from the
        // mesh before it.
        const SkeletonLink link = i - 1 < model.Links.size() ? model.Links[i - 1] : SkeletonLink{};
        // The pop comes before the push, so Op 3 makes the saved parent current and keeps it
        // saved. If mesh 2's link has Op 2, mesh 1 is saved, and a later link with Op 1 hangs its
        // mesh from mesh 1. A pop on an empty stack keeps the previous mesh as the parent.
        if ((link.Op & 1) && !stack.empty()) {
            parent = stack.back();
            stack.pop_back();
        }
        if (link.Op & 2) stack.push_back(parent);
        // The parent is always a lower index, so its matrix is already set. The link's offset is
        // taken in the parent's frame, and the mesh's own rotation is applied after it.
        world[i] = world[parent] * Matrix34::Translation(link.Dx, link.Dy, link.Dz) * rotation(i);
        parent = i;
    }
    return world;
}

Pose PoseAtKeyframe(const PreviewModel& model, const WorkAnimation& w, int32_t k, int32_t frame) {
    Pose pose;
    pose.Frame = frame;
    // A k out of range still gives a pose: DecodeKeyframe returns zeros, and Keyframe -1 marks the
    // result as the bind pose.
    pose.Keyframe = k >= 0 && k < KeyframesHeld(w) ? k : -1;
    const Keyframe key = DecodeKeyframe(w, k, model.Meshes.size());
    pose.StoredBox = key.StoredBox;
    pose.Meshes = PoseMeshes(
        model, {double(key.Offset[0]), double(key.Offset[1]), double(key.Offset[2])}, key.Angles);
    return pose;
}

Pose PoseAt(const PreviewModel& model, const WorkAnimation& w, int32_t f) {
    Pose pose;
    const int32_t frames = PlayedFrames(w.Animation);
    pose.Frame = std::clamp(f, 0, frames - 1);
    const int32_t held = KeyframesHeld(w);
    if (held == 0) {
        pose.Meshes = PoseMeshes(model, {0, 0, 0}, {});
        return pose;
    }
    const int32_t rate = FrameRateOf(w.Animation);
    // At rate 4 with 3 keyframes held, frame 6 gives k = 1, next = 2 and Weight 2/4 = 0.5. With 2
    // held, frame 6 gives next = k = 1 and Weight 0. Frame 9 gives k = 2, which clamps to 1 with
    // Weight 0, so frames past the held keyframes keep the last one.
    const int32_t k = pose.Frame / rate;
    pose.Keyframe = std::min(k, held - 1);
    const int32_t next = std::min(pose.Keyframe + 1, held - 1);
    pose.Weight = k == pose.Keyframe && next != k ? double(pose.Frame % rate) / rate : 0.0;

    if (pose.Weight == 0) return PoseAtKeyframe(model, w, pose.Keyframe, pose.Frame);
    const size_t n = model.Meshes.size();
    const Keyframe a = DecodeKeyframe(w, pose.Keyframe, n);
    // StoredBox is taken from the earlier keyframe and is not blended.
    pose.StoredBox = a.StoredBox;
    const Keyframe b = DecodeKeyframe(w, next, n);
    const double t = pose.Weight;
    std::array<double, 3> offset;
    for (size_t i = 0; i < 3; ++i) offset[i] = a.Offset[i] + (b.Offset[i] - a.Offset[i]) * t;
    std::vector<MeshAngles> angles(n);
    for (size_t i = 0; i < n; ++i) {
        angles[i].X = BlendAngle(a.Angles[i].X, b.Angles[i].X, t);
        angles[i].Y = BlendAngle(a.Angles[i].Y, b.Angles[i].Y, t);
        angles[i].Z = BlendAngle(a.Angles[i].Z, b.Angles[i].Z, t);
    }
    pose.Meshes = PoseMeshes(model, offset, angles);
    return pose;
}

Box PosedBox(const PreviewModel& model, const Pose& pose) {
    Box box;
    // A pose with fewer matrices than meshes boxes only the meshes it has; with no vertices the
    // box stays Empty.
    const size_t n = std::min(model.Meshes.size(), pose.Meshes.size());
    for (size_t i = 0; i < n; ++i) {
        for (const MeshVertex& v : model.Meshes[i].Vertices) {
            const auto p = pose.Meshes[i].Apply(v.X, v.Y, v.Z);
            box.Add(p[0], p[1], p[2]);
        }
    }
    return box;
}

Box AnimationBox(const PreviewModel& model, const WorkAnimation& w) {
    // The corners of each mesh's own box, posed: a little larger than the posed vertices, and
    // eight points a mesh whatever its size.
    std::vector<Box> local(model.Meshes.size());
    for (size_t i = 0; i < local.size(); ++i)
        for (const MeshVertex& v : model.Meshes[i].Vertices) local[i].Add(v.X, v.Y, v.Z);
    Box box;
    // Only keyframes that are both held and reached by the frames are framed. When none is held,
    // one is still posed, and DecodeKeyframe turns it into the bind pose.
    const int32_t keyframes = std::max(1, std::min(KeyframesHeld(w), KeyframesNeeded(w.Animation)));
    const int32_t rate = FrameRateOf(w.Animation);
    const int32_t posed = std::min(keyframes, kFramingKeyframes);
    for (int32_t n = 0; n < posed; ++n) {
        // Spread evenly from the first keyframe to the last, in 64 bits so that n x (keyframes -
        // 1) cannot overflow. With 1000 keyframes, n = 0 poses keyframe 0 and n = 127 poses 999.
        const int32_t k =
            posed == 1 ? 0 : static_cast<int32_t>(int64_t{n} * (keyframes - 1) / (posed - 1));
        const Pose pose = PoseAtKeyframe(model, w, k,
                                         static_cast<int32_t>(std::min<int64_t>(
                                             int64_t{k} * rate, PlayedFrames(w.Animation) - 1)));
        for (size_t i = 0; i < local.size(); ++i) {
            const Box& l = local[i];
            // A mesh with no vertices has no box and adds nothing.
            if (l.Empty) continue;
            for (int c = 0; c < 8; ++c) {
                const auto p = pose.Meshes[i].Apply(
                    c & 1 ? l.MaxX : l.MinX, c & 2 ? l.MaxY : l.MinY, c & 4 ? l.MaxZ : l.MinZ);
                box.Add(p[0], p[1], p[2]);
            }
        }
    }
    return box;
}
