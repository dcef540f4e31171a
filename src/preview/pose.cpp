#include "preview/pose.h"

#include <algorithm>

Matrix34 Matrix34::Translation(double x, double y, double z) {
    Matrix34 m;
    m.M[3] = x;
    m.M[7] = y;
    m.M[11] = z;
    return m;
}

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

void Box::Add(const Box& o) {
    if (o.Empty) return;
    Add(o.MinX, o.MinY, o.MinZ);
    Add(o.MaxX, o.MaxY, o.MaxZ);
}

Matrix34 RotationMatrix(const MeshAngles&) {
    return Matrix34{};
}

int32_t FrameCount(const WadAnimation& a) {
    return std::max(1, a.FrameEnd() - a.FrameStart() + 1);
}

int32_t KeyframesHeld(const WorkAnimation&) {
    return 0;
}

Keyframe DecodeKeyframe(const WorkAnimation&, int32_t, size_t numMeshes) {
    Keyframe k;
    k.Angles.resize(numMeshes);
    return k;
}

Pose PoseAt(const PreviewModel& model, const WorkAnimation&, int32_t) {
    Pose p;
    p.Meshes.resize(model.Meshes.size());
    return p;
}

std::vector<Matrix34> PoseMeshes(const PreviewModel& model, const std::array<double, 3>&,
                                 const std::vector<MeshAngles>&) {
    return std::vector<Matrix34>(model.Meshes.size());
}

Box PosedBox(const PreviewModel&, const Pose&) {
    return Box{};
}

Box AnimationBox(const PreviewModel&, const WorkAnimation&) {
    return Box{};
}
