// Importing a file's animations into a moveable: an unedited export gives back the set, keyframe
// words of any kind included; links of a part of a list follow the insert rules; an edited pose
// comes in; refusals leave the set as it was.

#include "anim/table.h"
#include "gltf/transfer.h"
#include "preview/pose.h"
#include "test_gltf_support.h"

using namespace gltftest;

namespace {

// A figure set whose keyframe words past each slot's box are random: every rotation form,
// angles of every size, words past the last mesh.
WadObjectSet ScrambledFigures(uint32_t seed) {
    SetShape shape = FigureShape(seed);
    shape.MaxAnimsPerMoveable = 7;
    WadObjectSet set = GenerateObjectSet(shape).WadData;
    uint32_t r = seed * 2654435761u;
    for (int16_t& w : set.Keyframes) {
        r = r * 1103515245u + 12345u;
        if ((r >> 28) < 6) w = static_cast<int16_t>(r >> 12);
    }
    return set;
}

GltfResult Import(WadObjectSet& set, int32_t m, const Bytes& glb, const GltfImportRequest& r) {
    return ImportGltf(set, m, glb, "test.glb", r);
}

TEST(GltfImport, UneditedExportsReplaceTheListWithTheSameSet) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        for (const bool scrambled : {false, true}) {
            const WadObjectSet original =
                scrambled ? ScrambledFigures(seed) : GenerateObjectSet(FigureShape(seed)).WadData;
            for (int32_t m = 0; m < original.NumMoveables; ++m) {
                Selected s;
                Select(original, m, s);
                if (s.Work.NumWorkAnims == 0) continue;
                const std::string what = "seed " + std::to_string(seed) +
                                         (scrambled ? " scrambled" : "") + " moveable " +
                                         std::to_string(m);
                WadObjectSet set = original;
                GltfImportRequest request;
                request.Replace = true;
                const GltfResult r = Import(set, m, Export(s), request);
                ASSERT_TRUE(r.Ok) << what << ": " << r.Message;
                EXPECT_TRUE(set == original) << what;
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

// Part of a list exported and imported at the end of the same moveable: links among the part
// lead to the copies, links to the rest to the same positions at the same frame offset.
TEST(GltfImport, PartOfAListComesInWithTheLinksOfInsert) {
    const WadObjectSet original = GenerateObjectSet(FigureShape(5)).WadData;
    int32_t m = -1;
    for (int32_t k = 0; k < original.NumMoveables && m < 0; ++k)
        if (MoveableAnimRun(original, k).Count >= 3) m = k;
    ASSERT_GE(m, 0);
    Selected s;
    Select(original, m, s);
    GltfExportOptions options;
    options.Positions = {2, 1};
    const Bytes glb = Export(s, options);

    // What insert does with the same animations taken from the set itself.
    WadObjectSet expected = original;
    const WadObjectSet copy = original;
    InsertRequest insert;
    insert.Source = &copy;
    insert.SourceMoveable = m;
    insert.Positions = {2, 1};
    ASSERT_TRUE(InsertAnimations(expected, m, insert).Ok);

    WadObjectSet set = original;
    const GltfResult r = Import(set, m, glb, {});
    ASSERT_TRUE(r.Ok) << r.Message;
    // The set holds the same animations with the same links; records of the copies may stand
    // elsewhere in their sections (insert appends them, the import finds the ones already there).
    ASSERT_EQ(set.NumAnimations, expected.NumAnimations);
    EXPECT_EQ(set.Keyframes, expected.Keyframes);
    for (size_t a = 0; a < set.Animations.size(); ++a) {
        const WadAnimation& got = set.Animations[a];
        const WadAnimation& want = expected.Animations[a];
        EXPECT_EQ(got.NextAnimation(), want.NextAnimation()) << "animation " << a;
        EXPECT_EQ(got.NextFrame(), want.NextFrame()) << "animation " << a;
        EXPECT_EQ(got.NumStateChanges(), want.NumStateChanges()) << "animation " << a;
        for (uint16_t i = 0; i < got.NumStateChanges() && i < want.NumStateChanges(); ++i) {
            const WadStateChange& g = set.StateChanges[size_t(got.StateChangeOffset() + i)];
            const WadStateChange& w = expected.StateChanges[size_t(want.StateChangeOffset() + i)];
            EXPECT_EQ(g.StateID(), w.StateID());
            ASSERT_EQ(g.NumDispatches(), w.NumDispatches());
            for (uint16_t d = 0; d < g.NumDispatches(); ++d)
                EXPECT_TRUE(set.Dispatches[size_t(g.DispatchOffset() + d)] ==
                            expected.Dispatches[size_t(w.DispatchOffset() + d)])
                    << "animation " << a << " state change " << i << " dispatch " << d;
        }
        for (size_t b = 4; b < 28; ++b) EXPECT_EQ(got.Bytes[b], want.Bytes[b]) << a << ":" << b;
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(r.Table.Renumbering.size(), size_t(original.NumAnimations));
}

// The root moved and a joint turned in Blender: the set's keyframe holds the new pose.
TEST(GltfImport, AnEditedPoseComesIn) {
    const WadObjectSet original = GenerateObjectSet(FigureShape(4)).WadData;
    Selected s;
    Select(original, 0, s);
    ASSERT_GT(s.Work.NumWorkAnims, 0);
    tinygltf::Model file = Parse(Export(s));
    const tinygltf::Animation& anim = file.animations[0];
    int offsets = -1;
    for (const auto& c : anim.channels)
        if (c.target_node == 0 && c.target_path == "translation")
            offsets = anim.samplers[size_t(c.sampler)].output;
    ASSERT_GE(offsets, 0);
    const auto& accessor = file.accessors[size_t(offsets)];
    const auto& view = file.bufferViews[size_t(accessor.bufferView)];
    auto* o = reinterpret_cast<float*>(file.buffers[0].data.data() + view.byteOffset +
                                       accessor.byteOffset);
    o[2] = float(o[2] + 250.4 / kGltfUnitsPerMetre);  // .wad z grows by 250.4
    const Bytes written = Written(file);

    WadObjectSet set = original;
    GltfImportRequest request;
    request.Replace = true;
    const GltfResult r = Import(set, 0, written, request);
    ASSERT_TRUE(r.Ok) << r.Message;
    Selected after;
    Select(set, 0, after);
    const size_t meshes = DecodeModel(set, 0).Meshes.size();
    const Keyframe was = DecodeKeyframe(*WorkAnimAt(s.Work, 0), 0, meshes);
    const Keyframe now = DecodeKeyframe(*WorkAnimAt(after.Work, 0), 0, meshes);
    EXPECT_EQ(now.Offset[2], was.Offset[2] + 250);
    EXPECT_EQ(now.Offset[0], was.Offset[0]);
    EXPECT_EQ(now.Angles.size(), was.Angles.size());
    // The other animations are as they were.
    for (int32_t p = 1; p < s.Work.NumWorkAnims; ++p)
        EXPECT_EQ(WorkAnimAt(after.Work, p)->KeyframeWords, WorkAnimAt(s.Work, p)->KeyframeWords);
}

TEST(GltfImport, RefusalsLeaveTheSetAsItWas) {
    const WadObjectSet original = GenerateObjectSet(FigureShape(6)).WadData;
    Selected s;
    Select(original, 0, s);
    ASSERT_GT(s.Work.NumWorkAnims, 1);
    const Bytes glb = Export(s);
    // Only animation 1, in place of the whole list, links to positions the new list lacks
    // wherever the generated links reach past it.
    struct Case {
        const char* What;
        Bytes File;
        int32_t Moveable;
        GltfImportRequest Request;
        const char* Says;
    };
    WadObjectSet fewer = original;
    fewer.Moveables[1].SetNumMeshes(static_cast<uint16_t>(fewer.Moveables[1].NumMeshes() - 1));
    GltfImportRequest outOfRange;
    outOfRange.Animations = {99};
    GltfImportRequest farAway;
    farAway.At = 999;
    const Case cases[] = {
        {"junk", Bytes{'g', 'l', 'T', 'F'}, 0, {}, "not a binary glTF"},
        {"half a file", Bytes(glb.begin(), glb.begin() + ptrdiff_t(glb.size() / 2)), 0, {}, "glTF"},
        {"no such animation", glb, 0, outOfRange, "no animation 99"},
        {"position past the end", glb, 0, farAway, "out of range"},
    };
    for (const Case& c : cases) {
        WadObjectSet set = original;
        const GltfResult r = Import(set, c.Moveable, c.File, c.Request);
        EXPECT_FALSE(r.Ok) << c.What;
        EXPECT_NE(r.Message.find(c.Says), std::string::npos) << c.What << ": " << r.Message;
        EXPECT_NE(r.Message.find("test.glb"), std::string::npos) << r.Message;
        EXPECT_TRUE(set == original) << c.What;
    }
    WadObjectSet set = fewer;
    const GltfResult r = Import(set, 1, glb, {});
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Message.find("joints"), std::string::npos) << r.Message;
    EXPECT_TRUE(set == fewer);

    // A link that would lead nowhere: the list replaced by one animation whose links reach
    // positions past the first; refused with the list, taken with a redirect.
    auto reachesPast = [](const GltfLink& l, int32_t self) { return l.Position > 0 && l.Position != self; };
    for (uint32_t seed = 6; seed < 40; ++seed) {
        const WadObjectSet from = GenerateObjectSet(FigureShape(seed)).WadData;
        for (int32_t m = 0; m < from.NumMoveables; ++m) {
            Selected one;
            Select(from, m, one);
            for (int32_t p = 0; p < one.Work.NumWorkAnims; ++p) {
                const GltfAnimation g = AnimationOf(from, m, one.Work, p);
                bool past = reachesPast(g.Next, p);
                for (const GltfStateChange& sc : g.StateChanges)
                    for (const GltfDispatch& d : sc.Dispatches) past = past || reachesPast(d.Next, p);
                if (!past) continue;
                GltfImportRequest only;
                only.Animations = {p};
                only.Replace = true;
                WadObjectSet target = from;
                const Bytes file = Export(one);
                const GltfResult refused = Import(target, m, file, only);
                EXPECT_FALSE(refused.Ok);
                EXPECT_TRUE(refused.LinkProblems) << refused.Message;
                EXPECT_NE(refused.Message.find("lacks"), std::string::npos) << refused.Message;
                EXPECT_TRUE(target == from);
                only.Redirect = 0;
                const GltfResult redirected = Import(target, m, file, only);
                EXPECT_TRUE(redirected.Ok) << redirected.Message;
                EXPECT_EQ(CountAnimations(target, m), 1);
                return;
            }
        }
    }
    ADD_FAILURE() << "no generated animation links past the first position";
}

// Links that name far positions of many moveables are refused before anything that big is made.
TEST(GltfImport, LinksPastWhatASetHoldsAreRefused) {
    std::vector<GltfAnimation> anims(1);
    anims[0].Position = 0;
    GltfStateChange sc;
    for (int32_t id = 0; id < 5000; ++id) {
        GltfDispatch d;
        d.Next.ObjectID = id;
        d.Next.ObjectPosition = 32000;
        sc.Dispatches.push_back(d);
    }
    anims[0].StateChanges.push_back(sc);
    GltfSource source;
    std::string problem;
    EXPECT_FALSE(GltfSourceSet(anims, 15, 0, source, problem));
    EXPECT_NE(problem.find("more than"), std::string::npos) << problem;
    // A few of them fit: each moveable's list reaches the named position.
    anims[0].StateChanges[0].Dispatches.resize(1);
    ASSERT_TRUE(GltfSourceSet(anims, 15, 0, source, problem)) << problem;
    EXPECT_EQ(source.Set.NumMoveables, 2);
    EXPECT_EQ(source.Set.NumAnimations, 1 + 32001);
}

}  // namespace
