// Links between animations: the write-back that lets them follow a reorder, the description the
// details area and `anims --json` show, and the links `check` reports.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "anim/commands.h"
#include "anim/links.h"
#include "anim/ranges.h"
#include "anim/store.h"
#include "anim/transfer.h"
#include "anim/working.h"
#include "generator/generator.h"
#include "test_anim_fixtures.h"

using animtest::Load;
using animtest::MakeSet;

namespace {

// Three moveables: 0 owns animations 0 to 2, 1 owns 3 to 6 (the run the tests reorder), 2 owns
// 7 to 9. Links lead into the run from outside it and from inside, into other runs, below 0
// and past the end. Animations 3 and 4 share state change 0; state changes 0 and 1 share
// dispatch 1.
WadObjectSet LinkedSet() {
    // Moveable 0 starts at record 0, moveable 1 at 3 and moveable 2 at 7. Record a has StateID 100
    // + a.
    WadObjectSet set = MakeSet({0, 3, 7}, 10);
    // Records 3 and 4 link to each other inside the run. Records 0 and 7 link into the run from
    // outside. Record 2 links below 0, record 6 links past the end (10), and record 8 uses the
    // largest int16.
    const std::vector<int16_t> next = {4, 1, -1, 4, 3, 6, 10, 5, 32767, 7};
    for (size_t a = 0; a < next.size(); ++a) {
        set.Animations[a].SetNextAnimation(next[a]);
        // Record a spans frames 10a to 10a + 5, so record 3 covers 30 to 35 and enters its
        // successor at frame 20 + a.
        set.Animations[a].SetNextFrame(static_cast<uint16_t>(20 + a));
        set.Animations[a].SetFrameStart(static_cast<int16_t>(10 * a));
        set.Animations[a].SetFrameEnd(static_cast<int16_t>(10 * a + 5));
    }
    const auto stateChanges = [&](size_t a, uint16_t first, uint16_t count) {
        set.Animations[a].SetStateChangeOffset(first);
        set.Animations[a].SetNumStateChanges(count);
    };
    // Records 3 and 4 both start at state change 0, record 3 also reaches 1, and record 0 takes 2.
    stateChanges(3, 0, 2);
    stateChanges(4, 0, 1);
    stateChanges(0, 2, 1);
    // State change 0 holds dispatches 0 and 1, state change 1 holds 1 and 2, and state change 2
    // holds 3.
    const std::vector<std::pair<uint16_t, uint16_t>> dispatchRanges = {{0, 2}, {1, 2}, {3, 1}};
    for (const auto& [first, count] : dispatchRanges) {
        WadStateChange sc;
        // StateID is the record's index + 1, so state change 2 reports StateID 3.
        sc.SetStateID(static_cast<int16_t>(set.StateChanges.size() + 1));
        sc.SetDispatchOffset(first);
        sc.SetNumDispatches(count);
        set.StateChanges.push_back(sc);
    }
    // Dispatches 0 to 3 lead to records 5, 3, 8 and 6. Each enters at its target's FrameStart (10
    // × target) and covers frames 1 to 4.
    for (const int16_t target : std::vector<int16_t>{5, 3, 8, 6}) {
        WadDispatch d;
        d.SetLow(1);
        d.SetHigh(4);
        d.SetNextAnimation(target);
        d.SetNextFrame(static_cast<int16_t>(10 * target));
        set.Dispatches.push_back(d);
    }
    // Unlike the hostile sets, the counts match the arrays here.
    set.NumStateChanges = static_cast<int32_t>(set.StateChanges.size());
    set.NumDispatches = static_cast<int32_t>(set.Dispatches.size());
    return set;
}

// The run of moveable 1, records 3 to 6.
constexpr int32_t kRunFirst = 3;
constexpr int32_t kRunCount = 4;

// before with moveable 1's records in the given order and every link into the run replaced by
// newIndex[link - 3]: what a write-back has to produce, built without the code under test.
WadObjectSet Expected(const WadObjectSet& before, const std::vector<int32_t>& order,
                      const std::vector<int16_t>& newIndex) {
    // The expected set starts as a copy, so records outside the run and every other section must
    // come through untouched.
    WadObjectSet expected = before;
    for (int32_t p = 0; p < kRunCount; ++p) {
        // Position p takes the record loaded at order[p]. With order {1, 0, 2, 3}, index 3
        // receives record 4 and index 4 receives record 3.
        expected.Animations[static_cast<size_t>(kRunFirst + p)] =
            before.Animations[static_cast<size_t>(kRunFirst + order[static_cast<size_t>(p)])];
    }
    // Links outside the run pass unchanged. With newIndex {4, 3, 5, 6}, a link to 3 becomes 4.
    const auto mapped = [&](int16_t link) {
        return link >= kRunFirst && link < kRunFirst + kRunCount
                   ? newIndex[static_cast<size_t>(link - kRunFirst)]
                   : link;
    };
    // Mapping runs after the copy, so records that moved have their own links mapped too.
    for (WadAnimation& a : expected.Animations) a.SetNextAnimation(mapped(a.NextAnimation()));
    for (WadDispatch& d : expected.Dispatches) d.SetNextAnimation(mapped(d.NextAnimation()));
    return expected;
}

struct ReorderCase {
    const char* Name;
    // Positions in load order: entry p is the loaded position shown at p.
    std::vector<int32_t> Order;  // AnimOrder of moveable 1
    LinkRule Links;
    std::vector<int16_t> NewIndex;  // where a link to 3, 4, 5 and 6 leads afterwards
};

// In rotate, position 3 shows record 3, so links to 3 become 6. Record 4 now stands first, so
// links to 4 become 3. In links stay, the records reverse but every link keeps its old index.
const std::vector<ReorderCase>& ReorderCases() {
    static const std::vector<ReorderCase> cases = {
        {"swap", {1, 0, 2, 3}, LinkRule::Follow, {4, 3, 5, 6}},
        {"rotate", {1, 2, 3, 0}, LinkRule::Follow, {6, 3, 4, 5}},
        {"reverse", {3, 2, 1, 0}, LinkRule::Follow, {6, 5, 4, 3}},
        {"unchanged order", {0, 1, 2, 3}, LinkRule::Follow, {3, 4, 5, 6}},
        {"links stay", {3, 2, 1, 0}, LinkRule::Stay, {3, 4, 5, 6}},
    };
    return cases;
}

TEST(FollowLinks, EveryLinkIntoTheRunFollowsAndNothingElseChanges) {
    // Each case is compared with a set built by copying records alone, without the store's own
    // mapping.
    for (const ReorderCase& c : ReorderCases()) {
        for (const bool pending : {false, true}) {
            const WadObjectSet before = LinkedSet();
            WadObjectSet set = before;
            WorkingSet ws;
            Load(ws, set, 1);
            ws.AnimOrder = c.Order;
            if (pending) {
                StoreAnimations(ws, set, nullptr, c.Links);
            } else {
                StoreAnimations(ws, set, nullptr, c.Links);
            }
            EXPECT_EQ(set, Expected(before, c.Order, c.NewIndex))
                << c.Name << (pending ? ", pending store" : ", selection store");
        }
    }
}

TEST(FollowLinks, StoringTwiceMapsOnceAndTheWorkingSetHoldsWhatWasWritten) {
    for (const ReorderCase& c : ReorderCases()) {
        WadObjectSet set = LinkedSet();
        WorkingSet ws;
        Load(ws, set, 1);
        ws.AnimOrder = c.Order;
        // The first store maps the links. The loop below then checks that the working set now
        // holds each written record at its position.
        StoreAnimations(ws, set, nullptr, c.Links);
        const WadObjectSet once = set;
        for (int32_t p = 0; p < kRunCount; ++p) {
            EXPECT_EQ(WorkAnimAt(ws, p)->Animation,
                      set.Animations[static_cast<size_t>(kRunFirst + p)])
                << c.Name << ", position " << p;
        }
        // Save As again, then the write-back of the next selection, with either rule.
        StoreAnimations(ws, set, nullptr, LinkRule::Follow);
        EXPECT_EQ(set, once) << c.Name;
        StoreAnimations(ws, set, nullptr, LinkRule::Stay);
        EXPECT_EQ(set, once) << c.Name;
        StoreAnimations(ws, set, nullptr, LinkRule::Follow);
        EXPECT_EQ(set, once) << c.Name;
    }
}

// A store (Save As) after one reorder, then another reorder of the same moveable: the links
// end where one reorder from the first store's set would have put them.
TEST(FollowLinks, ASecondReorderMapsOnlyWhatChangedSinceTheStore) {
    struct Case {
        const char* Name;
        LinkRule First;
    };
    // The second reorder always follows links. The first store either follows them or leaves them.
    for (const Case c : {Case{"follow, then follow", LinkRule::Follow},
                         Case{"stay, then follow", LinkRule::Stay}}) {
        WadObjectSet set = LinkedSet();
        WorkingSet ws;
        Load(ws, set, 1);
        // Loaded 1, 2, 3, 0: after the store, stored position k holds the loaded record order[k].
        ws.AnimOrder = {1, 2, 3, 0};
        StoreAnimations(ws, set, nullptr, c.First);
        const WadObjectSet stored = set;
        // In stored positions the list now reads 3, 1, 2, 0. For example, loaded 0 was stored at
        // position 3.
        std::swap(ws.AnimOrder[0], ws.AnimOrder[3]);  // now 0, 2, 3, 1
        StoreAnimations(ws, set, nullptr, LinkRule::Follow);

        // The same second step from a fresh selection of the stored set: the list shows the
        // stored positions 3, 1, 2, 0.
        WadObjectSet direct = stored;
        WorkingSet fresh;
        Load(fresh, direct, 1);
        // Taking the stored set as the base, this is the same second reorder.
        fresh.AnimOrder = {3, 1, 2, 0};
        StoreAnimations(fresh, direct, nullptr, LinkRule::Follow);
        // Equality shows the second store maps only the moves since the first, whichever rule that
        // first store used.
        EXPECT_EQ(set, direct) << c.Name;
    }
}

TEST(FollowLinks, AnImportChangesNoLink) {
    animtest::TempFolder dir;
    WadObjectSet before = LinkedSet();
    WorkingSet ws;
    Load(ws, before, 1);
    // The copy of position 2 gets a different link and StateID, so it stays recognisable once it
    // is written.
    WorkAnimation other = ws.WorkAnims[2];
    other.Animation.SetNextAnimation(5);
    other.Animation.SetStateID(999);
    FileError err;
    ASSERT_TRUE(WriteTransferFile(dir.File("a.trl"), other, err)) << err.Description;
    // The import replaces position 0, the record at index 3.
    ASSERT_TRUE(ImportAnimation(ws, 0, dir.File("a.trl"), err)) << err.Description;

    WadObjectSet set = before;
    StoreAnimations(ws, set, nullptr, LinkRule::Follow);
    // Only the imported record changed (its words moved to the end of Keyframes).
    WadAnimation imported = other.Animation;
    imported.SetKeyframeOffset(set.Animations[kRunFirst].KeyframeOffset());
    EXPECT_EQ(set.Animations[kRunFirst], imported);
    // Undoing the record, the offsets and the keyframe words must give back the original set, so
    // no other link moved.
    set.Animations[kRunFirst] = before.Animations[kRunFirst];
    for (int32_t p = 1; p < kRunCount; ++p) {
        set.Animations[static_cast<size_t>(kRunFirst + p)].SetKeyframeOffset(
            before.Animations[static_cast<size_t>(kRunFirst + p)].KeyframeOffset());
    }
    set.Keyframes = before.Keyframes;
    set.NumKeyframeWords = before.NumKeyframeWords;
    EXPECT_EQ(set, before);
}

// Each result entry gives the current position of what stored position i held. In "from a stored
// order", stored 0 held loaded 2, which now stands at 2, so the result is {2, 0, 1}. An empty
// result means there is nothing to move.
TEST(RunMoves, GivesTheNewPositionOfEachStoredPositionOrNothingToDo) {
    struct Case {
        const char* Name;
        std::vector<int32_t> From, To;
        int32_t N;
        std::vector<int32_t> Moves;
    };
    const std::vector<Case> cases = {
        {"swap", {0, 1, 2}, {1, 0, 2}, 3, {1, 0, 2}},
        {"from a stored order", {2, 0, 1}, {0, 1, 2}, 3, {2, 0, 1}},
        {"same order", {2, 0, 1}, {2, 0, 1}, 3, {}},
        {"not a permutation", {0, 0, 1}, {0, 1, 2}, 3, {}},
        {"index out of range", {0, 1, 2}, {0, 1, 3}, 3, {}},
        {"shorter than the run", {1, 0}, {0, 1}, 3, {}},
        {"no animations", {}, {}, 0, {}},
        {"longer than the run: the first n count", {1, 0, 7}, {0, 1, 9}, 2, {1, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(RunMoves(c.From, c.To, c.N), c.Moves) << c.Name;
}

TEST(MovedLink, ARunPastTheLargestLinkKeepsLinksItCannotName) {
    // The run covers 32766 to 32768, past the int16 range. Moves {2, 1, 0} would send record 32766
    // to 32768, which a link cannot hold, so that link stays.
    const AnimRun run{32766, 3};
    const std::vector<int32_t> moves = {2, 1, 0};
    EXPECT_EQ(MovedLink(32767, run, moves), 32767);  // would lead to 32767 + 0: fine
    EXPECT_EQ(MovedLink(32766, run, moves), 32766);  // would need 32768
    // Links outside the run, negative ones included, pass unchanged.
    EXPECT_EQ(MovedLink(-1, run, moves), -1);
}

// What makes an animation the same one wherever it stands: every byte of its record but the
// link itself (so its StateID, its frames and the KeyframeOffset of its words), and the words.
struct Identity {
    // The full record bytes, with the link zeroed by IdentityOf.
    std::array<uint8_t, 40> Record{};
    std::vector<int16_t> Words;
    // Two links outside the array are alike only if they hold the same value.
    int32_t Nowhere = 0;  // the link's value when it names no record
    bool operator==(const Identity& o) const {
        return Record == o.Record && Words == o.Words && Nowhere == o.Nowhere;
    }
};

// Describes the record a link names by content, so a record that moved still matches itself.
Identity IdentityOf(const WadObjectSet& set, int32_t link) {
    Identity id;
    if (link < 0 || static_cast<size_t>(link) >= set.Animations.size()) {
        id.Nowhere = link;
        return id;
    }
    WadAnimation a = set.Animations[static_cast<size_t>(link)];
    // Zeroes the link, since mapped links differ in value even when they lead to the same
    // animation.
    a.SetNextAnimation(0);
    id.Record = a.Bytes;
    // KeyframeOffset is in bytes, so halving it gives the first word. At most 16 words are
    // compared, clipped at the array's end.
    const auto first = static_cast<size_t>(a.KeyframeOffset() / 2);
    const size_t end = std::min(first + 16, set.Keyframes.size());
    if (first < end) id.Words.assign(set.Keyframes.begin() + first, set.Keyframes.begin() + end);
    return id;
}

// After any order of any moveable's animations with links following, every animation's successor
// and every dispatch's target is the same animation as before, and every other byte stays.
TEST(FollowLinks, GeneratedSetsKeepEveryLinkOnItsAnimation) {
    // Four generated sets, each with ten moveables of up to 15 animations.
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SetShape shape;
        shape.Seed = seed;
        shape.Moveables = 10;
        shape.MaxAnimsPerMoveable = 15;
        const WadObjectSet before = GenerateObjectSet(shape).WadData;
        std::mt19937 random(seed);
        for (int32_t m = 0; m < before.NumMoveables; ++m) {
            const AnimRun run = MoveableAnimRun(before, m);
            // A run of fewer than two records has no other order to try.
            if (run.Count < 2) continue;
            WadObjectSet set = before;
            WorkingSet ws;
            Load(ws, set, m);
            std::shuffle(ws.AnimOrder.begin(), ws.AnimOrder.end(), random);
            StoreAnimations(ws, set, nullptr, LinkRule::Follow);

            // Index a inside the run came from run.First + AnimOrder[a - run.First]. With
            // run.First 20 and AnimOrder[0] = 3, index 20 came from 23. Indexes outside the run
            // stay where they were.
            const auto source = [&](size_t a) {
                const int64_t p = static_cast<int64_t>(a) - run.First;
                return p >= 0 && p < run.Count
                           ? static_cast<size_t>(run.First + ws.AnimOrder[static_cast<size_t>(p)])
                           : a;
            };
            for (size_t a = 0; a < set.Animations.size(); ++a) {
                const WadAnimation& now = set.Animations[a];
                const WadAnimation& was = before.Animations[source(a)];
                // Puts the old link back, so the comparison covers every other byte of the record.
                WadAnimation unlinked = now;
                unlinked.SetNextAnimation(was.NextAnimation());
                EXPECT_EQ(unlinked, was) << "seed " << seed << ", moveable " << m << ", " << a;
                EXPECT_EQ(IdentityOf(set, now.NextAnimation()),
                          IdentityOf(before, was.NextAnimation()))
                    << "seed " << seed << ", moveable " << m << ", animation " << a;
            }
            // Dispatches never move, so each is compared with its own old record, apart from its
            // link.
            for (size_t d = 0; d < set.Dispatches.size(); ++d) {
                const WadDispatch& now = set.Dispatches[d];
                const WadDispatch& was = before.Dispatches[d];
                WadDispatch unlinked = now;
                unlinked.SetNextAnimation(was.NextAnimation());
                EXPECT_EQ(unlinked, was) << "seed " << seed << ", moveable " << m << ", " << d;
                EXPECT_EQ(IdentityOf(set, now.NextAnimation()),
                          IdentityOf(before, was.NextAnimation()))
                    << "seed " << seed << ", moveable " << m << ", dispatch " << d;
            }
            // Restores the two arrays whose links changed. Every other section must then equal the
            // original.
            WadObjectSet rest = set;
            rest.Animations = before.Animations;
            rest.Dispatches = before.Dispatches;
            EXPECT_EQ(rest, before) << "seed " << seed << ", moveable " << m;
        }
    }
}

// ---- The details of an animation ----

Catalogue NamedCatalogue() {
    // Names ObjectIDs 0 and 2 in the catalogue. Other IDs, such as 480 below, stay unnamed.
    Catalogue names;
    names.ObjectNames[0][3] = "LARA";
    names.ObjectNames[2][3] = "WOLF";
    return names;
}

// The Next text for every position of the current list, in list order.
std::vector<std::string> NextTexts(const WorkingSet& ws, const WadObjectSet& set, LinkRule links) {
    std::vector<std::string> texts;
    for (int32_t p = 0; p < ws.NumWorkAnims; ++p) {
        texts.push_back(DescribeAnimation(ws, set, p, links, NamedCatalogue())->Next.Text);
    }
    return texts;
}

// In the reversed list, position 1 shows record 5, which links to 6. Under Follow, record 6 now
// stands at position 0. Under Stay, index 6 is read as position 6 - 3 = 3.
TEST(DescribeAnimation, ALinkIntoTheMoveableShowsItsPositionInTheCurrentList) {
    WadObjectSet set = LinkedSet();
    WorkingSet ws;
    Load(ws, set, 1);
    // Records 3..6 lead to 4, 3, 6 and past the end (10).
    const std::vector<std::string> loaded = {"position 1", "position 0", "position 3",
                                             "nowhere (index 10)"};
    EXPECT_EQ(NextTexts(ws, set, LinkRule::Follow), loaded);
    EXPECT_EQ(NextTexts(ws, set, LinkRule::Stay), loaded);

    ws.AnimOrder = {3, 2, 1, 0};
    const std::vector<std::string> follow = {"nowhere (index 10)", "position 0", "position 3",
                                             "position 2"};
    const std::vector<std::string> stay = {"nowhere (index 10)", "position 3", "position 0",
                                           "position 1"};
    EXPECT_EQ(NextTexts(ws, set, LinkRule::Follow), follow);
    EXPECT_EQ(NextTexts(ws, set, LinkRule::Stay), stay);

    // What the details show does not change when the set takes the working set.
    WorkingSet followed = ws;
    WadObjectSet followedSet = set;
    StoreAnimations(followed, followedSet, nullptr, LinkRule::Follow);
    EXPECT_EQ(NextTexts(followed, followedSet, LinkRule::Follow), follow);
    StoreAnimations(ws, set, nullptr, LinkRule::Stay);
    EXPECT_EQ(NextTexts(ws, set, LinkRule::Stay), stay);
    // After a Stay store the set holds the reversed records with their old indexes. Follow then
    // has no moves to apply and reads the same.
    EXPECT_EQ(NextTexts(ws, set, LinkRule::Follow), stay);  // nothing moved since the store
}

TEST(DescribeAnimation, LinksOutsideTheMoveableNameTheObjectOrSayWhereTheyLead) {
    WadObjectSet set = LinkedSet();
    // Appends a moveable with AnimIndex -1 as the last one.
    set.Moveables.push_back(set.Moveables[0]);  // a moveable without animations after them
    set.Moveables.back().SetAnimIndex(-1);
    ++set.NumMoveables;
    set.Moveables[1].SetObjectID(480);  // no name in the catalogue
    WorkingSet ws;
    // Moveable 0's records 0 to 2 link to 4 (moveable 1, position 1, named by its ObjectID), to 1
    // (its own position 1) and to -1.
    Load(ws, set, 0);
    EXPECT_EQ(NextTexts(ws, set, LinkRule::Follow),
              (std::vector<std::string>{"object ObjectID 480, animation 1", "position 1",
                                        "nowhere (index -1)"}));
    // Position 1 of moveable 2 is record 8, which links to 32767. That reaches no record, so
    // Object is -1.
    Load(ws, set, 2);
    const auto d = DescribeAnimation(ws, set, 1, LinkRule::Follow, NamedCatalogue());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Next.Text, "nowhere (index 32767)");
    EXPECT_EQ(d->Next.Object, -1);

    // A record before the first moveable's animations belongs to none.
    set.Moveables[0].SetAnimIndex(1);
    Load(ws, set, 0);
    ws.WorkAnims[0].Animation.SetNextAnimation(0);
    EXPECT_EQ(DescribeAnimation(ws, set, 0, LinkRule::Stay, NamedCatalogue())->Next.Text,
              "animation index 0, in no object");
}

TEST(DescribeAnimation, GivesTheRecordsFieldsStateChangesAndDispatches) {
    WadObjectSet set = LinkedSet();
    WadAnimation& a = set.Animations[3];
    a.Bytes[4] = 2;                 // FrameRate
    a.Bytes[5] = 7;                 // KeyframeSize
    PutI32(&a.Bytes[8], 0x2F0000);  // Speed 47.0
    PutI32(&a.Bytes[12], -0x8000);  // Accel -0.5
    a.SetNumAnimCommands(3);
    a.SetNumStateChanges(4);  // two of them lie past the section's three records
    a.SetStateChangeOffset(1);
    // State change 2 starts at dispatch 3, so it asks for 3, 4 and 5 where only 3 exists.
    set.StateChanges[2].SetNumDispatches(3);  // dispatches 3, 4 and 5: only 3 exists
    // Gives record 3 thirty words and every other record one.
    animtest::SetKeyframeRuns(set, {1, 1, 1, 30, 1, 1, 1, 1, 1, 1});
    set.Moveables[2].SetObjectID(2);
    WorkingSet ws;
    // Shown at position 1, record 3 links to 4, now at position 0, and enters at 20 + 3. Its state
    // changes 1 and 2 exist, while 3 and 4 lie past the three records. Dispatch 2 leads to record
    // 8, which is moveable 2's position 1, named WOLF.
    Load(ws, set, 1);
    ws.AnimOrder = {1, 0, 2, 3};

    const auto d = DescribeAnimation(ws, set, 1, LinkRule::Follow, NamedCatalogue());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->FrameStart, 30);
    EXPECT_EQ(d->FrameEnd, 35);
    // FrameEnd - FrameStart + 1: 35 - 30 + 1.
    EXPECT_EQ(d->FrameCount, 6);
    EXPECT_EQ(d->FrameRate, 2);
    EXPECT_EQ(d->KeyframesHeld, 4);  // 30 words of 7-word keyframes
    EXPECT_EQ(FixedPointText(d->Speed, 4), "47.0");
    EXPECT_EQ(FixedPointText(d->Accel, 4), "-0.5");
    EXPECT_EQ(d->NumAnimCommands, 3);
    EXPECT_EQ(d->Next.Text, "position 0");
    EXPECT_EQ(d->NextFrame, 23);
    EXPECT_EQ(d->StateChangesOutside, 2);
    ASSERT_EQ(d->StateChanges.size(), 2u);
    EXPECT_EQ(d->StateChanges[0].Record, 1);
    EXPECT_EQ(d->StateChanges[0].StateID, 2);
    ASSERT_EQ(d->StateChanges[0].Dispatches.size(), 2u);
    const DispatchDetails& first = d->StateChanges[0].Dispatches[0];
    EXPECT_EQ(first.Record, 1);
    EXPECT_EQ(first.Low, 1);
    EXPECT_EQ(first.High, 4);
    EXPECT_EQ(first.Next.Text, "position 1");  // animation 3, moved to position 1
    EXPECT_EQ(first.Next.Object, 1);
    EXPECT_EQ(first.Next.Position, 1);
    EXPECT_EQ(first.NextFrame, 30);
    const LinkTarget& wolf = d->StateChanges[0].Dispatches[1].Next;
    EXPECT_EQ(wolf.Text, "object WOLF, animation 1");
    EXPECT_EQ(wolf.Object, 2);
    EXPECT_EQ(wolf.Position, 1);
    EXPECT_EQ(d->StateChanges[1].DispatchesOutside, 2);
    ASSERT_EQ(d->StateChanges[1].Dispatches.size(), 1u);
    EXPECT_EQ(d->StateChanges[1].Dispatches[0].Next.Text, "position 3");
}

// The commands as text in order; a count that walks to the end of a long section stops at
// kMostDescribedRecords lines.
TEST(DescribeAnimation, ListsTheCommandsUpToALimit) {
    WadObjectSet set = LinkedSet();
    // The first two commands produce the two expected lines. Every padding word 3 becomes an
    // "empty hands" line.
    set.AnimCommands = {4, 5, 12, 0x4000 | 7};
    set.AnimCommands.resize(3000, 3);
    set.NumAnimCommandWords = 3000;
    set.Animations[3].SetAnimCommandOffset(0);
    set.Animations[3].SetNumAnimCommands(2);
    WorkingSet ws;
    Load(ws, set, 1);
    const auto d = DescribeAnimation(ws, set, 0, LinkRule::Stay, NamedCatalogue());
    ASSERT_TRUE(d);
    const Catalogue names = NamedCatalogue();
    EXPECT_EQ(d->Commands, (std::vector<std::string>{
                               "kill", "play sound at frame 12: " + SoundLine(7, names.SoundNames) + " (land)"}));
    EXPECT_FALSE(d->CommandsTruncated);

    // A negative count reads on through all 3000 words, so the list stops at the limit and sets
    // CommandsTruncated.
    set.Animations[3].SetNumAnimCommands(-1);
    Load(ws, set, 1);
    const auto all = DescribeAnimation(ws, set, 0, LinkRule::Stay, NamedCatalogue());
    ASSERT_TRUE(all);
    EXPECT_EQ(static_cast<int64_t>(all->Commands.size()), kMostDescribedRecords);
    EXPECT_TRUE(all->CommandsTruncated);
    EXPECT_EQ(all->Commands.back(), "empty hands");
}

TEST(DescribeAnimation, NothingWithoutASelectedMoveableOrAnimation) {
    WadObjectSet set = LinkedSet();
    WorkingSet ws;
    // Without a Load, the working set names no moveable.
    EXPECT_FALSE(DescribeAnimation(ws, set, 0, LinkRule::Follow, Catalogue()));
    Load(ws, set, 1);
    EXPECT_FALSE(DescribeAnimation(ws, set, -1, LinkRule::Follow, Catalogue()));
    // Moveable 1 holds four animations, so -1 and 4 name none.
    EXPECT_FALSE(DescribeAnimation(ws, set, 4, LinkRule::Follow, Catalogue()));
    ws.CurObject = 0;  // after Open: the working set belongs to the previous set
    EXPECT_FALSE(DescribeAnimation(ws, set, 0, LinkRule::Follow, Catalogue()));
}

// Raw values are 16.16 fixed point. For example, 0x199A / 65536 is exactly 0.100006103515625, and
// four decimals round it to 0.1. 0xFFFF is 0.99998, which rounds up to 1.0. A value of -1 rounds
// to 0.0 with no sign.
TEST(FixedPointText, ShowsSixteenSixteenAsADecimal) {
    struct Case {
        int32_t Raw;
        int Decimals;
        const char* Text;
    };
    const std::vector<Case> cases = {
        {0x2F0000, 4, "47.0"},
        {0, 4, "0.0"},
        {0x18000, 4, "1.5"},
        {-0x18000, 4, "-1.5"},
        {0x199A, 4, "0.1"},
        {0x199A, 16, "0.100006103515625"},
        {1, 16, "0.0000152587890625"},
        {1, 4, "0.0"},
        {-1, 4, "0.0"},
        {0xFFFF, 4, "1.0"},  // rounds up into the whole number
        {INT32_MIN, 4, "-32768.0"},
        {INT32_MAX, 16, "32767.9999847412109375"},
    };
    for (const Case& c : cases) EXPECT_EQ(FixedPointText(c.Raw, c.Decimals), c.Text) << c.Raw;
}

// ---- Links that lead nowhere ----

std::vector<std::string> ProblemTexts(const WadObjectSet& set) {
    // One LinkCheck covers every moveable, so a record shared between moveables is reported under
    // the first moveable that reaches it. Each finding is prefixed with the moveable and list
    // position.
    LinkCheck seen;
    std::vector<std::string> texts;
    for (int32_t m = 0; m < set.NumMoveables; ++m) {
        for (const LinkProblem& p : MoveableLinkProblems(set, m, seen)) {
            texts.push_back(std::to_string(m) + "/" + std::to_string(p.Position) + ": " + p.Text);
        }
    }
    return texts;
}

// LinkedSet with every link leading somewhere and entering inside its target's frames.
WadObjectSet SoundSet() {
    // Records 2, 6 and 8, whose links led nowhere, now lead to themselves. Each record enters its
    // target at 10 × target + 2, inside frames 10 × target to 10 × target + 5.
    WadObjectSet set = LinkedSet();
    set.Animations[2].SetNextAnimation(2);
    set.Animations[6].SetNextAnimation(6);
    set.Animations[8].SetNextAnimation(8);
    for (WadAnimation& a : set.Animations) {
        a.SetNextFrame(static_cast<uint16_t>(10 * a.NextAnimation() + 2));
    }
    return set;
}

TEST(MoveableLinkProblems, OneFindingPerRecordThatLeadsNowhere) {
    struct Case {
        const char* Name;
        std::function<void(WadObjectSet&)> Break;
        std::vector<std::string> Findings;
    };
    // A NextFrame from FrameStart to FrameEnd + 1 counts as inside, so record 1 (frames 10 to 15)
    // may enter at 16, and the findings quote frames 30 to 36 for record 3.
    const std::vector<Case> cases = {
        {"none", [](WadObjectSet&) {}, {}},
        {"NextFrame one past FrameEnd is allowed",
         [](WadObjectSet& s) { s.Animations[1].SetNextFrame(16); },
         {}},
        {"NextAnimation negative",
         [](WadObjectSet& s) { s.Animations[1].SetNextAnimation(-1); },
         {"0/1: animation 1 (index 1): NextAnimation -1 leads nowhere (NumAnimations 10)"}},
        {"NextAnimation past the end",
         [](WadObjectSet& s) { s.Animations[8].SetNextAnimation(10); },
         {"2/1: animation 1 (index 8): NextAnimation 10 leads nowhere (NumAnimations 10)"}},
        {"NextFrame before FrameStart",
         [](WadObjectSet& s) { s.Animations[4].SetNextFrame(29); },
         {"1/1: animation 1 (index 4): NextFrame 29 lies outside frames 30 to 36 of animation 3"}},
        {"NextFrame past FrameEnd + 1, and state changes outside: one finding",
         [](WadObjectSet& s) {
             // Record 9 leads to 7 (frames 70 to 76). Its state changes 2 to 4 overrun the three
             // held records, and both faults share one line.
             s.Animations[9].SetNextFrame(77);
             s.Animations[9].SetStateChangeOffset(2);
             s.Animations[9].SetNumStateChanges(3);
         },
         {"2/2: animation 2 (index 9): NextFrame 77 lies outside frames 70 to 76 of animation 7; "
          "its state changes 2 to 4 lie outside StateChanges (NumStateChanges 3)"}},
        {"a dispatch range outside its section",
         [](WadObjectSet& s) { s.StateChanges[2].SetNumDispatches(2); },
         {"0/0: animation 0 (index 0), state change 2 (StateID 3): its dispatches 3 to 4 lie "
          "outside Dispatches (NumDispatches 4)"}},
        {"a shared dispatch is reported once, where it is first reached",
         [](WadObjectSet& s) { s.Dispatches[1].SetNextAnimation(-7); },
         {"1/0: animation 0 (index 3), state change 0 (StateID 1), dispatch 1 (frames 1 to 4): "
          "NextAnimation -7 leads nowhere (NumAnimations 10)"}},
        {"a dispatch entering outside its target",
         [](WadObjectSet& s) { s.Dispatches[2].SetNextFrame(200); },
         {"1/0: animation 0 (index 3), state change 1 (StateID 2), dispatch 2 (frames 1 to 4): "
          "NextFrame 200 lies outside frames 80 to 86 of animation 8"}},
    };
    for (const Case& c : cases) {
        WadObjectSet set = SoundSet();
        c.Break(set);
        EXPECT_EQ(ProblemTexts(set), c.Findings) << c.Name;
    }
}

// Counts and offsets pointing anywhere, and records shared so widely that one animation reaches
// more of them than a description holds.
TEST(MoveableLinkProblems, HostileCountsStayInsideEveryArray) {
    WadObjectSet set = SoundSet();
    // The count is 1000 but only three records are held, so only those three can be described or
    // reported.
    set.NumStateChanges = 1000;  // more than the array holds: only the records held count
    for (WadAnimation& a : set.Animations) {
        // With offset and count both at 65535, every record asks for state changes far past the
        // array.
        a.SetStateChangeOffset(65535);
        a.SetNumStateChanges(65535);
    }
    // Record 3 reaches state changes 0 to 65534, of which three are held, leaving 65532 outside.
    set.Animations[3].SetStateChangeOffset(0);
    // Six hundred copies of dispatch 1, each leading to record 3.
    set.Dispatches.assign(600, set.Dispatches[1]);
    set.NumDispatches = 600;
    // Every state change asks for dispatches 0 to 65534, so 600 are held and 64935 lie outside.
    for (WadStateChange& sc : set.StateChanges) {
        sc.SetDispatchOffset(0);
        sc.SetNumDispatches(65535);
    }
    // Every animation's state changes, and every state change's dispatches, lie partly outside.
    EXPECT_EQ(ProblemTexts(set).size(), 10u + 3u);

    WorkingSet ws;
    Load(ws, set, 1);
    const auto d = DescribeAnimation(ws, set, 0, LinkRule::Follow, Catalogue());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->StateChangesOutside, 65532);
    ASSERT_EQ(d->StateChanges.size(), 2u);
    EXPECT_EQ(d->StateChanges[0].Dispatches.size(), 600u);
    EXPECT_EQ(d->StateChanges[0].DispatchesOutside, 64935);
    // Two state changes plus 600 and 398 dispatches make the 1000 records a description holds, so
    // the second state change is cut short.
    EXPECT_EQ(d->StateChanges[1].Dispatches.size(), 398u);  // 1000 records in all
    EXPECT_TRUE(d->Truncated);
    // Position 1 is record 4, whose state changes all lie outside, so nothing is described and
    // nothing is cut.
    EXPECT_FALSE(DescribeAnimation(ws, set, 1, LinkRule::Follow, Catalogue())->Truncated);
}

}  // namespace
