/*
 * Turns a glTF file's decoded animations into a small source set of moveables, animations,
 * keyframes, commands, state changes and dispatches, then hands chosen positions of it to
 * InsertAnimations for the target moveable. GltfSourceSet lays out the positions: the exported
 * moveable's own list first, then one list per other ObjectID that links lead to, with empty
 * records at positions only links name, each keeping the frame start the link expects. Section
 * packs each animation's command, state-change and dispatch blocks back at their recorded offsets
 * where they fit. ImportGltfFile and ExportGltfFile wrap the import and the export with file
 * reading and writing.
 */
#include "gltf/transfer.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "preview/model.h"

namespace {

// Links and AnimIndex are 16-bit: the source set holds at most this many animations.
constexpr size_t kMostAnimations = 32767;

// A section being filled: blocks go to their home when it is free or holds them already.
template <class Record>
struct Section {
    // The set's own vector, filled in place; Used marks which entries some placed block holds.
    std::vector<Record>& Records;
    std::vector<bool> Used;

    explicit Section(std::vector<Record>& records) : Records(records) {}

    // Returns where block went: home when every entry it would cover is free or already equal,
    // else the end. For example, with 3 records, a 2-record block homed at 4 grows the section to
    // 6 and lands at 4; a later, different block homed at 4 finds entry 4 taken and goes to 6.
    int64_t Place(const std::vector<Record>& block, int32_t home) {
        const size_t n = block.size();
        if (home >= 0) {
            const auto h = static_cast<size_t>(home);
            // Entries added here start unused, so a block may land past the current end and leave
            // a gap that a later block can fill.
            if (Records.size() < h + n) {
                Records.resize(h + n);
                Used.resize(h + n);
            }
            bool fits = true;
            for (size_t i = 0; i < n && fits; ++i)
                fits = !Used[h + i] || Records[h + i] == block[i];
            if (fits) {
                std::copy(block.begin(), block.end(), Records.begin() + ptrdiff_t(h));
                std::fill(Used.begin() + ptrdiff_t(h), Used.begin() + ptrdiff_t(h + n), true);
                return home;
            }
        }
        const auto at = static_cast<int64_t>(Records.size());
        Records.insert(Records.end(), block.begin(), block.end());
        // Only the appended entries are marked; a gap grown for a home that did not fit stays free
        // for later blocks.
        Used.resize(Records.size(), true);
        return at;
    }
};

// The lists of the source set: the exported moveable's, then one per ObjectID linked into.
struct Lists {
    // Per list: for each position, the file's animation there or -1 and a FrameStart.
    struct List {
        // The ObjectID the list's moveable gets; the first list carries the exported moveable's.
        int32_t ObjectID = 0;
        // Per position, the index among the file's animations placed there, or -1 when only links
        // name it.
        std::vector<int32_t> Animation;
        std::vector<int16_t> FrameStart;
        // For an empty position, the Index of the first targeted link that reached it, else -1.
        std::vector<int32_t> TakenFrom;
        int32_t First = 0;  // index of position 0 in the source set
    };
    std::vector<List> All;
    // Maps each other ObjectID to its list in All, in the order links first named them.
    std::map<int32_t, size_t> OfObject;
    // Kept across lists, so the sum of all positions stays within kMostAnimations.
    size_t Total = 0;  // positions of all the lists so far

    // Grows l to hold position; false (and l as it was) past what a set can hold.
    bool Reach(List& l, int32_t position, const GltfLink& link) {
        // Growing fills new positions with -1, frame start 0 and no source link. For example, a
        // list of 3 reaching position 5 adds 3 positions to Total.
        if (l.Animation.size() <= size_t(position)) {
            const size_t more = size_t(position) + 1 - l.Animation.size();
            // Checked before anything changes, so a refusal leaves l and Total as they were.
            if (Total + more > kMostAnimations) return false;
            Total += more;
            l.Animation.resize(size_t(position) + 1, -1);
            l.FrameStart.resize(size_t(position) + 1, 0);
            l.TakenFrom.resize(size_t(position) + 1, -1);
        }
        // Only the first link with a target sets an empty position's frame start; later links
        // reaching it do not replace it.
        if (l.Animation[size_t(position)] < 0 && link.HasTarget &&
            l.TakenFrom[size_t(position)] < 0) {
            l.FrameStart[size_t(position)] = static_cast<int16_t>(link.TargetStart);
            l.TakenFrom[size_t(position)] = link.Index;
        }
        return true;
    }

    bool Note(const GltfLink& link) {
        // A non-negative Position is a place in the exported moveable's own list.
        if (link.Position >= 0) return Reach(All[0], link.Position, link);
        // Other links, such as one to the animation itself or one naming no object, need no
        // position.
        if (link.Position != kGltfLinkOutside || link.ObjectID < 0) return true;
        auto found = OfObject.find(link.ObjectID);
        if (found == OfObject.end()) {
            // A new list starts empty and is sized by Reach.
            found = OfObject.emplace(link.ObjectID, All.size()).first;
            All.push_back({link.ObjectID, {}, {}, {}, 0});
        }
        return Reach(All[found->second], link.ObjectPosition, link);
    }

    // The source index a link of file animation self leads to, or its stored value.
    int32_t IndexOf(const GltfLink& link, const std::vector<int32_t>& position, size_t self) const {
        // Self links go to wherever the linking animation itself was placed.
        if (link.Position == kGltfLinkSelf) return All[0].First + position[self];
        if (link.Position >= 0) return All[0].First + link.Position;
        // For example, an own list of 5 positions and object 12's list of 3 give that list First
        // 5, so object 12's position 2 becomes source index 7.
        if (link.ObjectID >= 0) return All[OfObject.at(link.ObjectID)].First + link.ObjectPosition;
        // Links that name no position keep the index the file stored.
        return link.Index;
    }
};

}  // namespace

bool GltfSourceSet(const std::vector<GltfAnimation>& anims, uint16_t meshes, int32_t objectID,
                   GltfSource& out, std::string& problem) {
    std::vector<int32_t> position;
    Lists lists;
    // The exported moveable's list is All[0]; InsertAnimations later reads it as SourceMoveable 0.
    lists.All.push_back({objectID, {}, {}, {}, 0});
    // Each animation at the position it had; one whose position is unknown or taken goes after
    // the others.
    position.assign(anims.size(), -1);
    bool fits = true;
    for (size_t i = 0; i < anims.size() && fits; ++i) {
        const int32_t p = anims[i].Position;
        Lists::List& own = lists.All[0];
        // A negative or already taken position leaves the animation for the last pass, so of two
        // claiming one place the earlier in the file keeps it.
        if (p < 0 || (size_t(p) < own.Animation.size() && own.Animation[size_t(p)] >= 0)) continue;
        fits = lists.Reach(own, p, GltfLink{});
        if (!fits) break;
        own.Animation[size_t(p)] = int32_t(i);
        own.FrameStart[size_t(p)] = anims[i].Anim.Animation.FrameStart();
        position[i] = p;
    }
    // Links are noted before the leftovers are placed, so leftovers go after every position a link
    // named and cannot take one.
    for (size_t i = 0; i < anims.size() && fits; ++i) {
        const GltfAnimation& g = anims[i];
        fits = lists.Note(g.Next);
        for (const GltfStateChange& sc : g.StateChanges)
            for (const GltfDispatch& d : sc.Dispatches) fits = fits && lists.Note(d.Next);
    }
    // Each leftover is appended at the own list's end, in file order.
    for (size_t i = 0; i < anims.size() && fits; ++i) {
        if (position[i] >= 0) continue;
        Lists::List& own = lists.All[0];
        fits = lists.Reach(own, int32_t(own.Animation.size()), GltfLink{});
        if (!fits) break;
        position[i] = int32_t(own.Animation.size() - 1);
        own.Animation.back() = int32_t(i);
        own.FrameStart.back() = anims[i].Anim.Animation.FrameStart();
    }
    if (!fits) {
        problem = "the file's animations and the places their links name come to more than the " +
                  std::to_string(kMostAnimations) + " animations a set can hold";
        return false;
    }
    // Lists lie back to back in All's order, so each First is the count of positions before it.
    size_t total = 0;
    for (Lists::List& l : lists.All) {
        l.First = int32_t(total);
        total += l.Animation.size();
    }

    WadObjectSet s;
    std::vector<int32_t> takenFrom;
    Section<int16_t> commands(s.AnimCommands);
    Section<WadStateChange> stateChanges(s.StateChanges);
    Section<WadDispatch> dispatches(s.Dispatches);
    for (const Lists::List& l : lists.All) {
        WadMoveable mv;
        mv.SetObjectID(l.ObjectID);
        mv.SetNumMeshes(meshes);
        // AnimIndex is the list's first source index, or -1 for a list without positions.
        mv.SetAnimIndex(l.Animation.empty() ? int16_t(-1) : static_cast<int16_t>(l.First));
        s.Moveables.push_back(mv);
        for (size_t p = 0; p < l.Animation.size(); ++p) {
            WadAnimation rec;
            const int32_t i = l.Animation[p];
            // takenFrom runs parallel to s.Animations, one entry per position across all lists.
            takenFrom.push_back(i < 0 ? l.TakenFrom[p] : -1);
            if (i < 0) {  // a stand-in: only where its frames start matters
                rec.SetFrameStart(l.FrameStart[p]);
                rec.SetFrameEnd(l.FrameStart[p]);
                rec.SetNextAnimation(-1);
                // The offset counts two per keyframe word written so far, so an empty record
                // points where the next keyframes would start.
                rec.SetKeyframeOffset(int32_t(2 * s.Keyframes.size()));
                s.Animations.push_back(rec);
                continue;
            }
            const GltfAnimation& g = anims[size_t(i)];
            rec = g.Anim.Animation;
            rec.SetKeyframeOffset(int32_t(2 * s.Keyframes.size()));
            s.Keyframes.insert(s.Keyframes.end(), g.Anim.KeyframeWords.begin(),
                               g.Anim.KeyframeWords.end());
            rec.SetNextAnimation(static_cast<int16_t>(lists.IndexOf(g.Next, position, size_t(i))));
            rec.SetNumAnimCommands(static_cast<int16_t>(g.NumCommands));
            // An animation without commands keeps its stored offset, clamped to zero; a command
            // block goes to that offset when it fits there.
            rec.SetAnimCommandOffset(static_cast<int16_t>(
                g.CommandWords.empty() ? std::max(g.CommandOffset, 0)
                                       : commands.Place(g.CommandWords, g.CommandOffset)));
            std::vector<WadStateChange> block;
            for (const GltfStateChange& sc : g.StateChanges) {
                std::vector<WadDispatch> ds;
                for (const GltfDispatch& d : sc.Dispatches) {
                    WadDispatch r;
                    r.SetLow(d.Low);
                    r.SetHigh(d.High);
                    r.SetNextAnimation(static_cast<int16_t>(lists.IndexOf(d.Next, position, size_t(i))));
                    r.SetNextFrame(d.NextFrame);
                    ds.push_back(r);
                }
                WadStateChange r;
                r.SetStateID(sc.StateID);
                r.SetNumDispatches(static_cast<uint16_t>(ds.size()));
                // Dispatches are placed before their state change so its offset can be set; the
                // state-change block is then placed as a whole.
                r.SetDispatchOffset(static_cast<uint16_t>(
                    ds.empty() ? std::max(sc.DispatchOffset, 0) : dispatches.Place(ds, sc.DispatchOffset)));
                block.push_back(r);
            }
            rec.SetNumStateChanges(static_cast<uint16_t>(block.size()));
            rec.SetStateChangeOffset(static_cast<uint16_t>(
                block.empty() ? std::max(g.StateChangeOffset, 0)
                              : stateChanges.Place(block, g.StateChangeOffset)));
            s.Animations.push_back(rec);
        }
    }
    // Counts are taken after all blocks are placed, since Place may grow the sections.
    s.NumAnimations = int32_t(s.Animations.size());
    s.NumMoveables = int32_t(s.Moveables.size());
    s.NumKeyframeWords = int32_t(s.Keyframes.size());
    s.NumAnimCommandWords = int32_t(s.AnimCommands.size());
    s.NumStateChanges = int32_t(s.StateChanges.size());
    s.NumDispatches = int32_t(s.Dispatches.size());
    out.Set = std::move(s);
    out.Position = std::move(position);
    out.TakenFrom = std::move(takenFrom);
    return true;
}

GltfResult ImportGltf(WadObjectSet& set, int32_t m, const Bytes& glb, const std::string& fileName,
                      const GltfImportRequest& request) {
    GltfResult r;
    auto refuse = [&](const std::string& why) {
        r.Problem = why;
        r.Message = fileName + ": " + why;
        return r;
    };
    if (m < 0 || size_t(m) >= set.Moveables.size()) return refuse("the set has no moveable " + std::to_string(m));
    const uint16_t meshes = set.Moveables[size_t(m)].NumMeshes();
    const PreviewModel model = DecodeModel(set, m);
    std::vector<GltfAnimation> anims;
    std::string problem;
    // DecodeGltf is given this model, so a moveable whose meshes do not all decode is refused
    // first.
    if (model.Meshes.size() != meshes)
        return refuse("the moveable's " + std::to_string(meshes) + " meshes cannot all be read");
    if (!DecodeGltf(glb, model, anims, problem)) return refuse(problem);
    if (anims.empty()) return refuse("the file holds no animations");
    InsertRequest insert;
    GltfSource source;
    if (!GltfSourceSet(anims, meshes, set.Moveables[size_t(m)].ObjectID(), source, problem))
        return refuse(problem);
    const std::vector<int32_t>& position = source.Position;
    // Each requested file animation is mapped to the source-set position GltfSourceSet gave it;
    // after a successful build every animation has one.
    for (int32_t i : request.Animations) {
        if (i < 0 || size_t(i) >= anims.size())
            return refuse("the file has no animation " + std::to_string(i) + " (it holds " +
                          std::to_string(anims.size()) + ")");
        insert.Positions.push_back(position[size_t(i)]);
    }
    // All of them go in the order they were exported, which a program may have changed (Blender
    // sorts actions by name); those whose order is not known follow in the file's order.
    if (request.Animations.empty()) {
        std::vector<size_t> byOrder(anims.size());
        for (size_t i = 0; i < byOrder.size(); ++i) byOrder[i] = i;
        // Animations with no known order sort last as INT32_MAX, and the stable sort keeps file
        // order among equal keys.
        std::stable_sort(byOrder.begin(), byOrder.end(), [&](size_t a, size_t b) {
            const auto key = [&](size_t i) { return anims[i].Order < 0 ? INT32_MAX : anims[i].Order; };
            return key(a) < key(b);
        });
        for (size_t i : byOrder) insert.Positions.push_back(position[i]);
    }
    insert.Source = &source.Set;
    insert.TakenFrom = source.TakenFrom;
    insert.SourceMoveable = 0;
    insert.At = request.At;
    insert.Replace = request.Replace;
    insert.Redirect = request.Redirect;
    insert.KeepHomes = true;
    r.Table = InsertAnimations(set, m, insert);
    r.Ok = r.Table.Ok;
    r.LinkProblems = r.Table.LinkProblems;
    // With link problems, each goes on its own indented line after the heading; otherwise they
    // follow on one line, each after a colon.
    if (!r.Ok) {
        std::string text = "import refused";
        if (!r.LinkProblems)
            for (const std::string& p : r.Table.Problems) text += ": " + p;
        else
            text += ", these links would lead nowhere (a redirect position leads them there):";
        if (r.LinkProblems)
            for (const std::string& line : r.Table.Problems) text += "\n  " + line;
        return refuse(text);
    }
    r.Message = "imported " + std::to_string(insert.Positions.size()) + " animations from " + fileName;
    return r;
}

GltfResult ImportGltfFile(WadObjectSet& set, int32_t m, const std::string& path,
                          const GltfImportRequest& request) {
    Bytes glb;
    FileError err;
    if (!ReadRawFile(path, glb, err)) {
        GltfResult r;
        r.Problem = err.Description;
        r.Message = path + ": " + err.Description;
        return r;
    }
    // The path doubles as the file name in messages.
    return ImportGltf(set, m, glb, path, request);
}

GltfResult ExportGltfFile(const WadObjectSet& set, int32_t m, const WorkingSet& ws,
                          const GltfExportOptions& options, const std::string& path) {
    GltfResult r;
    Bytes glb;
    std::string problem;
    if (!ExportGltf(set, m, ws, options, glb, problem)) {
        r.Problem = problem;
        r.Message = path + ": " + problem;
        return r;
    }
    FileError err;
    // The file is written only after the whole export has succeeded in memory, so a failed export
    // writes nothing to the path.
    if (!WriteFileAtomically(
            path, [&](ByteSink& sink) { return sink.Write(glb.data(), glb.size()); }, err)) {
        r.Problem = err.Description;
        r.Message = path + ": " + err.Description;
        return r;
    }
    r.Ok = true;
    r.Message = "exported to " + path;
    return r;
}
