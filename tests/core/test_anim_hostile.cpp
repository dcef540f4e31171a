/*
 * Builds 2000 object sets from a generator seeded with 11, so any failure repeats, and runs the
 * animation model over each one. HostileSet fills every count, offset, link and index with values
 * that can fall below zero or past the arrays. Each count also differs from its array's length.
 * The test loads every moveable index from one below the first to two past NumMoveables and
 * collects link problems. It swaps the first two positions and describes each animation, checking
 * that resolved links land inside the moveable they name. It then stores the working set twice.
 * Only those link targets and a few shape facts are asserted.
 */
#include <gtest/gtest.h>

#include <random>

#include "anim/links.h"
#include "anim/load.h"
#include "anim/ranges.h"
#include "anim/store.h"
#include "anim/working.h"
#include "test_anim_fixtures.h"

using animtest::CatalogueSoundNames;

namespace {

// Sets whose counts, indexes and offsets point anywhere, arrays of other lengths than their
// counts included: every operation must stay inside the arrays (run under the sanitizers).
WadObjectSet HostileSet(std::mt19937& random) {
    // Gives a value in [lo, hi], both ends included: the modulo yields 0 to hi - lo, and widening
    // to int64 keeps lo signed. Without it, lo would turn unsigned in the sum. For example,
    // pick(-3, 3) takes random() % 7, which is 0 to 6, and adds -3.
    const auto pick = [&random](int lo, int hi) {
        return static_cast<int32_t>(
            lo + static_cast<int64_t>(random() % static_cast<uint32_t>(hi - lo + 1)));
    };
    WadObjectSet set;
    set.Animations.resize(static_cast<size_t>(pick(0, 12)));
    // The count can name up to three records the array lacks, or leave up to three held records
    // uncounted. The other sections below skew their counts the same way.
    set.NumAnimations = static_cast<int32_t>(set.Animations.size()) + pick(-3, 3);
    for (WadAnimation& a : set.Animations) {
        // Every byte starts random and the setters then overwrite chosen fields, so StateID, the
        // frames and the other fields keep random values.
        for (uint8_t& b : a.Bytes) b = static_cast<uint8_t>(random());
        // Keyframes holds at most 90 words (180 bytes), so offsets range from below zero to past
        // the array.
        a.SetKeyframeOffset(pick(-40, 200));
        a.SetNumAnimCommands(static_cast<int16_t>(pick(-2, 6)));
        a.SetAnimCommandOffset(static_cast<int16_t>(pick(-3, 30)));
        // Links run from -3 to 14, while a set holds at most 12 animation records.
        a.SetNextAnimation(static_cast<int16_t>(pick(-3, 14)));
        a.SetStateChangeOffset(static_cast<uint16_t>(pick(0, 10)));
        a.SetNumStateChanges(static_cast<uint16_t>(pick(0, 4)));
    }
    set.StateChanges.resize(static_cast<size_t>(pick(0, 8)));
    for (WadStateChange& sc : set.StateChanges) {
        sc.SetDispatchOffset(static_cast<uint16_t>(pick(0, 10)));
        sc.SetNumDispatches(static_cast<uint16_t>(pick(0, 5)));
    }
    set.NumStateChanges = static_cast<int32_t>(set.StateChanges.size()) + pick(-3, 3);
    set.Dispatches.resize(static_cast<size_t>(pick(0, 10)));
    for (WadDispatch& d : set.Dispatches) {
        for (uint8_t& b : d.Bytes) b = static_cast<uint8_t>(random());
        d.SetNextAnimation(static_cast<int16_t>(pick(-3, 14)));
    }
    set.NumDispatches = static_cast<int32_t>(set.Dispatches.size()) + pick(-3, 3);
    set.Keyframes.resize(static_cast<size_t>(pick(0, 90)));
    set.NumKeyframeWords = static_cast<int32_t>(set.Keyframes.size()) + pick(-5, 5);
    set.AnimCommands.resize(static_cast<size_t>(pick(0, 30)));
    // About one word in 33 is forced to 5. The rest take random 16-bit values.
    for (int16_t& w : set.AnimCommands) w = static_cast<int16_t>(pick(-2, 30) == 5 ? 5 : random());
    set.NumAnimCommandWords = static_cast<int32_t>(set.AnimCommands.size()) + pick(-4, 4);
    set.Moveables.resize(static_cast<size_t>(pick(0, 6)));
    // AnimIndex can be negative or past the animations, and NumMoveables is skewed by up to two.
    for (WadMoveable& m : set.Moveables) m.SetAnimIndex(static_cast<int16_t>(pick(-3, 14)));
    set.NumMoveables = static_cast<int32_t>(set.Moveables.size()) + pick(-2, 2);
    return set;
}

// A link resolved into a moveable names an animation that moveable really has.
void ExpectTargetInside(const WadObjectSet& set, const WorkingSet& ws, const LinkTarget& t) {
    // A negative Object marks a link that resolved into no moveable, so there is nothing to check.
    if (t.Object < 0) return;
    // CurObject counts moveables from 1, so CurObject - 1 is the loaded moveable. A link into it
    // must name a position in the current list.
    if (t.Object == ws.CurObject - 1) {
        EXPECT_TRUE(t.Position >= 0 && t.Position < ws.NumWorkAnims) << t.Text;
        return;
    }
    // For any other moveable, the link's index must lie in that moveable's run, and its position
    // is the index's offset in the run.
    const AnimRun run = MoveableAnimRun(set, t.Object);
    EXPECT_TRUE(t.Index >= run.First && t.Index < run.First + run.Count) << t.Text;
    EXPECT_EQ(t.Position, t.Index - run.First) << t.Text;
}

TEST(AnimHostileSet, EveryOperationStaysInside) {
    std::mt19937 random(11);
    SampleToInfoTable sampleToInfo{};
    for (int32_t& v : sampleToInfo) v = static_cast<int32_t>(random() % 800) - 200;
    const SoundNameTable names = CatalogueSoundNames();
    const Catalogue catalogue;
    for (int round = 0; round < 2000; ++round) {
        WadObjectSet set = HostileSet(random);
        WorkingSet ws;
        LinkCheck seen;
        // NumMoveables itself may disagree with the array, so indexes past it, and -1, must be
        // handled too.
        for (int32_t m = -1; m <= set.NumMoveables + 1; ++m) {
            LoadAnimations(ws, set, m, sampleToInfo, names);
            // The same LinkCheck serves every moveable of one set, as the problem search expects.
            MoveableLinkProblems(set, m, seen);
            // Breaks the loaded order, so each description and store must map positions to
            // records.
            if (ws.NumWorkAnims > 1) std::swap(ws.AnimOrder[0], ws.AnimOrder[1]);
            for (int32_t p = 0; p < ws.NumWorkAnims; ++p) {
                const WorkAnimation* w = WorkAnimAt(ws, p);
                ASSERT_NE(w, nullptr);
                // The word count must match the copied words even when the record's offset pointed
                // outside Keyframes.
                ASSERT_EQ(static_cast<size_t>(w->KeyframeWordCount), w->KeyframeWords.size());
                const auto d = DescribeAnimation(ws, set, p, LinkRule::Follow, catalogue);
                ASSERT_TRUE(d);
                ExpectTargetInside(set, ws, d->Next);
                for (const StateChangeDetails& sc : d->StateChanges) {
                    for (const DispatchDetails& dispatch : sc.Dispatches) {
                        ExpectTargetInside(set, ws, dispatch.Next);
                    }
                }
            }
            // Random choices send the stores through both the changed-keyframes path and the
            // unchanged path, under both link rules.
            ws.KeyframesChanged = random() % 2 == 0;
            const LinkRule links = random() % 2 == 0 ? LinkRule::Follow : LinkRule::Stay;
            StoreAnimations(ws, set, nullptr, links);
            // A second store runs against a set that already holds this working set.
            StoreAnimations(ws, set, nullptr, links);
        }
    }
}

}  // namespace
