#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "anim/links.h"
#include "anim/load.h"
#include "anim/ranges.h"
#include "anim/scan.h"
#include "anim/working.h"
#include "commands.h"
#include "model/pathtext.h"
#include "model/setsave.h"
#include "output.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;

struct Finding {
    std::string Kind;
    int32_t Object = -1;    // moveable index, -1 when the finding is about a file
    int32_t Position = -1;  // animation within the moveable, -1 when about the whole moveable
    std::string Text;
};

std::string MoveableName(const WadObjectSet& wad, int32_t m) {
    return "moveable " + std::to_string(m) + " (ObjectID " +
           std::to_string(wad.Moveables[static_cast<size_t>(m)].ObjectID()) + ")";
}

void CheckKeyframes(const WadObjectSet& wad, int32_t m, std::vector<Finding>& findings) {
    const std::vector<KeyframeWordRange> ranges = MoveableKeyframeRanges(wad, m);
    const auto words = static_cast<int64_t>(wad.Keyframes.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
        const KeyframeWordRange& r = ranges[i];
        if (r.First >= 0 && r.Count >= 0 && r.First + r.Count <= words) continue;
        const int32_t a = MoveableAnimRun(wad, m).First + static_cast<int32_t>(i);
        findings.push_back(
            {"keyframes-outside", m, static_cast<int32_t>(i),
             MoveableName(wad, m) + ", animation " + std::to_string(i) + " (index " +
                 std::to_string(a) + "): keyframe words lie outside Keyframes (KeyframeOffset " +
                 std::to_string(wad.Animations[static_cast<size_t>(a)].KeyframeOffset()) +
                 ", NumKeyframeWords " + std::to_string(wad.NumKeyframeWords) + ")"});
    }
}

void CheckLinks(const WadObjectSet& wad, int32_t m, LinkCheck& seen,
                std::vector<Finding>& findings) {
    static const char* const kKinds[] = {"animation-link", "state-change-link", "dispatch-link"};
    for (const LinkProblem& p : MoveableLinkProblems(wad, m, seen))
        findings.push_back({kKinds[p.Kind], m, p.Position, MoveableName(wad, m) + ", " + p.Text});
}

void CheckMoveable(const SetSession& session, int32_t m, LinkCheck& seen,
                   std::vector<Finding>& findings) {
    const WadObjectSet& wad = session.Wad();
    const int32_t count = CountAnimations(wad, m);
    const AnimRun run = MoveableAnimRun(wad, m);
    if (count < 0) {
        findings.push_back({"negative-animation-count", m, -1,
                            MoveableName(wad, m) + ": its animation count comes out negative (" +
                                std::to_string(count) + ")"});
    } else if (run.Count != count) {
        findings.push_back({"animations-outside", m, -1,
                            MoveableName(wad, m) + ": " + std::to_string(count - run.Count) +
                                " of its " + std::to_string(count) +
                                " animations lie outside the animation table"});
    }
    const LoadResult loaded = session.Scan(m);
    CheckKeyframes(wad, m, findings);
    CheckLinks(wad, m, seen, findings);
    const std::string commands = UnknownCommandMessage(loaded.Report);
    if (!commands.empty())
        findings.push_back(
            {"unknown-commands", m, -1, MoveableName(wad, m) + ": " + JoinLines(commands, "; ")});
    const std::string sounds = UnknownSoundMessage(loaded.Report);
    if (!sounds.empty())
        findings.push_back(
            {"unknown-sound-ids", m, -1, MoveableName(wad, m) + ": " + JoinLines(sounds, "; ")});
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
        findings.push_back({"member-case-clash", -1, -1,
                            set.MemberPaths[i] + ": " + std::to_string(names.size()) +
                                " files differ only in case (" + list + "); this one is read"});
    }
}

// Files a save that was cut short left beside the set: which set each belongs to and how to
// put it right.
void CheckLeftovers(const CommandLine& cl, std::vector<Finding>& findings) {
    const std::string& name = cl.Positionals[0];
    const std::vector<Leftover> leftovers = FindSaveLeftovers(BasePathFromName(name));
    for (const std::string& line : DescribeSaveLeftovers(leftovers, name))
        findings.push_back({"interrupted-save", -1, -1, line});
}

void PrintFindings(const CommandLine& cl, const std::vector<Finding>& findings) {
    std::vector<Record> records;
    for (const Finding& f : findings) {
        Record r{TextField("kind", f.Kind, false)};
        if (f.Object >= 0) r.push_back(NumberField("object", f.Object, false));
        if (f.Position >= 0) r.push_back(NumberField("position", f.Position, false));
        r.push_back(TextField("text", f.Text));
        records.push_back(std::move(r));
    }
    const std::string out = FormatRecords(cl.Has("json"), {}, "findings", records);
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int RunCheck(const CommandLine& cl) {
    std::vector<Finding> findings;
    CheckLeftovers(cl, findings);
    Catalogue cat;
    SetSession s;
    try {
        LoadInputs(cl, false, cat, s, /*leftoversAllowed=*/true);
    } catch (const FileFailure&) {
        // A save cut short may have moved a member aside: the files it left explain why.
        if (!findings.empty()) PrintFindings(cl, findings);
        throw;
    }

    LinkCheck seen;  // shared state change and dispatch records are reported once
    const auto moveables = static_cast<int32_t>(s.Wad().Moveables.size());
    for (int32_t m = 0; m < moveables; ++m) CheckMoveable(s, m, seen, findings);
    CheckMemberNames(s.Set(), findings);
    PrintFindings(cl, findings);
    return kExitOk;
}
