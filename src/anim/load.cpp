#include <algorithm>

#include "anim/load.h"
#include "anim/ranges.h"
#include "anim/scan.h"
#include "anim/working.h"

namespace {

// What the keyframe ranges of a set's animations are derived from.
struct KeyframeLayout {
    int64_t Records = 0;
    // Every record's offset, sorted; left empty while the offsets grow in record order.
    std::vector<int32_t> SortedOffsets;
    // Where the last search for an offset above ended; a moveable's offsets mostly grow, so
    // the next search usually ends a step further.
    size_t Above = 0;
};

// Sorts values made of ascending runs that begin at the given starts by merging neighbouring
// runs: a set has only a few runs (one more per moveable whose words a write-back moved), so
// this takes a few linear passes.
void MergeRuns(std::vector<int32_t>& values, std::vector<size_t> starts) {
    starts.push_back(values.size());
    while (starts.size() > 2) {
        std::vector<size_t> merged;
        for (size_t r = 0; r + 1 < starts.size(); r += 2) {
            merged.push_back(starts[r]);
            if (r + 2 < starts.size()) {
                std::inplace_merge(values.begin() + static_cast<std::ptrdiff_t>(starts[r]),
                                   values.begin() + static_cast<std::ptrdiff_t>(starts[r + 1]),
                                   values.begin() + static_cast<std::ptrdiff_t>(starts[r + 2]));
            }
        }
        merged.push_back(values.size());
        starts = std::move(merged);
    }
}

KeyframeLayout LayoutOf(const WadObjectSet& set) {
    KeyframeLayout layout;
    layout.Records = Held(set.Animations);
    const auto records = static_cast<size_t>(layout.Records);
    std::vector<size_t> runStarts{0};
    for (size_t a = 1; a < records; ++a) {
        if (set.Animations[a].KeyframeOffset() < set.Animations[a - 1].KeyframeOffset()) {
            runStarts.push_back(a);
        }
    }
    if (runStarts.size() == 1) return layout;
    layout.SortedOffsets.reserve(records);
    for (size_t a = 0; a < records; ++a) {
        layout.SortedOffsets.push_back(set.Animations[a].KeyframeOffset());
    }
    MergeRuns(layout.SortedOffsets, std::move(runStarts));
    return layout;
}

// Half of a byte count, an exact half going to the even neighbour. Halving the offsets as
// doubles and rounding their difference gives the same: both are exact for 32-bit offsets.
int64_t HalveTiesToEven(int64_t bytes) {
    const int64_t down = bytes >= 0 ? bytes / 2 : -((1 - bytes) / 2);  // floor(bytes / 2)
    if (bytes % 2 == 0 || down % 2 == 0) return down;
    return down + 1;
}

// Index of the first sorted offset above own.
size_t FirstAbove(KeyframeLayout& layout, int32_t own) {
    const std::vector<int32_t>& sorted = layout.SortedOffsets;
    size_t k = layout.Above;
    if (k > sorted.size() || (k > 0 && sorted[k - 1] > own)) k = 0;
    for (int step = 0; step < 4 && k < sorted.size() && sorted[k] <= own; ++step) ++k;
    if (k < sorted.size() && sorted[k] <= own) {
        k = static_cast<size_t>(
            std::upper_bound(sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end(), own) -
            sorted.begin());
    }
    layout.Above = k;
    return k;
}

// An animation's words end where the next record's begin, the last record's at the end of
// Keyframes. A write-back after an import moves a moveable's words to the end of Keyframes, so
// offsets stop growing in record order; the next record would then give a negative count (or
// one that spans every later moveable's words). In such a set the nearest offset above the
// animation's own, among all records, ends its words too. In bytes.
int64_t EndOffset(const WadObjectSet& set, KeyframeLayout& layout, int32_t a) {
    const int32_t own = set.Animations[static_cast<size_t>(a)].KeyframeOffset();
    int64_t end = 2 * Held(set.Keyframes);
    if (a + 1 < layout.Records) {
        const int32_t next = set.Animations[static_cast<size_t>(a) + 1].KeyframeOffset();
        if (layout.SortedOffsets.empty() || next >= own) end = next;
    }
    const size_t above = FirstAbove(layout, own);
    if (above < layout.SortedOffsets.size()) {
        end = std::min<int64_t>(end, layout.SortedOffsets[above]);
    }
    return end;
}

KeyframeWordRange RangeOf(const WadObjectSet& set, KeyframeLayout& layout, int32_t a) {
    const int64_t own = set.Animations[static_cast<size_t>(a)].KeyframeOffset();
    return {HalveTiesToEven(own), HalveTiesToEven(EndOffset(set, layout, a) - own)};
}

// Only the words that lie inside Keyframes are copied; KeyframeWordCount is the number held.
void CopyKeyframes(const WadObjectSet& set, const KeyframeWordRange& r, WorkAnimation& w) {
    const int64_t first = std::max<int64_t>(r.First, 0);
    const int64_t end = std::min<int64_t>(r.First + std::max<int64_t>(r.Count, 0),
                                          static_cast<int64_t>(set.Keyframes.size()));
    const int64_t held = std::max<int64_t>(end - first, 0);
    const auto from = set.Keyframes.begin() + (held > 0 ? first : 0);
    w.KeyframeWords.assign(from, from + held);
    w.KeyframeWordCount = static_cast<int32_t>(held);
}

void ExtractAnimation(const WadObjectSet& set, KeyframeLayout& layout, int32_t a,
                      WorkAnimation& w) {
    const WadAnimation& anim = set.Animations[static_cast<size_t>(a)];
    w.Animation = anim;
    CopyKeyframes(set, RangeOf(set, layout, a), w);
    w.FrameCount = FrameCount(anim);
}

}  // namespace

LoadResult LoadAnimations(WorkingSet& ws, const WadObjectSet& set, int32_t m,
                          const SampleToInfoTable& sampleToInfo, const SoundNameTable& soundNames) {
    LoadResult result;
    const AnimRun run = MoveableAnimRun(set, m);
    const bool known = m >= 0 && m < Held(set.Moveables);
    ws.CurObject = known ? m + 1 : 0;
    ws.NumWorkAnims = run.Count;
    ws.SoundSeen.fill(-1);
    // Without animations the previous working animations stay where they are; nothing reads
    // them while NumWorkAnims is 0.
    if (run.Count == 0) return result;

    // Existing entries are overwritten field by field, so their word buffers are reused.
    ws.WorkAnims.resize(static_cast<size_t>(run.Count));
    ws.AnimOrder.resize(static_cast<size_t>(run.Count));
    ws.StoredOrder.resize(static_cast<size_t>(run.Count));
    KeyframeLayout layout = LayoutOf(set);
    for (int32_t i = 0; i < run.Count; ++i) {
        const int32_t a = run.First + i;
        ExtractAnimation(set, layout, a, ws.WorkAnims[static_cast<size_t>(i)]);
        ws.AnimOrder[static_cast<size_t>(i)] = i;
        ws.StoredOrder[static_cast<size_t>(i)] = i;
        // What ScanAnimCommands(i) walks, without finding the moveable's run again.
        ScanCommandsOf(ws, set, set.Animations[static_cast<size_t>(a)], sampleToInfo, soundNames,
                       result);
    }
    ws.KeyframesChanged = false;
    return result;
}

std::vector<KeyframeWordRange> MoveableKeyframeRanges(const WadObjectSet& set, int32_t m) {
    const AnimRun run = MoveableAnimRun(set, m);
    KeyframeLayout layout = LayoutOf(set);
    std::vector<KeyframeWordRange> ranges;
    for (int32_t i = 0; i < run.Count; ++i) ranges.push_back(RangeOf(set, layout, run.First + i));
    return ranges;
}
