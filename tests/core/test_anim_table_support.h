#pragma once

// What the table tests compare: each animation as the user knows it (record, keyframe words,
// commands, state changes and where every link leads), and the change that takes a table
// operation back.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "anim/table.h"

namespace tabletest {

constexpr size_t kMoveableKeyframeOffset = 12;

inline int32_t MoveableKeyframeOffset(const WadMoveable& mv) {
    return GetI32(&mv.Bytes[kMoveableKeyframeOffset]);
}
inline void SetMoveableKeyframeOffset(WadMoveable& mv, int32_t v) {
    PutI32(&mv.Bytes[kMoveableKeyframeOffset], v);
}

// Keyframe words of record a: up to the next record's offset.
inline std::vector<int16_t> KeyframesOf(const WadObjectSet& set, size_t a) {
    const int64_t from = set.Animations[a].KeyframeOffset() / 2;
    const int64_t to = a + 1 < set.Animations.size() ? set.Animations[a + 1].KeyframeOffset() / 2
                                                     : static_cast<int64_t>(set.Keyframes.size());
    if (from < 0 || to < from || to > static_cast<int64_t>(set.Keyframes.size())) return {-9999};
    return {set.Keyframes.begin() + from, set.Keyframes.begin() + to};
}

// Where a link leads: the index it must hold in the set after, or its value kept.
using LinkMap = std::function<int64_t(int64_t)>;

inline std::string Words(const std::vector<int16_t>& words) {
    std::string s;
    for (int16_t w : words) s += std::to_string(w) + " ";
    return s;
}

// Animation a of set, its links written through map (for the set before an operation) or as
// they stand (map empty, for the set after).
inline std::string View(const WadObjectSet& set, size_t a, const LinkMap& map) {
    const WadAnimation& r = set.Animations[a];
    auto link = [&](int64_t v) {
        const bool animation = v >= 0 && v < static_cast<int64_t>(set.Animations.size());
        if (!animation) return "value " + std::to_string(v);
        return "-> " + std::to_string(map ? map(v) : v);
    };
    std::ostringstream out;
    WadAnimation plain = r;
    for (size_t b : {0, 1, 2, 3, 28, 29, 30, 31, 32, 33, 34, 35, 38, 39}) plain.Bytes[b] = 0;
    for (uint8_t b : plain.Bytes) out << int{b} << ".";
    out << " next " << link(r.NextAnimation()) << " @" << r.NextFrame();
    out << " kf " << Words(KeyframesOf(set, a));
    const WordRange c = CommandRange(set, r);
    out << " cmd " << Words({set.AnimCommands.begin() + c.First,
                             set.AnimCommands.begin() + c.First + c.Count});
    for (size_t s = r.StateChangeOffset();
         s < r.StateChangeOffset() + size_t{r.NumStateChanges()} && s < set.StateChanges.size();
         ++s) {
        const WadStateChange& sc = set.StateChanges[s];
        out << " sc " << sc.StateID() << "{";
        for (size_t d = sc.DispatchOffset();
             d < sc.DispatchOffset() + size_t{sc.NumDispatches()} && d < set.Dispatches.size(); ++d) {
            const WadDispatch& dp = set.Dispatches[d];
            out << dp.Low() << "-" << dp.High() << " " << link(dp.NextAnimation()) << " @"
                << dp.NextFrame() << "; ";
        }
        out << "}";
    }
    return out.str();
}

// Facts every operation keeps: keyframe words in animation order with nothing between them,
// each moveable's KeyframeOffset its first animation's, the sections that no operation
// touches byte for byte, counts equal to the arrays, and a set that writes and reads back.
inline void ExpectWellKept(const WadObjectSet& before, const WadObjectSet& after) {
    for (size_t a = 0; a < after.Animations.size(); ++a) {
        const int64_t next = a + 1 < after.Animations.size()
                                 ? after.Animations[a + 1].KeyframeOffset()
                                 : 2 * static_cast<int64_t>(after.Keyframes.size());
        ASSERT_LE(after.Animations[a].KeyframeOffset(), next) << "animation " << a;
    }
    if (!after.Animations.empty()) {
        EXPECT_EQ(after.Animations[0].KeyframeOffset(), 0);
    }
    for (size_t m = 0; m < after.Moveables.size(); ++m) {
        const AnimRun run = MoveableAnimRun(after, static_cast<int32_t>(m));
        if (run.Count > 0) {
            EXPECT_EQ(MoveableKeyframeOffset(after.Moveables[m]),
                      after.Animations[static_cast<size_t>(run.First)].KeyframeOffset())
                << "moveable " << m;
        }
        EXPECT_EQ(TableProblem(after, static_cast<int32_t>(m)), "");
        EXPECT_EQ(after.Moveables[m].ObjectID(), before.Moveables[m].ObjectID());
    }
    EXPECT_EQ(after.Version, before.Version);
    EXPECT_EQ(after.TextureSamples, before.TextureSamples);
    EXPECT_EQ(after.TextureData, before.TextureData);
    EXPECT_EQ(after.MeshPointers, before.MeshPointers);
    EXPECT_EQ(after.MeshData, before.MeshData);
    EXPECT_EQ(after.Links, before.Links);
    EXPECT_EQ(after.Statics, before.Statics);
    EXPECT_EQ(after.NumAnimations, static_cast<int32_t>(after.Animations.size()));
    EXPECT_EQ(after.NumStateChanges, static_cast<int32_t>(after.StateChanges.size()));
    EXPECT_EQ(after.NumDispatches, static_cast<int32_t>(after.Dispatches.size()));
    EXPECT_EQ(after.NumAnimCommandWords, static_cast<int32_t>(after.AnimCommands.size()));
    EXPECT_EQ(after.NumKeyframeWords, static_cast<int32_t>(after.Keyframes.size()));
    MemorySink sink;
    ASSERT_TRUE(WriteWAD(sink, after));
    WadObjectSet back;
    FileError err;
    ASSERT_TRUE(ParseWAD(SpanOf(sink.Data), back, err)) << err.Description;
    EXPECT_TRUE(back == after);
}

// Every animation of after is accounted for: the ones renumbered from before (links through
// links), and copies of before's animations (links to a copied animation lead to its copy);
// with othersAdded, after may hold animations from elsewhere too.
inline void ExpectAnimations(const WadObjectSet& before, const WadObjectSet& after,
                             const std::vector<int32_t>& renumbering, const LinkMap& links,
                             const std::map<int64_t, int64_t>& copies = {},
                             bool othersAdded = false) {
    ASSERT_EQ(renumbering.size(), before.Animations.size());
    std::vector<int> covered(after.Animations.size());
    for (size_t a = 0; a < renumbering.size(); ++a) {
        if (renumbering[a] < 0) continue;
        ASSERT_LT(static_cast<size_t>(renumbering[a]), after.Animations.size());
        ++covered[static_cast<size_t>(renumbering[a])];
        EXPECT_EQ(View(after, static_cast<size_t>(renumbering[a]), {}), View(before, a, links))
            << "animation " << a << ", now " << renumbering[a];
    }
    const LinkMap copyLinks = [&](int64_t t) {
        const auto c = copies.find(t);
        return c != copies.end() ? c->second : links(t);
    };
    for (const auto& [from, to] : copies) {
        ASSERT_LT(static_cast<size_t>(to), after.Animations.size());
        ++covered[static_cast<size_t>(to)];
        EXPECT_EQ(View(after, static_cast<size_t>(to), {}),
                  View(before, static_cast<size_t>(from), copyLinks))
            << "copy of " << from << " at " << to;
    }
    for (size_t a = 0; a < covered.size(); ++a)
        EXPECT_EQ(covered[a], othersAdded ? std::min(covered[a], 1) : 1) << "animation " << a;
}

inline LinkMap Through(const std::vector<int32_t>& renumbering) {
    return [renumbering](int64_t t) { return int64_t{renumbering[static_cast<size_t>(t)]}; };
}

// The change that takes moveable m of `after` back to what it was in `before`, given the
// operation's renumbering: its animations that remain are kept, the removed ones come back
// from before with their records' homes, the added ones go. With links staying (a move), links
// keep their numbers.
inline TableChange UndoChange(const WadObjectSet& before, const WadObjectSet& after, int32_t m,
                              const std::vector<int32_t>& renumbering, bool linksStay = false) {
    TableChange c;
    c.Moveable = m;
    const int32_t first = RunStart(before, m);
    const int32_t count = std::max(CountAnimations(before, m), 0);
    for (int32_t i = 0; i < count; ++i) {
        const auto a = static_cast<size_t>(first + i);
        if (renumbering[a] >= 0) {
            c.Run.push_back(ParcelOf(after, renumbering[a], true));
            continue;
        }
        AnimParcel p = ParcelOf(before, first + i, false);
        auto back = [&](ParcelLink& l) {
            if (l.Type != ParcelLink::Animation) return;
            const int32_t now = renumbering[static_cast<size_t>(l.Target)];
            l = now >= 0 ? ParcelLink{ParcelLink::Animation, now}
                         : ParcelLink{ParcelLink::Parcel, l.Target - first};
        };
        back(p.Next);
        for (ParcelStateChange& sc : p.StateChanges)
            for (ParcelDispatch& d : sc.Dispatches) back(d.Next);
        c.Run.push_back(std::move(p));
    }
    c.Renumbering.assign(after.Animations.size(), -1);
    for (size_t a = 0; a < renumbering.size(); ++a)
        if (renumbering[a] >= 0) c.Renumbering[static_cast<size_t>(renumbering[a])] = static_cast<int32_t>(a);
    c.Routes.resize(c.Renumbering.size());
    for (size_t a = 0; a < c.Routes.size(); ++a)
        c.Routes[a].Index = linksStay ? static_cast<int32_t>(a) : c.Renumbering[a];
    return c;
}

}  // namespace tabletest
