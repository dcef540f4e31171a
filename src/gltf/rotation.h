#pragma once

// The rotation words of a keyframe as quaternions and back. A mesh's rotation is stored either
// as one word about a single axis (4096 units a turn) or as two words holding X, Y and Z
// (1024 units a turn) applied as Ry x Rx x Rz. Quaternions here are in the .wad's own axes;
// ToGltfAxes turns them into glTF's, whose (x, y, z) is the .wad's (-x, -y, z).

#include <array>
#include <cstddef>
#include <cstdint>

struct Quaternion {
    double X = 0, Y = 0, Z = 0, W = 1;
};

// One mesh's rotation as stored: Words[0..Count) of a keyframe slot.
struct RotationWords {
    int32_t Count = 0;  // 1: single axis, 2: three axes, 0: not held (no rotation)
    std::array<uint16_t, 2> Words{};

    bool operator==(const RotationWords& o) const {
        return Count == o.Count && (Count < 1 || Words[0] == o.Words[0]) &&
               (Count < 2 || Words[1] == o.Words[1]);
    }
};

// The three-axis angles in 1024ths of a turn, each 0..1023.
struct AxisUnits {
    int32_t X = 0, Y = 0, Z = 0;
};

constexpr int32_t kThreeAxisUnits = 1024;
constexpr int32_t kSingleAxisUnits = 4096;

// Reads the rotation at words[0..available): two words when the top two bits of the first are
// 00, else one. Count 0 when the slot ends first.
RotationWords ReadRotationWords(const int16_t* words, size_t available);

AxisUnits ThreeAxisUnits(const RotationWords& r);
RotationWords ThreeAxisWords(const AxisUnits& a);
// axis 0, 1, 2 = X, Y, Z; angle in 4096ths of a turn.
RotationWords SingleAxisWords(int32_t axis, int32_t angle);

// a then b (the Hamilton product a x b).
Quaternion Multiply(const Quaternion& a, const Quaternion& b);

// The exact rotation the words store (identity for Count 0).
Quaternion QuaternionOf(const RotationWords& r);
Quaternion ToGltfAxes(const Quaternion& q);
// The rotation of a row-major 3 x 3 matrix whose columns are orthonormal (a turn, no mirror).
Quaternion QuaternionOfMatrix(const std::array<double, 9>& m);
Quaternion FromGltfAxes(const Quaternion& q);

// The words for q: the single-axis form when q turns about one axis only, else the three-axis
// form whose Y, X, Z angles lie nearest previous (a mesh's angles in the keyframe before; where
// X is a quarter turn, Y is kept from previous and Z found from it).
RotationWords WordsOf(const Quaternion& q, const AxisUnits& previous);

// The three-axis angles nearest to a rotation, for use as the next keyframe's previous.
AxisUnits UnitsOf(const RotationWords& r);

// q's own words in a given form: the three-axis angles nearest previous, or the angle about
// one axis (0, 1, 2 = X, Y, Z) in 4096ths of a turn, whatever else q turns about.
AxisUnits NearestUnits(const Quaternion& q, const AxisUnits& previous);
int32_t AngleAbout(const Quaternion& q, int32_t axis);
// Whether q turns about that axis alone (or not at all), as WordsOf tells the single-axis form.
bool TurnsAboutOnly(const Quaternion& q, int32_t axis);
