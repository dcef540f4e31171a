#include <algorithm>

#include "anim/ranges.h"
#include "anim/store.h"
#include "anim/working.h"
#include "anim/links.h"

namespace {

// Copies the working animations, in list order, over moveable m's animation records. Each
// working record also takes the KeyframeOffset its words were given, so the working set matches
// the object set afterwards.
void WriteBack(WorkingSet& ws, WadObjectSet& set, int32_t m, const StoreProgress& progress,
               LinkRule links) {
    const AnimRun run = MoveableAnimRun(set, m);
    // Before the first progress report: the events it lets run must not see half-mapped links.
    if (links == LinkRule::Follow) FollowLinks(ws, set, run);
    ws.StoredOrder = ws.AnimOrder;
    const int32_t n = ws.NumWorkAnims;
    const int32_t positions = std::min(n, run.Count);
    const bool append = ws.KeyframesChanged;
    for (int32_t i = 0; i < positions; ++i) {
        // The progress callback lets events run; re-check what they may have changed.
        const auto a = static_cast<size_t>(run.First) + static_cast<size_t>(i);
        WorkAnimation* w = WorkAnimAt(ws, i);
        if (w == nullptr || a >= set.Animations.size()) break;
        WadAnimation& record = set.Animations[a];
        record = w->Animation;
        if (append) {
            const int32_t offset = AppendKeyframes(set, *w);
            record.SetKeyframeOffset(offset);
            w->Animation.SetKeyframeOffset(offset);
        }
        if (progress) progress(ProgressText(i, n));
    }
}

}  // namespace

int32_t AppendKeyframes(WadObjectSet& set, const WorkAnimation& w) {
    // The array is the truth for where words go; the count follows it.
    const size_t n = set.Keyframes.size();
    const auto held = static_cast<std::ptrdiff_t>(KeyframeWordsHeld(w));
    set.Keyframes.insert(set.Keyframes.end(), w.KeyframeWords.begin(),
                         w.KeyframeWords.begin() + held);
    set.NumKeyframeWords = static_cast<int32_t>(set.Keyframes.size());
    // Byte offsets are 32-bit in the file; a set never holds 2^30 keyframe words.
    return static_cast<int32_t>(n * 2);
}

void StoreAnimations(WorkingSet& ws, WadObjectSet& set, const StoreProgress& progress,
                     LinkRule links) {
    if (ws.CurObject == 0) return;
    WriteBack(ws, set, ws.CurObject - 1, progress, links);
    // The words now have their place in the set; storing again must not append them twice.
    ws.KeyframesChanged = false;
}
