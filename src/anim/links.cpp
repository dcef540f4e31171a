#include "anim/links.h"
#include "anim/ranges.h"
#include "anim/working.h"

#include <algorithm>
#include <limits>

namespace {

// Position -> entry for the first n entries of order, or empty when they are not a
// permutation of 0 .. n - 1.
std::vector<int32_t> Inverse(const std::vector<int32_t>& order, int32_t n) {
    if (n <= 0 || order.size() < static_cast<size_t>(n)) return {};
    std::vector<int32_t> inverse(static_cast<size_t>(n), -1);
    for (int32_t p = 0; p < n; ++p) {
        const int32_t k = order[static_cast<size_t>(p)];
        if (k < 0 || k >= n || inverse[static_cast<size_t>(k)] >= 0) return {};
        inverse[static_cast<size_t>(k)] = p;
    }
    return inverse;
}

}  // namespace

std::vector<int32_t> RunMoves(const std::vector<int32_t>& from, const std::vector<int32_t>& to,
                              int32_t n) {
    const std::vector<int32_t> placeInTo = Inverse(to, n);
    if (placeInTo.empty() || Inverse(from, n).empty()) return {};
    std::vector<int32_t> moves(static_cast<size_t>(n));
    bool moved = false;
    for (int32_t p = 0; p < n; ++p) {
        const int32_t target = placeInTo[static_cast<size_t>(from[static_cast<size_t>(p)])];
        moves[static_cast<size_t>(p)] = target;
        moved = moved || target != p;
    }
    if (!moved) return {};
    return moves;
}

int16_t MovedLink(int16_t link, const AnimRun& run, const std::vector<int32_t>& moves) {
    const int64_t p = static_cast<int64_t>(link) - run.First;
    if (p < 0 || p >= run.Count || static_cast<size_t>(p) >= moves.size()) return link;
    const int64_t moved = static_cast<int64_t>(run.First) + moves[static_cast<size_t>(p)];
    // A run that reaches past the largest index a link can hold (never in a real set): a link
    // cannot name the new place, so it keeps the old one.
    if (moved > std::numeric_limits<int16_t>::max()) return link;
    return static_cast<int16_t>(moved);
}

void MapLinks(WadObjectSet& set, const AnimRun& run, const std::vector<int32_t>& moves) {
    if (moves.empty()) return;
    // Shared dispatch records are entries of the one table, so each is mapped exactly once.
    for (WadAnimation& a : set.Animations)
        a.SetNextAnimation(MovedLink(a.NextAnimation(), run, moves));
    for (WadDispatch& d : set.Dispatches)
        d.SetNextAnimation(MovedLink(d.NextAnimation(), run, moves));
}

void FollowLinks(WorkingSet& ws, WadObjectSet& set, const AnimRun& run) {
    const int32_t n = ws.NumWorkAnims;
    if (n != run.Count || ws.WorkAnims.size() < static_cast<size_t>(n)) return;
    const std::vector<int32_t> moves = RunMoves(ws.StoredOrder, ws.AnimOrder, n);
    if (moves.empty()) return;
    MapLinks(set, run, moves);
    // The working records are what the write-back copies over the run; they keep holding what
    // was written, so storing them again writes the same bytes.
    for (int32_t k = 0; k < n; ++k) {
        WadAnimation& a = ws.WorkAnims[static_cast<size_t>(k)].Animation;
        a.SetNextAnimation(MovedLink(a.NextAnimation(), run, moves));
    }
}

namespace {

// Whether link names an animation record of the set.
bool LeadsSomewhere(int64_t link, int64_t animations) {
    return link >= 0 && link < animations;
}

std::string NowhereText(const char* field, int64_t link, const WadObjectSet& set) {
    return std::string(field) + " " + std::to_string(link) + " leads nowhere (NumAnimations " +
           std::to_string(set.NumAnimations) + ")";
}

// A frame to enter the target at: FrameStart .. FrameEnd + 1 (the frame after the last one is
// where many real sets enter).
bool FrameInside(int64_t frame, const WadAnimation& target) {
    return frame >= target.FrameStart() && frame <= static_cast<int64_t>(target.FrameEnd()) + 1;
}

std::string FrameOutsideText(const char* field, int64_t frame, int64_t link,
                             const WadAnimation& target) {
    return std::string(field) + " " + std::to_string(frame) + " lies outside frames " +
           std::to_string(target.FrameStart()) + " to " +
           std::to_string(static_cast<int64_t>(target.FrameEnd()) + 1) + " of animation " +
           std::to_string(link);
}

// What is wrong with a record: its text, and what kind of fault it holds.
struct Fault {
    std::string Text;
    bool IndexOutside = false;
    int64_t FrameTarget = -1;
};

// What is wrong with a link and its entry frame; empty when nothing is.
Fault LinkFault(const WadObjectSet& set, const char* linkField, int64_t link,
                const char* frameField, int64_t frame) {
    const int64_t animations = Held(set.Animations);
    if (!LeadsSomewhere(link, animations)) return {NowhereText(linkField, link, set), true, -1};
    const WadAnimation& target = set.Animations[static_cast<size_t>(link)];
    if (!FrameInside(frame, target))
        return {FrameOutsideText(frameField, frame, link, target), false, link};
    return {};
}

// "its state changes 4 to 6 lie outside StateChanges (NumStateChanges 5)", or empty.
std::string RangeFault(const char* what, int64_t first, int64_t count, const char* section,
                       const char* countName, int32_t sectionCount, int64_t records) {
    if (count <= 0 || first + count <= records) return {};
    return std::string("its ") + what + " " + std::to_string(first) + " to " +
           std::to_string(first + count - 1) + " lie outside " + section + " (" + countName + " " +
           std::to_string(sectionCount) + ")";
}

void Join(Fault& fault, const std::string& rangeFault) {
    if (rangeFault.empty()) return;
    fault.Text += (fault.Text.empty() ? "" : "; ") + rangeFault;
    fault.IndexOutside = true;
}

// Looks at the dispatches of one state change that no earlier animation reached.
void CheckDispatches(const WadObjectSet& set, const WadStateChange& sc, const std::string& where,
                     int32_t position, LinkCheck& seen, std::vector<LinkProblem>& out) {
    const int64_t records = Held(set.Dispatches);
    const int64_t end =
        std::min<int64_t>(sc.DispatchOffset() + int64_t{sc.NumDispatches()}, records);
    for (int64_t d = sc.DispatchOffset(); d < end; ++d) {
        if (seen.DispatchSeen[static_cast<size_t>(d)]) continue;
        seen.DispatchSeen[static_cast<size_t>(d)] = true;
        const WadDispatch& dispatch = set.Dispatches[static_cast<size_t>(d)];
        const Fault fault = LinkFault(set, "NextAnimation", dispatch.NextAnimation(),
                                      "NextFrame", dispatch.NextFrame());
        if (fault.Text.empty()) continue;
        out.push_back({LinkProblem::Dispatch, position,
                       where + ", dispatch " + std::to_string(d) + " (frames " +
                           std::to_string(dispatch.Low()) + " to " +
                           std::to_string(dispatch.High()) + "): " + fault.Text,
                       fault.IndexOutside, fault.FrameTarget});
    }
}

// Looks at the state changes of one animation that no earlier animation reached, and at
// their dispatches.
void CheckStateChanges(const WadObjectSet& set, const WadAnimation& a, const std::string& where,
                       int32_t position, LinkCheck& seen, std::vector<LinkProblem>& out) {
    const int64_t records = Held(set.StateChanges);
    const int64_t dispatches = Held(set.Dispatches);
    const int64_t end =
        std::min<int64_t>(a.StateChangeOffset() + int64_t{a.NumStateChanges()}, records);
    for (int64_t s = a.StateChangeOffset(); s < end; ++s) {
        if (seen.StateChangeSeen[static_cast<size_t>(s)]) continue;
        seen.StateChangeSeen[static_cast<size_t>(s)] = true;
        const WadStateChange& sc = set.StateChanges[static_cast<size_t>(s)];
        const std::string here = where + ", state change " + std::to_string(s) + " (StateID " +
                                 std::to_string(sc.StateID()) + ")";
        const std::string fault =
            RangeFault("dispatches", sc.DispatchOffset(), sc.NumDispatches(), "Dispatches",
                       "NumDispatches", set.NumDispatches, dispatches);
        if (!fault.empty())
            out.push_back({LinkProblem::StateChange, position, here + ": " + fault, true, -1});
        CheckDispatches(set, sc, here, position, seen, out);
    }
}

}  // namespace

std::vector<LinkProblem> MoveableLinkProblems(const WadObjectSet& set, int32_t m, LinkCheck& seen) {
    std::vector<LinkProblem> problems;
    const AnimRun run = MoveableAnimRun(set, m);
    const auto stateChanges = static_cast<size_t>(Held(set.StateChanges));
    const auto dispatches = static_cast<size_t>(Held(set.Dispatches));
    if (seen.StateChangeSeen.size() < stateChanges) seen.StateChangeSeen.resize(stateChanges);
    if (seen.DispatchSeen.size() < dispatches) seen.DispatchSeen.resize(dispatches);
    for (int32_t i = 0; i < run.Count; ++i) {
        const int32_t index = run.First + i;
        const WadAnimation& a = set.Animations[static_cast<size_t>(index)];
        const std::string where =
            "animation " + std::to_string(i) + " (index " + std::to_string(index) + ")";
        Fault faults =
            LinkFault(set, "NextAnimation", a.NextAnimation(), "NextFrame", a.NextFrame());
        Join(faults, RangeFault("state changes", a.StateChangeOffset(), a.NumStateChanges(),
                                "StateChanges", "NumStateChanges", set.NumStateChanges,
                                static_cast<int64_t>(stateChanges)));
        if (!faults.Text.empty())
            problems.push_back({LinkProblem::Animation, i, where + ": " + faults.Text,
                                faults.IndexOutside, faults.FrameTarget});
        CheckStateChanges(set, a, where, i, seen, problems);
    }
    return problems;
}

int64_t CountLinkProblems(const WadObjectSet& set) {
    LinkCheck seen;  // shared records count once, as check reports them
    int64_t count = 0;
    const auto moveables = static_cast<int32_t>(set.Moveables.size());
    for (int32_t m = 0; m < moveables; ++m) {
        count += static_cast<int64_t>(MoveableLinkProblems(set, m, seen).size());
    }
    return count;
}
