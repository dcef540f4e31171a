/*
 * Turns a set's sound data into per-moveable sound lists. SampleNames splits the .sam companion
 * into lines, and SoundInSet follows one sound ID through the .sfx sound map to a sound info and
 * its samples' lines. MoveableSounds walks the decoded commands of a moveable's run, giving each
 * sound ID one entry when first met and a play for every command. SoundSamplesText formats an
 * entry's samples for display.
 */
#include "anim/sounds.h"

#include <map>

#include "anim/ranges.h"
#include "base/tablesizes.h"
#include "anim/commands.h"

std::vector<std::string> SampleNames(const Bytes& sam) {
    std::vector<std::string> lines;
    std::string line;
    for (const uint8_t b : sam) {
        if (b == '\n') {
            // A "\r" before the "\n" is dropped; blank lines are still pushed so that sample k
            // stays on line k.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += static_cast<char>(b);
        }
    }
    // A last line without a newline still counts; a final "\n" adds no empty line after it.
    if (!line.empty()) {
        if (line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

SetSound SoundInSet(int32_t id, const SfxSoundSet& sfx, const std::vector<std::string>& sam) {
    SetSound out;
    if (id < 0 || id >= kSoundMapEntries) return out;
    out.MapEntry = sfx.SoundMap[static_cast<size_t>(id)];
    // The count field and the records held both bound the usable entries, so a NumSoundInfos
    // larger than SoundInfos cannot index past it.
    const int64_t infos =
        std::min<int64_t>(sfx.NumSoundInfos, static_cast<int64_t>(sfx.SoundInfos.size()));
    if (out.MapEntry < 0 || out.MapEntry >= infos) return out;
    out.InSet = true;
    const SfxSoundInfo& info = sfx.SoundInfos[static_cast<size_t>(out.MapEntry)];
    for (int k = 0; k < info.SampleCount(); ++k) {
        SoundSample s;
        // Samples run consecutively from FirstSample; one past the .sam's lines keeps File empty.
        s.Index = info.FirstSample() + k;
        if (s.Index >= 0 && static_cast<size_t>(s.Index) < sam.size())
            s.File = sam[static_cast<size_t>(s.Index)];
        out.Samples.push_back(std::move(s));
    }
    return out;
}

std::vector<MoveableSound> MoveableSounds(const WadObjectSet& wad, const SfxSoundSet& sfx,
                                          const Bytes& sam, int32_t m,
                                          const SoundNameTable& soundNames) {
    const std::vector<std::string> samples = SampleNames(sam);
    std::vector<MoveableSound> out;
    std::map<int32_t, size_t> at;  // sound ID -> its place in out
    const AnimRun run = MoveableAnimRun(wad, m);
    for (int32_t p = 0; p < run.Count; ++p) {
        const WadAnimation& a = wad.Animations[static_cast<size_t>(run.First + p)];
        for (const DecodedCommand& c : DecodeCommands(wad, a)) {
            if (c.Kind != CommandKind::PlaySound || c.Sound >= kNumSoundIDs) continue;
            // emplace keeps the first place an ID got: commands playing IDs 5, 9, 5 give two
            // entries, ID 5 with two plays.
            auto [it, added] = at.emplace(c.Sound, out.size());
            if (added) {
                MoveableSound s;
                s.ID = c.Sound;
                s.Name = SoundName(c.Sound, soundNames);
                s.Line = SoundLine(c.Sound, soundNames);
                s.Set = SoundInSet(c.Sound, sfx, samples);
                out.push_back(std::move(s));
            }
            out[it->second].Plays.push_back({p, c.Frame});
        }
    }
    return out;
}

std::string SoundSamplesText(const MoveableSound& s) {
    if (!s.Set.InSet) return kSoundNotInSet;
    std::string text;
    for (const SoundSample& sample : s.Set.Samples) {
        text += text.empty() ? "" : ", ";
        text += sample.File ? *sample.File
                            : "sample " + std::to_string(sample.Index) + ": no line in the .sam";
    }
    return text.empty() ? "no samples" : text;
}
