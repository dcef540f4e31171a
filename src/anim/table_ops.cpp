// The table operations: each builds its new run and renumbering, finds the links that cannot
// be kept, and hands the change to RebuildRun.

#include <algorithm>
#include <numeric>

#include "anim/table.h"

namespace {

// Builds a refusal: Ok stays false and Renumbering stays empty, so an operation can return it
// before anything in the set is touched. links marks Problems as one unkept link a line.
TableResult Refused(std::vector<std::string> problems, bool links = false) {
    TableResult r;
    r.Problems = std::move(problems);
    r.LinkProblems = links;
    return r;
}
TableResult Refused(const std::string& problem) {
    return Refused(std::vector<std::string>{problem});
}

// Per animation index: the moveable whose run holds it and its position there (-1: none).
struct Owner {
    int32_t Moveable = -1;
    int32_t Position = -1;
};
// Each moveable's run from MoveableAnimRun marks its indexes with the moveable and the position
// inside the run; an index that no run covers keeps {-1, -1}.
std::vector<Owner> OwnersOf(const WadObjectSet& set) {
    std::vector<Owner> owners(set.Animations.size());
    for (int32_t m = 0; static_cast<size_t>(m) < set.Moveables.size(); ++m) {
        const AnimRun run = MoveableAnimRun(set, m);
        for (int32_t i = 0; i < run.Count; ++i) owners[static_cast<size_t>(run.First + i)] = {m, i};
    }
    return owners;
}

// Message text for an index: with an owner, e.g. "animation 2 of moveable 5 (index 37)"; without
// one, only the index.
std::string AnimationText(const std::vector<Owner>& owners, int64_t a) {
    const Owner& o = owners[static_cast<size_t>(a)];
    if (o.Moveable < 0) return "animation index " + std::to_string(a);
    return "animation " + std::to_string(o.Position) + " of moveable " +
           std::to_string(o.Moveable) + " (index " + std::to_string(a) + ")";
}

// The change that leaves every index where it is; operations fill in their run.
TableChange IdentityChange(const WadObjectSet& set, int32_t m) {
    // Every old index maps to itself (0, 1, 2, ...). Run and Routes are left empty, so each
    // operation fills the run, then calls Renumber and RoutesFollow.
    TableChange c;
    c.Moveable = m;
    c.Renumbering.resize(set.Animations.size());
    std::iota(c.Renumbering.begin(), c.Renumbering.end(), 0);
    return c;
}

// Renumbering of a run of count animations at first whose position i goes to newPosition[i]
// (-1: removed), the runs after it shifting by delta.
void Renumber(TableChange& c, int32_t first, const std::vector<int32_t>& newPosition,
              int32_t delta) {
    const auto count = static_cast<int32_t>(newPosition.size());
    // Example: first 10, newPosition {0, -1, 1}, delta -1: indexes 10, 11, 12 become 10, -1, 11,
    // and every later index a becomes a - 1, so 13 becomes 12. Indexes before first keep their
    // identity values.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t p = newPosition[static_cast<size_t>(i)];
        c.Renumbering[static_cast<size_t>(first + i)] = p < 0 ? -1 : first + p;
    }
    for (size_t a = static_cast<size_t>(first + count); a < c.Renumbering.size(); ++a)
        c.Renumbering[a] = static_cast<int32_t>(a) + delta;
}

void RoutesFollow(TableChange& c) {
    // Routes start as the renumbering with KeepFrame, so a link to an animation that moves follows
    // it and keeps its entry frame. A removed index gets Index -1 until the operation gives it a
    // route.
    c.Routes.assign(c.Renumbering.size(), LinkRoute{});
    for (size_t a = 0; a < c.Renumbering.size(); ++a) c.Routes[a].Index = c.Renumbering[a];
}

// The links of the animations that stay (leaving[a] false) that lead to an index whose route
// leads nowhere: each NextAnimation, and each dispatch record once.
std::vector<std::string> UnroutedLinks(const WadObjectSet& set, const TableChange& c,
                                       const std::vector<bool>& leaving, const std::string& why) {
    std::vector<std::string> lines;
    const std::vector<Owner> owners = OwnersOf(set);
    // Only a value that is an index of the routes table and routes to -1 counts. Negative values
    // and values past the table are never reported.
    auto nowhere = [&](int64_t v) {
        return v >= 0 && v < static_cast<int64_t>(c.Routes.size()) &&
               c.Routes[static_cast<size_t>(v)].Index < 0;
    };
    auto target = [&](int64_t v) { return AnimationText(owners, v) + ", which " + why; };
    // Several animations may share state changes and dispatches. The first staying animation that
    // reaches one checks it, so each dispatch is reported at most once.
    std::vector<bool> scSeen(set.StateChanges.size()), dSeen(set.Dispatches.size());
    for (size_t a = 0; a < set.Animations.size(); ++a) {
        // A leaving animation's own links go away with it. Records it shares with a staying
        // animation are still checked through that animation.
        if (leaving[a]) continue;
        const WadAnimation& rec = set.Animations[a];
        const std::string where = AnimationText(owners, static_cast<int64_t>(a));
        if (nowhere(rec.NextAnimation()))
            lines.push_back(where + ": NextAnimation leads to " + target(rec.NextAnimation()));
        // The end is cut at the section's size, so a count that runs past the section reads only
        // the records that exist.
        const size_t scEnd = std::min<size_t>(rec.StateChangeOffset() + size_t{rec.NumStateChanges()},
                                              scSeen.size());
        for (size_t s = rec.StateChangeOffset(); s < scEnd; ++s) {
            if (scSeen[s]) continue;
            scSeen[s] = true;
            const WadStateChange& sc = set.StateChanges[s];
            const size_t dEnd =
                std::min<size_t>(sc.DispatchOffset() + size_t{sc.NumDispatches()}, dSeen.size());
            for (size_t d = sc.DispatchOffset(); d < dEnd; ++d) {
                if (dSeen[d]) continue;
                dSeen[d] = true;
                if (!nowhere(set.Dispatches[d].NextAnimation())) continue;
                lines.push_back(where + ", state change " + std::to_string(s) + ", dispatch " +
                                std::to_string(d) + ": leads to " +
                                target(set.Dispatches[d].NextAnimation()));
            }
        }
    }
    return lines;
}

// Parcels that keep their records in place, in run order; RebuildRun maps their links through the
// change's routes.
std::vector<AnimParcel> KeptRun(const WadObjectSet& set, int32_t first, int32_t count) {
    std::vector<AnimParcel> run;
    run.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) run.push_back(ParcelOf(set, first + i, true));
    return run;
}

// A parcel whose records are appended fresh, whatever the set holds.
AnimParcel Homeless(AnimParcel p) {
    // With every home at -1, RebuildRun appends fresh records for this parcel instead of finding
    // the ones it was taken from, so a copy never shares its original's commands, state changes or
    // dispatches.
    p.CommandHome = -1;
    p.StateChangeHome = -1;
    for (ParcelStateChange& sc : p.StateChanges) sc.DispatchHome = -1;
    return p;
}

// Calls f(link, frame, where) for the parcel's NextAnimation and each dispatch; where() names
// the link for a message (made only when asked).
template <class F>
void ForEachLink(AnimParcel& p, F f) {
    // frame is passed by reference so f can move the entry frame. It is written back after each
    // call, so a callback that leaves it alone writes the same value. The third argument builds
    // its string only when f calls it.
    int64_t frame = p.Record.NextFrame();
    f(p.Next, frame, [] { return std::string("NextAnimation"); });
    p.Record.SetNextFrame(static_cast<uint16_t>(frame));
    for (size_t s = 0; s < p.StateChanges.size(); ++s) {
        ParcelStateChange& sc = p.StateChanges[s];
        for (size_t d = 0; d < sc.Dispatches.size(); ++d) {
            ParcelDispatch& dispatch = sc.Dispatches[d];
            frame = dispatch.Record.NextFrame();
            f(dispatch.Next, frame, [s, d] {
                return "state change " + std::to_string(s) + ", dispatch " + std::to_string(d);
            });
            dispatch.Record.SetNextFrame(static_cast<int16_t>(frame));
        }
    }
}

// The same entry point inside another target: the offset from FrameStart kept, inside the
// target's FrameStart .. FrameEnd + 1.
int64_t ShiftedFrame(int64_t frame, const WadAnimation& from, const WadAnimation& to) {
    // Example: frame 25 of a target with FrameStart 20 enters 5 frames in. A new target with
    // FrameStart 100 and FrameEnd 102 gives 105, which is clamped to 103 (FrameEnd + 1).
    return std::clamp<int64_t>(frame - from.FrameStart() + to.FrameStart(), to.FrameStart(),
                               int64_t{to.FrameEnd()} + 1);
}

std::optional<std::string> PositionsProblem(const std::vector<int32_t>& positions, int32_t count,
                                            const std::string& what) {
    // The first position outside 0 .. count - 1, or given a second time, is reported. what names
    // the list in the message.
    std::vector<bool> seen(static_cast<size_t>(count));
    for (int32_t p : positions) {
        if (p < 0 || p >= count)
            return what + " position " + std::to_string(p) + " is out of range: the moveable has " +
                   std::to_string(count) + " animations";
        if (seen[static_cast<size_t>(p)]) return what + " position " + std::to_string(p) + " is given twice";
        seen[static_cast<size_t>(p)] = true;
    }
    return std::nullopt;
}

}  // namespace

TableChange UnchangedRun(const WadObjectSet& set, int32_t m) {
    TableChange c = IdentityChange(set, m);
    // An m out of range gives the identity renumbering with an empty run and no routes.
    if (m < 0 || static_cast<size_t>(m) >= set.Moveables.size()) return c;
    // A negative animation count is taken as an empty run.
    c.Run = KeptRun(set, RunStart(set, m), std::max(CountAnimations(set, m), 0));
    RoutesFollow(c);
    return c;
}

TableResult DeleteAnimations(WadObjectSet& set, int32_t m, const std::vector<int32_t>& positions,
                             std::optional<int32_t> redirect) {
    // The tables are checked first, so a refusal leaves the set as it was.
    const std::string problem = TableProblem(set, m);
    if (!problem.empty()) return Refused(problem);
    const int32_t first = RunStart(set, m);
    const int32_t count = std::max(CountAnimations(set, m), 0);
    if (positions.empty()) return Refused("no position to delete");
    if (auto p = PositionsProblem(positions, count, "a")) return Refused(*p);
    std::vector<bool> deleted(static_cast<size_t>(count));
    for (int32_t p : positions) deleted[static_cast<size_t>(p)] = true;
    // The redirect is a position of the old list and must stay. The index that links then lead to
    // is taken from the renumbering below.
    if (redirect && (*redirect < 0 || *redirect >= count || deleted[static_cast<size_t>(*redirect)]))
        return Refused("the redirect position " + std::to_string(*redirect) +
                       " must be a position that stays");

    TableChange c = IdentityChange(set, m);
    std::vector<int32_t> newPosition(static_cast<size_t>(count), -1);
    // kept counts the staying positions, so the gaps close. Deleting position 1 of 4 gives {0, -1,
    // 1, 2}, and the run holds the three kept parcels.
    for (int32_t i = 0, kept = 0; i < count; ++i) {
        if (deleted[static_cast<size_t>(i)]) continue;
        newPosition[static_cast<size_t>(i)] = kept++;
        c.Run.push_back(ParcelOf(set, first + i, true));
    }
    // delta is minus the number deleted, so every later run moves down by that many.
    Renumber(c, first, newPosition, static_cast<int32_t>(c.Run.size()) - count);
    RoutesFollow(c);
    std::vector<bool> leaving(set.Animations.size());
    // Deleted indexes are marked leaving, so their own links are not checked. With a redirect
    // their routes lead to the redirect's new index, entering at its FrameStart, so no staying
    // link is left leading nowhere.
    for (int32_t i = 0; i < count; ++i)
        if (deleted[static_cast<size_t>(i)]) {
            leaving[static_cast<size_t>(first + i)] = true;
            if (!redirect) continue;
            LinkRoute& r = c.Routes[static_cast<size_t>(first + i)];
            r.Index = c.Renumbering[static_cast<size_t>(first + *redirect)];
            r.FrameRule = LinkRoute::SetFrame;
            r.EnterFrame = set.Animations[static_cast<size_t>(first + *redirect)].FrameStart();
        }
    // Without a redirect, every staying link to a deleted animation is listed and the whole delete
    // is refused.
    std::vector<std::string> lines = UnroutedLinks(set, c, leaving, "is deleted");
    if (!lines.empty()) return Refused(std::move(lines), true);
    return RebuildRun(set, c);
}

TableResult DuplicateAnimation(WadObjectSet& set, int32_t m, int32_t p, std::optional<int32_t> at) {
    const std::string problem = TableProblem(set, m);
    if (!problem.empty()) return Refused(problem);
    const int32_t first = RunStart(set, m);
    const int32_t count = std::max(CountAnimations(set, m), 0);
    if (auto bad = PositionsProblem({p}, count, "the")) return Refused(*bad);
    // to is a position in the new list: 0 .. count, where count puts the copy at the end.
    const int32_t to = at.value_or(p + 1);
    if (to < 0 || to > count)
        return Refused("the position " + std::to_string(to) + " for the copy is out of range (0 to " +
                       std::to_string(count) + ")");

    TableChange c = IdentityChange(set, m);
    c.Run = KeptRun(set, first, count);
    // With kept false, the parcel carries its own command words, state changes and dispatches.
    AnimParcel copy = Homeless(ParcelOf(set, first + p, false));
    // A link of the copy to the original leads to the copy: a loop stays a loop.
    ForEachLink(copy, [&](ParcelLink& l, int64_t&, const auto&) {
        // Only links to the original itself become Parcel links to the copy's position. Links to
        // other animations stay Animation links and are mapped like every link of the set.
        if (l.Type == ParcelLink::Animation && l.Target == first + p) l = {ParcelLink::Parcel, to};
    });
    c.Run.insert(c.Run.begin() + to, std::move(copy));
    std::vector<int32_t> newPosition(static_cast<size_t>(count));
    // Example: count 3, to 1 gives {0, 2, 3}. The copy takes index first + 1, and the later runs
    // move up by one.
    for (int32_t i = 0; i < count; ++i) newPosition[static_cast<size_t>(i)] = i < to ? i : i + 1;
    Renumber(c, first, newPosition, 1);
    RoutesFollow(c);
    // Nothing is removed, so every route leads somewhere and no link has to be checked.
    return RebuildRun(set, c);
}

TableResult MoveAnimation(WadObjectSet& set, int32_t m, int32_t p, int32_t q, LinkRule links) {
    const std::string problem = TableProblem(set, m);
    if (!problem.empty()) return Refused(problem);
    const int32_t first = RunStart(set, m);
    const int32_t count = std::max(CountAnimations(set, m), 0);
    if (auto bad = PositionsProblem({p}, count, "the")) return Refused(*bad);
    if (auto bad = PositionsProblem({q}, count, "the target")) return Refused(*bad);

    TableChange c = IdentityChange(set, m);
    // order lists the old positions in their new order. Moving p 0 to q 2 of 4 gives {1, 2, 0, 3},
    // so newPosition is {2, 0, 1, 3}.
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    order.erase(order.begin() + p);
    order.insert(order.begin() + q, p);
    std::vector<int32_t> newPosition(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        newPosition[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
        c.Run.push_back(ParcelOf(set, first + order[static_cast<size_t>(i)], true));
    }
    // The run keeps its size, so delta is 0 and the later runs stay where they are.
    Renumber(c, first, newPosition, 0);
    RoutesFollow(c);
    // Links staying keep their numbers: whatever animation now stands there.
    if (links == LinkRule::Stay)
        for (size_t a = 0; a < c.Routes.size(); ++a) c.Routes[a].Index = static_cast<int32_t>(a);
    return RebuildRun(set, c);
}

TableResult InsertAnimations(WadObjectSet& set, int32_t m, const InsertRequest& request) {
    const std::string problem = TableProblem(set, m);
    if (!problem.empty()) return Refused(problem);
    if (request.Source == nullptr) return Refused("no source set");
    const WadObjectSet& source = *request.Source;
    const int32_t sm = request.SourceMoveable;
    if (sm < 0 || static_cast<size_t>(sm) >= source.Moveables.size())
        return Refused("the source has no moveable " + std::to_string(sm));
    const uint16_t meshes = set.Moveables[static_cast<size_t>(m)].NumMeshes();
    const uint16_t sourceMeshes = source.Moveables[static_cast<size_t>(sm)].NumMeshes();
    if (meshes != sourceMeshes)
        return Refused("the source moveable has " + std::to_string(sourceMeshes) +
                       " meshes and this one " + std::to_string(meshes) +
                       ": keyframes hold one rotation per mesh, so both must have the same number");
    const AnimRun sourceRun = MoveableAnimRun(source, sm);
    // Empty Positions means all of the source's animations in order; a source moveable with none
    // is refused.
    std::vector<int32_t> chosen = request.Positions;
    if (chosen.empty()) {
        chosen.resize(static_cast<size_t>(sourceRun.Count));
        std::iota(chosen.begin(), chosen.end(), 0);
    }
    if (chosen.empty()) return Refused("the source moveable has no animations to insert");
    if (auto bad = PositionsProblem(chosen, sourceRun.Count, "the source")) return Refused(*bad);

    const int32_t first = RunStart(set, m);
    const int32_t count = std::max(CountAnimations(set, m), 0);
    // With Replace the list is built from nothing at 0: the old run is not copied in (see below),
    // and the new run is only the inserted parcels.
    const int32_t at = request.Replace ? 0 : request.At.value_or(count);
    if (at < 0 || at > count)
        return Refused("the position " + std::to_string(at) + " to insert at is out of range (0 to " +
                       std::to_string(count) + ")");
    const auto n = static_cast<int32_t>(chosen.size());
    // newCount is the length of the new list, the range the redirect must fall in.
    const int32_t newCount = request.Replace ? n : count + n;
    if (request.Redirect && (*request.Redirect < 0 || *request.Redirect >= newCount))
        return Refused("the redirect position " + std::to_string(*request.Redirect) +
                       " is out of range (0 to " + std::to_string(newCount - 1) + ")");

    TableChange c = IdentityChange(set, m);
    std::vector<AnimParcel> inserted;
    // Parcels are made homeless, so ones taken from this same set never take over the records of
    // the animations they came from.
    for (int32_t k : chosen) inserted.push_back(Homeless(ParcelOf(source, sourceRun.First + k, false)));
    if (!request.Replace) c.Run = KeptRun(set, first, count);
    c.Run.insert(c.Run.begin() + at, inserted.begin(), inserted.end());

    // The inserted animations' links, from the source's numbering to this set's.
    std::vector<int32_t> chosenAt(static_cast<size_t>(sourceRun.Count), -1);
    // chosenAt maps a source position to its place among the inserted parcels, or -1 when it was
    // not chosen.
    for (int32_t i = 0; i < n; ++i) chosenAt[static_cast<size_t>(chosen[static_cast<size_t>(i)])] = i;
    const std::vector<Owner> sourceOwners = OwnersOf(source);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < n; ++i) {
        const std::string where = "source animation " + std::to_string(chosen[static_cast<size_t>(i)]);
        // Inserted parcel i sits at at + i. Its Animation links still hold source indexes and are
        // resolved in the three cases below.
        ForEachLink(c.Run[static_cast<size_t>(at + i)], [&](ParcelLink& l, int64_t& frame,
                                                            const auto& field) {
            if (l.Type != ParcelLink::Animation) return;
            const WadAnimation& from = source.Animations[static_cast<size_t>(l.Target)];
            const Owner o = sourceOwners[static_cast<size_t>(l.Target)];
            std::string lack;
            // From the set itself, a link that finds its own target again keeps its frame.
            auto sameTarget = [&](int32_t target) {
                return &source == &set && !request.Replace && target == l.Target;
            };
            // A link into the source moveable's own run becomes a Parcel link to the copy when its
            // target was inserted; otherwise it goes to the same position of this moveable, when
            // that position exists.
            if (o.Moveable == sm) {
                const int32_t k = o.Position;
                if (chosenAt[static_cast<size_t>(k)] >= 0) {
                    l = {ParcelLink::Parcel, at + chosenAt[static_cast<size_t>(k)]};
                    return;
                }
                // With Replace the positions are those of the new run (below n); otherwise those
                // of the old run (below count).
                if (request.Replace ? k < newCount : k < count) {
                    const WadAnimation& to = request.Replace
                                                 ? c.Run[static_cast<size_t>(k)].Record
                                                 : set.Animations[static_cast<size_t>(first + k)];
                    // Example: a link enters frame 12 of a source animation with FrameStart 10. A
                    // target with FrameStart 40 is then entered at 42, clamped to its FrameEnd +
                    // 1.
                    if (!sameTarget(first + k)) frame = ShiftedFrame(frame, from, to);
                    // With Replace the old indexes of the run are leaving, so the link names the
                    // new run's parcel. Otherwise it names the old index, which RebuildRun maps
                    // through the routes.
                    l = request.Replace ? ParcelLink{ParcelLink::Parcel, k}
                                        : ParcelLink{ParcelLink::Animation, first + k};
                    return;
                }
                lack = "position " + std::to_string(k) + " of the source moveable, which this " +
                       "moveable lacks";
            } else if (o.Moveable >= 0) {
                // A link into another moveable's run goes to the first moveable of this set with
                // the same ObjectID, at the same position in its run.
                const int32_t id = source.Moveables[static_cast<size_t>(o.Moveable)].ObjectID();
                int32_t dm = -1;
                for (size_t k = 0; k < set.Moveables.size() && dm < 0; ++k)
                    if (set.Moveables[k].ObjectID() == id) dm = static_cast<int32_t>(k);
                // With no such moveable the run is empty (Count 0), so the link falls through as
                // lacking.
                const AnimRun run = dm >= 0 ? MoveableAnimRun(set, dm) : AnimRun{};
                if (o.Position < run.Count) {
                    const int32_t target = run.First + o.Position;
                    if (!sameTarget(target))
                        frame = ShiftedFrame(frame, from, set.Animations[static_cast<size_t>(target)]);
                    l = {ParcelLink::Animation, target};
                    return;
                }
                lack = "animation " + std::to_string(o.Position) + " of object ID " +
                       std::to_string(id) + ", which this set " +
                       (dm < 0 ? "has no moveable of" : "lacks");
            } else {
                lack = "source index " + std::to_string(l.Target) + ", which no moveable holds";
            }
            // A link that cannot be kept goes to the redirect, entering at its FrameStart; without
            // a redirect it becomes a problem line. All lines are gathered before anything is
            // refused.
            if (request.Redirect) {
                l = {ParcelLink::Parcel, *request.Redirect};
                // c.Run already holds all newCount parcels here, and the redirect was checked
                // against newCount above.
                frame = c.Run[static_cast<size_t>(*request.Redirect)].Record.FrameStart();
                return;
            }
            lines.push_back(where + ", " + field() + ": leads to " + lack);
        });
    }

    std::vector<int32_t> newPosition(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k)
        newPosition[static_cast<size_t>(k)] = request.Replace ? (k < n ? k : -1) : (k < at ? k : k + n);
    Renumber(c, first, newPosition, newCount - count);
    RoutesFollow(c);
    std::vector<bool> leaving(set.Animations.size());
    // With Replace every old index of the run leaves. A link from the rest of the set to old
    // position k goes to new position k with its frame shifted; past n it goes to the redirect at
    // its FrameStart. With neither, the route stays -1 and the link is reported.
    if (request.Replace) {
        // Links into the replaced run keep their position where the new run has it.
        for (int32_t k = 0; k < count; ++k) {
            const auto a = static_cast<size_t>(first + k);
            leaving[a] = true;
            LinkRoute& r = c.Routes[a];
            const int32_t p = k < n ? k : request.Redirect.value_or(-1);
            if (p < 0) continue;
            const WadAnimation& to = c.Run[static_cast<size_t>(p)].Record;
            r.Index = first + p;
            r.FrameRule = k < n ? LinkRoute::ShiftFrame : LinkRoute::SetFrame;
            r.OldStart = set.Animations[a].FrameStart();
            r.EnterFrame = to.FrameStart();
            r.NewEnd = to.FrameEnd();
        }
        const std::vector<std::string> more =
            UnroutedLinks(set, c, leaving, "the new run lacks");
        lines.insert(lines.end(), more.begin(), more.end());
    }
    // Problems from the inserted links and from the rest of the set are returned together, and
    // nothing is written.
    if (!lines.empty()) return Refused(std::move(lines), true);
    return RebuildRun(set, c);
}
