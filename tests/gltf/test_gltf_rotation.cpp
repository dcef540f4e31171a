// The two stored forms of a mesh rotation as quaternions and back, on hand-made rotations:
// every axis, the quarter turns where the three-axis form has two answers, and the glTF axes.

#include <gtest/gtest.h>

#include <cmath>

#include "gltf/rotation.h"
#include "preview/pose.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

std::array<double, 9> MatrixOf(const Quaternion& q) {
    const double x = q.X, y = q.Y, z = q.Z, w = q.W;
    return {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
            2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
            2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
}

// The preview's matrix for the same words: the rotation the quaternion must equal.
Matrix34 PreviewMatrix(const RotationWords& r) {
    MeshAngles a;
    if (r.Count == 1) {
        const double angle = (r.Words[0] & 0x0FFF) * kTwoPi / 4096;
        const int axis = r.Words[0] >> 14;
        (axis == 1 ? a.X : axis == 2 ? a.Y : a.Z) = angle;
    } else {
        const AxisUnits u = ThreeAxisUnits(r);
        a = {u.X * kTwoPi / 1024, u.Y * kTwoPi / 1024, u.Z * kTwoPi / 1024};
    }
    return RotationMatrix(a);
}

Quaternion AsFloats(const Quaternion& q) {
    return {double(float(q.X)), double(float(q.Y)), double(float(q.Z)), double(float(q.W))};
}

struct Case {
    const char* What;
    RotationWords Words;
    bool KeepsForm;  // false: a three-axis word of a turn about one axis comes back single-axis
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (int axis = 0; axis < 3; ++axis)
        for (int angle : {1, 1024, 2048, 3072, 4095, 1234})
            cases.push_back({"single axis", SingleAxisWords(axis, angle), true});
    const AxisUnits three[] = {
        {10, 20, 30},    {256, 100, 200},  // X a quarter turn up: Y and Z trade
        {768, 100, 200},                   // and down
        {255, 3, 1000},  {257, 1023, 1},   {512, 512, 512}, {100, 256, 768}, {1, 1, 0},
        {700, 900, 40},
    };
    for (const AxisUnits& u : three) cases.push_back({"three axes", ThreeAxisWords(u), true});
    cases.push_back({"three-axis word about X only", ThreeAxisWords({5, 0, 0}), false});
    cases.push_back({"three-axis word about Z only", ThreeAxisWords({0, 0, 1000}), false});
    // Y and Z half a turn: half a turn about X.
    cases.push_back({"three-axis word of a half turn", ThreeAxisWords({0, 512, 512}), false});
    return cases;
}

TEST(GltfRotation, QuaternionsAreTheRotationsThePreviewDraws) {
    for (const Case& c : Cases()) {
        const auto m = MatrixOf(QuaternionOf(c.Words));
        const Matrix34 want = PreviewMatrix(c.Words);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m[size_t(i * 3 + j)], want.M[size_t(i * 4 + j)], 1e-12)
                    << c.What << " " << c.Words.Words[0] << "," << c.Words.Words[1];
    }
}

// A rotation matrix gives back its quaternion (up to sign) from every branch of the method:
// the preview's matrices of every case, half turns about each axis among them.
TEST(GltfRotation, MatricesGiveTheirQuaternionsBack) {
    for (const Case& c : Cases()) {
        const Quaternion q = QuaternionOf(c.Words);
        const Quaternion back = QuaternionOfMatrix(MatrixOf(q));
        const double dot = q.X * back.X + q.Y * back.Y + q.Z * back.Z + q.W * back.W;
        EXPECT_NEAR(std::fabs(dot), 1, 1e-12) << c.What;
        EXPECT_NEAR(back.X * back.X + back.Y * back.Y + back.Z * back.Z + back.W * back.W, 1, 1e-12);
    }
    for (int axis = 0; axis < 3; ++axis) {
        const Quaternion half = QuaternionOf(SingleAxisWords(axis, 2048));
        const Quaternion back = QuaternionOfMatrix(MatrixOf(half));
        EXPECT_NEAR(std::fabs(half.X * back.X + half.Y * back.Y + half.Z * back.Z + half.W * back.W), 1,
                    1e-12);
    }
}

TEST(GltfRotation, FloatQuaternionsGiveTheSameWordsBack) {
    for (const Case& c : Cases()) {
        const Quaternion q = AsFloats(QuaternionOf(c.Words));
        for (const AxisUnits& before : {UnitsOf(c.Words), AxisUnits{}}) {
            const RotationWords back = WordsOf(q, before);
            const auto got = MatrixOf(QuaternionOf(back));
            const auto want = MatrixOf(QuaternionOf(c.Words));
            for (size_t i = 0; i < 9; ++i)
                EXPECT_NEAR(got[i], want[i], 1e-9) << c.What << ": the same rotation";
        }
        const RotationWords back = WordsOf(q, UnitsOf(c.Words));
        if (c.KeepsForm)
            EXPECT_EQ(back, c.Words) << c.What << " " << c.Words.Words[0] << ","
                                     << c.Words.Words[1] << " came back as " << back.Words[0]
                                     << "," << back.Words[1];
        else
            EXPECT_EQ(back.Count, 1) << c.What;
    }
}

TEST(GltfRotation, TheBranchNearestThePreviousKeyframeIsChosen) {
    // X half a turn with Y, Z zero is also X 0, Y and Z half a turn.
    const Quaternion q = QuaternionOf(ThreeAxisWords({500, 3, 0}));
    const AxisUnits near{500, 3, 0}, far{12, 515, 512};
    const AxisUnits a = ThreeAxisUnits(WordsOf(q, near));
    const AxisUnits b = ThreeAxisUnits(WordsOf(q, far));
    EXPECT_EQ(a.X, 500);
    EXPECT_EQ(a.Y, 3);
    EXPECT_EQ(b.X, 12);
    EXPECT_EQ(b.Y, 515);
    EXPECT_EQ(b.Z, 512);
    // At a quarter turn of X the previous Y is kept and Z follows from it.
    const Quaternion up = QuaternionOf(ThreeAxisWords({256, 40, 60}));
    const AxisUnits kept = ThreeAxisUnits(WordsOf(up, {250, 100, 0}));
    EXPECT_EQ(kept.X, 256);
    EXPECT_EQ(kept.Y, 100);
    EXPECT_EQ(kept.Z, 120);  // Y - Z is what the rotation fixes
}

TEST(GltfRotation, GltfAxesTurnHalfATurnAboutZ) {
    // In glTF's axes the same turn is C R C with C = diag(-1, -1, 1).
    for (const Case& c : Cases()) {
        const auto r = MatrixOf(QuaternionOf(c.Words));
        const auto g = MatrixOf(ToGltfAxes(QuaternionOf(c.Words)));
        const double sign[3] = {-1, -1, 1};
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j)
                EXPECT_NEAR(g[i * 3 + j], sign[i] * sign[j] * r[i * 3 + j], 1e-12) << c.What;
        const Quaternion back = FromGltfAxes(ToGltfAxes(QuaternionOf(c.Words)));
        EXPECT_EQ(back.X, QuaternionOf(c.Words).X);
    }
}

TEST(GltfRotation, SlotsThatEndEarlyHoldNoRotation) {
    const int16_t threeAxisStart[] = {0x0010};
    EXPECT_EQ(ReadRotationWords(threeAxisStart, 1).Count, 0);
    EXPECT_EQ(ReadRotationWords(threeAxisStart, 0).Count, 0);
    const int16_t single[] = {int16_t(0x4000 | 100)};
    EXPECT_EQ(ReadRotationWords(single, 1).Count, 1);
    const Quaternion q = QuaternionOf(RotationWords{});
    EXPECT_EQ(q.W, 1);
}

}  // namespace
