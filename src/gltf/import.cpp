#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include <zlib.h>

#include "gltf/gltf.h"
#include "gltf/json_in.h"
#include "gltf/keyframe_code.h"
#include "gltf/rotation.h"
#include "preview/pose.h"

namespace {

constexpr size_t kBoxWords = 6;
// Positions in a list: animation indexes are 16-bit.
constexpr int64_t kMostPosition = 32767;
constexpr size_t kRotationStart = 9;
// A rotation that turns less than a quarter of the finest stored step from the one the extras'
// words hold is that rotation: the pose there is unchanged.
constexpr double kSameTurn = 0.25 * 6.283185307179586 / kSingleAxisUnits;
// An offset this close to the stored one (in .wad units) is unchanged.
constexpr double kSameOffset = 0.25;
constexpr int64_t kFloatComponents = 5126;

int64_t NumberOf(const JsonRef& v, int64_t otherwise) {
    if (!v.IsNumber() || !std::isfinite(v.Number())) return otherwise;
    return static_cast<int64_t>(std::llround(std::clamp(v.Number(), -1e15, 1e15)));
}

int64_t IntOf(const JsonRef& object, const char* key, int64_t otherwise) {
    return NumberOf(object.Get(key), otherwise);
}

int16_t Word(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 65535)); }

GltfLink LinkOf(const JsonRef& object, const char* key, GltfLink otherwise) {
    const JsonRef v = object.Get(key);
    if (!v.IsObject()) return otherwise;
    GltfLink l;
    l.Position = static_cast<int32_t>(std::clamp<int64_t>(IntOf(v, "position", kGltfLinkOutside),
                                                          kGltfLinkSelf, kMostPosition));
    l.Index = static_cast<int32_t>(std::clamp<int64_t>(IntOf(v, "index", 0), -32768, 32767));
    const int64_t id = IntOf(v, "objectID", -1);
    const int64_t at = IntOf(v, "objectPosition", -1);
    if (l.Position == kGltfLinkOutside && id >= 0 && id <= INT32_MAX && at >= 0 && at <= kMostPosition) {
        l.ObjectID = static_cast<int32_t>(id);
        l.ObjectPosition = static_cast<int32_t>(at);
    }
    l.HasTarget = v.Has("targetFrameStart");
    if (l.HasTarget) l.TargetStart = Word(IntOf(v, "targetFrameStart", 0));
    return l;
}

// An offset into one of the set's sections, or -1.
int32_t OffsetOf(const JsonRef& object, const char* key) {
    const int64_t v = IntOf(object, key, -1);
    return v >= 0 && v <= 65535 ? static_cast<int32_t>(v) : -1;
}

// A .glb as read: its JSON, its binary chunk, and the arrays the animations index into.
// Only the binary chunk is read as a buffer: a buffer named by a URI (another file, or data
// written into the JSON) is never opened, so a file can make the import read nothing else.
struct GlbFile {
    JsonIn Json;
    JsonRef Root;
    const unsigned char* Bin = nullptr;
    size_t BinSize = 0;
    JsonRef Buffer;  // the first buffer, the binary chunk's
    std::vector<JsonRef> Views, Accessors;
};

uint32_t U32At(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// The header, the JSON chunk and the binary chunk after it, if any.
bool ReadGlb(const Bytes& glb, GlbFile& file, std::string& problem) {
    auto refuse = [&](const std::string& why) {
        problem = "not a binary glTF file (" + why + ")";
        return false;
    };
    if (glb.size() < 20 || std::memcmp(glb.data(), "glTF", 4) != 0)
        return refuse("it does not start as one");
    if (U32At(glb, 4) != 2) return refuse("version " + std::to_string(U32At(glb, 4)) + ", not 2");
    const uint64_t length = U32At(glb, 8);
    if (length > glb.size()) return refuse("it is cut short: its header gives " +
                                           std::to_string(length) + " bytes, the file holds " +
                                           std::to_string(glb.size()));
    const uint64_t jsonLength = U32At(glb, 12);
    if (U32At(glb, 16) != 0x4E4F534Au || 20 + jsonLength > length)
        return refuse("its first chunk is not JSON held in the file");
    const std::string_view text(reinterpret_cast<const char*>(glb.data()) + 20, size_t(jsonLength));
    if (!file.Json.Read(text, problem)) return refuse(problem);
    file.Root = file.Json.Root();
    if (!file.Root.IsObject()) return refuse("its JSON is not an object");
    const uint64_t bin = 20 + (jsonLength + 3) / 4 * 4;
    if (bin + 8 <= length && U32At(glb, size_t(bin + 4)) == 0x004E4942u) {
        const uint64_t binLength = U32At(glb, size_t(bin));
        if (bin + 8 + binLength > length) return refuse("its binary chunk is cut short");
        file.Bin = glb.data() + bin + 8;
        file.BinSize = size_t(binLength);
    }
    const std::vector<JsonRef> buffers = file.Root.Get("buffers").Items();
    if (!buffers.empty()) file.Buffer = buffers.front();
    file.Views = file.Root.Get("bufferViews").Items();
    file.Accessors = file.Root.Get("accessors").Items();
    return true;
}

// The bytes of a buffer view, or nothing when it does not lie inside the binary chunk.
bool ViewBytes(const GlbFile& f, int64_t view, const unsigned char*& data, size_t& size) {
    if (view < 0 || uint64_t(view) >= f.Views.size()) return false;
    const JsonRef v = f.Views[size_t(view)];
    const JsonRef buffer = f.Buffer;
    if (IntOf(v, "buffer", -1) != 0 || !buffer.IsObject() || buffer.Has("uri")) return false;
    const int64_t held = std::min<int64_t>(IntOf(buffer, "byteLength", -1), int64_t(f.BinSize));
    const int64_t offset = IntOf(v, "byteOffset", 0), length = IntOf(v, "byteLength", -1);
    if (held < 0 || offset < 0 || length < 0 || offset > held || length > held - offset) return false;
    data = f.Bin + offset;
    size = size_t(length);
    return true;
}

size_t ComponentsOf(std::string_view type) {
    return type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 0;
}

// The floats of an accessor, components elements each; false when it is not of floats or does
// not fit its view.
bool ReadFloats(const GlbFile& f, int64_t accessor, size_t components, std::vector<double>& out) {
    if (accessor < 0 || uint64_t(accessor) >= f.Accessors.size()) return false;
    const JsonRef a = f.Accessors[size_t(accessor)];
    if (IntOf(a, "componentType", -1) != kFloatComponents || a.Has("sparse")) return false;
    if (ComponentsOf(a.Get("type").Text()) != components) return false;
    const int64_t count = IntOf(a, "count", -1), view = IntOf(a, "bufferView", -1);
    const int64_t offset = IntOf(a, "byteOffset", 0);
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (count < 0 || offset < 0 || !ViewBytes(f, view, data, size)) return false;
    const size_t element = components * sizeof(float);
    const int64_t givenStride = IntOf(f.Views[size_t(view)], "byteStride", 0);
    if (givenStride < 0 || givenStride > 252) return false;
    const size_t stride = givenStride != 0 ? size_t(givenStride) : element;
    if (count == 0 || uint64_t(offset) > size || stride < element) return count == 0;
    const size_t room = size - size_t(offset);
    if (element > room || uint64_t(count - 1) > (room - element) / stride) return false;
    out.resize(size_t(count) * components);
    const unsigned char* at = data + offset;
    for (size_t i = 0; i < size_t(count); ++i, at += stride) {
        for (size_t c = 0; c < components; ++c) {
            float v;
            std::memcpy(&v, at + c * sizeof(float), sizeof v);
            out[i * components + c] = v;
        }
    }
    return true;
}

struct Track {
    std::vector<double> Times, Values;
    size_t Components = 0;
    bool Step = false, Cubic = false;
};

// The track's value at t: the keyed value where t is a key's time, else LINEAR (slerp for
// rotations), STEP or, for a cubic spline, a straight line between its values.
using Values = std::array<double, 4>;

Values Sample(const Track& track, double t) {
    const size_t n = track.Times.size(), c = track.Components;
    const size_t perKey = track.Cubic ? 3 * c : c;
    const size_t skip = track.Cubic ? c : 0;
    auto value = [&](size_t i) {
        Values v{};
        std::copy_n(&track.Values[i * perKey + skip], c, v.begin());
        return v;
    };
    const size_t after = size_t(std::upper_bound(track.Times.begin(), track.Times.end(), t) -
                                track.Times.begin());
    if (after == 0) return value(0);
    if (after == n || track.Times[after - 1] == t || track.Step) return value(after - 1);
    const double t0 = track.Times[after - 1], t1 = track.Times[after];
    const double u = (t - t0) / (t1 - t0);
    Values a = value(after - 1), b = value(after);
    if (c == 4) {
        double dot = 0;
        for (size_t i = 0; i < 4; ++i) dot += a[i] * b[i];
        if (dot < 0) {
            for (double& v : b) v = -v;
            dot = -dot;
        }
        if (dot < 0.9995) {
            const double theta = std::acos(std::min(1.0, dot));
            const double wa = std::sin((1 - u) * theta) / std::sin(theta);
            const double wb = std::sin(u * theta) / std::sin(theta);
            for (size_t i = 0; i < 4; ++i) a[i] = wa * a[i] + wb * b[i];
            return a;
        }
    }
    for (size_t i = 0; i < c; ++i) a[i] += (b[i] - a[i]) * u;
    return a;
}

// One keyframe slot of the extras' words, split up.
struct Slot {
    std::vector<int16_t> Head;  // box and offset
    std::vector<RotationWords> Rotations;
    std::vector<int16_t> Words;  // the whole slot
};

Slot SplitSlot(const int16_t* words, size_t size, size_t meshes) {
    Slot s;
    s.Words.assign(words, words + size);
    if (size < kRotationStart) return s;
    s.Head.assign(words, words + kRotationStart);
    s.Rotations = SlotRotations(words, size, meshes);
    return s;
}

// Whether b turns less than kSameTurn from a: the angle between them is 2 acos |a . b|.
bool SameTurn(const Quaternion& a, const Quaternion& b) {
    static const double least = std::cos(kSameTurn / 2);
    const double dot = a.W * b.W + a.X * b.X + a.Y * b.Y + a.Z * b.Z;
    const double norms = std::sqrt((a.W * a.W + a.X * a.X + a.Y * a.Y + a.Z * a.Z) *
                                   (b.W * b.W + b.X * b.X + b.Y * b.Y + b.Z * b.Z));
    return norms > 0 && std::fabs(dot) >= least * norms;
}

struct Source {
    const GlbFile* File = nullptr;
    std::vector<int16_t> Words;  // the file's keyframe words, every animation's
    bool Predicted = false;      // coded against the floats, not as differences alone
    std::vector<int32_t> JointOfNode;
    const PreviewModel* Model = nullptr;
};

bool DecodeAnimation(const Source& src, const JsonRef& anim, GltfAnimation& g,
                     std::string& problem) {
    const GlbFile& file = *src.File;
    const size_t meshes = src.Model->Meshes.size();
    const JsonRef x = anim.Get("extras");
    g.Name = std::string(anim.Get("name").Text());
    // The tracks: the root's translation and each joint's rotation.
    Track offsetTrack;
    std::vector<Track> rotationTracks(meshes);
    double duration = 0;
    const std::vector<JsonRef> samplers = anim.Get("samplers").Items();
    for (const JsonRef& c : anim.Get("channels").Items()) {
        const JsonRef target = c.Get("target");
        const int64_t node = IntOf(target, "node", -1), sampler = IntOf(c, "sampler", -1);
        if (node < 0 || uint64_t(node) >= src.JointOfNode.size()) continue;
        const int32_t joint = src.JointOfNode[size_t(node)];
        const std::string_view path = target.Get("path").Text();
        const bool rotation = path == "rotation";
        if (joint < 0 || (!rotation && (path != "translation" || joint != 0))) continue;
        if (sampler < 0 || uint64_t(sampler) >= samplers.size()) continue;
        const JsonRef s = samplers[size_t(sampler)];
        const std::string_view interpolation = s.Get("interpolation").Text();
        Track t;
        t.Components = rotation ? 4 : 3;
        t.Step = interpolation == "STEP";
        t.Cubic = interpolation == "CUBICSPLINE";
        if (!ReadFloats(file, IntOf(s, "input", -1), 1, t.Times) ||
            !ReadFloats(file, IntOf(s, "output", -1), t.Components, t.Values) || t.Times.empty() ||
            t.Values.size() != t.Times.size() * t.Components * (t.Cubic ? 3 : 1) ||
            !std::all_of(t.Times.begin(), t.Times.end(), [](double v) { return std::isfinite(v); }) ||
            !std::all_of(t.Values.begin(), t.Values.end(), [](double v) { return std::isfinite(v); }) ||
            !std::is_sorted(t.Times.begin(), t.Times.end())) {
            problem = "animation \"" + g.Name + "\" has a track that cannot be read";
            return false;
        }
        duration = std::max(duration, t.Times.back());
        (rotation ? rotationTracks[size_t(joint)] : offsetTrack) = std::move(t);
    }
    const int32_t rate = static_cast<int32_t>(std::clamp<int64_t>(IntOf(x, "frameRate", 1), 1, 255));
    const double step = rate / 30.0;
    if (!(duration / step < 65535)) {
        problem = "animation \"" + g.Name + "\" is too long";
        return false;
    }
    const int64_t keys = std::llround(duration / step) + 1;

    // The words the extras hold, when they lie inside the file's words: each whole keyframe
    // coded against the floats with its check word, then the words after them as they are
    // (keyframe_code.h); in files of the first version, every word as its difference from the
    // same word of the keyframe before.
    const int64_t storedCount = IntOf(x, "keyframeWordCount", 0);
    const int64_t storedStart = IntOf(x, "keyframeWordStart", -1);
    const int64_t givenSize = std::clamp<int64_t>(IntOf(x, "keyframeSize", 0), 0, 255);
    const int64_t whole = givenSize == 0 || storedCount <= 0 ? 0 : storedCount / givenSize;
    const int64_t coded = src.Predicted ? storedCount + whole * int64_t(kCheckWords) : storedCount;
    const auto wordsHeld = static_cast<int64_t>(src.Words.size());
    const bool inside = storedCount > 0 && storedStart >= 0 && storedStart <= wordsHeld &&
                        coded <= wordsHeld - storedStart;
    const int16_t* code = inside ? src.Words.data() + storedStart : nullptr;
    const size_t storedSize = inside ? size_t(givenSize) : 0;
    const size_t storedHeld = inside ? size_t(whole) : 0;
    const size_t codedSlot = storedSize + kCheckWords;
    std::vector<int16_t> stored;
    if (inside && src.Predicted) {
        stored.assign(size_t(storedCount), 0);
        std::copy(code + storedHeld * codedSlot, code + coded,
                  stored.begin() + ptrdiff_t(storedHeld * storedSize));
    } else if (inside) {
        stored.assign(code, code + storedCount);
        for (size_t i = storedSize; storedSize > 0 && i < stored.size(); ++i)
            stored[i] = int16_t(uint16_t(stored[i]) + uint16_t(stored[i - storedSize]));
    }

    std::vector<std::vector<int16_t>> slots;
    std::vector<RotationWords> previous(meshes);
    KeyframePose pose;
    pose.Rotations.resize(meshes);
    for (int64_t k = 0; k < keys; ++k) {
        // What the floats say at this keyframe.
        const double t = float(double(k) * step);
        const Values v = offsetTrack.Times.empty() ? Values{} : Sample(offsetTrack, t);
        const double wad[3] = {-v[0] * kGltfUnitsPerMetre, -v[1] * kGltfUnitsPerMetre,
                               v[2] * kGltfUnitsPerMetre};
        for (size_t i = 0; i < 3; ++i)
            pose.Offset[i] = static_cast<int16_t>(std::clamp<double>(std::round(wad[i]), -32768, 32767));
        for (size_t i = 0; i < meshes; ++i) {
            pose.Rotations[i] = Quaternion{};
            if (rotationTracks[i].Times.empty()) continue;
            const auto r = Sample(rotationTracks[i], t);
            pose.Rotations[i] = FromGltfAxes({r[0], r[1], r[2], r[3]});
        }
        // The stored slot, where the file holds it. Decoded against edited floats, it holds the
        // words of the meshes that were not turned, and the check word fails: its box is old.
        const bool hasStored = size_t(k) < storedHeld;
        bool checked = hasStored;
        if (hasStored && src.Predicted) {
            const std::vector<RotationGuess> predicted = PredictRotations(pose, previous);
            int16_t* slot = &stored[size_t(k) * storedSize];
            checked = DecodeSlot(code + size_t(k) * codedSlot, k > 0 ? slot - storedSize : nullptr,
                                 storedSize, pose, predicted, slot);
        }
        const Slot old = hasStored ? SplitSlot(&stored[size_t(k) * storedSize], storedSize, meshes)
                                   : Slot{};
        // A slot too short for its offset went out with the rest offset.
        bool unchanged = checked;
        for (size_t i = 0; i < 3; ++i) {
            const double was = old.Head.size() == kRotationStart ? old.Head[6 + i] : 0;
            if (std::fabs(wad[i] - was) > kSameOffset) unchanged = false;
        }
        const std::array<int16_t, 3> offset = pose.Offset;
        std::vector<RotationWords> rotations(meshes);
        for (size_t i = 0; i < meshes; ++i) {
            const Quaternion& q = pose.Rotations[i];
            const RotationWords was = i < old.Rotations.size() ? old.Rotations[i] : RotationWords{};
            if (hasStored && SameTurn(q, QuaternionOf(was))) {
                rotations[i] = was;
                continue;
            }
            unchanged = false;
            const RotationWords& before = k == 0 ? was : previous[i];
            rotations[i] = WordsOf(q, UnitsOf(before));
        }
        std::vector<int16_t> slot;
        if (unchanged) {
            slot = old.Words;
        } else {
            slot.assign(kRotationStart, 0);
            for (size_t i = 0; i < 3; ++i) slot[6 + i] = offset[i];
            size_t held = meshes;
            while (held > 0 && rotations[held - 1].Count == 0) --held;
            std::vector<MeshAngles> angles;
            for (size_t i = 0; i < held; ++i) {
                RotationWords r = rotations[i];
                if (r.Count == 0) r = ThreeAxisWords({});
                for (int32_t w = 0; w < r.Count; ++w) slot.push_back(int16_t(r.Words[size_t(w)]));
                rotations[i] = r;
            }
            // The box of the posed meshes.
            WorkAnimation one;
            one.Animation.Bytes[5] = static_cast<uint8_t>(std::min<size_t>(slot.size(), 255));
            one.KeyframeWords = slot;
            one.KeyframeWordCount = int32_t(slot.size());
            const Box box = PosedBox(*src.Model, PoseAtKeyframe(*src.Model, one, 0, 0));
            if (!box.Empty) {
                const double b[6] = {box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ};
                for (size_t i = 0; i < kBoxWords; ++i)
                    slot[i] = static_cast<int16_t>(std::clamp<double>(std::round(b[i]), -32768, 32767));
            }
            if (hasStored && slot.size() < old.Words.size())
                slot.insert(slot.end(), old.Words.begin() + ptrdiff_t(slot.size()), old.Words.end());
        }
        previous = rotations;
        slots.push_back(std::move(slot));
    }

    // The stride: the stored one when every slot fits it, else the longest slot.
    size_t stride = storedSize;
    for (const auto& s : slots) stride = std::max(stride, s.size());
    if (stride > 255) {
        problem = "animation \"" + g.Name + "\" needs keyframes of more than 255 words";
        return false;
    }
    WorkAnimation& w = g.Anim;
    for (auto& s : slots) {
        s.resize(stride, 0);
        w.KeyframeWords.insert(w.KeyframeWords.end(), s.begin(), s.end());
    }
    const bool sameLayout = stride == storedSize && size_t(keys) == storedHeld;
    if (sameLayout)  // words past the last whole keyframe travel unchanged
        w.KeyframeWords.insert(w.KeyframeWords.end(), stored.begin() + ptrdiff_t(storedHeld * storedSize),
                               stored.end());
    if (storedHeld == 0 && keys == 1 && storedCount == 0 && x.IsObject() &&
        x.Has("keyframeWordStart")) {
        // An animation without keyframes went out as its rest pose; it keeps none.
        bool rest = slots[0][6] == 0 && slots[0][7] == 0 && slots[0][8] == 0;
        for (size_t i = kRotationStart; i < slots[0].size(); ++i) rest = rest && slots[0][i] == 0;
        if (rest) {
            w.KeyframeWords.clear();
            stride = size_t(IntOf(x, "keyframeSize", 0));
        }
    }
    w.KeyframeWordCount = int32_t(w.KeyframeWords.size());

    WadAnimation& a = w.Animation;
    a.Bytes[4] = static_cast<uint8_t>(rate);
    a.Bytes[5] = static_cast<uint8_t>(std::min<size_t>(stride, 255));
    a.SetStateID(Word(IntOf(x, "stateID", 0)));
    PutI32(&a.Bytes[8], int32_t(IntOf(x, "speed", 0)));
    PutI32(&a.Bytes[12], int32_t(IntOf(x, "accel", 0)));
    PutI32(&a.Bytes[16], int32_t(IntOf(x, "speedLateral", 0)));
    PutI32(&a.Bytes[20], int32_t(IntOf(x, "accelLateral", 0)));
    const int64_t frameStart = IntOf(x, "frameStart", 0);
    const int64_t frameEnd = sameLayout ? IntOf(x, "frameEnd", frameStart + (keys - 1) * rate)
                                        : frameStart + (keys - 1) * rate;
    a.SetFrameStart(Word(frameStart));
    a.SetFrameEnd(Word(frameEnd));
    a.SetNextFrame(static_cast<uint16_t>(Word(IntOf(x, "nextFrame", frameStart))));
    w.FrameCount = int32_t(a.FrameEnd() - a.FrameStart() + 1);
    g.Next = LinkOf(x, "nextAnimation", GltfLink{kGltfLinkSelf, 0});

    for (const JsonRef& sv : x.Get("stateChanges").Items()) {
        GltfStateChange sc;
        sc.StateID = Word(IntOf(sv, "stateID", 0));
        sc.DispatchOffset = OffsetOf(sv, "dispatchOffset");
        for (const JsonRef& dv : sv.Get("dispatches").Items())
            sc.Dispatches.push_back({Word(IntOf(dv, "low", 0)), Word(IntOf(dv, "high", 0)),
                                     LinkOf(dv, "nextAnimation", GltfLink{kGltfLinkSelf, 0}),
                                     Word(IntOf(dv, "nextFrame", 0))});
        g.StateChanges.push_back(std::move(sc));
    }
    const std::vector<JsonRef> commands = x.Get("commands").Items();
    for (const JsonRef& cv : commands)
        for (const JsonRef& word : cv.Items())
            g.CommandWords.push_back(Word(std::clamp<int64_t>(NumberOf(word, 0), -1000000, 1000000)));
    g.NumCommands = int32_t(std::clamp<int64_t>(IntOf(x, "numCommands", int64_t(commands.size())),
                                                -32768, 32767));
    const int64_t position = IntOf(x, "position", -1);
    g.Position = position >= 0 && position <= kMostPosition ? int32_t(position) : -1;
    g.CommandOffset = OffsetOf(x, "commandOffset");
    g.StateChangeOffset = OffsetOf(x, "stateChangeOffset");
    a.SetNumStateChanges(static_cast<uint16_t>(g.StateChanges.size()));
    a.SetNumAnimCommands(static_cast<int16_t>(g.NumCommands));
    return true;
}

// The keyframe words the file's extras name (a deflated view of little-endian words); none
// when they are missing or do not inflate to the count given.
std::vector<int16_t> StoredWords(const GlbFile& file) {
    const JsonRef w = file.Root.Get("extras").Get("keyframeWords");
    const int64_t count = IntOf(w, "count", -1);
    const unsigned char* data = nullptr;
    size_t size = 0;
    const std::string_view encoding = w.Get("encoding").Text();
    if ((encoding != "predicted" && encoding != "deflate") ||
        !ViewBytes(file, IntOf(w, "bufferView", -1), data, size))
        return {};
    // Deflate shrinks at most about a thousand to one: a larger count is a lie.
    if (count <= 0 || uint64_t(count) * 2 > uint64_t(size) * 1100 + 64) return {};
    std::vector<unsigned char> bytes(size_t(count) * 2);
    uLongf got = uLongf(bytes.size());
    if (uncompress(bytes.data(), &got, data, uLong(size)) != Z_OK || got != bytes.size()) return {};
    std::vector<int16_t> words(static_cast<size_t>(count));
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return words;
}

}  // namespace

bool DecodeGltf(const Bytes& glb, const PreviewModel& model, std::vector<GltfAnimation>& out,
                std::string& problem) {
    GlbFile file;
    if (!ReadGlb(glb, file, problem)) return false;
    const std::vector<JsonRef> skins = file.Root.Get("skins").Items();
    if (skins.empty()) {
        problem = "the file has no skin (skeleton)";
        return false;
    }
    const std::vector<JsonRef> joints = skins[0].Get("joints").Items();
    if (joints.size() != model.Meshes.size()) {
        problem = "the file's skeleton has " + std::to_string(joints.size()) +
                  " joints and the moveable " + std::to_string(model.Meshes.size()) +
                  " meshes: keyframes hold one rotation per mesh, so both must have the same number";
        return false;
    }
    Source src;
    src.File = &file;
    src.Model = &model;
    src.JointOfNode.assign(file.Root.Get("nodes").Size(), -1);
    for (size_t j = 0; j < joints.size(); ++j) {
        const int64_t node = NumberOf(joints[j], -1);
        if (node >= 0 && uint64_t(node) < src.JointOfNode.size())
            src.JointOfNode[size_t(node)] = int32_t(j);
    }
    src.Words = StoredWords(file);
    src.Predicted = file.Root.Get("extras").Get("keyframeWords").Get("encoding").Text() == "predicted";
    std::vector<GltfAnimation> decoded;
    for (const JsonRef& anim : file.Root.Get("animations").Items()) {
        GltfAnimation g;
        if (!DecodeAnimation(src, anim, g, problem)) return false;
        decoded.push_back(std::move(g));
    }
    out = std::move(decoded);
    return true;
}
