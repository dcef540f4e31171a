// Random sequences of table operations on generated sets: after each one every animation is
// what it was and every link leads to the same animation; the operations taken back in reverse
// order give back the original bytes.

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(TableProperty, OperationsKeepEveryAnimationAndTheirInversesGiveBackTheBytes) {
    int applied = 0;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        const WadObjectSet original = PropertySet(seed);
        WadObjectSet set = original;
        std::mt19937 random(seed);
        std::vector<Done> done;
        for (int step = 0; step < 10; ++step) {
            const auto m = static_cast<int32_t>(random() % set.Moveables.size());
            const int32_t count = std::max(CountAnimations(set, m), 0);
            const WadObjectSet before = set;
            const int32_t first = RunStart(set, m);
            TableResult r;
            std::map<int64_t, int64_t> copies;
            bool stay = false;
            const unsigned op = random() % 4;
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) +
                         ", op " + std::to_string(op) + ", moveable " + std::to_string(m));
            if (op == 0) {
                if (count == 0) continue;
                r = SomeDelete(set, m, count, random);
                if (!r.Ok) continue;
            } else if (op == 1) {
                if (count == 0) continue;
                const auto p = static_cast<int32_t>(random() % count);
                const auto at = static_cast<int32_t>(random() % (count + 1));
                r = DuplicateAnimation(set, m, p, at);
                copies[first + p] = first + at;
            } else if (op == 2) {
                // Some of the moveable's own animations: their links to animations not
                // inserted lead to the same animations again, so every link is known.
                const AnimRun source = MoveableAnimRun(set, m);
                if (source.Count == 0) continue;
                std::vector<int32_t> chosen(static_cast<size_t>(source.Count));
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
                    copies[source.First + chosen[i]] = first + *request.At + static_cast<int32_t>(i);
            } else {
                if (count == 0) continue;
                stay = random() % 2 == 0;
                r = MoveAnimation(set, m, static_cast<int32_t>(random() % count),
                                  static_cast<int32_t>(random() % count),
                                  stay ? LinkRule::Stay : LinkRule::Follow);
            }
            ASSERT_TRUE(r.Ok) << (r.Problems.empty() ? "" : r.Problems[0]);
            ++applied;
            ExpectWellKept(before, set);
            const LinkMap links =
                stay ? LinkMap([](int64_t t) { return t; }) : Through(r.Renumbering);
            ExpectAnimations(before, set, r.Renumbering, links, copies);
            done.push_back({before, m, r.Renumbering, stay});
        }
        for (auto d = done.rbegin(); d != done.rend(); ++d) {
            const TableResult r =
                RebuildRun(set, UndoChange(d->Before, set, d->Moveable, d->Renumbering, d->LinksStay));
            ASSERT_TRUE(r.Ok) << (r.Problems.empty() ? "" : r.Problems[0]);
            ASSERT_EQ(modeltest::WadImage(set), modeltest::WadImage(d->Before))
                << "seed " << seed << ", undoing step " << (done.rend() - d - 1);
        }
        EXPECT_EQ(modeltest::WadImage(set), modeltest::WadImage(original));
    }
    EXPECT_GT(applied, 60);
}

}  // namespace
