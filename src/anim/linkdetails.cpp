#include <algorithm>

#include "anim/commands.h"
#include "anim/links.h"
#include "anim/ranges.h"
#include "anim/store.h"
#include "anim/working.h"

namespace {

// The animations of one moveable, [First, End) in Animations.
struct OwnedRun {
    int64_t First = 0;
    int64_t End = 0;
    int32_t Moveable = 0;
};

// Every moveable's run, as MoveableAnimRun gives it, sorted by First: found in one pass from the
// last moveable back, since a run ends where the next moveable with animations starts.
std::vector<OwnedRun> AllRuns(const WadObjectSet& set) {
    const auto moveables = static_cast<int32_t>(Held(set.Moveables));
    const int64_t records = Held(set.Animations);
    std::vector<OwnedRun> runs;
    int64_t nextStart = set.NumAnimations;
    for (int32_t m = moveables - 1; m >= 0; --m) {
        const int64_t start = set.Moveables[static_cast<size_t>(m)].AnimIndex();
        if (start == -1) continue;
        const int64_t end = std::min(nextStart, records);
        nextStart = start;
        if (end > std::max<int64_t>(start, 0))
            runs.push_back({std::max<int64_t>(start, 0), end, m});
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const OwnedRun& a, const OwnedRun& b) { return a.First < b.First; });
    return runs;
}

// Everything a link of the selected moveable is resolved against.
struct Resolver {
    const WadObjectSet& Set;
    const Catalogue& Names;
    int32_t Moveable = 0;
    AnimRun Run;
    // Run position in the set -> position in the list; empty where a link shows the place its
    // number names (links staying, or nothing moved).
    std::vector<int32_t> ListPositionOf;
    // Every moveable's run, found at the first link that leads out of the selected one.
    std::optional<std::vector<OwnedRun>> Runs;
};

std::string ObjectName(const Resolver& r, int32_t m) {
    const int32_t id = r.Set.Moveables[static_cast<size_t>(m)].ObjectID();
    const std::string& name = r.Names.DisplayName(id);
    return name.empty() ? "ObjectID " + std::to_string(id) : name;
}

// The run that holds absolute index a, or nullptr. Runs of a well-formed set do not overlap;
// where a malformed one's do, the latest starting run that holds a.
const OwnedRun* OwnerOf(Resolver& r, int64_t a) {
    if (!r.Runs) r.Runs = AllRuns(r.Set);
    const auto after =
        std::upper_bound(r.Runs->begin(), r.Runs->end(), a,
                         [](int64_t v, const OwnedRun& run) { return v < run.First; });
    if (after == r.Runs->begin()) return nullptr;
    const OwnedRun& run = *(after - 1);
    return a < run.End ? &run : nullptr;
}

LinkTarget Resolve(Resolver& r, int32_t link) {
    LinkTarget t;
    t.Index = link;
    const int64_t p = static_cast<int64_t>(link) - r.Run.First;
    if (p >= 0 && p < r.Run.Count) {
        t.Object = r.Moveable;
        t.Position = r.ListPositionOf.empty() ? static_cast<int32_t>(p)
                                              : r.ListPositionOf[static_cast<size_t>(p)];
        t.Text = "position " + std::to_string(t.Position);
        return t;
    }
    if (link < 0 || link >= Held(r.Set.Animations)) {
        t.Text = "nowhere (index " + std::to_string(link) + ")";
        return t;
    }
    const OwnedRun* run = OwnerOf(r, link);
    if (run == nullptr) {
        t.Text = "animation index " + std::to_string(link) + ", in no object";
        return t;
    }
    t.Object = run->Moveable;
    t.Position = static_cast<int32_t>(link - run->First);
    t.Text = "object " + ObjectName(r, run->Moveable) + ", animation " + std::to_string(t.Position);
    return t;
}

// How many of count records from first lie inside a section of records.
int64_t Inside(int64_t first, int64_t count, int64_t records) {
    return std::clamp<int64_t>(records - first, 0, count);
}

// Whether the description has room for one more state change or dispatch.
bool Room(AnimationDetails& d, int64_t& described) {
    if (described == kMostDescribedRecords) {
        d.Truncated = true;
        return false;
    }
    ++described;
    return true;
}

void DescribeDispatches(Resolver& r, const WadStateChange& sc, AnimationDetails& d,
                        int64_t& described) {
    StateChangeDetails& out = d.StateChanges.back();
    const int64_t inside = Inside(sc.DispatchOffset(), sc.NumDispatches(), Held(r.Set.Dispatches));
    out.DispatchesOutside = static_cast<int32_t>(sc.NumDispatches() - inside);
    for (int64_t i = 0; i < inside && Room(d, described); ++i) {
        const int64_t index = int64_t{sc.DispatchOffset()} + i;
        const WadDispatch& dispatch = r.Set.Dispatches[static_cast<size_t>(index)];
        out.Dispatches.push_back({static_cast<int32_t>(index), dispatch.Low(), dispatch.High(),
                                  Resolve(r, dispatch.NextAnimation()), dispatch.NextFrame()});
    }
}

}  // namespace

std::optional<AnimationDetails> DescribeAnimation(const WorkingSet& ws, const WadObjectSet& set,
                                                  int32_t p, LinkRule links,
                                                  const Catalogue& names) {
    const WorkAnimation* w = WorkAnimAt(ws, p);
    const int32_t m = ws.CurObject - 1;
    if (w == nullptr || m < 0 || static_cast<size_t>(m) >= set.Moveables.size()) return {};
    Resolver r{set, names, m, MoveableAnimRun(set, m), {}, std::nullopt};
    // With links following, an animation keeps its links wherever the list moves it.
    if (links == LinkRule::Follow)
        r.ListPositionOf = RunMoves(ws.StoredOrder, ws.AnimOrder, r.Run.Count);

    const WadAnimation& a = w->Animation;
    AnimationDetails d;
    d.FrameStart = a.FrameStart();
    d.FrameEnd = a.FrameEnd();
    d.FrameCount = FrameCount(a);
    d.FrameRate = a.FrameRate();
    d.KeyframesHeld =
        a.KeyframeSize() == 0 ? 0 : static_cast<int32_t>(KeyframeWordsHeld(*w) / a.KeyframeSize());
    d.Speed = a.Speed();
    d.Accel = a.Accel();
    d.NumAnimCommands = a.NumAnimCommands();
    for (const DecodedCommand& c : DecodeCommands(set, a)) {
        if (static_cast<int64_t>(d.Commands.size()) == kMostDescribedRecords) {
            d.CommandsTruncated = true;
            break;
        }
        d.Commands.push_back(CommandText(c, names.SoundNames));
    }
    d.Next = Resolve(r, a.NextAnimation());
    d.NextFrame = a.NextFrame();
    const int64_t inside = Inside(a.StateChangeOffset(), a.NumStateChanges(), Held(set.StateChanges));
    d.StateChangesOutside = static_cast<int32_t>(a.NumStateChanges() - inside);
    int64_t described = 0;
    for (int64_t i = 0; i < inside && Room(d, described); ++i) {
        const int64_t index = int64_t{a.StateChangeOffset()} + i;
        const WadStateChange& sc = set.StateChanges[static_cast<size_t>(index)];
        StateChangeDetails change;
        change.Record = static_cast<int32_t>(index);
        change.StateID = sc.StateID();
        d.StateChanges.push_back(std::move(change));
        DescribeDispatches(r, sc, d, described);
    }
    return d;
}

std::string FixedPointText(int32_t raw, int decimals) {
    decimals = std::clamp(decimals, 1, 16);
    // 2^-16 = 152587890625 x 10^-16 exactly, so the fraction has an exact 16-digit form.
    constexpr int64_t kTenToThe16Per65536 = 152587890625;
    const bool negative = raw < 0;
    const int64_t magnitude = negative ? -static_cast<int64_t>(raw) : raw;
    int64_t whole = magnitude >> 16;
    int64_t divisor = 1;
    for (int i = decimals; i < 16; ++i) divisor *= 10;
    int64_t fraction = ((magnitude & 0xFFFF) * kTenToThe16Per65536 + divisor / 2) / divisor;
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    if (fraction >= scale) {
        ++whole;
        fraction -= scale;
    }
    std::string digits = std::to_string(fraction);
    digits.insert(0, static_cast<size_t>(decimals) - digits.size(), '0');
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const bool zero = whole == 0 && digits == "0";
    return (negative && !zero ? "-" : "") + std::to_string(whole) + "." + digits;
}
