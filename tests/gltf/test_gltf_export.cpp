// A generated figure exported: its skeleton against the links, its skinned mesh posed at
// keyframe 0 against the preview's pose, its times against FrameRate, its extras, and every
// file the Khronos validator accepts.

#include <zlib.h>

#include <cmath>

#include "gltf/base64.h"
#include "preview/pose.h"
#include "test_gltf_support.h"

using namespace gltftest;

namespace {

using Mat4 = std::array<double, 16>;  // column-major, as glTF stores matrices

Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) r[size_t(c * 4 + row)] += a[size_t(k * 4 + row)] * b[size_t(c * 4 + k)];
    return r;
}

Mat4 NodeMatrix(const std::vector<double>& t, const std::vector<double>& q) {
    const double x = q.size() == 4 ? q[0] : 0, y = q.size() == 4 ? q[1] : 0,
                 z = q.size() == 4 ? q[2] : 0, w = q.size() == 4 ? q[3] : 1;
    Mat4 m{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
           2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
           2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
           0, 0, 0, 1};
    if (t.size() == 3) m[12] = t[0], m[13] = t[1], m[14] = t[2];
    return m;
}

template <class T>
std::vector<T> AccessorData(const tinygltf::Model& m, int index) {
    const tinygltf::Accessor& a = m.accessors[size_t(index)];
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    const size_t n = a.count * size_t(tinygltf::GetNumComponentsInType(uint32_t(a.type)));
    std::vector<T> out(n);
    std::memcpy(out.data(), m.buffers[0].data.data() + v.byteOffset + a.byteOffset, n * sizeof(T));
    return out;
}

std::vector<int> Parents(const tinygltf::Model& m) {
    std::vector<int> parents(m.nodes.size(), -1);
    for (size_t i = 0; i < m.nodes.size(); ++i)
        for (int c : m.nodes[i].children) parents[size_t(c)] = int(i);
    return parents;
}

// The figure's skeleton hangs as its links say, and a hand-made one with push and pop too.
TEST(GltfExport, JointsFollowTheLinks) {
    const ObjectSet set = GenerateObjectSet(FigureShape(3));
    Selected s;
    Select(set.WadData, 0, s);
    const tinygltf::Model m = Parse(Export(s));
    const PreviewModel model = GltfModel(s.Set, 0, -1);
    ASSERT_EQ(m.skins.size(), 1u);
    ASSERT_EQ(m.skins[0].joints.size(), model.Meshes.size());
    const std::vector<int> parents = Parents(m);
    const std::vector<int32_t> want = JointParents(model);
    const std::vector<Matrix34> rest = PoseMeshes(model, {0, 0, 0}, {});
    for (size_t i = 0; i < model.Meshes.size(); ++i) {
        EXPECT_EQ(parents[size_t(m.skins[0].joints[i])], want[i]) << "joint " << i;
        // The rest place: the node translations added up the hierarchy.
        double at[3] = {0, 0, 0};
        for (int n = m.skins[0].joints[i]; n >= 0; n = parents[size_t(n)])
            for (size_t c = 0; c < 3 && m.nodes[size_t(n)].translation.size() == 3; ++c)
                at[c] += m.nodes[size_t(n)].translation[c];
        EXPECT_NEAR(at[0], -rest[i].M[3] / 512, 1e-6);
        EXPECT_NEAR(at[1], -rest[i].M[7] / 512, 1e-6);
        EXPECT_NEAR(at[2], rest[i].M[11] / 512, 1e-6);
    }

    PreviewModel hand;
    hand.Meshes.resize(6);
    // 1 on 0 (push 0), 2 on 1, 3 on 0 (pop), 4 on 3 (push 3), 5 on 3 (pop)
    hand.Links = {{2, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}};
    EXPECT_EQ(JointParents(hand), (std::vector<int32_t>{-1, 0, 1, 0, 3, 3}));
    hand.Links[0].Op = 1;  // a pop on an empty stack keeps the parent
    EXPECT_EQ(JointParents(hand)[1], 0);
}

// Every vertex skinned by the file's keyframe 0 lands where the preview poses it.
TEST(GltfExport, SkinnedMeshAtKeyframeZeroIsThePreviewPose) {
    const ObjectSet set = GenerateObjectSet(FigureShape(5));
    Selected s;
    Select(set.WadData, 0, s);
    ASSERT_GT(s.Work.NumWorkAnims, 0);
    const tinygltf::Model m = Parse(Export(s));
    const PreviewModel model = GltfModel(s.Set, 0, -1);
    const std::vector<Matrix34> rest = PoseMeshes(model, {0, 0, 0}, {});
    for (int32_t p = 0; p < s.Work.NumWorkAnims; ++p) {
        const Pose pose = PoseAt(model, *WorkAnimAt(s.Work, p), 0);
        const tinygltf::Animation& anim = m.animations[size_t(p)];
        // Keyframe 0 of each channel on the nodes, then the world matrices down the hierarchy.
        std::vector<std::vector<double>> t(m.nodes.size()), r(m.nodes.size());
        for (size_t i = 0; i < m.nodes.size(); ++i) t[i] = m.nodes[i].translation;
        for (const auto& c : anim.channels) {
            const auto out = AccessorData<float>(m, anim.samplers[size_t(c.sampler)].output);
            const size_t k = c.target_path == "rotation" ? 4 : 3;
            std::vector<double> v(out.begin(), out.begin() + ptrdiff_t(k));
            (c.target_path == "rotation" ? r : t)[size_t(c.target_node)] = v;
        }
        const std::vector<int> parents = Parents(m);
        std::vector<Mat4> world(m.nodes.size());
        for (size_t i = 0; i < model.Meshes.size(); ++i) {  // parents come first
            const Mat4 local = NodeMatrix(t[i], r[i]);
            world[i] = parents[i] < 0 ? local : Multiply(world[size_t(parents[i])], local);
        }
        const std::vector<float> ibm = AccessorData<float>(m, m.skins[0].inverseBindMatrices);
        size_t checked = 0;
        for (const tinygltf::Primitive& prim : m.meshes[0].primitives) {
            const auto pos = AccessorData<float>(m, prim.attributes.at("POSITION"));
            const auto joints = AccessorData<uint16_t>(m, prim.attributes.at("JOINTS_0"));
            for (size_t v = 0; v < pos.size() / 3; ++v) {
                const size_t j = joints[v * 4];
                Mat4 inverse;
                for (size_t e = 0; e < 16; ++e) inverse[e] = ibm[j * 16 + e];
                const Mat4 skin = Multiply(world[j], inverse);
                double got[3];
                for (int row = 0; row < 3; ++row)
                    got[row] = skin[size_t(row)] * pos[v * 3] + skin[size_t(4 + row)] * pos[v * 3 + 1] +
                               skin[size_t(8 + row)] * pos[v * 3 + 2] + skin[size_t(12 + row)];
                // The vertex in its own mesh: the bind position less the rest place.
                const double local[3] = {-pos[v * 3] * 512.0 - rest[j].M[3],
                                         -pos[v * 3 + 1] * 512.0 - rest[j].M[7],
                                         pos[v * 3 + 2] * 512.0 - rest[j].M[11]};
                const auto want = pose.Meshes[j].Apply(local[0], local[1], local[2]);
                EXPECT_NEAR(got[0], -want[0] / 512, 1e-4) << "animation " << p << " vertex " << v;
                EXPECT_NEAR(got[1], -want[1] / 512, 1e-4);
                EXPECT_NEAR(got[2], want[2] / 512, 1e-4);
                ++checked;
            }
        }
        EXPECT_GT(checked, 0u);
    }
}

TEST(GltfExport, TimesFollowFrameRateAndExtrasNameTheRecords) {
    ObjectSet set = GenerateObjectSet(FigureShape(7));
    Selected s;
    Select(set.WadData, 0, s);
    ASSERT_GE(s.Work.NumWorkAnims, 2);
    WorkAnimAt(s.Work, 1)->Animation.Bytes[4] = 3;  // FrameRate 3: a keyframe every 0.1 s
    GltfExportOptions options;
    options.SetName = "figures.was";
    options.MoveableName = "LARA";
    options.Positions = {1, 0};
    const tinygltf::Model m = Parse(Export(s, options));
    ASSERT_EQ(m.animations.size(), 2u);
    EXPECT_EQ(m.animations[0].name, AnimListLine(s.Work, 1));
    EXPECT_EQ(m.animations[1].name, AnimListLine(s.Work, 0));
    // The coded words: in the scene's extras, base64 of their length in bytes (four bytes,
    // little-endian) and their zlib stream.
    std::vector<unsigned char> packed;
    ASSERT_TRUE(Base64Decode(m.scenes[0].extras.Get("tessivaneKeyframeWords").Get<std::string>(), packed));
    ASSERT_GE(packed.size(), 4u);
    const uint32_t bytes = uint32_t(packed[0]) | uint32_t(packed[1]) << 8 | uint32_t(packed[2]) << 16 |
                           uint32_t(packed[3]) << 24;
    std::vector<int16_t> words(bytes / 2);
    uLongf length = uLongf(words.size() * 2);
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(words.data()), &length, packed.data() + 4,
                         uLong(packed.size() - 4)),
              Z_OK);
    ASSERT_EQ(length, bytes);
    EXPECT_FALSE(m.extras.Has("keyframeWords"));
    for (size_t a = 0; a < 2; ++a) {
        const WorkAnimation& w = *WorkAnimAt(s.Work, options.Positions[a]);
        const int rate = std::max(1, int(w.Animation.FrameRate()));
        const auto times = AccessorData<float>(m, m.animations[a].samplers[0].input);
        ASSERT_EQ(times.size(), size_t(std::max(1, KeyframesHeld(w))));
        for (size_t k = 0; k < times.size(); ++k)
            EXPECT_FLOAT_EQ(times[k], float(double(k) * rate / 30.0)) << "keyframe " << k;
        EXPECT_EQ(m.animations[a].channels.size(), GltfModel(s.Set, 0, -1).Meshes.size() + 1);
        for (const auto& sampler : m.animations[a].samplers) EXPECT_EQ(sampler.interpolation, "LINEAR");
        const tinygltf::Value& x = m.animations[a].extras;
        EXPECT_EQ(x.Get("frameRate").Get<int>(), rate);
        EXPECT_EQ(x.Get("stateID").Get<int>(), w.Animation.StateID());
        EXPECT_EQ(x.Get("frameStart").Get<int>(), w.Animation.FrameStart());
        // The stored words, a slice of the file's deflated words: each whole keyframe coded
        // with a check word after it, its box (words 0 to 5) as the difference from the box
        // before; then the words past the last whole keyframe as they are. (The rotations'
        // code is proven by the round trips.)
        const size_t start = size_t(x.Get("keyframeWordStart").Get<int>());
        ASSERT_EQ(x.Get("keyframeWordCount").Get<int>(), int(KeyframeWordsHeld(w)));
        const size_t size = w.Animation.KeyframeSize();
        const size_t held = size_t(KeyframesHeld(w));
        ASSERT_LE(start + KeyframeWordsHeld(w) + held, words.size());
        for (size_t k = 0; k < held; ++k) {
            for (size_t i = 0; i < 6; ++i) {
                const auto before = uint16_t(k == 0 ? 0 : w.KeyframeWords[(k - 1) * size + i]);
                ASSERT_EQ(int16_t(uint16_t(words[start + k * (size + 1) + i]) + before),
                          w.KeyframeWords[k * size + i])
                    << "keyframe " << k << " word " << i;
            }
        }
        for (size_t i = held * size; i < KeyframeWordsHeld(w); ++i)
            EXPECT_EQ(words[start + held * (size + 1) + i - held * size], w.KeyframeWords[i]);
        EXPECT_EQ(x.Get("position").Get<int>(), options.Positions[a]);
    }
    EXPECT_EQ(m.extras.Get("set").Get<std::string>(), "figures.was");
    EXPECT_EQ(m.extras.Get("moveable").Get<int>(), 0);
    EXPECT_EQ(m.extras.Get("name").Get<std::string>(), "LARA");
}

TEST(GltfExport, RefusesWhatItCannotExport) {
    const ObjectSet set = GenerateObjectSet(FigureShape(9));
    Selected s;
    Select(set.WadData, 0, s);
    Bytes glb{1, 2, 3};
    std::string problem;
    GltfExportOptions options;
    options.Positions = {s.Work.NumWorkAnims};
    EXPECT_FALSE(ExportGltf(s.Set, 0, s.Work, options, glb, problem));
    EXPECT_NE(problem.find("no animation at position"), std::string::npos) << problem;
    EXPECT_EQ(glb, (Bytes{1, 2, 3}));
    WadObjectSet bare = s.Set;
    for (int32_t& p : bare.MeshPointers) p = 0;
    bare.MeshPointers.clear();
    bare.NumMeshPointers = 0;
    EXPECT_FALSE(ExportGltf(bare, 0, s.Work, {}, glb, problem));
    EXPECT_NE(problem.find("no meshes"), std::string::npos) << problem;
}

// Figures with a page and without, random bytes, several moveables: 0 errors each.
TEST(GltfExport, TheKhronosValidatorFindsNoErrors) {
    if (!OnPath("node")) GTEST_SKIP() << "node is not installed: the glTF validator cannot run";
    const fs::path script = fs::path(TESSIVANE_SOURCE_DIR) / "tools" / "gltf-validator" / "validate.js";
    std::string files;
    const SetShape shapes[] = {FigureShape(11), [] {
                                   SetShape s = FigureShape(12);
                                   s.FigurePages = 0;
                                   return s;
                               }(), SetShape{}};
    int n = 0;
    for (const SetShape& shape : shapes) {
        const ObjectSet set = GenerateObjectSet(shape);
        for (int32_t mv = 0; mv < set.WadData.NumMoveables; ++mv) {
            Selected s;
            Select(set.WadData, mv, s);
            Bytes glb;
            std::string problem;
            if (!ExportGltf(s.Set, mv, s.Work, {}, glb, problem)) continue;  // no meshes
            const fs::path file = TempFile("valid" + std::to_string(n++) + ".glb");
            WriteFile(file, glb);
            files += " '" + file.string() + "'";
        }
    }
    ASSERT_GT(n, 3);
    std::string out;
    const int status = RunCommand("node '" + script.string() + "'" + files, out);
    EXPECT_EQ(status, 0) << out;
}

// Blender reads the file as one armature with a bone per mesh and an action per animation;
// written back by Blender (its scene at 30 frames a second), the file comes in again with every
// record, link, state change and command, and every keyframe's words as they were stored.
TEST(GltfExport, BlenderImportsAnArmatureAndItsActionsAndWritesThemBack) {
    if (!OnPath("blender")) GTEST_SKIP() << "blender is not installed";
    const ObjectSet set = GenerateObjectSet(FigureShape(13));
    Selected s;
    Select(set.WadData, 0, s);
    const fs::path file = TempFile("blender.glb"), back = TempFile("blender-back.glb");
    WriteFile(file, Export(s));
    // Debian 12's Blender 3.4 importer still uses numpy.bool, which its numpy 1.24 no longer
    // has: the alias is put back for the import, as later Blender releases no longer need it.
    const std::string script =
        "import numpy\n"
        "if not hasattr(numpy, 'bool'): numpy.bool = bool\n"
        "import bpy\n"
        "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
        "bpy.context.scene.render.fps = 30\n"
        "bpy.ops.import_scene.gltf(filepath=r'" + file.string() + "')\n"
        "arms=[o for o in bpy.data.objects if o.type=='ARMATURE']\n"
        "print('ARMATURES', len(arms), 'BONES', sum(len(a.data.bones) for a in arms), 'ACTIONS', len(bpy.data.actions))\n"
        "bpy.ops.export_scene.gltf(filepath=r'" + back.string() + "', export_format='GLB', export_extras=True)\n";
    const fs::path py = TempFile("count.py");
    std::ofstream(py) << script;
    std::string out;
    ASSERT_EQ(RunCommand("blender -b --factory-startup --python '" + py.string() + "'", out), 0) << out;
    const PreviewModel model = GltfModel(s.Set, 0, -1);
    const std::string want = "ARMATURES 1 BONES " + std::to_string(model.Meshes.size()) +
                             " ACTIONS " + std::to_string(s.Work.NumWorkAnims);
    EXPECT_NE(out.find(want), std::string::npos) << out;

    std::ifstream in(back, std::ios::binary);
    const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<GltfAnimation> again;
    std::string problem;
    ASSERT_TRUE(DecodeGltf(written, model, again, problem)) << problem;
    ExpectAnimationsOf(again, s, "written back by Blender");
}

}  // namespace
