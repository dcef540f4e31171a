// Posing: the skeleton walk, both rotation forms, interpolation between keyframes, clamping,
// and the box of generated figures against the boxes their keyframes store.

#include <cmath>

#include "anim/load.h"
#include "anim/working.h"
#include "generator/generator.h"
#include "test_preview_support.h"

using namespace previewtest;

namespace {

std::array<double, 3> Translation(const Matrix34& m) {
    return {m.M[3], m.M[7], m.M[11]};
}

// Word 0x4000 | units: about X; 0x8000: about Y; 0xC000: about Z (4096 a turn).
constexpr int16_t AboutX(int units) {
    return static_cast<int16_t>(0x4000 | units);
}
constexpr int16_t AboutY(int units) {
    return static_cast<int16_t>(0x8000 | units);
}
constexpr int16_t AboutZ(int units) {
    return static_cast<int16_t>(0xC000 | units);
}

}  // namespace

TEST(PreviewPose, SkeletonStackWalk) {
    struct Case {
        const char* Name;
        std::vector<SkeletonLink> Links;
        std::vector<std::array<double, 3>> Origins;  // of meshes 0..n-1, worked out by hand
    };
    const std::vector<Case> cases = {
        {"chain", {{0, 10, 0, 0}, {0, 0, 20, 0}}, {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}},
        // Mesh 1 pushes mesh 0; mesh 3 pops it, so it hangs from mesh 0, not mesh 2.
        {"push then pop",
         {{2, 10, 0, 0}, {0, 0, 5, 0}, {1, 0, 0, 7}},
         {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 0, 7}}},
        // Op 3 pops mesh 0 and pushes it again: meshes 3 and 4 both hang from mesh 0.
        {"pop and push",
         {{2, 1, 0, 0}, {0, 0, 1, 0}, {3, 2, 0, 0}, {1, 3, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 0, 0}}},
        // A pop with nothing on the stack keeps the current parent.
        {"pop of an empty stack", {{1, 4, 0, 0}, {1, 0, 0, 6}}, {{0, 0, 0}, {4, 0, 0}, {4, 0, 6}}},
        // Links missing from the set hang the meshes at their parent's origin.
        {"missing links", {{0, 3, 0, 0}}, {{0, 0, 0}, {3, 0, 0}, {3, 0, 0}}},
    };
    for (const Case& c : cases) {
        const PreviewModel model = PointModel(c.Origins.size(), c.Links);
        const std::vector<Matrix34> world = PoseMeshes(model, {100, -200, 300}, {});
        ASSERT_EQ(world.size(), c.Origins.size()) << c.Name;
        for (size_t i = 0; i < world.size(); ++i) {
            const std::array<double, 3> want = {100 + c.Origins[i][0], -200 + c.Origins[i][1],
                                                300 + c.Origins[i][2]};
            EXPECT_EQ(Translation(world[i]), want) << c.Name << ", mesh " << i;
        }
    }
}

TEST(PreviewPose, ParentRotationTurnsTheChildsJointAndRotationsCompose) {
    // Mesh 0 turned a quarter about Y; mesh 1 at joint (10, 0, 0), turned a quarter about X.
    const PreviewModel model = PointModel(2, {{0, 10, 0, 0}});
    const WorkAnimation w =
        KeyframedAnimation(1, 1, 11, {{0, 0, 0, 0, 0, 0, 5, 6, 7, AboutY(1024), AboutX(1024)}});
    const Pose pose = PoseAt(model, w, 0);
    ASSERT_EQ(pose.Meshes.size(), 2u);
    // Ry(90) = [[0,0,1],[0,1,0],[-1,0,0]]: the joint (10,0,0) goes to (0,0,-10).
    ExpectMatrix(pose.Meshes[0], {0, 0, 1, 5, 0, 1, 0, 6, -1, 0, 0, 7}, "mesh 0");
    // Ry(90) x Rx(90) = [[0,1,0],[0,0,-1],[-1,0,0]].
    ExpectMatrix(pose.Meshes[1], {0, 1, 0, 5, 0, 0, -1, 6, -1, 0, 0, -3}, "mesh 1");
}

TEST(PreviewPose, RotationForms) {
    struct Case {
        const char* Name;
        std::vector<int16_t> Words;
        std::array<double, 9> Rotation;  // row-major 3 x 3
    };
    const std::array<double, 9> rx90 = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    const std::array<double, 9> ry90 = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    const std::array<double, 9> rz90 = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<Case> cases = {
        {"X, 4096 a turn", {AboutX(1024)}, rx90},
        {"Y, 4096 a turn", {AboutY(1024)}, ry90},
        {"Z, 4096 a turn", {AboutZ(1024)}, rz90},
        {"Z half a turn", {AboutZ(2048)}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
        // Two words: X in bits 4..13 of A, Y in A's low 4 bits and B's top 6, Z in B's low 10.
        {"X, 1024 a turn", {256 << 4, 0}, rx90},
        {"Y, 1024 a turn", {256 >> 6, 0}, ry90},
        {"Z, 1024 a turn", {0, 256}, rz90},
        // Ry(90) x Rx(90): turned about X first, then Y.
        {"X and Y, 1024 a turn", {(256 << 4) | (256 >> 6), 0}, {0, 1, 0, 0, 0, -1, -1, 0, 0}},
        // Ry(90) x Rx(90) x Rz(90).
        {"all three", {(256 << 4) | (256 >> 6), 256}, {1, 0, 0, 0, 0, -1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        const std::array<double, 9>& want = c.Rotation;
        std::vector<int16_t> slot = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        slot.insert(slot.end(), c.Words.begin(), c.Words.end());
        const WorkAnimation w = KeyframedAnimation(1, 1, static_cast<uint8_t>(slot.size()), {slot});
        const Pose pose = PoseAt(PointModel(1, {}), w, 0);
        ASSERT_EQ(pose.Meshes.size(), 1u);
        ExpectMatrix(pose.Meshes[0],
                     {want[0], want[1], want[2], 0, want[3], want[4], want[5], 0, want[6], want[7],
                      want[8], 0},
                     c.Name);
    }
}

TEST(PreviewPose, TwoWordYTakesItsLowBitsFromTheSecondWord) {
    // Y = 160 units of 1024 (56.25 degrees): 2 in A's low bits, 32 in B's top six bits.
    const WorkAnimation w = KeyframedAnimation(
        1, 1, 11, {{0, 0, 0, 0, 0, 0, 0, 0, 0, 2, static_cast<int16_t>(0x8000)}});
    const double c = std::cos(56.25 / 180 * 3.141592653589793),
                 s = std::sin(56.25 / 180 * 3.141592653589793);
    ExpectMatrix(PoseAt(PointModel(1, {}), w, 0).Meshes[0], {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0},
                 "Y = 160");
}

TEST(PreviewPose, InterpolatesHalfwayTheShortestWay) {
    // Rate 2: frame 1 lies halfway between keyframes 0 and 1.
    const PreviewModel model = PointModel(2, {{0, 0, 100, 0}});
    const WorkAnimation w =
        KeyframedAnimation(3, 2, 11,
                           {{0, 0, 0, 0, 0, 0, 0, 0, 0, AboutX(0), AboutY(4096 - 228)},
                            {0, 0, 0, 0, 0, 0, 100, -50, 20, AboutX(1024), AboutY(228)}});
    const Pose pose = PoseAt(model, w, 1);
    EXPECT_EQ(pose.Keyframe, 0);
    EXPECT_DOUBLE_EQ(pose.Weight, 0.5);
    // Mesh 0: offset halfway, 45 degrees about X.
    const double h = std::sqrt(0.5);
    ExpectMatrix(pose.Meshes[0], {1, 0, 0, 50, 0, h, -h, -25, 0, h, h, 10}, "mesh 0");
    // Mesh 1: from -20 to +20 degrees about Y passes 0, not 180: no turn of its own.
    EXPECT_NEAR(pose.Meshes[1].M[0], 1, 1e-9);
    EXPECT_NEAR(pose.Meshes[1].M[2], 0, 1e-9);
    // Its joint (0, 100, 0) turned 45 degrees about X: (0, 100 h, 100 h) past the offset.
    EXPECT_NEAR(pose.Meshes[1].M[7], -25 + 100 * h, 1e-9);
    EXPECT_NEAR(pose.Meshes[1].M[11], 10 + 100 * h, 1e-9);
}

TEST(PreviewPose, ClampsFramesAndKeyframesToWhatIsHeld) {
    const std::vector<int16_t> k0 = {1, 2, 3, 4, 5, 6, 10, 0, 0};
    const std::vector<int16_t> k1 = {7, 8, 9, 10, 11, 12, 20, 0, 0};
    struct Case {
        const char* Name;
        WorkAnimation Anim;
        int32_t Frame;
        int32_t WantFrame, WantKeyframe;
        double WantX;
    };
    WorkAnimation cut = KeyframedAnimation(9, 2, 9, {k0, k1});  // needs 5 keyframes, holds 2
    WorkAnimation partial = KeyframedAnimation(3, 1, 9, {k0, k1});
    partial.KeyframeWordCount = 9 + 4;  // the second slot is cut short: not held
    WorkAnimation none = KeyframedAnimation(3, 1, 0, {});
    WorkAnimation rateZero = KeyframedAnimation(3, 0, 9, {k0, k1});
    const std::vector<Case> cases = {
        {"frame past the end", KeyframedAnimation(3, 1, 9, {k0, k1, k1}), 50, 2, 2, 20},
        {"negative frame", KeyframedAnimation(3, 1, 9, {k0, k1, k1}), -4, 0, 0, 10},
        {"keyframes missing at the end", cut, 8, 8, 1, 20},
        {"between the last held and a missing one", cut, 3, 3, 1, 20},
        {"a slot cut short", partial, 2, 2, 0, 10},
        {"no keyframe slots", none, 1, 1, -1, 0},
        {"frame rate 0 counts as 1", rateZero, 1, 1, 1, 20},
    };
    for (const Case& c : cases) {
        const Pose pose = PoseAt(PointModel(1, {}), c.Anim, c.Frame);
        EXPECT_EQ(pose.Frame, c.WantFrame) << c.Name;
        EXPECT_EQ(pose.Keyframe, c.WantKeyframe) << c.Name;
        EXPECT_EQ(pose.Weight, 0.0) << c.Name;
        ASSERT_EQ(pose.Meshes.size(), 1u) << c.Name;
        EXPECT_EQ(pose.Meshes[0].M[3], c.WantX) << c.Name;
    }
}

TEST(PreviewPose, SlotsTooShortForTheirRotationsLeaveTheRestUnturned) {
    // KeyframeSize 10 holds one rotation word; mesh 0 is turned and mesh 1 is not.
    const WorkAnimation w =
        KeyframedAnimation(1, 1, 10, {{0, 0, 0, 0, 0, 0, 0, 0, 0, AboutZ(1024)}});
    const Pose pose = PoseAt(PointModel(2, {{0, 0, 0, 0}}), w, 0);
    ExpectMatrix(pose.Meshes[0], {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, "mesh 0");
    ExpectMatrix(pose.Meshes[1], {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, "mesh 1 (parent's only)");
    // A two-word rotation whose second word lies past the slot is not read at all.
    const WorkAnimation cut = KeyframedAnimation(1, 1, 10, {{0, 0, 0, 0, 0, 0, 0, 0, 0, 256 << 4}});
    ExpectMatrix(PoseAt(PointModel(1, {}), cut, 0).Meshes[0], Matrix34{}.M, "cut two-word form");
}

// Every keyframe of every generated figure: the box of its posed vertices is the box it stores.
TEST(PreviewPose, GeneratedFiguresMatchTheirStoredBoxes) {
    for (const int32_t detail : {1, 3}) {
        for (const uint32_t seed : {1u, 4u, 9u}) {
            SetShape shape;
            shape.Seed = seed;
            shape.Moveables = 7;
            shape.MaxAnimsPerMoveable = 12;
            shape.FigureDetail = detail;
            const WadObjectSet wad = GenerateObjectSet(shape).WadData;
            int32_t checked = 0;
            for (int32_t m = 0; m < wad.NumMoveables; ++m) {
                WorkingSet ws;
                LoadAnimations(ws, wad, m, SampleToInfoTable{}, SoundNameTable{});
                const PreviewModel model = DecodeModel(wad, m);
                for (int32_t p = 0; p < ws.NumWorkAnims; ++p) {
                    const WorkAnimation& w = *WorkAnimAt(ws, p);
                    ASSERT_GT(KeyframesHeld(w), 0);
                    for (int32_t k = 0; k < KeyframesHeld(w); ++k) {
                        const Pose pose = PoseAtKeyframe(model, w, k, 0);
                        const Box b = PosedBox(model, pose);
                        const std::array<double, 6> got = {b.MinX, b.MaxX, b.MinY,
                                                           b.MaxY, b.MinZ, b.MaxZ};
                        for (size_t i = 0; i < 6; ++i)
                            ASSERT_NEAR(got[i], pose.StoredBox[i], 0.5 + 1e-9)
                                << "seed " << seed << " detail " << detail << " moveable " << m
                                << " animation " << p << " keyframe " << k << " value " << i;
                        ++checked;
                    }
                }
            }
            EXPECT_GT(checked, 20) << "seed " << seed;
        }
    }
}

TEST(PreviewPose, AnimationBoxHoldsEveryKeyframesPose) {
    SetShape shape;
    shape.Moveables = 2;
    shape.MaxAnimsPerMoveable = 3;
    shape.FigureDetail = 1;
    const WadObjectSet wad = GenerateObjectSet(shape).WadData;
    WorkingSet ws;
    LoadAnimations(ws, wad, 0, SampleToInfoTable{}, SoundNameTable{});
    const PreviewModel model = DecodeModel(wad, 0);
    const WorkAnimation& w = *WorkAnimAt(ws, 0);
    const Box all = AnimationBox(model, w);
    ASSERT_FALSE(all.Empty);
    for (int32_t f = 0; f < PlayedFrames(w.Animation); ++f) {
        const Pose pose = PoseAt(model, w, f);
        if (pose.Weight != 0) continue;  // between keyframes a limb may pass a little outside
        const Box b = PosedBox(model, pose);
        EXPECT_LE(all.MinX, b.MinX);
        EXPECT_GE(all.MaxX, b.MaxX);
        EXPECT_LE(all.MinY, b.MinY);
        EXPECT_GE(all.MaxY, b.MaxY);
        EXPECT_LE(all.MinZ, b.MinZ);
        EXPECT_GE(all.MaxZ, b.MaxZ);
    }
}

// An animation of very many keyframes (as a hostile set may claim) is framed from a spread of
// them that always takes in the first and the last.
TEST(PreviewPose, AnimationBoxOfManyKeyframesTakesInTheFirstAndTheLast) {
    constexpr int32_t kKeyframes = 1000;
    std::vector<std::vector<int16_t>> slots;
    for (int32_t k = 0; k < kKeyframes; ++k)
        slots.push_back(
            {0, 0, 0, 0, 0, 0, static_cast<int16_t>(k * 3), 0, static_cast<int16_t>(-k)});
    const WorkAnimation w = KeyframedAnimation(kKeyframes, 1, 11, slots);
    const Box box = AnimationBox(PointModel(1, {}), w);
    ASSERT_FALSE(box.Empty);
    EXPECT_DOUBLE_EQ(box.MinX, 0);
    EXPECT_DOUBLE_EQ(box.MaxX, 3 * (kKeyframes - 1));
    EXPECT_DOUBLE_EQ(box.MinZ, -(kKeyframes - 1));
    EXPECT_DOUBLE_EQ(box.MaxZ, 0);
}
