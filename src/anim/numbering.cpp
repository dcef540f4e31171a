/*
 * Gives each working animation the position its twin held in the saved set, so a list line keeps
 * its number while the list is edited. A 64-bit digest is taken over an animation's frame rate,
 * keyframe size, frame span and keyframe words. SetDigests builds the saved side per moveable from
 * the set's records and keyframe ranges. NumberWorkingSet builds the current side from the working
 * animations and matches the two in MatchSavedNumbers.
 */
#include "anim/numbering.h"

#include <algorithm>
#include <unordered_map>

#include "anim/load.h"
#include "anim/ranges.h"

namespace {

constexpr uint64_t kFnvBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Folds the eight bytes of value into h, low byte first, one FNV-1a step each (XOR, then multiply
// by the prime), so the digest depends on the order of everything mixed.
void Mix(uint64_t& h, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        h ^= (value >> (8 * i)) & 0xFFu;
        h *= kFnvPrime;
    }
}

uint64_t Digest(const int16_t* words, size_t count, const WadAnimation& a) {
    uint64_t h = kFnvBasis;
    Mix(h, a.FrameRate());
    Mix(h, a.KeyframeSize());
    // The span is taken in 64 bits, so a reversed span is hashed as its wrapped bit pattern rather
    // than overflowing. For example, FrameEnd = FrameStart - 1 gives -1.
    Mix(h, static_cast<uint64_t>(static_cast<int64_t>(a.FrameEnd()) - a.FrameStart()));
    Mix(h, count);
    // Each word is cast to uint16_t so a negative word hashes as its 16-bit pattern, not
    // sign-extended to 64 bits.
    for (size_t i = 0; i < count; ++i) Mix(h, static_cast<uint16_t>(words[i]));
    return h;
}

}  // namespace

uint64_t AnimDigest(const WorkAnimation& w) {
    return Digest(w.KeyframeWords.data(), KeyframeWordsHeld(w), w.Animation);
}

std::vector<std::vector<uint64_t>> SetDigests(const WadObjectSet& set) {
    std::vector<std::vector<uint64_t>> digests(set.Moveables.size());
    const auto held = static_cast<int64_t>(set.Keyframes.size());
    for (size_t m = 0; m < digests.size(); ++m) {
        const AnimRun run = MoveableAnimRun(set, static_cast<int32_t>(m));
        // A moveable without animations keeps an empty vector, so the outer index stays the
        // moveable index.
        if (run.Count <= 0) continue;
        const std::vector<KeyframeWordRange> ranges =
            MoveableKeyframeRanges(set, static_cast<int32_t>(m));
        for (int32_t i = 0; i < run.Count; ++i) {
            // The words an extraction copies: the range limited to Keyframes.
            int64_t first = 0, end = 0;
            // An animation with no range gives first = end = 0: only its timing fields and a count
            // of 0 reach the digest.
            if (static_cast<size_t>(i) < ranges.size()) {
                const KeyframeWordRange& r = ranges[static_cast<size_t>(i)];
                first = std::clamp<int64_t>(r.First, 0, held);
                // end is clamped to at least first, so a negative Count gives no words. A range
                // past the end is cut: First 90, Count 20 with 100 words held hashes words 90 to
                // 99.
                end = std::clamp<int64_t>(r.First + std::max<int64_t>(r.Count, 0), first, held);
            }
            digests[m].push_back(Digest(set.Keyframes.data() + first,
                                        static_cast<size_t>(end - first),
                                        set.Animations[static_cast<size_t>(run.First + i)]));
        }
    }
    return digests;
}

std::vector<int32_t> MatchSavedNumbers(const std::vector<uint64_t>& saved,
                                       const std::vector<uint64_t>& current) {
    // Per digest, the saved positions holding it, in order, and how many are taken.
    std::unordered_map<uint64_t, std::pair<std::vector<int32_t>, size_t>> positions;
    for (size_t p = 0; p < saved.size(); ++p) {
        positions[saved[p]].first.push_back(static_cast<int32_t>(p));
    }
    std::vector<int32_t> numbers(current.size(), kNewAnimation);
    for (size_t i = 0; i < current.size(); ++i) {
        const auto found = positions.find(current[i]);
        if (found == positions.end()) continue;
        auto& [list, taken] = found->second;
        // Repeated digests are handed out in saved order. Saved [A, B, A] and current [A, A, A]
        // give 0, 2, kNewAnimation.
        if (taken < list.size()) numbers[i] = list[taken++];
    }
    return numbers;
}

void NumberWorkingSet(WorkingSet& ws, const std::vector<uint64_t>& saved) {
    // A negative NumWorkAnims counts as 0, and the count never exceeds WorkAnims.
    const size_t n = std::min(static_cast<size_t>(std::max(ws.NumWorkAnims, 0)),
                              ws.WorkAnims.size());
    std::vector<uint64_t> current(n);
    for (size_t i = 0; i < n; ++i) current[i] = AnimDigest(ws.WorkAnims[i]);
    ws.SavedNumbers = MatchSavedNumbers(saved, current);
}
