#include <algorithm>
#include <cstdint>

#include "anim/ranges.h"

namespace {

constexpr int16_t kNoAnimations = -1;

}  // namespace

int32_t CountAnimations(const WadObjectSet& set, int32_t m) {
    const auto numMoveables = static_cast<int32_t>(Held(set.Moveables));
    if (m < 0 || m >= numMoveables) return 0;
    const int32_t s = set.Moveables[m].AnimIndex();
    if (s == kNoAnimations) return 0;
    for (int32_t next = m + 1; next < numMoveables; ++next) {
        const int32_t start = set.Moveables[next].AnimIndex();
        if (start != kNoAnimations) return start - s;
    }
    const int64_t count = static_cast<int64_t>(set.NumAnimations) - s;
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

AnimRun MoveableAnimRun(const WadObjectSet& set, int32_t m) {
    const int32_t count = CountAnimations(set, m);
    if (count <= 0) return {};
    // A malformed set may name animations before the first or past the last record; only the
    // records that exist belong to the run.
    const int64_t start = set.Moveables[m].AnimIndex();
    const int64_t records = Held(set.Animations);
    const int64_t first = std::max<int64_t>(start, 0);
    const int64_t end = std::min<int64_t>(start + count, records);
    if (end <= first) return {};
    return {static_cast<int32_t>(first), static_cast<int32_t>(end - first)};
}
