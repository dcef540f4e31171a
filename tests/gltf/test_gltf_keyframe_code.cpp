// The keyframe words as the file codes them against its floats: every kind of slot comes back
// exactly from the floats it was coded with, an edited pose fails the check word, and an
// unchanged keyframe costs nothing but its box and the check.

#include <gtest/gtest.h>

#include <vector>

#include "gltf/keyframe_code.h"

namespace {

Quaternion AsFloats(const Quaternion& q) {
    return {double(float(q.X)), double(float(q.Y)), double(float(q.Z)), double(float(q.W))};
}

// A slot: box, offset, then the given rotations' words, then extra words.
std::vector<int16_t> Slot(const std::vector<RotationWords>& rotations,
                          const std::vector<int16_t>& extra = {}, int16_t boxAt = 0) {
    std::vector<int16_t> s = {
        int16_t(-40 + boxAt), int16_t(41 + boxAt), -300, 2, -55, 60, 12, -700, 31000};
    for (const RotationWords& r : rotations)
        for (int32_t i = 0; i < r.Count; ++i) s.push_back(int16_t(r.Words[size_t(i)]));
    s.insert(s.end(), extra.begin(), extra.end());
    return s;
}

// The floats a file holds for slot: its offset and each of meshes rotations (identity past
// the slot), through float as the file stores them.
KeyframePose PoseOf(const std::vector<int16_t>& slot, size_t meshes) {
    KeyframePose p;
    p.Rotations.resize(meshes);
    if (slot.size() < 9) return p;
    p.Offset = {slot[6], slot[7], slot[8]};
    size_t at = 9;
    for (size_t i = 0; i < meshes; ++i) {
        const RotationWords r = ReadRotationWords(slot.data() + at, slot.size() - at);
        if (r.Count == 0) break;
        p.Rotations[i] = AsFloats(ToGltfAxes(QuaternionOf(r)));
        p.Rotations[i] = FromGltfAxes(p.Rotations[i]);
        at += size_t(r.Count);
    }
    return p;
}

TEST(GltfKeyframeCode, EverySlotComesBackExactlyFromItsFloats) {
    const RotationWords x = SingleAxisWords(0, 1000), y = SingleAxisWords(1, 4095),
                        z = SingleAxisWords(2, 7), zero = SingleAxisWords(1, 0);
    const RotationWords near = ThreeAxisWords({10, 20, 30}), far = ThreeAxisWords({700, 900, 40}),
                        up = ThreeAxisWords({256, 100, 200}), aboutX = ThreeAxisWords({5, 0, 0});
    const struct {
        const char* What;
        std::vector<int16_t> Slot;
        size_t Meshes;
    } cases[] = {
        {"single-axis rotations", Slot({x, y, z}), 3},
        {"three-axis rotations, either branch", Slot({near, far, up}), 3},
        {"forms the floats do not predict", Slot({zero, aboutX, far}), 3},
        {"words past the rotations", Slot({near, x}, {5, -6, 7}), 2},
        {"a slot that cuts a rotation off", Slot({x}, {int16_t(near.Words[0])}), 2},
        {"fewer rotations than meshes", Slot({near}), 4},
        {"no room for the offset", {1, 2, 3, 4, 5, 6, 7}, 2},
        {"an empty slot", {}, 2},
    };
    for (const auto& c : cases) {
        const KeyframePose pose = PoseOf(c.Slot, c.Meshes);
        // After no keyframe, and after keyframes whose meshes had other forms and branches.
        for (const std::vector<RotationWords>& history :
             {std::vector<RotationWords>{},
              std::vector<RotationWords>(c.Meshes, SingleAxisWords(1, 100)),
              std::vector<RotationWords>(c.Meshes, ThreeAxisWords({700, 900, 40}))}) {
            const std::vector<RotationGuess> predicted = PredictRotations(pose, history);
            // Coded after a keyframe of another box, as the second of two.
            const std::vector<int16_t> before = c.Slot.size() >= 6 ? Slot({}, {}, 9) : c.Slot;
            std::vector<int16_t> previous = c.Slot;
            std::copy(before.begin(),
                      before.begin() + ptrdiff_t(std::min<size_t>(6, c.Slot.size())),
                      previous.begin());
            for (const int16_t* prior : {static_cast<const int16_t*>(nullptr),
                                         static_cast<const int16_t*>(previous.data())}) {
                std::vector<int16_t> code;
                EncodeSlot(c.Slot.data(), prior, c.Slot.size(), pose, predicted, code);
                ASSERT_EQ(code.size(), c.Slot.size() + kCheckWords) << c.What;
                std::vector<int16_t> back(c.Slot.size(), 0x55);
                EXPECT_TRUE(
                    DecodeSlot(code.data(), prior, c.Slot.size(), pose, predicted, back.data()))
                    << c.What;
                EXPECT_EQ(back, c.Slot) << c.What;
            }
        }
    }
}

// Rotations the floats predict cost nothing: an unchanged keyframe's code is zero but for its
// box (against the keyframe before) and the check word. A mesh keeps its form and branch from
// the keyframe before; one without a keyframe before, stored in a form the floats do not
// guess, costs only the form's bits.
TEST(GltfKeyframeCode, PredictedWordsCodeAsZero) {
    const RotationWords aboutZ = ThreeAxisWords({0, 0, 100}), still = SingleAxisWords(1, 0);
    const std::vector<int16_t> slot =
        Slot({SingleAxisWords(0, 1000), ThreeAxisWords({10, 20, 30}),
              ThreeAxisWords({700, 900, 40}), aboutZ, still, aboutZ, still});
    const KeyframePose pose = PoseOf(slot, 7);
    const std::vector<RotationWords> before = {
        SingleAxisWords(0, 990), ThreeAxisWords({12, 20, 30}), ThreeAxisWords({701, 900, 40}),
        ThreeAxisWords({0, 0, 90}), SingleAxisWords(1, 5)};
    std::vector<int16_t> code;
    EncodeSlot(slot.data(), slot.data(), slot.size(), pose, PredictRotations(pose, before), code);
    // Without a keyframe before, a turn about Z alone guesses the single-axis form (3), the
    // identity the three-axis one.
    std::vector<int16_t> expected(slot.size(), 0);
    expected[slot.size() - 3] = int16_t(3 << 14);
    expected[slot.size() - 1] = int16_t(2 << 14);
    EXPECT_EQ(std::vector<int16_t>(code.begin(), code.end() - 1), expected);
}

// An edited pose: the words decoded against it are not the stored ones, and the check word
// says so, even where the new floats predict words of their own that match them exactly.
TEST(GltfKeyframeCode, AnEditedPoseFailsTheCheck) {
    const std::vector<int16_t> slot = Slot({SingleAxisWords(1, 300), ThreeAxisWords({10, 20, 30})});
    const KeyframePose pose = PoseOf(slot, 2);
    std::vector<int16_t> code;
    EncodeSlot(slot.data(), nullptr, slot.size(), pose, PredictRotations(pose, {}), code);
    const struct {
        const char* What;
        KeyframePose Pose;
    } edits[] = {
        {"a turn to another exact angle",
         PoseOf(Slot({SingleAxisWords(1, 512), ThreeAxisWords({10, 20, 30})}), 2)},
        {"a three-axis turn",
         PoseOf(Slot({SingleAxisWords(1, 300), ThreeAxisWords({10, 21, 30})}), 2)},
        {"a moved offset",
         [&] {
             KeyframePose p = pose;
             p.Offset[1] += 1;
             return p;
         }()},
    };
    for (const auto& e : edits) {
        std::vector<int16_t> back(slot.size());
        EXPECT_FALSE(DecodeSlot(code.data(), nullptr, slot.size(), e.Pose,
                                PredictRotations(e.Pose, {}), back.data()))
            << e.What;
        EXPECT_NE(back, slot) << e.What;
    }
}

}  // namespace

namespace {

// The export's guesses from the stored words are the import's from the floats, for rotations
// of every form after rotations of every form.
TEST(GltfKeyframeCode, GuessesFromStoredWordsAreTheGuessesFromTheFloats) {
    uint32_t seed = 99;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return int32_t((seed >> 8) % n);
    };
    auto any = [&]() {
        switch (next(5)) {
            case 0: return SingleAxisWords(next(3), next(4096));
            case 4: {  // with the two unused bits set
                RotationWords r = SingleAxisWords(next(3), next(4096));
                r.Words[0] = uint16_t(r.Words[0] | (next(4) << 12));
                return r;
            }
            case 1: return SingleAxisWords(next(3), 1024 * next(4));  // quarter turns
            case 2: return ThreeAxisWords({256 * next(4), next(1024), next(1024)});  // branches meet
            default: return ThreeAxisWords({next(1024), next(1024), next(1024)});
        }
    };
    for (int round = 0; round < 20000; ++round) {
        const RotationWords stored = any(), was = next(8) == 0 ? RotationWords{} : any();
        KeyframePose pose;
        pose.Rotations = {AsFloats(QuaternionOf(stored))};
        const RotationGuess fromFloats = PredictRotations(pose, {was})[0];
        const RotationGuess fromStored = PredictStoredRotations(pose, {was}, {stored})[0];
        ASSERT_EQ(fromStored.Words, fromFloats.Words)
            << "stored " << stored.Count << " " << stored.Words[0] << " " << stored.Words[1] << " after "
            << was.Count << " " << was.Words[0] << " " << was.Words[1] << " guessed "
            << fromFloats.Words.Count << " " << fromFloats.Words.Words[0] << " " << fromFloats.Words.Words[1];
    }
}

}  // namespace
