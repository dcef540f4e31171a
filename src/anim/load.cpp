#include <algorithm>
#include <cmath>

#include "anim/anim.h"
#include "model/numbers.h"

namespace {

// The keyframe words of animation a as [First, First + Count) word indexes.
struct WordRange {
    int64_t First = 0;
    int64_t Count = 0;
};

// What the keyframe ranges of a set's animations are derived from.
struct KeyframeLayout {
    int64_t Records = 0;
    // Every record's offset, sorted; left empty while the offsets grow in record order.
    std::vector<int32_t> SortedOffsets;
};

KeyframeLayout LayoutOf(const WadObjectSet& set) {
    KeyframeLayout layout;
    layout.Records =
        std::min<int64_t>(set.NumAnimations, static_cast<int64_t>(set.Animations.size()));
    const auto records = static_cast<size_t>(layout.Records);
    for (size_t a = 1; a < records; ++a) {
        if (set.Animations[a].KeyframeOffset() >= set.Animations[a - 1].KeyframeOffset()) continue;
        for (size_t b = 0; b < records; ++b) {
            layout.SortedOffsets.push_back(set.Animations[b].KeyframeOffset());
        }
        std::sort(layout.SortedOffsets.begin(), layout.SortedOffsets.end());
        break;
    }
    return layout;
}

// An animation's words end where the next record's begin, the last record's at the end of
// Keyframes. A write-back after an import moves a moveable's words to the end of Keyframes, so
// offsets stop growing in record order; the next record would then give a negative count (or
// one that spans every later moveable's words). In such a set the nearest offset above the
// animation's own, among all records, ends its words too.
double EndInWords(const WadObjectSet& set, const KeyframeLayout& layout, int32_t a) {
    const int32_t own = set.Animations[static_cast<size_t>(a)].KeyframeOffset();
    double end = static_cast<double>(set.NumKeyframeWords);
    if (a + 1 < layout.Records) {
        const int32_t next = set.Animations[static_cast<size_t>(a) + 1].KeyframeOffset();
        if (layout.SortedOffsets.empty() || next >= own) end = static_cast<double>(next) / 2.0;
    }
    const auto above =
        std::upper_bound(layout.SortedOffsets.begin(), layout.SortedOffsets.end(), own);
    if (above != layout.SortedOffsets.end()) end = std::min(end, static_cast<double>(*above) / 2.0);
    return end;
}

// Offsets are halved exactly and the difference rounded, ties to even.
WordRange KeyframeRange(const WadObjectSet& set, const KeyframeLayout& layout, int32_t a) {
    const double own =
        static_cast<double>(set.Animations[static_cast<size_t>(a)].KeyframeOffset()) / 2.0;
    return {static_cast<int64_t>(RoundHalfEven(own)),
            static_cast<int64_t>(RoundHalfEven(EndInWords(set, layout, a) - own))};
}

// Only the words that lie inside Keyframes are copied; KeyframeWordCount is the number held.
void CopyKeyframes(const WadObjectSet& set, const KeyframeLayout& layout, int32_t a,
                   WorkAnimation& w) {
    const WordRange r = KeyframeRange(set, layout, a);
    const int64_t first = std::max<int64_t>(r.First, 0);
    const int64_t end = std::min<int64_t>(r.First + std::max<int64_t>(r.Count, 0),
                                          static_cast<int64_t>(set.Keyframes.size()));
    const int64_t held = std::max<int64_t>(end - first, 0);
    const auto from = set.Keyframes.begin() + (held > 0 ? first : 0);
    w.KeyframeWords.assign(from, from + held);
    w.KeyframeWordCount = static_cast<int32_t>(held);
}

void ExtractAnimation(const WadObjectSet& set, const KeyframeLayout& layout, int32_t a,
                      WorkAnimation& w) {
    const WadAnimation& anim = set.Animations[static_cast<size_t>(a)];
    w.Animation = anim;
    CopyKeyframes(set, layout, a, w);
    w.FrameCount = static_cast<int32_t>(anim.FrameEnd()) - anim.FrameStart() + 1;
}

}  // namespace

LoadResult LoadAnimations(WorkingSet& ws, const WadObjectSet& set, int32_t m,
                          const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames) {
    LoadResult result;
    const AnimRun run = MoveableAnimRun(set, m);
    const bool known =
        m >= 0 && m < set.NumMoveables && static_cast<size_t>(m) < set.Moveables.size();
    ws.AnimsLoaded = true;
    ws.CurObject = known ? m + 1 : 0;
    ws.NumWorkAnims = run.Count;
    ws.SoundSeen.fill(-1);
    // Without animations the previous working animations stay where they are; nothing reads
    // them while NumWorkAnims is 0.
    if (run.Count == 0) return result;

    // Existing entries are overwritten field by field, so their word buffers are reused.
    ws.WorkAnims.resize(static_cast<size_t>(run.Count));
    ws.AnimOrder.resize(static_cast<size_t>(run.Count));
    const KeyframeLayout layout = LayoutOf(set);
    for (int32_t i = 0; i < run.Count; ++i) {
        ExtractAnimation(set, layout, run.First + i, ws.WorkAnims[static_cast<size_t>(i)]);
        ws.AnimOrder[static_cast<size_t>(i)] = i;
        ScanAnimCommands(ws, set, i, sampleToInfo, soundNames, result);
    }
    ws.KeyframesChanged = false;
    return result;
}
