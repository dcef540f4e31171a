// The generator writes valid sets: the tests, benchmarks, fuzz corpora and the demo set rely on
// its counts, indexes and command runs being consistent.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "anim/links.h"
#include "anim/ranges.h"
#include "test_model_support.h"

using namespace modeltest;

namespace {

// Words of each known opcode, opcode included.
const std::map<int, int> kCommandWords = {
    {1, 4},  {2, 3},  {3, 1},  {4, 1},  {5, 3},  {6, 3},  {14, 1}, {15, 1},
    {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {26, 1},
};

// Texture data is checked in rows of 768 bytes as TextureRows derives them from NumTextureBytes,
// and MeshData must hold two elements per mesh word.
void ExpectCountsMatchArrays(const WadObjectSet& w) {
    EXPECT_EQ(static_cast<size_t>(w.NumTextureSamples), w.TextureSamples.size());
    EXPECT_EQ(TextureRows(w.NumTextureBytes) * 768, static_cast<int64_t>(w.TextureData.size()));
    EXPECT_EQ(static_cast<size_t>(w.NumMeshPointers), w.MeshPointers.size());
    EXPECT_EQ(2 * static_cast<size_t>(w.NumMeshWords), w.MeshData.size());
    EXPECT_EQ(static_cast<size_t>(w.NumAnimations), w.Animations.size());
    EXPECT_EQ(static_cast<size_t>(w.NumStateChanges), w.StateChanges.size());
    EXPECT_EQ(static_cast<size_t>(w.NumDispatches), w.Dispatches.size());
    EXPECT_EQ(static_cast<size_t>(w.NumAnimCommandWords), w.AnimCommands.size());
    EXPECT_EQ(static_cast<size_t>(w.NumLinks), w.Links.size());
    EXPECT_EQ(static_cast<size_t>(w.NumKeyframeWords), w.Keyframes.size());
    EXPECT_EQ(static_cast<size_t>(w.NumMoveables), w.Moveables.size());
    // A negative NumStatics is clamped to zero, so it expects an empty array instead of casting to
    // a huge size.
    EXPECT_EQ(static_cast<size_t>(std::max(w.NumStatics, 0)), w.Statics.size());
}

void ExpectAnimationRunsAreConsistent(const WadObjectSet& w) {
    // Starts grow from 0, each run holding at least one animation.
    int32_t minStart = 0;
    for (const WadMoveable& m : w.Moveables) {
        // An AnimIndex of -1 marks a moveable without animations; it takes no part in the
        // ordering.
        if (m.AnimIndex() == -1) continue;
        // minStart is 0 only before the first animated moveable, so that one must start at 0 and
        // every later one must not; starts 0, 3, 5 pass, while a first start of 2 fails.
        EXPECT_EQ(minStart == 0, m.AnimIndex() == 0) << "the first run starts at 0";
        EXPECT_GE(m.AnimIndex(), minStart);
        EXPECT_LT(m.AnimIndex(), w.NumAnimations);
        // The next start must be above this one, which is what keeps every run at least one
        // animation long.
        minStart = m.AnimIndex() + 1;
    }
    int32_t previousOffset = 0;
    for (const WadAnimation& a : w.Animations) {
        // The offset is compared in halves against the keyframe word count, so it must be even,
        // its half at most NumKeyframeWords, and offsets must never decrease.
        EXPECT_EQ(a.KeyframeOffset() % 2, 0);
        EXPECT_GE(a.KeyframeOffset(), previousOffset);
        EXPECT_LE(a.KeyframeOffset() / 2, w.NumKeyframeWords);
        EXPECT_GE(a.FrameEnd(), a.FrameStart());
        previousOffset = a.KeyframeOffset();
    }
}

// Walks every animation's commands: known opcodes only, inside the array, sound IDs below 370.
void ExpectCommandRunsAreWalkable(const WadObjectSet& w) {
    for (const WadAnimation& a : w.Animations) {
        // j is a word index into AnimCommands, advanced by each command's full length taken from
        // kCommandWords.
        size_t j = static_cast<size_t>(a.AnimCommandOffset());
        for (int k = 0; k < a.NumAnimCommands(); ++k) {
            // ASSERT returns from this helper at the first bad offset, so the walk never indexes
            // past the array.
            ASSERT_LT(j, w.AnimCommands.size());
            const auto words = kCommandWords.find(w.AnimCommands[j]);
            ASSERT_NE(words, kCommandWords.end()) << "opcode " << w.AnimCommands[j];
            // The whole command, opcode and arguments, must fit inside the array, not just its
            // first word.
            ASSERT_LE(j + static_cast<size_t>(words->second), w.AnimCommands.size());
            if (words->first == 5) {
                // Only the low 14 bits of the third word are compared, so a word of 0x4005 counts
                // as 5.
                EXPECT_LT(static_cast<uint16_t>(w.AnimCommands[j + 2]) & 0x3FFF, 370);
            }
            // Advancing by the table's length lands j on the next opcode; an entry with the wrong
            // length would misread arguments as opcodes.
            j += static_cast<size_t>(words->second);
        }
    }
}

void ExpectSoundInfosStayInTheTable(const SfxSoundSet& s) {
    EXPECT_EQ(static_cast<size_t>(s.NumSoundInfos), s.SoundInfos.size());
    EXPECT_EQ(static_cast<size_t>(s.NumSamples), s.Samples.size());
    for (const SfxSoundInfo& info : s.SoundInfos) {
        EXPECT_GE(info.FirstSample(), 0);
        // Each info's sample range, first plus count, has to end at or below 401.
        EXPECT_LE(info.FirstSample() + info.SampleCount(), 401);
    }
}

// Every link leads to an animation and enters it at one of its frames; every state change and
// dispatch range lies in its section.
void ExpectLinksLeadSomewhere(const WadObjectSet& w) {
    // One LinkCheck is passed to the problem search for every moveable instead of a fresh one per
    // moveable.
    LinkCheck seen;
    for (int32_t m = 0; m < w.NumMoveables; ++m) {
        for (const LinkProblem& p : MoveableLinkProblems(w, m, seen)) {
            // ADD_FAILURE keeps going, so every problem of every moveable is reported rather than
            // just the first.
            ADD_FAILURE() << "moveable " << m << ": " << p.Text;
        }
    }
}

class GeneratedSet : public testing::TestWithParam<NamedShape> {};

// Every check runs on each shape that Shapes() lists.
TEST_P(GeneratedSet, IsValid) {
    const ObjectSet set = GenerateObjectSet(GetParam().Shape);
    ExpectCountsMatchArrays(set.WadData);
    ExpectAnimationRunsAreConsistent(set.WadData);
    ExpectCommandRunsAreWalkable(set.WadData);
    ExpectLinksLeadSomewhere(set.WadData);
    ExpectSoundInfosStayInTheTable(set.SfxData);
    // The companion .was data is exactly CompanionBytes long.
    EXPECT_EQ(set.WasData.size(), static_cast<size_t>(GetParam().Shape.CompanionBytes));
}

TEST_P(GeneratedSet, IsTheSameForTheSameSeedAndDiffersForAnother) {
    SetShape shape = GetParam().Shape;
    for (const Member m : kMembers) {
        // Generating twice from the same shape must give byte-identical members, so generation
        // depends only on the shape and its seed.
        EXPECT_EQ(SerializeMember(GenerateObjectSet(shape), m),
                  SerializeMember(GenerateObjectSet(shape), m));
    }
    if (shape.Moveables == 0) return;  // nothing random left to differ
    const Bytes first = SerializeMember(GenerateObjectSet(shape), Member::Wad);
    shape.Seed += 1;
    // One step of the seed must already change the .wad bytes.
    EXPECT_NE(SerializeMember(GenerateObjectSet(shape), Member::Wad), first);
}

// ShapeName gives each instance a readable test name.
INSTANTIATE_TEST_SUITE_P(Shapes, GeneratedSet, testing::ValuesIn(Shapes()), ShapeName);

TEST(GeneratedSet, HasMoveablesWithAndWithoutAnimationsAndSoundCommands) {
    const WadObjectSet w = GenerateObjectSet(SetShape{}).WadData;
    const auto without = std::count_if(w.Moveables.begin(), w.Moveables.end(),
                                       [](const WadMoveable& m) { return m.AnimIndex() == -1; });
    // The default shape must have at least one moveable without animations and at least one with
    // them.
    EXPECT_GT(without, 0);
    EXPECT_LT(without, w.NumMoveables);
    EXPECT_NE(std::find(w.AnimCommands.begin(), w.AnimCommands.end(), int16_t{5}),
              w.AnimCommands.end());
}

// Links as real sets have them: NextAnimation mostly inside the moveable's own animations and
// some into other moveables', dispatches over the animation's own frames, and some state change
// and dispatch records shared.
TEST(GeneratedSet, HasRealisticLinks) {
    SetShape shape;
    shape.Moveables = 30;
    shape.MaxAnimsPerMoveable = 20;
    const WadObjectSet w = GenerateObjectSet(shape).WadData;
    int own = 0, other = 0;
    std::set<std::pair<int, int>> stateChangeRanges, dispatchRanges;
    int sharedStateChanges = 0, sharedDispatches = 0;
    for (int32_t m = 0; m < w.NumMoveables; ++m) {
        // The run is the moveable's First and Count within the animation array.
        const AnimRun run = MoveableAnimRun(w, m);
        for (int32_t a = run.First; a < run.First + run.Count; ++a) {
            const WadAnimation& anim = w.Animations[static_cast<size_t>(a)];
            // A NextAnimation is its own when it lies in [First, First + Count); everything else
            // counts as leading into another moveable's animations.
            const bool inside =
                anim.NextAnimation() >= run.First && anim.NextAnimation() < run.First + run.Count;
            ++(inside ? own : other);
            // Shared records are checked against the frames of the animation met first.
            if (anim.NumStateChanges() == 0 ||
                !stateChangeRanges.insert({anim.StateChangeOffset(), anim.NumStateChanges()})
                     .second) {
                // A range already in the set counts as shared only when it is non-empty; empty
                // ranges are skipped without counting.
                sharedStateChanges += anim.NumStateChanges() > 0;
                continue;
            }
            for (int s = 0; s < anim.NumStateChanges(); ++s) {
                // State changes of an animation are consecutive, starting at its
                // StateChangeOffset.
                const WadStateChange& sc = w.StateChanges[anim.StateChangeOffset() + size_t(s)];
                if (sc.NumDispatches() == 0 ||
                    !dispatchRanges.insert({sc.DispatchOffset(), sc.NumDispatches()}).second) {
                    sharedDispatches += sc.NumDispatches() > 0;
                    continue;
                }
                for (int d = 0; d < sc.NumDispatches(); ++d) {
                    const WadDispatch& dispatch = w.Dispatches[sc.DispatchOffset() + size_t(d)];
                    // Dispatch frames must lie within the animation's frames, with one frame past
                    // the end allowed: for FrameStart 10 and FrameEnd 20, Low and High fall
                    // between 10 and 21 and Low never exceeds High.
                    EXPECT_GE(dispatch.Low(), anim.FrameStart());
                    EXPECT_LE(dispatch.Low(), dispatch.High());
                    EXPECT_LE(dispatch.High(), anim.FrameEnd() + 1);
                }
            }
        }
    }
    // Own links must outnumber links into other moveables more than tenfold, yet some of the
    // latter must exist.
    EXPECT_GT(own, 10 * other);
    EXPECT_GT(other, 0);
    EXPECT_GT(sharedStateChanges, 0);
    EXPECT_GT(sharedDispatches, 0);
    // More dispatches than animations means several dispatches per animation on average.
    EXPECT_GT(w.NumDispatches, w.NumAnimations);
}

TEST(GeneratedSet, FixedSectionCountsAreKept) {
    // Zero, a few and many records must each be generated exactly as asked while every link still
    // leads somewhere.
    for (const int32_t count : {0, 3, 5000}) {
        SetShape shape;
        shape.StateChanges = count;
        shape.Dispatches = count;
        const WadObjectSet w = GenerateObjectSet(shape).WadData;
        EXPECT_EQ(w.NumStateChanges, count);
        EXPECT_EQ(w.NumDispatches, count);
        ExpectLinksLeadSomewhere(w);
    }
}

TEST(LargeShape, ReachesTheRequestedSizeWithoutOvershootingMuch) {
    for (const size_t minBytes : {size_t{0}, size_t{100000}, size_t{3000000}}) {
        // The total of all five members must reach the requested size; with 0 that holds trivially
        // and only the consistency checks matter.
        const ObjectSet set = GenerateObjectSet(LargeShape(minBytes, 4));
        size_t total = 0;
        for (const Member m : kMembers) total += SerializeMember(set, m).size();
        EXPECT_GE(total, minBytes);
        if (minBytes > 0) {
            // Overshoot is held to half the request plus 200000 bytes, so 3000000 allows at most
            // 4700000 and 100000 at most 350000.
            EXPECT_LE(total, minBytes + minBytes / 2 + 200000) << minBytes;
        }
        ExpectCountsMatchArrays(set.WadData);
        ExpectCommandRunsAreWalkable(set.WadData);
        ExpectLinksLeadSomewhere(set.WadData);
    }
}

}  // namespace
