// Random sequences of table operations on generated sets: after each one every animation is
// what it was and every link leads to the same animation; the operations taken back in reverse
// order give back the original bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>

#include "generator/generator.h"
#include "test_anim_table_support.h"
#include "test_model_support.h"

namespace {

using namespace tabletest;

// A generated set as real sets are: every moveable's KeyframeOffset its first animation's, one
// mesh count for all (so any moveable's animations fit any other), each record tagged by its
// index in an uninterpreted field so that a test message says which animation it is.
WadObjectSet PropertySet(uint32_t seed) {
    SetShape shape;
    shape.Seed = seed;
    shape.Moveables = 8;
    shape.MaxAnimsPerMoveable = 6;
    shape.KeyframeWordsPerAnim = 10;
    shape.CommandsPerAnim = 2;
    WadObjectSet set = GenerateObjectSet(shape).WadData;
    for (size_t a = 0; a < set.Animations.size(); ++a)
        PutI32(&set.Animations[a].Bytes[8], static_cast<int32_t>(a + 1));
    for (size_t m = 0; m < set.Moveables.size(); ++m) {
        WadMoveable& mv = set.Moveables[m];
        mv.SetNumMeshes(5);
        const AnimRun run = MoveableAnimRun(set, static_cast<int32_t>(m));
        if (run.Count > 0)
            SetMoveableKeyframeOffset(mv, set.Animations[static_cast<size_t>(run.First)].KeyframeOffset());
    }
    return set;
}

struct Done {
    WadObjectSet Before;
    int32_t Moveable;
    std::vector<int32_t> Renumbering;
    bool LinksStay;
};

// A delete that no remaining link stands in the way of: the drawn position, else any single
// position, else the whole run.
TableResult SomeDelete(WadObjectSet& set, int32_t m, int32_t count, std::mt19937& random) {
    std::vector<std::vector<int32_t>> tries{{static_cast<int32_t>(random() % count)}};
    for (int32_t p = 0; p < count; ++p) tries.push_back({p});
    tries.emplace_back();
    for (int32_t p = 0; p < count; ++p) tries.back().push_back(p);
    for (const std::vector<int32_t>& positions : tries) {
        const WadObjectSet before = set;
        TableResult r = DeleteAnimations(set, m, positions);
        if (r.Ok) return r;
        EXPECT_FALSE(r.Problems.empty());
        EXPECT_TRUE(set == before) << "a refused delete changed the set";
    }
    return {};
}

// Random operations on set, each checked, then their inverses in reverse order, which must give
// back the bytes. Returns how many operations were applied.
int RoundTrip(WadObjectSet& set, uint32_t seed, int steps) {
    const WadObjectSet original = set;
    int applied = 0;
    std::mt19937 random(seed);
    std::vector<Done> done;
    for (int step = 0; step < steps; ++step) {
        const auto m = static_cast<int32_t>(random() % set.Moveables.size());
        const int32_t count = std::max(CountAnimations(set, m), 0);
        const WadObjectSet before = set;
        const int32_t first = RunStart(set, m);
        TableResult r;
        std::map<int64_t, int64_t> copies;
        bool stay = false;
        const unsigned op = random() % 4;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ", op " +
                     std::to_string(op) + ", moveable " + std::to_string(m));
        if (count == 0) continue;
        if (op == 0) {
            r = SomeDelete(set, m, count, random);
            if (!r.Ok) continue;
        } else if (op == 1) {
            const auto p = static_cast<int32_t>(random() % count);
            const auto at = static_cast<int32_t>(random() % (count + 1));
            r = DuplicateAnimation(set, m, p, at);
            copies[first + p] = first + at;
        } else if (op == 2) {
            // Some of the moveable's own animations: their links to animations not inserted
            // lead to the same animations again, so every link is known.
            std::vector<int32_t> chosen(static_cast<size_t>(count));
            std::iota(chosen.begin(), chosen.end(), 0);
            std::shuffle(chosen.begin(), chosen.end(), random);
            chosen.resize(std::min<size_t>(chosen.size(), 1 + random() % 3));
            InsertRequest request;
            request.Source = &set;
            request.SourceMoveable = m;
            request.Positions = chosen;
            request.At = static_cast<int32_t>(random() % (count + 1));
            r = InsertAnimations(set, m, request);
            for (size_t i = 0; i < chosen.size(); ++i)
                copies[first + chosen[i]] = first + *request.At + static_cast<int32_t>(i);
        } else {
            stay = random() % 2 == 0;
            r = MoveAnimation(set, m, static_cast<int32_t>(random() % count),
                              static_cast<int32_t>(random() % count),
                              stay ? LinkRule::Stay : LinkRule::Follow);
        }
        EXPECT_TRUE(r.Ok) << (r.Problems.empty() ? "" : r.Problems[0]);
        if (!r.Ok) return applied;
        ++applied;
        ExpectWellKept(before, set);
        const LinkMap links = stay ? LinkMap([](int64_t t) { return t; }) : Through(r.Renumbering);
        ExpectAnimations(before, set, r.Renumbering, links, copies);
        done.push_back({before, m, r.Renumbering, stay});
    }
    for (auto d = done.rbegin(); d != done.rend(); ++d) {
        const TableResult r =
            RebuildRun(set, UndoChange(d->Before, set, d->Moveable, d->Renumbering, d->LinksStay));
        EXPECT_TRUE(r.Ok) << (r.Problems.empty() ? "" : r.Problems[0]);
        EXPECT_EQ(modeltest::WadImage(set), modeltest::WadImage(d->Before))
            << "seed " << seed << ", undoing step " << (done.rend() - d - 1);
        if (!r.Ok || !(set == d->Before)) return applied;
    }
    EXPECT_EQ(modeltest::WadImage(set), modeltest::WadImage(original));
    return applied;
}

TEST(TableProperty, OperationsKeepEveryAnimationAndTheirInversesGiveBackTheBytes) {
    int applied = 0;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        WadObjectSet set = PropertySet(seed);
        applied += RoundTrip(set, seed, 10);
    }
    EXPECT_GT(applied, 60);
}

// The same on a real set of your own: TESSIVANE_TABLE_SAMPLE=path/to/set.was.
TEST(TableProperty, ASampleSetNamedByTheEnvironment) {
    const char* path = std::getenv("TESSIVANE_TABLE_SAMPLE");
    if (path == nullptr) GTEST_SKIP() << "TESSIVANE_TABLE_SAMPLE names no set";
    ObjectSet loaded;
    SampleToInfoTable table{};
    SetError err;
    ASSERT_TRUE(LoadObjectSet(path, loaded, table, err)) << err.Error.Description;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        WadObjectSet set = loaded.WadData;
        EXPECT_GT(RoundTrip(set, seed, 12), 0);
    }
}

}  // namespace
