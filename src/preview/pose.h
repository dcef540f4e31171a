#pragma once

// The pose of a moveable at one frame of an animation: a world matrix per mesh, from the
// animation's keyframes and the moveable's skeleton.

#include <array>
#include <cstdint>
#include <vector>

#include "anim/working.h"
#include "preview/model.h"

// Row-major 3 x 4: r00 r01 r02 tx, r10 r11 r12 ty, r20 r21 r22 tz.
struct Matrix34 {
    std::array<double, 12> M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

    static Matrix34 Identity() { return Matrix34{}; }
    static Matrix34 Translation(double x, double y, double z);
    Matrix34 operator*(const Matrix34& o) const;
    std::array<double, 3> Apply(double x, double y, double z) const;
};

// An axis-aligned box; Empty until a point is added.
struct Box {
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, MinZ = 0, MaxZ = 0;
    bool Empty = true;

    void Add(double x, double y, double z);
    void Add(const Box& o);
};

// Euler angles of one mesh in radians: the rotation is Ry x Rx x Rz.
struct MeshAngles {
    double X = 0, Y = 0, Z = 0;
};
Matrix34 RotationMatrix(const MeshAngles& a);

// One decoded keyframe.
struct Keyframe {
    std::array<int16_t, 6> StoredBox{};  // minX, maxX, minY, maxY, minZ, maxZ
    std::array<int16_t, 3> Offset{};
    std::vector<MeshAngles> Angles;  // one per mesh; rotations the slot does not hold are zero
};

// Frames the preview plays: FrameCount, and at least 1, so that an animation whose FrameEnd lies
// before its FrameStart still shows its first keyframe.
int32_t PlayedFrames(const WadAnimation& a);
// Keyframe slots w holds: its held words / KeyframeSize (0 for a KeyframeSize of 0).
int32_t KeyframesHeld(const WorkAnimation& w);
// Decodes keyframe k of w (k must be below KeyframesHeld) for numMeshes meshes.
Keyframe DecodeKeyframe(const WorkAnimation& w, int32_t k, size_t numMeshes);

struct Pose {
    int32_t Frame = 0;      // counted from 0 at FrameStart, clamped to the animation's frames
    int32_t Keyframe = -1;  // the keyframe at or before the frame; -1 = none held (bind pose)
    double Weight = 0;      // towards the next keyframe, 0 <= Weight < 1
    std::vector<Matrix34> Meshes;        // one per mesh of the model
    std::array<int16_t, 6> StoredBox{};  // of keyframe Keyframe (zero without keyframes)
};

// Poses model at frame f of w (frame 0 = FrameStart), interpolating the angles the shortest
// way and the offset linearly between the two keyframes around it; keyframe indexes are
// clamped to what w holds. Without keyframes every mesh takes its links only.
Pose PoseAt(const PreviewModel& model, const WorkAnimation& w, int32_t f);
// Poses model at keyframe k of w itself (k below KeyframesHeld), recording frame as its frame.
Pose PoseAtKeyframe(const PreviewModel& model, const WorkAnimation& w, int32_t k, int32_t frame);
// Walks the skeleton for one keyframe's offset and angles (the core of PoseAt).
std::vector<Matrix34> PoseMeshes(const PreviewModel& model, const std::array<double, 3>& offset,
                                 const std::vector<MeshAngles>& angles);

// The box of the posed vertices of every mesh.
Box PosedBox(const PreviewModel& model, const Pose& pose);
// The union of the posed boxes of the keyframes of w: frames the whole animation so that the
// camera does not move while it plays. At most kFramingKeyframes keyframes are posed, spread
// evenly from the first to the last, so a set claiming tens of thousands costs no more.
constexpr int32_t kFramingKeyframes = 128;
Box AnimationBox(const PreviewModel& model, const WorkAnimation& w);
