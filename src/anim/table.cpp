// Rebuilding a moveable's run from parcels, and the parcels of a set's animations.

#include "anim/table.h"

#include "anim/commands.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// AnimIndex of a moveable that has no animations; RunStart and the shift of later moveables skip
// it.
constexpr int16_t kNoAnimations = -1;
// Links and AnimIndex are signed 16-bit: a set holds at most this many animations.
constexpr int64_t kMostAnimations = std::numeric_limits<int16_t>::max();
// AnimCommandOffset is written as signed 16-bit, StateChangeOffset and DispatchOffset as unsigned
// 16-bit, so a placed block may begin at most at these offsets.
constexpr int64_t kMostCommandOffset = std::numeric_limits<int16_t>::max();
constexpr int64_t kMostRecordOffset = std::numeric_limits<uint16_t>::max();
// Byte position within a moveable record's Bytes where its 32-bit keyframe byte offset is read and
// written.
constexpr size_t kMoveableKeyframeOffset = 12;

int32_t MoveableKeyframeOffset(const WadMoveable& mv) {
    return GetI32(&mv.Bytes[kMoveableKeyframeOffset]);
}
void SetMoveableKeyframeOffset(WadMoveable& mv, int32_t v) {
    PutI32(&mv.Bytes[kMoveableKeyframeOffset], v);
}

// A section's count field matches when it is non-negative and equals the records held;
// TableProblem refuses a set where any does not.
template <class Record>
bool Whole(int32_t count, const std::vector<Record>& records) {
    return count >= 0 && static_cast<size_t>(count) == records.size();
}

}  // namespace

// A moveable without animations starts where the next moveable with animations does, or at the
// table's end: AnimIndex 0, -1, 7 give moveable 1 a start of 7, so animations added to it are
// inserted there.
int32_t RunStart(const WadObjectSet& set, int32_t m) {
    const int16_t own = set.Moveables[static_cast<size_t>(m)].AnimIndex();
    if (own != kNoAnimations) return own;
    for (size_t next = static_cast<size_t>(m) + 1; next < set.Moveables.size(); ++next)
        if (set.Moveables[next].AnimIndex() != kNoAnimations) return set.Moveables[next].AnimIndex();
    return set.NumAnimations;
}

namespace {

// Byte offset where the keyframe words of record a begin; past the last record, the end.
int64_t KeyframeByte(const WadObjectSet& set, int64_t a) {
    if (a < static_cast<int64_t>(set.Animations.size()))
        return set.Animations[static_cast<size_t>(a)].KeyframeOffset();
    return 2 * static_cast<int64_t>(set.Keyframes.size());
}

// Records [first, first + count) of a section as used; marked through a difference array so
// that records shared by many animations cost nothing extra.
struct UseMarks {
    // Delta has one entry more than the section: Mark adds 1 at the clamped begin and subtracts 1
    // at the clamped end, and Used keeps a running sum. Mark(2, 3) and Mark(3, 1) on six records
    // give sums 0, 0, 1, 2, 1, 0, so records 2 to 4 are used.
    std::vector<int32_t> Delta;
    explicit UseMarks(size_t n) : Delta(n + 1, 0) {}
    void Mark(int64_t first, int64_t count) {
        const auto n = static_cast<int64_t>(Delta.size()) - 1;
        const int64_t begin = std::clamp<int64_t>(first, 0, n);
        const int64_t end = std::clamp<int64_t>(first + std::max<int64_t>(count, 0), 0, n);
        if (end <= begin) return;
        ++Delta[static_cast<size_t>(begin)];
        --Delta[static_cast<size_t>(end)];
    }
    std::vector<bool> Used() const {
        std::vector<bool> used(Delta.size() - 1);
        int64_t depth = 0;
        for (size_t i = 0; i + 1 < Delta.size(); ++i) used[i] = (depth += Delta[i]) > 0;
        return used;
    }
};

// Which records of the three sections some animation of the set uses.
struct Usage {
    std::vector<bool> Commands, StateChanges, Dispatches;
};

// Dispatches count as used only through state changes some animation uses, so a dispatch block
// that only an unused state change names counts as unused.
Usage UsageOf(const WadObjectSet& set) {
    UseMarks commands(set.AnimCommands.size()), stateChanges(set.StateChanges.size()),
        dispatches(set.Dispatches.size());
    for (const WadAnimation& a : set.Animations) {
        const WordRange c = CommandRange(set, a);
        commands.Mark(c.First, c.Count);
        stateChanges.Mark(a.StateChangeOffset(), a.NumStateChanges());
    }
    Usage u;
    u.StateChanges = stateChanges.Used();
    for (size_t s = 0; s < set.StateChanges.size(); ++s) {
        if (!u.StateChanges[s]) continue;
        dispatches.Mark(set.StateChanges[s].DispatchOffset(), set.StateChanges[s].NumDispatches());
    }
    u.Commands = commands.Used();
    u.Dispatches = dispatches.Used();
    return u;
}

// Drops the records at the end of a section that were used before and are used no more.
template <class Record>
void TrimUnused(std::vector<Record>& section, const std::vector<bool>& before,
                const std::vector<bool>& after) {
    // Walks back from the end while a record was used before and is not now; a record still used,
    // or one already unused before, stops it. When the section has grown past before's length
    // nothing is trimmed. Before used T, T, T and after T, F, F leave one record.
    size_t n = section.size();
    while (n > 0 && n <= before.size() && before[n - 1] && !after[n - 1]) --n;
    section.resize(n);
}

// The new value of a NextFrame that led to an animation now reached through route.
int64_t RoutedFrame(const LinkRoute& route, int64_t frame) {
    // Traced: for ShiftFrame with OldStart 100, EnterFrame 20 and NewEnd 40, frame 105 becomes 25,
    // and frame 90 would give 10 and is clamped up to 20.
    switch (route.FrameRule) {
        case LinkRoute::KeepFrame:
            return frame;
        case LinkRoute::SetFrame:
            return route.EnterFrame;
        case LinkRoute::ShiftFrame:
            return std::clamp<int64_t>(frame - route.OldStart + route.EnterFrame, route.EnterFrame,
                                       int64_t{route.NewEnd} + 1);
    }
    return frame;
}

struct Resolved {
    int16_t Index;
    int64_t Frame;
};

// Run fills first_ and count_, checks the change and builds the new sections as copies; set_ is
// assigned only at the very end, so each refusal returns with the set as it was.
class Rebuild {
  public:
    Rebuild(WadObjectSet& set, const TableChange& change) : set_(set), change_(change) {}

    TableResult Run();

  private:
    std::string CheckChange() const;
    // A link of a record that stays: through the routes when it led to an animation.
    bool Route(int16_t link, int64_t frame, Resolved& out) const;
    Resolved ResolveParcelLink(const ParcelLink& link, int64_t frame) const;
    void MapStayingLinks(std::vector<WadAnimation>& anims, std::vector<WadDispatch>& dispatches,
                         const std::vector<bool>& staying) const;
    bool PlaceRecords(std::vector<WadAnimation>& anims, std::vector<WadStateChange>& stateChanges,
                      std::vector<WadDispatch>& dispatches, std::vector<int16_t>& commands,
                      std::string& problem) const;

    WadObjectSet& set_;
    const TableChange& change_;
    // The moveable's old run: its first record and its record count, set by Run before CheckChange
    // reads count_.
    int32_t first_ = 0, count_ = 0;
};

std::string Rebuild::CheckChange() const {
    // Renumbering and Routes need one entry per old animation, the new table must hold at most
    // kMostAnimations, every Parcel link must name a position of the new run and every Animation
    // link an old animation.
    const auto oldN = static_cast<size_t>(set_.NumAnimations);
    if (change_.Renumbering.size() != oldN || change_.Routes.size() != oldN)
        return "the renumbering does not cover the set's animations";
    const auto newCount = static_cast<int64_t>(change_.Run.size());
    if (static_cast<int64_t>(oldN) - count_ + newCount > kMostAnimations)
        return "the set would hold more than " + std::to_string(kMostAnimations) + " animations";
    auto bad = [&](const ParcelLink& l) {
        return (l.Type == ParcelLink::Parcel && (l.Target < 0 || l.Target >= newCount)) ||
               (l.Type == ParcelLink::Animation &&
                (l.Target < 0 || static_cast<size_t>(l.Target) >= oldN));
    };
    for (const AnimParcel& p : change_.Run) {
        if (bad(p.Next)) return "a link leads outside the animations";
        for (const ParcelStateChange& sc : p.StateChanges)
            for (const ParcelDispatch& d : sc.Dispatches)
                if (bad(d.Next)) return "a link leads outside the animations";
    }
    return {};
}

bool Rebuild::Route(int16_t link, int64_t frame, Resolved& out) const {
    // Only a value naming an old animation whose route has a non-negative Index is mapped; for any
    // other value (negative, past the table, or an animation without a route) Route returns false
    // and out is untouched.
    if (link < 0 || link >= set_.NumAnimations) return false;
    const LinkRoute& route = change_.Routes[static_cast<size_t>(link)];
    if (route.Index < 0) return false;
    out = {static_cast<int16_t>(route.Index), RoutedFrame(route, frame)};
    return true;
}

Resolved Rebuild::ResolveParcelLink(const ParcelLink& link, int64_t frame) const {
    // Value links keep their raw number; Parcel links become positions in the new run (first_ 40,
    // target 2 gives 42); Animation links go through Route and keep the old number when it has no
    // route.
    Resolved r{static_cast<int16_t>(link.Target), frame};
    if (link.Type == ParcelLink::Parcel) r.Index = static_cast<int16_t>(first_ + link.Target);
    if (link.Type == ParcelLink::Animation) Route(static_cast<int16_t>(link.Target), frame, r);
    return r;
}

// Maps the links of the records that stay (every record outside the run and the kept ones in
// it) and of the dispatches they use, each dispatch record once. Records nothing uses keep
// their values: nothing reads them, and an animation put back later finds them as they were.
void Rebuild::MapStayingLinks(std::vector<WadAnimation>& anims,
                              std::vector<WadDispatch>& dispatches,
                              const std::vector<bool>& staying) const {
    // Only state changes of staying records are marked, so dispatch blocks reached only by
    // replaced parcels' old state changes are not mapped here; the parcels' own dispatches are
    // resolved in PlaceRecords. Each dispatch record is mapped once however many state changes
    // share it.
    UseMarks stateChanges(set_.StateChanges.size());
    for (size_t a = 0; a < anims.size(); ++a) {
        if (!staying[a]) continue;
        WadAnimation& rec = anims[a];
        Resolved r{};
        if (Route(rec.NextAnimation(), rec.NextFrame(), r)) {
            rec.SetNextAnimation(r.Index);
            rec.SetNextFrame(static_cast<uint16_t>(r.Frame));
        }
        stateChanges.Mark(rec.StateChangeOffset(), rec.NumStateChanges());
    }
    const std::vector<bool> used = stateChanges.Used();
    UseMarks marks(dispatches.size());
    for (size_t s = 0; s < used.size(); ++s)
        if (used[s])
            marks.Mark(set_.StateChanges[s].DispatchOffset(), set_.StateChanges[s].NumDispatches());
    const std::vector<bool> mapped = marks.Used();
    for (size_t d = 0; d < dispatches.size(); ++d) {
        if (!mapped[d]) continue;
        WadDispatch& rec = dispatches[d];
        Resolved r{};
        if (Route(rec.NextAnimation(), rec.NextFrame(), r)) {
            rec.SetNextAnimation(r.Index);
            rec.SetNextFrame(static_cast<int16_t>(r.Frame));
        }
    }
}

// Puts block into section at its home when the section holds exactly it there, else at the
// end (which is the home again when the home is where the section ends). Returns the offset.
template <class Record>
int64_t PlaceBlock(std::vector<Record>& section, const std::vector<Record>& block, int64_t home) {
    // With a section of 10 records, a 3-record block at home 4 that matches records 4 to 6 returns
    // 4 and adds nothing; one that differs is appended at 10. A home of 10 equals the end, so
    // appending puts it at its home.
    const auto n = static_cast<int64_t>(block.size());
    if (home >= 0 && home + n <= static_cast<int64_t>(section.size()) &&
        std::equal(block.begin(), block.end(), section.begin() + home))
        return home;
    const auto offset = static_cast<int64_t>(section.size());
    section.insert(section.end(), block.begin(), block.end());
    return offset;
}

// Parcels in the order their records are placed: those with a home by home (so records put back
// at the end of a section land where they lay), then the others in run order.
std::vector<size_t> PlacingOrder(const std::vector<AnimParcel>& run,
                                 int32_t (*home)(const AnimParcel&)) {
    // Kept parcels are left out: their records keep the offsets they had. Parcels with no home
    // (negative) sort last, and the stable sort keeps run order among equal homes.
    std::vector<size_t> order;
    for (size_t i = 0; i < run.size(); ++i)
        if (!run[i].Kept) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int64_t ha = home(run[a]) < 0 ? INT64_MAX : home(run[a]);
        const int64_t hb = home(run[b]) < 0 ? INT64_MAX : home(run[b]);
        return ha < hb;
    });
    return order;
}

bool Rebuild::PlaceRecords(std::vector<WadAnimation>& anims,
                           std::vector<WadStateChange>& stateChanges,
                           std::vector<WadDispatch>& dispatches, std::vector<int16_t>& commands,
                           std::string& problem) const {
    const std::vector<AnimParcel>& run = change_.Run;
    auto at = [&](size_t i) -> WadAnimation& { return anims[static_cast<size_t>(first_) + i]; };

    for (size_t i : PlacingOrder(run, [](const AnimParcel& p) { return p.CommandHome; })) {
        // A parcel with no command words keeps the AnimCommandOffset its record carries.
        if (run[i].CommandWords.empty()) continue;
        const int64_t offset = PlaceBlock(commands, run[i].CommandWords, run[i].CommandHome);
        // Compared before the cast to int16, so an offset past 32767 is refused rather than
        // wrapped.
        if (offset > kMostCommandOffset) {
            problem = "AnimCommands would grow past the word an animation can name";
            return false;
        }
        at(i).SetAnimCommandOffset(static_cast<int16_t>(offset));
    }

    // Dispatch blocks first: a state change record names its dispatches' offset. Blocks are
    // placed by their homes across all parcels, as the sections hold them.
    struct Pending {
        size_t Parcel, StateChange;
        int64_t Home;
    };
    // One pending block per state change of each non-kept parcel, homeless ones given INT64_MAX so
    // they sort after every home.
    std::vector<Pending> blocks;
    for (size_t i = 0; i < run.size(); ++i) {
        if (run[i].Kept) continue;
        for (size_t s = 0; s < run[i].StateChanges.size(); ++s)
            blocks.push_back({i, s, run[i].StateChanges[s].DispatchHome < 0
                                        ? INT64_MAX
                                        : run[i].StateChanges[s].DispatchHome});
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Pending& a, const Pending& b) { return a.Home < b.Home; });
    // The new state change records, per parcel in its own order, filled in dispatch-home order and
    // placed per parcel below.
    std::vector<std::vector<WadStateChange>> records(run.size());
    for (size_t i = 0; i < run.size(); ++i)
        if (!run[i].Kept) records[i].resize(run[i].StateChanges.size());
    for (const Pending& b : blocks) {
        const ParcelStateChange& sc = run[b.Parcel].StateChanges[b.StateChange];
        WadStateChange rec = sc.Record;
        std::vector<WadDispatch> block;
        for (const ParcelDispatch& d : sc.Dispatches) {
            WadDispatch out = d.Record;
            const Resolved r = ResolveParcelLink(d.Next, d.Record.NextFrame());
            out.SetNextAnimation(r.Index);
            out.SetNextFrame(static_cast<int16_t>(r.Frame));
            block.push_back(out);
        }
        // The count is set even for an empty block; then the record keeps the DispatchOffset it
        // had.
        rec.SetNumDispatches(static_cast<uint16_t>(block.size()));
        if (!block.empty()) {
            const int64_t offset = PlaceBlock(dispatches, block, sc.DispatchHome);
            if (offset > kMostRecordOffset) {
                problem = "Dispatches would grow past the record a state change can name";
                return false;
            }
            rec.SetDispatchOffset(static_cast<uint16_t>(offset));
        }
        records[b.Parcel][b.StateChange] = rec;
    }
    for (size_t i : PlacingOrder(run, [](const AnimParcel& p) { return p.StateChangeHome; })) {
        // NumStateChanges is written before the empty check, so a parcel without state changes
        // gets 0 and keeps its old offset.
        at(i).SetNumStateChanges(static_cast<uint16_t>(records[i].size()));
        if (records[i].empty()) continue;
        const int64_t offset = PlaceBlock(stateChanges, records[i], run[i].StateChangeHome);
        if (offset > kMostRecordOffset) {
            problem = "StateChanges would grow past the record an animation can name";
            return false;
        }
        at(i).SetStateChangeOffset(static_cast<uint16_t>(offset));
    }
    return true;
}

// The steps run in a fixed order: check, build the new animation table, map the links of staying
// records, resolve each parcel's Next link, place the command, dispatch and state change blocks,
// splice the keyframe words, shift later keyframe offsets, move the moveables' AnimIndex and
// KeyframeOffset, trim records no longer used, then commit.
TableResult Rebuild::Run() {
    TableResult result;
    const int32_t m = change_.Moveable;
    std::string problem = TableProblem(set_, m);
    if (problem.empty()) {
        // A negative count from CountAnimations is taken as 0.
        first_ = RunStart(set_, m);
        count_ = std::max(CountAnimations(set_, m), 0);
        problem = CheckChange();
    }
    if (!problem.empty()) {
        result.Problems.push_back(problem);
        return result;
    }
    const int32_t end = first_ + count_;
    const auto newCount = static_cast<int32_t>(change_.Run.size());
    const int32_t delta = newCount - count_;

    // The new animation table, with the staying records' links mapped.
    std::vector<WadAnimation> anims(set_.Animations.begin(), set_.Animations.begin() + first_);
    // Records before and after the run stay; a parcel's record stays only when it is Kept.
    std::vector<bool> staying(anims.size(), true);
    for (const AnimParcel& p : change_.Run) {
        anims.push_back(p.Record);
        staying.push_back(p.Kept);
    }
    anims.insert(anims.end(), set_.Animations.begin() + end, set_.Animations.end());
    staying.resize(anims.size(), true);
    std::vector<WadDispatch> dispatches = set_.Dispatches;
    MapStayingLinks(anims, dispatches, staying);
    // Every parcel's NextAnimation is its Next link (a kept one's record was mapped above only
    // for its state changes' sake).
    for (int32_t i = 0; i < newCount; ++i) {
        const AnimParcel& p = change_.Run[static_cast<size_t>(i)];
        WadAnimation& rec = anims[static_cast<size_t>(first_ + i)];
        const Resolved r = ResolveParcelLink(p.Next, p.Record.NextFrame());
        rec.SetNextAnimation(r.Index);
        rec.SetNextFrame(static_cast<uint16_t>(r.Frame));
    }

    std::vector<WadStateChange> stateChanges = set_.StateChanges;
    std::vector<int16_t> commands = set_.AnimCommands;
    if (!PlaceRecords(anims, stateChanges, dispatches, commands, problem)) {
        result.Problems.push_back(problem);
        return result;
    }

    // Keyframe words: the run's region [s, e) becomes the parcels' words, in run order.
    const int64_t s = KeyframeByte(set_, first_) / 2;
    const int64_t e = KeyframeByte(set_, end) / 2;
    std::vector<int16_t> keyframes(set_.Keyframes.begin(), set_.Keyframes.begin() + s);
    for (int32_t i = 0; i < newCount; ++i) {
        const AnimParcel& p = change_.Run[static_cast<size_t>(i)];
        anims[static_cast<size_t>(first_ + i)].SetKeyframeOffset(
            static_cast<int32_t>(2 * static_cast<int64_t>(keyframes.size())));
        keyframes.insert(keyframes.end(), p.KeyframeWords.begin(), p.KeyframeWords.end());
    }
    // shift is in bytes: with s 100, e 160 and parcels holding 80 words, keyframes reaches 180
    // words and shift is 2 * (180 - 160) = 40.
    const int64_t shift = 2 * (static_cast<int64_t>(keyframes.size()) - e);
    keyframes.insert(keyframes.end(), set_.Keyframes.begin() + e, set_.Keyframes.end());
    // Checked on the final size, since every KeyframeOffset is a 32-bit byte offset.
    if (2 * static_cast<int64_t>(keyframes.size()) > std::numeric_limits<int32_t>::max()) {
        result.Problems.push_back("Keyframes would grow past what a KeyframeOffset can name");
        return result;
    }
    // The later records' words moved by the change in length (an offset before the run's end
    // names words that did not move).
    for (size_t a = static_cast<size_t>(first_ + newCount); a < anims.size(); ++a) {
        const int64_t offset = anims[a].KeyframeOffset();
        if (offset >= 2 * e) anims[a].SetKeyframeOffset(static_cast<int32_t>(offset + shift));
    }

    // A moveable's KeyframeOffset is its first animation's: it follows that animation. One that
    // differed already (or belongs to a moveable without animations) is left as it is.
    std::vector<WadMoveable> moveables = set_.Moveables;
    // A moveable's offset is moved only when it equalled its old first animation's (or it had no
    // first, oldFirst -1) and it now has a first animation.
    auto followFirst = [&](WadMoveable& mv, int64_t oldFirst, int64_t newFirst) {
        const bool followed = oldFirst < 0 || MoveableKeyframeOffset(mv) == KeyframeByte(set_, oldFirst);
        if (followed && newFirst >= 0)
            SetMoveableKeyframeOffset(mv, anims[static_cast<size_t>(newFirst)].KeyframeOffset());
    };
    // A run that was empty has no old offset to compare, so its moveable follows the new first
    // animation unconditionally; a run emptied gets AnimIndex -1, and one empty before and after
    // is left alone.
    WadMoveable& own = moveables[static_cast<size_t>(m)];
    if (newCount > 0) {
        own.SetAnimIndex(static_cast<int16_t>(first_));
        followFirst(own, count_ > 0 ? first_ : -1, first_);
    } else if (count_ > 0) {
        own.SetAnimIndex(kNoAnimations);
    }
    for (size_t k = static_cast<size_t>(m) + 1; k < moveables.size(); ++k) {
        WadMoveable& mv = moveables[k];
        const int16_t start = mv.AnimIndex();
        if (start == kNoAnimations) continue;
        mv.SetAnimIndex(static_cast<int16_t>(start + delta));
        // A start equal to the old table's end names no record, so that moveable's KeyframeOffset
        // is not followed.
        if (start < set_.NumAnimations) followFirst(mv, start, start + delta);
    }

    // Records at the ends of the sections that only removed animations used.
    const Usage before = UsageOf(set_);
    WadObjectSet after;
    after.Animations = std::move(anims);
    after.StateChanges = std::move(stateChanges);
    after.Dispatches = std::move(dispatches);
    after.AnimCommands = std::move(commands);
    const Usage now = UsageOf(after);
    TrimUnused(after.AnimCommands, before.Commands, now.Commands);
    TrimUnused(after.StateChanges, before.StateChanges, now.StateChanges);
    TrimUnused(after.Dispatches, before.Dispatches, now.Dispatches);

    // Each count is set from its vector, so the set passes Whole in the next TableProblem.
    set_.Animations = std::move(after.Animations);
    set_.NumAnimations = static_cast<int32_t>(set_.Animations.size());
    set_.StateChanges = std::move(after.StateChanges);
    set_.NumStateChanges = static_cast<int32_t>(set_.StateChanges.size());
    set_.Dispatches = std::move(after.Dispatches);
    set_.NumDispatches = static_cast<int32_t>(set_.Dispatches.size());
    set_.AnimCommands = std::move(after.AnimCommands);
    set_.NumAnimCommandWords = static_cast<int32_t>(set_.AnimCommands.size());
    set_.Keyframes = std::move(keyframes);
    set_.NumKeyframeWords = static_cast<int32_t>(set_.Keyframes.size());
    set_.Moveables = std::move(moveables);
    result.Ok = true;
    result.Renumbering = change_.Renumbering;
    return result;
}

}  // namespace

WordRange CommandRange(const WadObjectSet& set, const WadAnimation& a) {
    // Walks n commands from the offset, each taking AnimCommandSize of its opcode words and at
    // least 1, stopping at the section's end. Offset 10 with two commands of sizes 3 and 1 gives
    // words 10 to 13, a count of 4; a count of zero or less, or an offset outside the section,
    // gives count 0.
    const auto words = static_cast<int64_t>(set.AnimCommands.size());
    const int64_t first = a.AnimCommandOffset();
    const int16_t n = a.NumAnimCommands();
    if (n <= 0 || first < 0 || first >= words) return {first, 0};
    int64_t j = first;
    for (int16_t k = 0; k < n && j < words; ++k)
        j += std::max(AnimCommandSize(set.AnimCommands[static_cast<size_t>(j)]), 1);
    return {first, std::min(j, words) - first};
}

std::string TableProblem(const WadObjectSet& set, int32_t m) {
    if (m < 0 || static_cast<size_t>(m) >= set.Moveables.size()) return "no such moveable";
    if (!Whole(set.NumAnimations, set.Animations) || !Whole(set.NumMoveables, set.Moveables) ||
        !Whole(set.NumStateChanges, set.StateChanges) ||
        !Whole(set.NumDispatches, set.Dispatches) ||
        !Whole(set.NumAnimCommandWords, set.AnimCommands) ||
        !Whole(set.NumKeyframeWords, set.Keyframes))
        return "a section count of the set differs from the records it holds";
    // AnimIndex values of moveables with animations must not decrease and may reach NumAnimations,
    // which marks a start at the table's end.
    int32_t last = 0;
    for (size_t k = 0; k < set.Moveables.size(); ++k) {
        const int16_t start = set.Moveables[k].AnimIndex();
        if (start == kNoAnimations) continue;
        if (start < last || start > set.NumAnimations)
            return "moveable " + std::to_string(k) + "'s AnimIndex " + std::to_string(start) +
                   " does not follow the runs before it";
        last = start;
    }
    const int64_t first = RunStart(set, m);
    const int64_t end = first + std::max(CountAnimations(set, m), 0);
    // The run's words, from its first record's offset to the next record's, in record order.
    int64_t previous = first > 0 ? KeyframeByte(set, first - 1) : 0;
    for (int64_t a = first; a <= end; ++a) {
        const int64_t offset = KeyframeByte(set, a);
        if (offset % 2 != 0 || offset < 0 || offset < previous ||
            offset > 2 * int64_t{set.NumKeyframeWords})
            return "the keyframe words of moveable " + std::to_string(m) +
                   "'s animations do not follow animation order (animation index " +
                   std::to_string(a) + ")";
        previous = offset;
    }
    return {};
}

TableResult RebuildRun(WadObjectSet& set, const TableChange& change) {
    return Rebuild(set, change).Run();
}

namespace {

ParcelLink LinkOf(const WadObjectSet& set, int16_t value) {
    // Only a value naming a record of the table becomes an Animation link; -1 and out-of-range
    // values stay raw Value links and pass through unchanged.
    if (value >= 0 && value < set.NumAnimations && static_cast<size_t>(value) < set.Animations.size())
        return {ParcelLink::Animation, value};
    return {ParcelLink::Value, value};
}

}  // namespace

AnimParcel ParcelOf(const WadObjectSet& set, int32_t a, bool kept) {
    AnimParcel p;
    const WadAnimation& rec = set.Animations[static_cast<size_t>(a)];
    p.Record = rec;
    p.Next = LinkOf(set, rec.NextAnimation());
    p.Kept = kept;
    const auto words = static_cast<int64_t>(set.Keyframes.size());
    // The words between this record's offset and the next record's, clamped to the section so an
    // offset out of order gives a shorter or empty slice.
    const int64_t from = std::clamp<int64_t>(KeyframeByte(set, a) / 2, 0, words);
    const int64_t to = std::clamp<int64_t>(KeyframeByte(set, int64_t{a} + 1) / 2, from, words);
    p.KeyframeWords.assign(set.Keyframes.begin() + from, set.Keyframes.begin() + to);
    // A kept parcel carries only its record, Next link and keyframe words; PlaceRecords leaves its
    // command and state change records where they are.
    if (kept) return p;

    const WordRange c = CommandRange(set, rec);
    if (c.Count > 0) {
        p.CommandWords.assign(set.AnimCommands.begin() + c.First,
                              set.AnimCommands.begin() + c.First + c.Count);
        // CommandHome records where the words lay so PlaceBlock can leave them there when
        // unchanged.
        p.CommandHome = static_cast<int32_t>(c.First);
    }
    const auto numSC = static_cast<int64_t>(set.StateChanges.size());
    // Ranges are clamped to the section; a home is set only when the range is non-empty, leaving
    // StateChangeHome as AnimParcel sets it otherwise.
    const int64_t scFirst = std::min<int64_t>(rec.StateChangeOffset(), numSC);
    const int64_t scEnd = std::min<int64_t>(scFirst + rec.NumStateChanges(), numSC);
    if (scEnd > scFirst) p.StateChangeHome = static_cast<int32_t>(scFirst);
    for (int64_t s = scFirst; s < scEnd; ++s) {
        ParcelStateChange sc;
        sc.Record = set.StateChanges[static_cast<size_t>(s)];
        const auto numD = static_cast<int64_t>(set.Dispatches.size());
        const int64_t dFirst = std::min<int64_t>(sc.Record.DispatchOffset(), numD);
        const int64_t dEnd = std::min<int64_t>(dFirst + sc.Record.NumDispatches(), numD);
        if (dEnd > dFirst) sc.DispatchHome = static_cast<int32_t>(dFirst);
        for (int64_t d = dFirst; d < dEnd; ++d) {
            const WadDispatch& rd = set.Dispatches[static_cast<size_t>(d)];
            sc.Dispatches.push_back({rd, LinkOf(set, rd.NextAnimation())});
        }
        p.StateChanges.push_back(std::move(sc));
    }
    return p;
}

std::string RenumberingJson(const std::vector<int32_t>& renumbering) {
    // Negative entries become null: a renumbering of 2, -1, 0 gives {"animations":[2,null,0]} and
    // a newline.
    std::string json = "{\"animations\":[";
    for (size_t i = 0; i < renumbering.size(); ++i) {
        if (i > 0) json += ',';
        json += renumbering[i] < 0 ? "null" : std::to_string(renumbering[i]);
    }
    return json + "]}\n";
}
