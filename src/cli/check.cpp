#include <cstdio>

#include "commands.h"
#include "model/numbers.h"
#include "output.h"
#include "text.h"

namespace {

struct Finding {
    std::string Kind;
    int32_t Object = -1;    // moveable index, -1 when the finding is about a file
    int32_t Position = -1;  // animation within the moveable, -1 when about the whole moveable
    std::string Text;
};

struct WordRange {
    int64_t First = 0;
    int64_t Count = 0;
};

// Keyframe words of animation a as the extraction computes them: from its halved byte offset to
// the next animation's (or to the end of Keyframes for the last one), ties to even. The
// extraction clips this range to Keyframes; the check needs it as the offsets give it.
WordRange KeyframeWordRange(const WadObjectSet& wad, int32_t a, int32_t records) {
    const auto half = [&](int32_t i) {
        return static_cast<double>(wad.Animations[static_cast<size_t>(i)].KeyframeOffset()) / 2.0;
    };
    const double end = a + 1 < records ? half(a + 1) : static_cast<double>(wad.NumKeyframeWords);
    return {static_cast<int64_t>(RoundHalfEven(half(a))),
            static_cast<int64_t>(RoundHalfEven(end - half(a)))};
}

std::string MoveableName(const WadObjectSet& wad, int32_t m) {
    return "moveable " + std::to_string(m) + " (ObjectID " +
           std::to_string(wad.Moveables[static_cast<size_t>(m)].ObjectID()) + ")";
}

void CheckKeyframes(const WadObjectSet& wad, int32_t m, const AnimRun& run,
                    std::vector<Finding>& findings) {
    const auto records = static_cast<int32_t>(
        std::min<int64_t>(wad.NumAnimations, static_cast<int64_t>(wad.Animations.size())));
    const int64_t words = wad.NumKeyframeWords;
    for (int32_t i = 0; i < run.Count; ++i) {
        const int32_t a = run.First + i;
        const WordRange r = KeyframeWordRange(wad, a, records);
        const std::string where = MoveableName(wad, m) + ", animation " + std::to_string(i) +
                                  " (index " + std::to_string(a) + "): ";
        if (r.Count < 0) {
            findings.push_back({"keyframes-outside", m, i,
                                where + "its keyframe word count comes out negative (" +
                                    std::to_string(r.Count) + ")"});
        } else if (r.Count > 0 && (r.First < 0 || r.First + r.Count > words)) {
            findings.push_back({"keyframes-outside", m, i,
                                where + "keyframe words " + std::to_string(r.First) + " to " +
                                    std::to_string(r.First + r.Count - 1) +
                                    " lie outside Keyframes (" + std::to_string(words) +
                                    " words)"});
        }
    }
}

void CheckMoveable(const ObjectSet& set, const SampleToInfoTable& sampleToInfo,
                   const SoundNameTable& soundNames, int32_t m, std::vector<Finding>& findings) {
    const WadObjectSet& wad = set.WadData;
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
    CheckKeyframes(wad, m, run, findings);

    WorkingSet ws;
    const LoadResult loaded = LoadAnimations(ws, wad, m, sampleToInfo, soundNames);
    const std::string commands = UnknownCommandMessage(loaded.Report);
    if (!commands.empty())
        findings.push_back(
            {"unknown-commands", m, -1, MoveableName(wad, m) + ": " + JoinLines(commands, "; ")});
    const std::string sounds = UnknownSoundMessage(loaded.Report);
    if (!sounds.empty())
        findings.push_back(
            {"unknown-sound-ids", m, -1, MoveableName(wad, m) + ": " + JoinLines(sounds, "; ")});
}

void CheckMemberNames(const ObjectSet& set, std::vector<Finding>& findings) {
    for (size_t i = 0; i < kMembers.size(); ++i) {
        const std::string expected = set.BasePath + MemberExtension(kMembers[i]);
        if (set.MemberPaths[i] != expected)
            findings.push_back(
                {"member-case", -1, -1,
                 set.MemberPaths[i] + ": its name differs in case from " + expected});
    }
}

}  // namespace

int RunCheck(const CommandLine& cl) {
    Catalogue cat;
    LoadedSet s;
    LoadInputs(cl, false, cat, s);

    std::vector<Finding> findings;
    const auto moveables = static_cast<int32_t>(s.Set.WadData.Moveables.size());
    for (int32_t m = 0; m < moveables; ++m)
        CheckMoveable(s.Set, s.SampleToInfo, cat.SoundNames, m, findings);
    CheckMemberNames(s.Set, findings);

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
    return kExitOk;
}
