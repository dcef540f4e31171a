#include "gltf/rotation.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Below this a quaternion component counts as zero. The smallest turn either form can store
// moves a component by 7.7e-4, and a float carries about 6e-8.
constexpr double kZero = 1e-5;
// Where cos X is this small, X is a quarter turn (the nearest stored X is 6e-3 away).
constexpr double kGimbal = 1e-4;

Quaternion AboutAxis(int32_t axis, double angle) {
    Quaternion q;
    const double s = std::sin(angle / 2);
    (axis == 0 ? q.X : axis == 1 ? q.Y : q.Z) = s;
    q.W = std::cos(angle / 2);
    return q;
}

int32_t Wrap(int64_t units, int32_t turn) {
    return static_cast<int32_t>(((units % turn) + turn) % turn);
}

int32_t UnitsOfAngle(double radians, int32_t turn) {
    return Wrap(std::llround(radians / kTwoPi * turn), turn);
}

int32_t CircularDistance(int32_t a, int32_t b) {
    const int32_t d = std::abs(a - b) % kThreeAxisUnits;
    return std::min(d, kThreeAxisUnits - d);
}

int32_t Distance(const AxisUnits& a, const AxisUnits& b) {
    return CircularDistance(a.X, b.X) + CircularDistance(a.Y, b.Y) + CircularDistance(a.Z, b.Z);
}

// The row-major rotation matrix of a unit quaternion.
std::array<double, 9> MatrixOf(const Quaternion& q) {
    const double x = q.X, y = q.Y, z = q.Z, w = q.W;
    return {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
            2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
            2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
}

// The three-axis angles of q nearest previous. R = Ry Rx Rz gives m12 = -sin X,
// m02 = sin Y cos X, m22 = cos Y cos X, m10 = cos X sin Z, m11 = cos X cos Z.
AxisUnits NearestAxisUnits(const Quaternion& q, const AxisUnits& previous) {
    const auto m = MatrixOf(q);
    const double cx = std::hypot(m[2], m[8]);
    const double x = std::atan2(-m[5], cx);
    const int32_t n = kThreeAxisUnits;
    if (cx < kGimbal) {
        // Only Y - Z (X up) or Y + Z (X down) is fixed: keep the previous Y.
        const double y = previous.Y * kTwoPi / n;
        const double z = m[5] < 0 ? y - std::atan2(m[1], m[0]) : std::atan2(-m[1], m[0]) - y;
        return {UnitsOfAngle(x, n), previous.Y, UnitsOfAngle(z, n)};
    }
    const double y = std::atan2(m[2], m[8]);
    const double z = std::atan2(m[3], m[4]);
    const AxisUnits first{UnitsOfAngle(x, n), UnitsOfAngle(y, n), UnitsOfAngle(z, n)};
    const AxisUnits second{UnitsOfAngle(kTwoPi / 2 - x, n), UnitsOfAngle(y + kTwoPi / 2, n),
                           UnitsOfAngle(z + kTwoPi / 2, n)};
    return Distance(second, previous) < Distance(first, previous) ? second : first;
}

}  // namespace

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    return {a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y,
            a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
            a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W,
            a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z};
}

RotationWords ReadRotationWords(const int16_t* words, size_t available) {
    RotationWords r;
    if (available < 1) return r;
    r.Words[0] = static_cast<uint16_t>(words[0]);
    if ((r.Words[0] >> 14) != 0) {
        r.Count = 1;
        return r;
    }
    if (available < 2) return r;
    r.Words[1] = static_cast<uint16_t>(words[1]);
    r.Count = 2;
    return r;
}

AxisUnits ThreeAxisUnits(const RotationWords& r) {
    return {(r.Words[0] >> 4) & 0x3FF, ((r.Words[0] & 0xF) << 6) | (r.Words[1] >> 10),
            r.Words[1] & 0x3FF};
}

RotationWords ThreeAxisWords(const AxisUnits& a) {
    RotationWords r;
    r.Count = 2;
    r.Words[0] = static_cast<uint16_t>(((a.X & 0x3FF) << 4) | ((a.Y & 0x3FF) >> 6));
    r.Words[1] = static_cast<uint16_t>(((a.Y & 0x3F) << 10) | (a.Z & 0x3FF));
    return r;
}

RotationWords SingleAxisWords(int32_t axis, int32_t angle) {
    RotationWords r;
    r.Count = 1;
    r.Words[0] = static_cast<uint16_t>(((axis + 1) << 14) | (angle & 0x0FFF));
    return r;
}

Quaternion QuaternionOf(const RotationWords& r) {
    if (r.Count == 1) {
        const int32_t axis = (r.Words[0] >> 14) - 1;
        return AboutAxis(axis, (r.Words[0] & 0x0FFF) * kTwoPi / kSingleAxisUnits);
    }
    if (r.Count != 2) return Quaternion{};
    const AxisUnits a = ThreeAxisUnits(r);
    const double unit = kTwoPi / kThreeAxisUnits;
    return Multiply(Multiply(AboutAxis(1, a.Y * unit), AboutAxis(0, a.X * unit)),
                    AboutAxis(2, a.Z * unit));
}

Quaternion QuaternionOfMatrix(const std::array<double, 9>& m) {
    // From the largest of w, x, y, z, so that nothing is divided by a number near zero.
    const double trace = m[0] + m[4] + m[8];
    Quaternion q;
    if (trace > 0) {
        const double s = 2 * std::sqrt(1 + trace);
        q = {(m[7] - m[5]) / s, (m[2] - m[6]) / s, (m[3] - m[1]) / s, s / 4};
    } else if (m[0] > m[4] && m[0] > m[8]) {
        const double s = 2 * std::sqrt(1 + m[0] - m[4] - m[8]);
        q = {s / 4, (m[1] + m[3]) / s, (m[2] + m[6]) / s, (m[7] - m[5]) / s};
    } else if (m[4] > m[8]) {
        const double s = 2 * std::sqrt(1 + m[4] - m[0] - m[8]);
        q = {(m[1] + m[3]) / s, s / 4, (m[5] + m[7]) / s, (m[2] - m[6]) / s};
    } else {
        const double s = 2 * std::sqrt(1 + m[8] - m[0] - m[4]);
        q = {(m[2] + m[6]) / s, (m[5] + m[7]) / s, s / 4, (m[3] - m[1]) / s};
    }
    return q;
}

// glTF's axes are the .wad's turned half a turn about Z: conjugating by that turn negates the
// X and Y parts.
Quaternion ToGltfAxes(const Quaternion& q) { return {-q.X, -q.Y, q.Z, q.W}; }
Quaternion FromGltfAxes(const Quaternion& q) { return {-q.X, -q.Y, q.Z, q.W}; }

namespace {

// q as a unit quaternion turning at most half a turn (W >= 0).
Quaternion Normalized(const Quaternion& in) {
    const double norm = std::sqrt(in.X * in.X + in.Y * in.Y + in.Z * in.Z + in.W * in.W);
    Quaternion q = norm > 0 ? Quaternion{in.X / norm, in.Y / norm, in.Z / norm, in.W / norm}
                            : Quaternion{};
    if (q.W < 0) q = {-q.X, -q.Y, -q.Z, -q.W};
    return q;
}

int32_t AngleOfUnit(const Quaternion& q, int32_t axis) {
    const double v = axis == 0 ? q.X : axis == 1 ? q.Y : q.Z;
    return UnitsOfAngle(2 * std::atan2(v, q.W), kSingleAxisUnits);
}

}  // namespace

RotationWords WordsOf(const Quaternion& in, const AxisUnits& previous) {
    const Quaternion q = Normalized(in);
    const std::array<double, 3> v{q.X, q.Y, q.Z};
    int32_t turning = 0, axis = -1;
    for (int32_t i = 0; i < 3; ++i) {
        if (std::fabs(v[static_cast<size_t>(i)]) >= kZero) {
            ++turning;
            axis = i;
        }
    }
    if (turning == 1) return SingleAxisWords(axis, AngleOfUnit(q, axis));
    return ThreeAxisWords(NearestAxisUnits(q, previous));
}

AxisUnits NearestUnits(const Quaternion& q, const AxisUnits& previous) {
    return NearestAxisUnits(Normalized(q), previous);
}

int32_t AngleAbout(const Quaternion& q, int32_t axis) { return AngleOfUnit(Normalized(q), axis); }

bool TurnsAboutOnly(const Quaternion& in, int32_t axis) {
    const Quaternion q = Normalized(in);
    const std::array<double, 3> v{q.X, q.Y, q.Z};
    for (int32_t i = 0; i < 3; ++i)
        if (i != axis && std::fabs(v[static_cast<size_t>(i)]) >= kZero) return false;
    return true;
}

AxisUnits UnitsOf(const RotationWords& r) {
    if (r.Count == 2) return ThreeAxisUnits(r);
    AxisUnits a;
    if (r.Count != 1) return a;
    const int32_t angle = Wrap(std::llround((r.Words[0] & 0x0FFF) / 4.0), kThreeAxisUnits);
    const int32_t axis = (r.Words[0] >> 14) - 1;
    (axis == 0 ? a.X : axis == 1 ? a.Y : a.Z) = angle;
    return a;
}
