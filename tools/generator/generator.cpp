#include "generator/generator.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "anim/commands.h"
#include "anim/ranges.h"
#include "generator/figure.h"

namespace {

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class Rng {
  public:
    Rng(uint32_t seed, uint64_t stream)
        : state_((static_cast<uint64_t>(seed) << 32) ^ (stream * 0x9E3779B97F4A7C15ull)) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in lo..hi (inclusive); the slight modulo bias does not matter here.
    int32_t Range(int32_t lo, int32_t hi) {
        const auto span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
        return static_cast<int32_t>(lo + static_cast<int64_t>(Next() % span));
    }
    bool Chance(int percent) { return Range(0, 99) < percent; }
    void Fill(uint8_t* p, size_t n) {
        for (; n >= 8; n -= 8, p += 8) {
            const uint64_t v = Next();
            for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
        }
        if (n > 0) {
            const uint64_t v = Next();
            for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }

  private:
    uint64_t state_;
};

// One stream per part of the set, so that changing the size of one part leaves the content
// of the others as it was.
enum Stream : uint64_t {
    kStreamCompanions = 1,
    kStreamTextures,
    kStreamMeshes,
    kStreamAnimations,
    kStreamTables,
    kStreamSounds,
    kStreamTrailing,
    kStreamAnimCounts = 16,
    kStreamAnimationLinks = 17,
};

int32_t NonNegative(int32_t v) {
    return std::max(v, 0);
}

Bytes RandomBytes(Rng& rng, size_t n) {
    Bytes b(n);
    rng.Fill(b.data(), b.size());
    return b;
}

template <class Record>
std::vector<Record> RandomRecords(Rng& rng, int32_t count) {
    std::vector<Record> out(static_cast<size_t>(NonNegative(count)));
    for (Record& r : out) rng.Fill(r.Bytes.data(), r.Bytes.size());
    return out;
}

template <class Word>
std::vector<Word> RandomWords(Rng& rng, int32_t count) {
    std::vector<Word> out(static_cast<size_t>(NonNegative(count)));
    rng.Fill(reinterpret_cast<uint8_t*>(out.data()), out.size() * sizeof(Word));
    return out;
}

int16_t I16(int32_t v) {
    return static_cast<int16_t>(v);
}

// Commands of known length other than the sound command (chosen separately), in opcode order.
const std::vector<CommandOpcode>& OtherCommands() {
    static const std::vector<CommandOpcode> commands = [] {
        std::vector<CommandOpcode> c;
        for (const CommandOpcode& op : CommandOpcodes())
            if (op.Opcode != kSoundOpcode) c.push_back(op);
        return c;
    }();
    return commands;
}
int LongestCommandWords() {
    int longest = 0;
    for (const CommandOpcode& op : CommandOpcodes()) longest = std::max(longest, op.Words);
    return longest;
}

// A sound word: the ID in the low 14 bits, bits 14 and 15 sometimes set as real sets do.
int16_t SoundWord(Rng& rng) {
    int32_t w = rng.Range(0, kSoundIDLimit - 1);
    if (rng.Chance(20)) w |= 0x4000;
    if (rng.Chance(20)) w |= 0x8000;
    return I16(w);
}

void AppendCommand(Rng& rng, int32_t frameCount, std::vector<int16_t>& words) {
    if (rng.Chance(40)) {
        words.push_back(kSoundOpcode);
        words.push_back(I16(rng.Range(0, frameCount - 1)));  // frame the sound plays at
        words.push_back(SoundWord(rng));
        return;
    }
    const std::vector<CommandOpcode>& others = OtherCommands();
    const CommandOpcode& c = others[static_cast<size_t>(
        rng.Range(0, static_cast<int32_t>(others.size()) - 1))];
    words.push_back(c.Opcode);
    for (int i = 1; i < c.Words; ++i) words.push_back(I16(rng.Range(-512, 512)));
}

// A keyframe stride and frame rate under which the words held cover the frames, as in real
// sets (the other bytes of the record stay random): keyframes of 10 words, one every
// FrameRate frames. Fewer than two keyframes' words: no keyframes (stride 0).
void SetKeyframeShape(WadAnimation& anim, int32_t words, int32_t frameCount) {
    constexpr int32_t kStride = 10;
    const int32_t keyframes = words / kStride;
    const int32_t rate =
        keyframes < 2 ? 1 : std::clamp((frameCount - 1 + keyframes - 2) / (keyframes - 1), 1, 255);
    anim.Bytes[4] = static_cast<uint8_t>(rate);
    anim.Bytes[5] = static_cast<uint8_t>(keyframes < 2 ? 0 : kStride);
}

// Number of animations of each moveable: every third has none, the others 1..max, as long as
// the 16-bit animation indexes allow. A stream of its own, so that LargeShape can size the
// keyframes from the exact number of animations.
std::vector<int32_t> AnimationCounts(const SetShape& shape) {
    Rng rng(shape.Seed, kStreamAnimCounts);
    const int32_t maxAnims = NonNegative(shape.MaxAnimsPerMoveable);
    std::vector<int32_t> counts(static_cast<size_t>(NonNegative(shape.Moveables)));
    int32_t total = 0;
    for (size_t m = 0; m < counts.size(); ++m) {
        int32_t anims = (m % 3 == 2 || maxAnims == 0) ? 0 : rng.Range(1, maxAnims);
        if (total + anims > kMaxGeneratedAnimations) anims = 0;
        counts[m] = anims;
        total += anims;
    }
    return counts;
}

// Animations, keyframes, commands and moveables: the parts whose indexes refer to each other.
void GenerateAnimations(const SetShape& shape, Rng& rng, WadObjectSet& wad) {
    const int32_t baseWords = NonNegative(shape.KeyframeWordsPerAnim);
    const int32_t commandsPerAnim = NonNegative(shape.CommandsPerAnim);
    constexpr auto kMaxKeyframeWords = std::numeric_limits<int32_t>::max() / 2;

    const std::vector<int32_t> counts = AnimationCounts(shape);
    for (size_t m = 0; m < counts.size(); ++m) {
        WadMoveable mov;
        rng.Fill(mov.Bytes.data(), mov.Bytes.size());
        mov.SetObjectID(shape.FirstObjectID + static_cast<int32_t>(m));
        const int32_t anims = counts[m];
        const auto first = static_cast<int32_t>(wad.Animations.size());
        mov.SetAnimIndex(anims > 0 ? I16(first) : I16(-1));
        wad.Moveables.push_back(mov);

        for (int32_t a = 0; a < anims; ++a) {
            WadAnimation anim;
            rng.Fill(anim.Bytes.data(), anim.Bytes.size());

            int32_t words = baseWords > 0 ? rng.Range(baseWords, baseWords + baseWords / 4) : 0;
            const auto wordsSoFar = static_cast<int32_t>(wad.Keyframes.size());
            words = std::min(words, kMaxKeyframeWords - wordsSoFar);
            anim.SetKeyframeOffset(2 * wordsSoFar);
            const std::vector<int16_t> frames = RandomWords<int16_t>(rng, words);
            wad.Keyframes.insert(wad.Keyframes.end(), frames.begin(), frames.end());

            anim.SetStateID(I16(rng.Range(0, 120)));
            const int32_t frameStart = rng.Range(0, 40);
            const int32_t frameCount = rng.Range(1, 60);
            anim.SetFrameStart(I16(frameStart));
            anim.SetFrameEnd(I16(frameStart + frameCount - 1));
            SetKeyframeShape(anim, words, frameCount);

            // Every fourth animation has no commands, as many real ones do.
            int32_t commands = (wad.Animations.size() % 4 == 3) ? 0 : commandsPerAnim;
            const auto offset = static_cast<int32_t>(wad.AnimCommands.size());
            if (offset + int64_t{commands} * LongestCommandWords() > kMaxGeneratedCommandWords) {
                commands = 0;
            }
            anim.SetAnimCommandOffset(I16(std::min(offset, kMaxGeneratedCommandWords)));
            anim.SetNumAnimCommands(I16(commands));
            for (int32_t c = 0; c < commands; ++c) AppendCommand(rng, frameCount, wad.AnimCommands);

            wad.Animations.push_back(anim);
        }
    }
    wad.NumMoveables = static_cast<int32_t>(wad.Moveables.size());
    wad.NumAnimations = static_cast<int32_t>(wad.Animations.size());
    wad.NumKeyframeWords = static_cast<int32_t>(wad.Keyframes.size());
    wad.NumAnimCommandWords = static_cast<int32_t>(wad.AnimCommands.size());
}

// Where generated links may lead: every moveable's run of animations.
struct LinkRuns {
    std::vector<AnimRun> Runs;        // the runs of the moveables with animations
    std::vector<size_t> RunOfRecord;  // animation index -> its entry in Runs
};

LinkRuns RunsOf(const WadObjectSet& wad) {
    LinkRuns r;
    r.RunOfRecord.resize(wad.Animations.size());
    for (int32_t m = 0; m < wad.NumMoveables; ++m) {
        const AnimRun run = MoveableAnimRun(wad, m);
        if (run.Count == 0) continue;
        for (int32_t a = run.First; a < run.First + run.Count; ++a) {
            r.RunOfRecord[static_cast<size_t>(a)] = r.Runs.size();
        }
        r.Runs.push_back(run);
    }
    return r;
}

// An animation for a link from an animation of run `own`: inside it in ownPercent of cases,
// otherwise in another moveable's run.
int32_t PickLinkTarget(Rng& rng, const LinkRuns& runs, size_t own, int ownPercent) {
    size_t run = own;
    if (runs.Runs.size() > 1 && !rng.Chance(ownPercent)) {
        run = static_cast<size_t>(rng.Range(0, static_cast<int32_t>(runs.Runs.size()) - 2));
        if (run >= own) ++run;
    }
    const AnimRun& r = runs.Runs[run];
    return rng.Range(r.First, r.First + r.Count - 1);
}

// A frame of the animation to enter it at.
int32_t EntryFrame(Rng& rng, const WadAnimation& target) {
    return rng.Range(target.FrameStart(), std::max(target.FrameStart(), target.FrameEnd()));
}

// State change and dispatch records are addressed by 16-bit offsets.
constexpr size_t kMaxLinkRecords = 65535;

// How many more records the animations may take from a section: up to a shape's fixed count,
// and never past what the 16-bit offsets can address.
size_t RecordsLeft(int32_t fixedCount, size_t used) {
    const size_t most =
        fixedCount == kSizedByAnimations
            ? kMaxLinkRecords
            : std::min(kMaxLinkRecords, static_cast<size_t>(NonNegative(fixedCount)));
    return most > used ? most - used : 0;
}

WadDispatch MakeDispatch(Rng& rng, const WadObjectSet& wad, const LinkRuns& runs, size_t own,
                         const WadAnimation& from) {
    WadDispatch d;
    const int32_t last = std::max(from.FrameStart(), from.FrameEnd());
    const int32_t low = rng.Range(from.FrameStart(), last);
    d.SetLow(I16(low));
    d.SetHigh(I16(rng.Range(low, last + 1)));
    const int32_t target = PickLinkTarget(rng, runs, own, 93);
    d.SetNextAnimation(I16(target));
    d.SetNextFrame(I16(EntryFrame(rng, wad.Animations[static_cast<size_t>(target)])));
    return d;
}

// A new state change of animation a with one or two dispatches of its own, or the dispatches
// of the state change made before it.
WadStateChange MakeStateChange(const SetShape& shape, Rng& rng, WadObjectSet& wad,
                               const LinkRuns& runs, size_t a) {
    WadStateChange sc;
    sc.SetStateID(I16(rng.Range(0, 120)));
    if (!wad.StateChanges.empty() && rng.Chance(10)) {
        const WadStateChange& before = wad.StateChanges.back();
        sc.SetNumDispatches(before.NumDispatches());
        sc.SetDispatchOffset(before.DispatchOffset());
        return sc;
    }
    const size_t count = std::min<size_t>(static_cast<size_t>(rng.Range(1, 2)),
                                          RecordsLeft(shape.Dispatches, wad.Dispatches.size()));
    sc.SetNumDispatches(static_cast<uint16_t>(count));
    sc.SetDispatchOffset(static_cast<uint16_t>(std::min(wad.Dispatches.size(), kMaxLinkRecords)));
    for (size_t i = 0; i < count; ++i) {
        wad.Dispatches.push_back(
            MakeDispatch(rng, wad, runs, runs.RunOfRecord[a], wad.Animations[a]));
    }
    return sc;
}

// Links between the animations, as real sets have them: NextAnimation mostly inside the
// moveable's own animations and sometimes into another moveable's, entered at one of the
// target's frames; zero to three state changes per animation, each with dispatches whose
// frame ranges lie in the animation's frames. Some animations share the state changes of the
// one before, and some state changes the dispatches of the one before. Only the link fields
// of the animation records (NextAnimation to StateChangeOffset) and the two sections are set.
void GenerateAnimationLinks(const SetShape& shape, Rng& rng, WadObjectSet& wad) {
    const LinkRuns runs = RunsOf(wad);
    wad.StateChanges.clear();
    wad.Dispatches.clear();
    // Every generated animation belongs to a moveable's run.
    const size_t linked = runs.Runs.empty() ? 0 : wad.Animations.size();
    for (size_t a = 0; a < linked; ++a) {
        WadAnimation& anim = wad.Animations[a];
        const size_t own = runs.RunOfRecord[a];
        const int32_t next = PickLinkTarget(rng, runs, own, 97);
        anim.SetNextAnimation(I16(next));
        anim.SetNextFrame(
            static_cast<uint16_t>(EntryFrame(rng, wad.Animations[static_cast<size_t>(next)])));

        const bool firstOfRun = static_cast<int32_t>(a) == runs.Runs[own].First;
        if (!firstOfRun && wad.Animations[a - 1].NumStateChanges() > 0 && rng.Chance(15)) {
            anim.SetNumStateChanges(wad.Animations[a - 1].NumStateChanges());
            anim.SetStateChangeOffset(wad.Animations[a - 1].StateChangeOffset());
            continue;
        }
        const size_t count =
            std::min<size_t>(static_cast<size_t>(rng.Range(0, 3)),
                             RecordsLeft(shape.StateChanges, wad.StateChanges.size()));
        anim.SetNumStateChanges(static_cast<uint16_t>(count));
        anim.SetStateChangeOffset(
            static_cast<uint16_t>(std::min(wad.StateChanges.size(), kMaxLinkRecords)));
        for (size_t i = 0; i < count; ++i) {
            wad.StateChanges.push_back(MakeStateChange(shape, rng, wad, runs, a));
        }
    }
    // A shape's fixed counts: the records no animation took are made too, and the dispatches
    // among them lead somewhere all the same.
    wad.StateChanges.resize(
        std::max(wad.StateChanges.size(), static_cast<size_t>(NonNegative(shape.StateChanges))));
    while (wad.Dispatches.size() < static_cast<size_t>(NonNegative(shape.Dispatches))) {
        WadDispatch d;
        if (linked > 0) {
            const size_t a =
                static_cast<size_t>(rng.Range(0, static_cast<int32_t>(wad.Animations.size()) - 1));
            d = MakeDispatch(rng, wad, runs, runs.RunOfRecord[a], wad.Animations[a]);
        } else {
            d.SetNextAnimation(-1);
        }
        wad.Dispatches.push_back(d);
    }
    wad.NumStateChanges = static_cast<int32_t>(wad.StateChanges.size());
    wad.NumDispatches = static_cast<int32_t>(wad.Dispatches.size());
}

void GenerateMeshes(const SetShape& shape, Rng& rng, WadObjectSet& wad) {
    wad.NumMeshWords =
        std::min(NonNegative(shape.MeshWords), std::numeric_limits<int32_t>::max() / 2);
    wad.MeshData = RandomBytes(rng, 2 * static_cast<size_t>(wad.NumMeshWords));
    // Pointers are even byte offsets into the mesh data, in increasing order.
    wad.NumMeshPointers = NonNegative(shape.MeshPointers);
    wad.MeshPointers.resize(static_cast<size_t>(wad.NumMeshPointers));
    const int64_t step = wad.NumMeshPointers > 0 ? wad.NumMeshWords / wad.NumMeshPointers : 0;
    for (size_t i = 0; i < wad.MeshPointers.size(); ++i) {
        wad.MeshPointers[i] = static_cast<int32_t>(2 * step * static_cast<int64_t>(i));
    }
}

void GenerateTextures(const SetShape& shape, Rng& rng, WadObjectSet& wad) {
    wad.NumTextureSamples = NonNegative(shape.TextureSamples);
    wad.TextureSamples = RandomRecords<WadTextureSample>(rng, wad.NumTextureSamples);
    constexpr auto kMaxRows =
        static_cast<int32_t>(std::numeric_limits<int32_t>::max() / kTextureRowBytes);
    const int32_t rows = std::min(NonNegative(shape.TextureRows), kMaxRows);
    wad.NumTextureBytes = rows * static_cast<int32_t>(kTextureRowBytes);
    wad.TextureData = RandomBytes(rng, static_cast<size_t>(rows) * kTextureRowBytes);
}

void GenerateTables(const SetShape& shape, Rng& rng, WadObjectSet& wad) {
    wad.NumLinks = NonNegative(shape.Links);
    wad.Links = RandomWords<int32_t>(rng, wad.NumLinks);
    wad.NumStatics = NonNegative(shape.Statics);
    wad.Statics = RandomRecords<WadStatic>(rng, wad.NumStatics);
}

WadObjectSet GenerateWad(const SetShape& shape) {
    WadObjectSet wad;
    wad.Version = 129;
    Rng textures(shape.Seed, kStreamTextures);
    GenerateTextures(shape, textures, wad);
    Rng meshes(shape.Seed, kStreamMeshes);
    GenerateMeshes(shape, meshes, wad);
    Rng animations(shape.Seed, kStreamAnimations);
    GenerateAnimations(shape, animations, wad);
    Rng tables(shape.Seed, kStreamTables);
    GenerateTables(shape, tables, wad);
    Rng links(shape.Seed, kStreamAnimationLinks);
    GenerateAnimationLinks(shape, links, wad);
    if (shape.FigureDetail > 0) GiveFigures(wad, shape.FigureDetail, shape.FigurePages > 0);
    Rng trailing(shape.Seed, kStreamTrailing);
    wad.TrailingBytes =
        RandomBytes(trailing, static_cast<size_t>(NonNegative(shape.WadTrailingBytes)));
    return wad;
}

SfxSoundSet GenerateSfx(const SetShape& shape) {
    Rng rng(shape.Seed, kStreamSounds);
    SfxSoundSet sfx;
    sfx.NumSoundInfos = NonNegative(shape.SoundInfos);
    sfx.SoundInfos = RandomRecords<SfxSoundInfo>(rng, sfx.NumSoundInfos);
    // Sample ranges follow each other and start again at 0 before they would pass 400.
    int32_t nextSample = 0;
    for (SfxSoundInfo& info : sfx.SoundInfos) {
        const int32_t count = rng.Chance(10) ? 0 : rng.Range(1, 4);
        if (nextSample + count > kLastSampleIndex + 1) nextSample = 0;
        info.SetFirstSample(I16(nextSample));
        // Bits 0, 1 and 7 carry other things; keep whatever the random byte had there.
        info.SetFlags(static_cast<uint8_t>((info.Flags() & 0x83) | (count << 2)));
        nextSample += count;
    }
    for (int16_t& entry : sfx.SoundMap) {
        entry = (sfx.NumSoundInfos > 0 && rng.Chance(25)) ? I16(rng.Range(0, sfx.NumSoundInfos - 1))
                                                          : I16(-1);
    }
    sfx.NumSamples = NonNegative(shape.Samples);
    sfx.Samples.resize(static_cast<size_t>(sfx.NumSamples));
    int32_t sampleOffset = 0;
    for (int32_t& s : sfx.Samples) {
        s = sampleOffset;
        sampleOffset += rng.Range(1, 4096);
    }
    Rng trailing(shape.Seed, kStreamTrailing + 1);
    sfx.TrailingBytes =
        RandomBytes(trailing, static_cast<size_t>(NonNegative(shape.SfxTrailingBytes)));
    return sfx;
}

const Bytes& CompanionData(const ObjectSet& set, Member m) {
    switch (m) {
        case Member::Was:
            return set.WasData;
        case Member::Swd:
            return set.SwdData;
        default:
            return set.SamData;
    }
}

}  // namespace

ObjectSet GenerateObjectSet(const SetShape& shape) {
    ObjectSet set;
    Rng companions(shape.Seed, kStreamCompanions);
    const auto companionBytes = static_cast<size_t>(NonNegative(shape.CompanionBytes));
    set.WasData = RandomBytes(companions, companionBytes);
    set.SwdData = RandomBytes(companions, companionBytes);
    set.SamData = RandomBytes(companions, companionBytes);
    set.SfxData = GenerateSfx(shape);
    set.WadData = GenerateWad(shape);
    return set;
}

bool WriteGeneratedSet(const ObjectSet& set, const std::string& basePath, FileError& err) {
    for (Member m : kMembers) {
        const std::string path = basePath + MemberExtension(m);
        bool ok = false;
        switch (m) {
            case Member::Sfx:
                ok = WriteSFX(path, set.SfxData, err);
                break;
            case Member::Wad:
                ok = WriteWAD(path, set.WadData, err);
                break;
            default:
                ok = WriteFileAtomically(
                    path, [&](ByteSink& sink) { return WriteBytes(sink, CompanionData(set, m)); },
                    err);
        }
        if (!ok) return false;
    }
    return true;
}

Bytes SerializeMember(const ObjectSet& set, Member m) {
    MemorySink sink;
    switch (m) {
        case Member::Sfx:
            WriteSFX(sink, set.SfxData);
            break;
        case Member::Wad:
            WriteWAD(sink, set.WadData);
            break;
        default:
            WriteBytes(sink, CompanionData(set, m));
    }
    return std::move(sink.Data);
}

SetShape LargeShape(size_t minBytes, uint32_t seed) {
    SetShape s;
    s.Seed = seed;
    s.Moveables = 240;
    s.MaxAnimsPerMoveable = 10;  // at most 2400 animations, well inside the 16-bit indexes
    s.CommandsPerAnim = 3;       // at most 2400 x 3 x 4 command words: below 32767
    s.StateChanges = 2000;
    s.Dispatches = 2000;
    s.Links = 4000;
    s.Statics = 200;
    s.TextureSamples = 5000;
    s.MeshPointers = 3000;
    s.SoundInfos = 150;
    s.Samples = 400;
    s.CompanionBytes = 4096;
    s.WadTrailingBytes = 16;
    s.SfxTrailingBytes = 12;

    // Texture rows, mesh words and keyframe words each carry at least a third of the size.
    const size_t third = minBytes / 3 + 1;
    const auto clamp = [](size_t v) {
        return static_cast<int32_t>(std::min<size_t>(v, std::numeric_limits<int32_t>::max() / 2));
    };
    size_t animations = 0;
    for (const int32_t n : AnimationCounts(s)) animations += static_cast<size_t>(n);
    s.TextureRows = clamp((third + kTextureRowBytes - 1) / kTextureRowBytes);
    s.MeshWords = clamp((third + 1) / 2);
    s.KeyframeWordsPerAnim = clamp((third / 2 + animations) / std::max<size_t>(animations, 1));
    return s;
}
