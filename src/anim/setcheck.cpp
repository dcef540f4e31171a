#include "anim/setcheck.h"

#include <algorithm>

#include "anim/commands.h"
#include "anim/links.h"
#include "anim/load.h"
#include "anim/ranges.h"
#include "anim/scan.h"
#include "anim/sounds.h"
#include "anim/working.h"
#include "model/fileio.h"
#include "model/pathtext.h"
#include "model/setsave.h"

namespace {

// Weapon and holster objects (PISTOLS_ANIM to the last holster slot) carry Lara's weapon
// animations: their boxes, links and frames follow Lara's, not their own.
constexpr int32_t kFirstWeaponObject = 1;
constexpr int32_t kLastWeaponObject = 33;
// The engine's own object slots: unknown opcodes in their stock animations are normal.
constexpr int32_t kLastStockObject = 464;

struct Context {
    const ObjectSet& Set;
    const WadObjectSet& Wad;
    int32_t M;
    std::string Name;  // "moveable 3 (ObjectID 12)"
    int32_t ObjectID;
    std::vector<Finding>& Out;

    void Add(const std::string& kind, Severity level, int32_t position,
             const std::string& text) const {
        Out.push_back({kind, level, M, position, Name + ", " + text});
    }
    void AddWhole(const std::string& kind, Severity level, const std::string& text) const {
        Out.push_back({kind, level, M, -1, Name + ": " + text});
    }
    bool IsWeaponObject() const {
        return ObjectID >= kFirstWeaponObject && ObjectID <= kLastWeaponObject;
    }
};

// The lines of a report joined into one.
std::string OneLineReport(std::string text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "; ");
    return text;
}

std::string AnimationText(const Context& c, int32_t position) {
    const int32_t index = MoveableAnimRun(c.Wad, c.M).First + position;
    return "animation " + std::to_string(position) + " (index " + std::to_string(index) + ")";
}

void CheckCounts(const Context& c) {
    const int32_t count = CountAnimations(c.Wad, c.M);
    const AnimRun run = MoveableAnimRun(c.Wad, c.M);
    if (count < 0) {
        c.AddWhole("negative-animation-count", Severity::Error,
                   "its animation count comes out negative (" + std::to_string(count) + ")");
    } else if (run.Count != count) {
        c.AddWhole("animations-outside", Severity::Error,
                   std::to_string(count - run.Count) + " of its " + std::to_string(count) +
                       " animations lie outside the animation table");
    }
}

// Keyframes an animation needs: one per FrameRate frames from FrameStart to FrameEnd, and one
// for the end.
int64_t KeyframesNeeded(const WadAnimation& a) {
    const int64_t span = int64_t{a.FrameEnd()} - a.FrameStart();
    const int64_t rate = std::max<int64_t>(a.FrameRate(), 1);
    return span <= 0 ? 1 : (span + rate - 1) / rate + 1;
}

void CheckFramesAndKeyframes(const Context& c) {
    const std::vector<KeyframeWordRange> ranges = MoveableKeyframeRanges(c.Wad, c.M);
    const AnimRun run = MoveableAnimRun(c.Wad, c.M);
    const auto words = static_cast<int64_t>(c.Wad.Keyframes.size());
    for (size_t i = 0; i < ranges.size() && static_cast<int64_t>(i) < run.Count; ++i) {
        const auto p = static_cast<int32_t>(i);
        const WadAnimation& a = c.Wad.Animations[static_cast<size_t>(run.First + p)];
        const std::string where = AnimationText(c, p);
        const KeyframeWordRange& r = ranges[i];
        if (r.First < 0 || r.Count < 0 || r.First + r.Count > words) {
            c.Add("keyframes-outside", Severity::Error, p,
                  where + ": keyframe words lie outside Keyframes (KeyframeOffset " +
                      std::to_string(a.KeyframeOffset()) + ", NumKeyframeWords " +
                      std::to_string(c.Wad.NumKeyframeWords) + ")");
            continue;
        }
        const int64_t start = a.FrameStart(), end = a.FrameEnd();
        if (end == start - 1) {
            c.Add("one-keyframe", Severity::Note, p,
                  where + ": FrameEnd " + std::to_string(end) + " is FrameStart - 1 (a pose of "
                                                                "one keyframe)");
        } else if (end < start - 1) {
            c.Add("frames-reversed", Severity::Warning, p,
                  where + ": FrameEnd " + std::to_string(end) + " lies before FrameStart " +
                      std::to_string(start));
        }
        if (a.KeyframeSize() == 0 || c.IsWeaponObject()) continue;
        // Real sets store one keyframe more or fewer than the frames need in many animations;
        // the preview clamps to what is there. Fewer than that leaves frames without a pose.
        const int64_t held = r.Count / a.KeyframeSize();
        const int64_t needed = KeyframesNeeded(a);
        if (held < needed - 1)
            c.Add("keyframes-short", Severity::Warning, p,
                  where + ": " + std::to_string(held) + " keyframes of " +
                      std::to_string(a.KeyframeSize()) + " words held, frames " +
                      std::to_string(start) + " to " + std::to_string(end) + " need " +
                      std::to_string(needed));
    }
}

void CheckLinks(const Context& c, LinkCheck& seen) {
    static const char* const kKinds[] = {"animation-link", "state-change-link", "dispatch-link"};
    const AnimRun run = MoveableAnimRun(c.Wad, c.M);
    for (const LinkProblem& p : MoveableLinkProblems(c.Wad, c.M, seen)) {
        if (c.IsWeaponObject()) {
            c.Add("weapon-object-data", Severity::Note, p.Position, p.Text);
        } else if (p.IndexOutside) {
            c.Add(kKinds[p.Kind], Severity::Error, p.Position, p.Text);
        } else if (p.FrameTarget >= run.First && p.FrameTarget < run.First + run.Count) {
            c.Add("next-frame", Severity::Warning, p.Position, p.Text);
        } else {
            // A link into another moveable enters at that moveable's frames; stock pickups and
            // animating objects carry such dispatches that the game never takes.
            c.Add("foreign-next-frame", Severity::Note, p.Position, p.Text);
        }
    }
}

std::string PositionsText(const std::vector<SoundPlay>& plays) {
    std::vector<int32_t> positions;
    for (const SoundPlay& p : plays)
        if (std::find(positions.begin(), positions.end(), p.Position) == positions.end())
            positions.push_back(p.Position);
    std::string text;
    for (size_t i = 0; i < positions.size() && i < 10; ++i)
        text += (i ? ", " : "") + std::to_string(positions[i]);
    if (positions.size() > 10) text += " and " + std::to_string(positions.size() - 10) + " more";
    return (positions.size() == 1 ? "animation " : "animations ") + text;
}

void CheckCommands(const Context& c) {
    const AnimRun run = MoveableAnimRun(c.Wad, c.M);
    for (int32_t p = 0; p < run.Count; ++p) {
        const WadAnimation& a = c.Wad.Animations[static_cast<size_t>(run.First + p)];
        if (a.NumAnimCommands() == 0) continue;
        const int64_t words = std::min<int64_t>(c.Wad.NumAnimCommandWords,
                                                static_cast<int64_t>(c.Wad.AnimCommands.size()));
        const std::vector<DecodedCommand> commands = DecodeCommands(c.Wad, a);
        const bool cut = !commands.empty() && commands.back().Kind == CommandKind::CutShort;
        const bool outside = a.AnimCommandOffset() < 0 || a.AnimCommandOffset() >= words;
        const bool fewer = a.NumAnimCommands() > 0 &&
                           static_cast<int64_t>(commands.size()) < a.NumAnimCommands();
        if (cut || outside || fewer)
            c.Add("commands-outside", Severity::Error, p,
                  AnimationText(c, p) + ": its " + std::to_string(a.NumAnimCommands()) +
                      " commands from word " + std::to_string(a.AnimCommandOffset()) +
                      " run past AnimCommands (NumAnimCommandWords " +
                      std::to_string(c.Wad.NumAnimCommandWords) + ")");
    }

    // The scan's own reports, as the window shows them.
    WorkingSet ws;
    const LoadResult scan = LoadAnimations(ws, c.Wad, c.M, SampleToInfoTable{}, SoundNameTable{});
    const std::string unknown = UnknownCommandMessage(scan.Report);
    if (!unknown.empty()) {
        const bool stock = c.ObjectID >= 0 && c.ObjectID <= kLastStockObject;
        c.AddWhole(stock ? "stock-unknown-commands" : "unknown-commands",
                   stock ? Severity::Note : Severity::Warning, OneLineReport(unknown));
    }
    const std::string sounds = UnknownSoundMessage(scan.Report);
    if (!sounds.empty())
        c.AddWhole("unknown-sound-ids", Severity::Error, OneLineReport(sounds));

    for (const MoveableSound& s : MoveableSounds(c.Wad, c.Set.SfxData, c.Set.SamData, c.M,
                                                 SoundNameTable{})) {
        if (s.Set.InSet) continue;
        const std::string what = "sound ID " + std::to_string(s.ID) + " (" +
                                 PositionsText(s.Plays) + ") is not in this set's sounds";
        // -1 is how a level leaves a sound out (stock sets play such IDs: the game plays
        // nothing); any other entry names a sound info the set does not hold.
        if (s.Set.MapEntry == -1) {
            c.Add("sound-not-in-set", Severity::Note, s.Plays.front().Position,
                  what + " (sound map entry -1)");
        } else {
            c.Add("sound-info-missing", Severity::Warning, s.Plays.front().Position,
                  what + ": its sound map entry " + std::to_string(s.Set.MapEntry) +
                      " names no sound info (NumSoundInfos " +
                      std::to_string(c.Set.SfxData.NumSoundInfos) + ")");
        }
    }
}

// A member's name in another case is normal: stock sets have upper-case .WAS, .SWD and .WAD
// beside lower-case .sam and .sfx, and the set loads all the same. Two files for one member
// that differ only in case are not: which one is read is this program's choice, and a copy to a
// system that ignores case keeps only one of them.
void CheckMemberNames(const ObjectSet& set, std::vector<Finding>& findings) {
    for (size_t i = 0; i < kMembers.size(); ++i) {
        const std::vector<std::string> names =
            NamesIgnoringCase(set.BasePath + MemberExtension(kMembers[i]));
        if (names.size() < 2) continue;
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
        findings.push_back({"member-case-clash", Severity::Warning, -1, -1,
                            set.MemberPaths[i] + ": " + std::to_string(names.size()) +
                                " files differ only in case (" + list + "); this one is read"});
    }
}

std::string Plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const char* SeverityName(Severity s) {
    switch (s) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            break;
    }
    return "note";
}

std::vector<Finding> CheckObjectSet(const ObjectSet& set) {
    std::vector<Finding> findings;
    const WadObjectSet& wad = set.WadData;
    LinkCheck seen;  // shared state change and dispatch records are reported once
    for (size_t i = 0; i < wad.Moveables.size(); ++i) {
        const auto m = static_cast<int32_t>(i);
        const int32_t id = wad.Moveables[i].ObjectID();
        const Context c{set,
                        wad,
                        m,
                        "moveable " + std::to_string(m) + " (ObjectID " + std::to_string(id) + ")",
                        id,
                        findings};
        CheckCounts(c);
        CheckFramesAndKeyframes(c);
        CheckLinks(c, seen);
        CheckCommands(c);
    }
    CheckMemberNames(set, findings);
    return findings;
}

std::vector<Finding> SaveLeftoverFindings(const std::string& name) {
    std::vector<Finding> findings;
    const std::vector<Leftover> leftovers = FindSaveLeftovers(BasePathFromName(name));
    for (const std::string& line : DescribeSaveLeftovers(leftovers, name))
        findings.push_back({"interrupted-save", Severity::Error, -1, -1, line});
    return findings;
}

FindingCounts CountFindings(const std::vector<Finding>& findings) {
    FindingCounts n;
    for (const Finding& f : findings) {
        if (f.Level == Severity::Error) ++n.Errors;
        if (f.Level == Severity::Warning) ++n.Warnings;
        if (f.Level == Severity::Note) ++n.Notes;
    }
    return n;
}

std::string FindingSummary(const FindingCounts& n) {
    return Plural(n.Errors, "error", "errors") + ", " + Plural(n.Warnings, "warning", "warnings") +
           ", " + Plural(n.Notes, "note", "notes");
}
