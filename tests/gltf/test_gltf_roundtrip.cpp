// An unedited export read back gives every animation exactly: keyframe words, record fields,
// state changes with dispatches, commands. Edited poses come back within half a unit, and
// files that do not fit the moveable are refused.

#include <cmath>
#include <set>

#include <zlib.h>

#include "gltf/rotation.h"
#include "gltf/transfer.h"
#include "preview/pose.h"
#include "test_gltf_support.h"

using namespace gltftest;

namespace {

void ExpectRoundTrip(const Selected& s, const std::string& what) {
    std::vector<GltfAnimation> back;
    std::string problem;
    ASSERT_TRUE(DecodeGltf(Export(s), GltfModel(s.Set, s.Moveable, -1), back, problem)) << what << ": " << problem;
    ExpectAnimationsOf(back, s, what);
}

TEST(GltfRoundTrip, UneditedExportsComeBackExactly) {
    // Figures, and sets of random keyframe words: slots of every length, garbage words, links
    // into other moveables.
    for (uint32_t seed : {1u, 2u, 3u}) {
        for (const bool figures : {true, false}) {
            SetShape shape = figures ? FigureShape(seed) : SetShape{};
            shape.Seed = seed;
            shape.MaxAnimsPerMoveable = 8;
            const ObjectSet set = GenerateObjectSet(shape);
            for (int32_t m = 0; m < set.WadData.NumMoveables; ++m) {
                Selected s;
                Select(set.WadData, m, s);
                if (GltfModel(s.Set, m, -1).Meshes.empty() || s.Work.NumWorkAnims == 0) continue;
                ExpectRoundTrip(s, (figures ? "figure seed " : "random seed ") +
                                       std::to_string(seed) + " moveable " + std::to_string(m));
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

// Where the sample sets lie beside the repository: every animation of LARA in coastal, and
// every moveable with meshes of the other sets, read back and imported in place of the list.
TEST(GltfRoundTrip, EveryAnimationOfTheRealSets) {
    const fs::path candidates[] = {fs::path(TESSIVANE_SOURCE_DIR) / ".." / "shared" / "samples",
                                   "/work/shared/samples"};
    fs::path dir;
    for (const fs::path& d : candidates)
        if (fs::exists(d / "coastal.WAS")) dir = d;
    if (dir.empty()) GTEST_SKIP() << "sample sets not present";
    int checked = 0;
    for (const char* name : {"coastal.WAS", "TR4 color.was", "AnotherClassic.was"}) {
        if (!fs::exists(dir / name)) continue;
        ObjectSet set;
        SampleToInfoTable table{};
        SetError err;
        ASSERT_TRUE(LoadObjectSet((dir / name).string(), set, table, err)) << err.Error.Description;
        const bool coastal = std::string(name) == "coastal.WAS";
        for (int32_t m = 0; m < (coastal ? 1 : set.WadData.NumMoveables); ++m) {
            Selected s;
            Select(set.WadData, m, s);
            if (GltfModel(s.Set, m, -1).Meshes.empty() || s.Work.NumWorkAnims == 0) continue;
            if (coastal) {
                EXPECT_GT(s.Work.NumWorkAnims, 400);
            }
            ExpectRoundTrip(s, std::string(name) + " moveable " + std::to_string(m));
            // Imported in place of the list, the file gives back the set byte for byte.
            WadObjectSet back = s.Set;
            GltfImportRequest replace;
            replace.Replace = true;
            const GltfResult r = ImportGltf(back, m, Export(s), "file.glb", replace);
            EXPECT_TRUE(r.Ok) << name << " moveable " << m << ": " << r.Message;
            EXPECT_TRUE(back == s.Set) << name << " moveable " << m;
            if (::testing::Test::HasFailure()) return;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// Files of the first version carried every stored word as its difference from the same word
// of the keyframe before, with no check words: they still come back exactly.
TEST(GltfRoundTrip, FilesOfTheFirstVersionComeBackExactly) {
    const ObjectSet set = GenerateObjectSet(FigureShape(5));
    Selected s;
    Select(set.WadData, 0, s);
    tinygltf::Model m = Parse(Export(s));
    ASSERT_EQ(m.animations.size(), size_t(s.Work.NumWorkAnims));
    std::vector<unsigned char> bytes;
    size_t count = 0;
    for (size_t a = 0; a < m.animations.size(); ++a) {
        const WorkAnimation& w = *WorkAnimAt(s.Work, int32_t(a));
        const size_t size = w.Animation.KeyframeSize();
        auto extras = m.animations[a].extras.Get<tinygltf::Value::Object>();
        extras["keyframeWordStart"] = tinygltf::Value(int(count));
        m.animations[a].extras = tinygltf::Value(extras);
        for (size_t i = 0; i < KeyframeWordsHeld(w); ++i, ++count) {
            const auto word = uint16_t(uint16_t(w.KeyframeWords[i]) -
                                       (i < size ? 0 : uint16_t(w.KeyframeWords[i - size])));
            bytes.push_back(uint8_t(word & 0xFF));
            bytes.push_back(uint8_t(word >> 8));
        }
    }
    std::vector<unsigned char> deflated(compressBound(uLong(bytes.size())));
    uLongf length = uLongf(deflated.size());
    ASSERT_EQ(compress(deflated.data(), &length, bytes.data(), uLong(bytes.size())), Z_OK);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = m.buffers[0].data.size();
    view.byteLength = length;
    m.buffers[0].data.insert(m.buffers[0].data.end(), deflated.begin(), deflated.begin() + ptrdiff_t(length));
    m.bufferViews.push_back(view);
    auto root = m.extras.Get<tinygltf::Value::Object>();
    root["keyframeWords"] = tinygltf::Value(tinygltf::Value::Object{
        {"bufferView", tinygltf::Value(int(m.bufferViews.size() - 1))},
        {"count", tinygltf::Value(int(count))},
        {"encoding", tinygltf::Value(std::string("deflate"))}});
    m.extras = tinygltf::Value(root);
    m.scenes[0].extras = tinygltf::Value();  // that version's scenes had no extras
    const Bytes written = Written(m);
    WadObjectSet back = s.Set;
    GltfImportRequest replace;
    replace.Replace = true;
    const GltfResult r = ImportGltf(back, 0, written, "first.glb", replace);
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_TRUE(back == s.Set);
}

Quaternion Product(const Quaternion& a, const Quaternion& b) {
    return {a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y, a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
            a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W, a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z};
}

Quaternion Conjugate(const Quaternion& q) { return {-q.X, -q.Y, -q.Z, q.W}; }

// The column-major 4 x 4 matrix of a turn.
std::array<double, 16> TurnMatrix(const Quaternion& q) {
    const double x = q.X, y = q.Y, z = q.Z, w = q.W;
    return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
            2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
            2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
            0,                       0,                       0,                       1};
}

// A file as another program writes it back: each joint turned in a frame of its own (as
// Blender points its bones), every rest place, animated rotation and inverse bind matrix
// restated in those frames, the skeleton hung under a node of the program's, and the
// animations' and the file's extras dropped (the scene's are kept). The meshes move as before.
tinygltf::Model Restated(tinygltf::Model m, const std::vector<int32_t>& parents) {
    const std::vector<int>& joints = m.skins[0].joints;
    std::vector<Quaternion> frame(joints.size());
    for (size_t j = 0; j < joints.size(); ++j) {
        const double half = (0.3 + 0.4 * double(j)) / 2;
        const Quaternion turn = j % 3 == 0   ? Quaternion{std::sin(half), 0, 0, std::cos(half)}
                                : j % 3 == 1 ? Quaternion{0, std::sin(half), 0, std::cos(half)}
                                             : Quaternion{0, 0, std::sin(half), std::cos(half)};
        frame[j] = j % 2 == 1 ? Product(turn, Quaternion{1, 0, 0, 0}) : turn;  // some turned over
    }
    auto floats = [&](int accessor) {
        const tinygltf::Accessor& a = m.accessors[size_t(accessor)];
        const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
        return reinterpret_cast<float*>(m.buffers[0].data.data() + v.byteOffset + a.byteOffset);
    };
    for (size_t j = 0; j < joints.size(); ++j) {
        tinygltf::Node& node = m.nodes[size_t(joints[j])];
        const Quaternion before = parents[j] < 0 ? Quaternion{} : Conjugate(frame[size_t(parents[j])]);
        if (!node.translation.empty()) {
            const Quaternion t = Product(Product(before, {node.translation[0], node.translation[1],
                                                          node.translation[2], 0}),
                                         Conjugate(before));
            node.translation = {t.X, t.Y, t.Z};
        }
        const Quaternion rest = Product(before, frame[j]);
        node.rotation = {rest.X, rest.Y, rest.Z, rest.W};
        for (tinygltf::Animation& anim : m.animations) {
            for (const tinygltf::AnimationChannel& c : anim.channels) {
                if (c.target_node != joints[j] || c.target_path != "rotation") continue;
                const int output = anim.samplers[size_t(c.sampler)].output;
                float* q = floats(output);
                for (size_t k = 0; k < m.accessors[size_t(output)].count; ++k, q += 4) {
                    const Quaternion r = Product(Product(before, {q[0], q[1], q[2], q[3]}), frame[j]);
                    q[0] = float(r.X), q[1] = float(r.Y), q[2] = float(r.Z), q[3] = float(r.W);
                }
            }
        }
        float* ibm = floats(m.skins[0].inverseBindMatrices) + 16 * j;
        const std::array<double, 16> f = TurnMatrix(Conjugate(frame[j]));
        std::array<double, 16> was{};
        std::copy(ibm, ibm + 16, was.begin());
        for (size_t c = 0; c < 4; ++c)
            for (size_t r = 0; r < 4; ++r) {
                double v = 0;
                for (size_t k = 0; k < 4; ++k) v += f[k * 4 + r] * was[c * 4 + k];
                ibm[c * 4 + r] = float(v);
            }
    }
    tinygltf::Node armature;
    armature.name = "Armature";
    armature.children = {joints[0]};
    m.nodes.push_back(armature);
    for (int& n : m.scenes[0].nodes)
        if (n == joints[0]) n = int(m.nodes.size() - 1);
    for (tinygltf::Animation& anim : m.animations) anim.extras = tinygltf::Value();
    m.extras = tinygltf::Value();
    return m;
}

// Such a file comes back exactly as the export wrote it: the skeleton's frames do not matter,
// only how each mesh moves from its rest, and the scene's copy of the extras stands in for the
// animations' own.
TEST(GltfRoundTrip, SkeletonsOfAnotherLayoutComeBackExactly) {
    for (uint32_t seed : {3u, 11u}) {
        const ObjectSet set = GenerateObjectSet(FigureShape(seed));
        Selected s;
        Select(set.WadData, 0, s);
        const PreviewModel model = GltfModel(s.Set, 0, -1);
        tinygltf::Model m = Restated(Parse(Export(s)), JointParents(model));
        const Bytes written = Written(m);
        std::vector<GltfAnimation> back;
        std::string problem;
        ASSERT_TRUE(DecodeGltf(written, model, back, problem)) << problem;
        ExpectAnimationsOf(back, s, "seed " + std::to_string(seed));
        if (::testing::Test::HasFailure()) return;
    }
}

// Keyframe times lie on or just after k x FrameRate / 30 s, so that a program finding frames
// as time x 30 finds every keyframe; the import takes a key within a hundredth of a frame of
// a keyframe's time as that keyframe, so times another program rounded come back exactly.
TEST(GltfRoundTrip, KeyframeTimesSurviveAnotherProgramsRounding) {
    for (const int32_t rate : {1, 2, 3, 4, 7, 255}) {
        for (int64_t k = 0; k < 70000; ++k) {
            const double exact = double(k) * rate / 30.0;
            const float t = KeyframeTime(k, rate);
            ASSERT_GE(double(t), exact) << k << " at rate " << rate;
            ASSERT_LT(double(std::nextafter(t, 0.0f)), exact + (k == 0 ? 1e-30 : 0)) << k << " at rate " << rate;
            ASSERT_GE(double(t) * 30, double(k * rate)) << k << " at rate " << rate;
        }
    }
    const ExportedFigure figure(9);
    tinygltf::Model m = Parse(figure.Glb);
    // Every time a float or two earlier, as a program that writes k / 30 rounded down would.
    std::set<int> inputs;
    for (const tinygltf::Animation& anim : m.animations)
        for (const tinygltf::AnimationSampler& sampler : anim.samplers) inputs.insert(sampler.input);
    for (int input : inputs) {
        const tinygltf::Accessor& a = m.accessors[size_t(input)];
        const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
        auto* times = reinterpret_cast<float*>(m.buffers[0].data.data() + v.byteOffset + a.byteOffset);
        for (size_t k = 1; k < a.count; ++k)
            times[k] = std::nextafter(std::nextafter(times[k], 0.0f), 0.0f);
    }
    const Bytes written = Written(m);
    std::vector<GltfAnimation> back;
    std::string problem;
    ASSERT_TRUE(DecodeGltf(written, figure.Model, back, problem)) << problem;
    ASSERT_EQ(back.size(), size_t(figure.S.Work.NumWorkAnims));
    for (int32_t p = 0; p < figure.S.Work.NumWorkAnims; ++p)
        EXPECT_EQ(back[size_t(p)].Anim.KeyframeWords, WorkAnimAt(figure.S.Work, p)->KeyframeWords) << p;
}

// An edited keyframe: the new pose within half a unit, a new box of the posed meshes.
TEST(GltfRoundTrip, EditedPosesComeBackWithinHalfAUnit) {
    const ObjectSet set = GenerateObjectSet(FigureShape(4));
    Selected s;
    Select(set.WadData, 0, s);
    ASSERT_GT(s.Work.NumWorkAnims, 0);
    const Bytes glb = Export(s);
    tinygltf::Model m = Parse(glb);
    // Turn joint 1 of keyframe 0 of animation 0 by 30 degrees about glTF's y and move the root.
    tinygltf::Animation& anim = m.animations[0];
    const PreviewModel model = GltfModel(s.Set, 0, -1);
    int rotationAccessor = -1, offsetAccessor = -1;
    for (const auto& c : anim.channels) {
        if (c.target_node == 1 && c.target_path == "rotation")
            rotationAccessor = anim.samplers[size_t(c.sampler)].output;
        if (c.target_node == 0 && c.target_path == "translation")
            offsetAccessor = anim.samplers[size_t(c.sampler)].output;
    }
    ASSERT_GE(rotationAccessor, 0);
    auto floats = [&](int accessor) {
        const auto& a = m.accessors[size_t(accessor)];
        const auto& v = m.bufferViews[size_t(a.bufferView)];
        return reinterpret_cast<float*>(m.buffers[0].data.data() + v.byteOffset + a.byteOffset);
    };
    const double half = 3.141592653589793 / 12;
    float* q = floats(rotationAccessor);
    const Quaternion edited{0, std::sin(half), 0, std::cos(half)};
    q[0] = float(edited.X), q[1] = float(edited.Y), q[2] = float(edited.Z), q[3] = float(edited.W);
    float* o = floats(offsetAccessor);
    o[0] = float(o[0] - 100.3 / 512);  // .wad x grows by 100.3
    // Keyframe 1: joint 1 turned to exactly 45 degrees about y, a pose the words can hold
    // exactly, the offset as it was: found edited all the same, so its box is made anew.
    const WorkAnimation& was = *WorkAnimAt(s.Work, 0);
    ASSERT_GE(KeyframesHeld(was), 3);
    const double eighth = 3.141592653589793 / 8;
    q[4] = 0, q[5] = float(std::sin(eighth)), q[6] = 0, q[7] = float(std::cos(eighth));
    const Bytes written = Written(m);
    std::vector<GltfAnimation> back;
    std::string problem;
    ASSERT_TRUE(DecodeGltf(written, model, back, problem)) << problem;
    const WorkAnimation& got = back[0].Anim;
    const Keyframe before = DecodeKeyframe(was, 0, model.Meshes.size());
    const Keyframe after = DecodeKeyframe(got, 0, model.Meshes.size());
    EXPECT_EQ(after.Offset[0], before.Offset[0] + 100);
    EXPECT_EQ(after.Offset[1], before.Offset[1]);
    // Joint 1 now turns 30 degrees about y (glTF's y is the .wad's -y).
    const Matrix34 r = RotationMatrix(after.Angles[1]);
    EXPECT_NEAR(r.M[0], std::cos(2 * half), 2e-3);
    EXPECT_NEAR(r.M[2], -std::sin(2 * half), 2e-3);
    EXPECT_NEAR(r.M[5], 1, 1e-9);
    // The posed box of the new pose is stored.
    const Box box = PosedBox(model, PoseAtKeyframe(model, got, 0, 0));
    EXPECT_NEAR(after.StoredBox[0], box.MinX, 0.5);
    EXPECT_NEAR(after.StoredBox[5], box.MaxZ, 0.5);
    const Keyframe turned = DecodeKeyframe(got, 1, model.Meshes.size());
    const Box turnedBox = PosedBox(model, PoseAtKeyframe(model, got, 1, 1));
    const Matrix34 t = RotationMatrix(turned.Angles[1]);
    EXPECT_NEAR(t.M[0], std::cos(2 * eighth), 1e-9);
    EXPECT_NEAR(t.M[2], -std::sin(2 * eighth), 1e-9);
    EXPECT_NEAR(turned.StoredBox[0], turnedBox.MinX, 0.5);
    EXPECT_NEAR(turned.StoredBox[3], turnedBox.MaxY, 0.5);
    // The other keyframes and the rest of the record are as they were.
    const size_t size = was.Animation.KeyframeSize();
    EXPECT_EQ(got.Animation.KeyframeSize(), size);
    EXPECT_TRUE(std::equal(was.KeyframeWords.begin() + ptrdiff_t(2 * size), was.KeyframeWords.end(),
                           got.KeyframeWords.begin() + ptrdiff_t(2 * size)));
    EXPECT_EQ(got.Animation.StateID(), was.Animation.StateID());
}

TEST(GltfRoundTrip, FilesThatDoNotFitAreRefused) {
    const ObjectSet set = GenerateObjectSet(FigureShape(6));
    Selected s;
    Select(set.WadData, 0, s);
    const Bytes glb = Export(s);
    PreviewModel model = GltfModel(s.Set, 0, -1);
    std::vector<GltfAnimation> back{GltfAnimation{}};
    std::string problem;
    PreviewModel fewer = model;
    fewer.Meshes.pop_back();
    EXPECT_FALSE(DecodeGltf(glb, fewer, back, problem));
    EXPECT_NE(problem.find("joints"), std::string::npos) << problem;
    EXPECT_EQ(back.size(), 1u) << "the output is untouched";
    for (const Bytes& bad : {Bytes{}, Bytes(glb.begin(), glb.begin() + ptrdiff_t(glb.size() / 2)),
                             Bytes{'g', 'l', 'T', 'F', 2, 0, 0, 0}}) {
        EXPECT_FALSE(DecodeGltf(bad, model, back, problem));
        EXPECT_FALSE(problem.empty());
    }
    // A rotation track that points outside the buffer.
    tinygltf::Model m = Parse(glb);
    m.accessors[size_t(m.animations[0].samplers[1].output)].count = 1u << 30;
    const Bytes written = Written(m);
    EXPECT_FALSE(DecodeGltf(written, model, back, problem));
    EXPECT_NE(problem.find("cannot be read"), std::string::npos) << problem;
}

}  // namespace

namespace {

// Bytes of a file changed at random: refused or read, never a crash or a read past a buffer.
TEST(GltfRoundTrip, DamagedFilesNeverCrash) {
    const ExportedFigure figure(8);
    const Selected& s = figure.S;
    const Bytes& glb = figure.Glb;
    const PreviewModel& model = figure.Model;
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = glb;
        const int flips = 1 + int(next() % 8);
        for (int f = 0; f < flips; ++f) {
            // Mostly the JSON chunk, where the counts and offsets are.
            const size_t at = next() % 4 == 0 ? next() % damaged.size() : 20 + next() % 4000;
            damaged[at % damaged.size()] = static_cast<uint8_t>(next());
        }
        std::vector<GltfAnimation> out;
        std::string problem;
        DecodeGltf(damaged, model, out, problem);
        // Imported, a damaged file is refused with the set untouched, or comes in.
        WadObjectSet target = s.Set;
        const GltfResult r = ImportGltf(target, 0, damaged, "damaged.glb", {});
        if (!r.Ok) {
            EXPECT_TRUE(target == s.Set) << r.Message;
        }
    }
}

}  // namespace
