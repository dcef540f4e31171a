/*
 * Checks how a moveable's run of animation records is found from AnimIndex. CountAnimations gives
 * the raw length: the next start that is not -1 minus the moveable's own start, or NumAnimations
 * minus it for the last moveable. MoveableAnimRun then cuts that run down to the records the array
 * holds.
 */
#include <gtest/gtest.h>

#include "test_anim_fixtures.h"

#include "anim/ranges.h"

using animtest::MakeSet;

namespace {

struct RunCase {
    const char* Name;
    std::vector<int16_t> AnimIndex;
    int32_t NumAnimations;
    std::vector<int32_t> Counts;
};

// In "decreasing starts" the next start 2 minus the own start 5 gives -3, because the count is
// never clamped; in "-1 between negative starts" the counts are -2 - (-3) = 1 and 4 - (-2) = 6.
const std::vector<RunCase> kRunCases = {
    {"mixed runs", {0, -1, 7, -1, -1, 18}, 25, {7, 0, 11, 0, 0, 7}},
    {"last moveable without animations", {0, 4, -1}, 9, {4, 5, 0}},
    {"followed only by moveables without animations", {3, -1, -1}, 10, {7, 0, 0}},
    {"same start twice", {0, 4, 4}, 9, {4, 0, 5}},
    {"single moveable", {0}, 12, {12}},
    // Only -1 means "none": any other negative value is a start index.
    {"other negative start", {-2, 3}, 5, {5, 2}},
    {"-1 between negative starts", {-3, -1, -2}, 4, {1, 0, 6}},
    {"decreasing starts", {5, 2}, 8, {-3, 6}},
};

TEST(CountAnimations, FollowsTheRunLengthRule) {
    for (const RunCase& c : kRunCases) {
        const WadObjectSet set = MakeSet(c.AnimIndex, c.NumAnimations);
        for (size_t m = 0; m < c.Counts.size(); ++m) {
            EXPECT_EQ(CountAnimations(set, static_cast<int32_t>(m)), c.Counts[m])
                << c.Name << ", moveable " << m;
        }
    }
}

TEST(CountAnimations, MoveableOutsideTheSetHasNone) {
    WadObjectSet set = MakeSet({0, 3}, 6);
    for (int32_t m : {-1, 2, INT32_MAX, INT32_MIN}) EXPECT_EQ(CountAnimations(set, m), 0) << m;
    // A count larger than the array never leads past it.
    set.NumMoveables = 5;
    // Moveable 3 lies past the two-entry AnimIndex, and moveable 1 ends at NumAnimations: 6 - 3 =
    // 3.
    EXPECT_EQ(CountAnimations(set, 3), 0);
    EXPECT_EQ(CountAnimations(set, 1), 3);
}

struct AnimRunCase {
    const char* Name;
    std::vector<int16_t> AnimIndex;
    int32_t NumAnimations;
    int32_t Moveable;
    int32_t First;
    int32_t Count;
};

TEST(MoveableAnimRun, HoldsOnlyRecordsThatExist) {
    // "start before the first record" runs from -2 for 5 records and keeps records 0..2; a
    // negative raw count gives an empty run at 0.
    const std::vector<AnimRunCase> cases = {
        {"well formed", {0, -1, 7, -1, -1, 18}, 25, 2, 7, 11},
        {"no animations", {0, -1, 7}, 25, 1, 0, 0},
        {"count -1", {5, 4}, 8, 0, 0, 0},
        {"count below -1", {5, 2}, 8, 0, 0, 0},
        {"start before the first record", {-2, 3}, 5, 0, 0, 3},
        {"run past the last record", {0, 30}, 25, 0, 0, 25},
        {"start past the last record", {0, 30}, 25, 1, 0, 0},
        {"moveable outside the set", {0}, 4, 3, 0, 0},
    };
    for (const AnimRunCase& c : cases) {
        const AnimRun run = MoveableAnimRun(MakeSet(c.AnimIndex, c.NumAnimations), c.Moveable);
        EXPECT_EQ(run.First, c.First) << c.Name;
        EXPECT_EQ(run.Count, c.Count) << c.Name;
    }
}

TEST(MoveableAnimRun, NumAnimationsAboveTheArrayStopsAtTheArray) {
    WadObjectSet set = MakeSet({2}, 6);
    // Start 2 with a raw count of 38 is cut to the 4 records from 2 up to the array's end at 6.
    set.NumAnimations = 40;
    const AnimRun run = MoveableAnimRun(set, 0);
    EXPECT_EQ(run.First, 2);
    EXPECT_EQ(run.Count, 4);
}

}  // namespace
