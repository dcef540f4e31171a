#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <zlib.h>

#include "gltf/gltf.h"
#include "gltf/rotation.h"
#include "preview/pose.h"

namespace {

using tinygltf::Value;

constexpr size_t kBoxWords = 6;
// Positions in a list: animation indexes are 16-bit.
constexpr int64_t kMostPosition = 32767;
constexpr size_t kRotationStart = 9;
// A rotation that turns less than a quarter of the finest stored step from the one the extras'
// words hold is that rotation: the pose there is unchanged.
constexpr double kSameTurn = 0.25 * 6.283185307179586 / kSingleAxisUnits;
// An offset this close to the stored one (in .wad units) is unchanged.
constexpr double kSameOffset = 0.25;

bool NoImages(tinygltf::Image*, const int, std::string*, std::string*, int, int,
              const unsigned char*, int, void*) {
    return true;
}

int64_t IntOf(const Value& object, const char* key, int64_t otherwise) {
    if (!object.IsObject() || !object.Has(key)) return otherwise;
    const Value& v = object.Get(key);
    if (v.IsInt()) return v.Get<int>();
    if (v.IsNumber() && std::isfinite(v.GetNumberAsDouble()))
        return static_cast<int64_t>(std::llround(std::clamp(v.GetNumberAsDouble(), -1e15, 1e15)));
    return otherwise;
}

int16_t Word(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 65535)); }

GltfLink LinkOf(const Value& object, const char* key, GltfLink otherwise) {
    if (!object.IsObject() || !object.Has(key) || !object.Get(key).IsObject()) return otherwise;
    const Value& v = object.Get(key);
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
int32_t OffsetOf(const Value& object, const char* key) {
    const int64_t v = IntOf(object, key, -1);
    return v >= 0 && v <= 65535 ? static_cast<int32_t>(v) : -1;
}

// The bytes of a buffer view, or nothing when it does not lie inside its buffer.
bool ViewBytes(const tinygltf::Model& m, int view, const unsigned char*& data, size_t& size) {
    if (view < 0 || size_t(view) >= m.bufferViews.size()) return false;
    const tinygltf::BufferView& v = m.bufferViews[size_t(view)];
    if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size()) return false;
    const auto& buffer = m.buffers[size_t(v.buffer)].data;
    if (v.byteOffset > buffer.size() || v.byteLength > buffer.size() - v.byteOffset) return false;
    data = buffer.data() + v.byteOffset;
    size = v.byteLength;
    return true;
}

// The floats of an accessor, components elements each; false when it is not of floats or does
// not fit its view.
bool ReadFloats(const tinygltf::Model& m, int accessor, size_t components,
                std::vector<double>& out) {
    if (accessor < 0 || size_t(accessor) >= m.accessors.size()) return false;
    const tinygltf::Accessor& a = m.accessors[size_t(accessor)];
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.sparse.isSparse) return false;
    if (size_t(tinygltf::GetNumComponentsInType(uint32_t(a.type))) != components) return false;
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!ViewBytes(m, a.bufferView, data, size)) return false;
    const size_t element = components * sizeof(float);
    const size_t stride = m.bufferViews[size_t(a.bufferView)].byteStride != 0
                              ? m.bufferViews[size_t(a.bufferView)].byteStride
                              : element;
    if (a.count == 0 || a.byteOffset > size || stride < element) return a.count == 0;
    const size_t room = size - a.byteOffset;
    if (element > room || (a.count - 1) > (room - element) / stride) return false;
    out.resize(a.count * components);
    for (size_t i = 0; i < a.count; ++i) {
        for (size_t c = 0; c < components; ++c) {
            float f;
            std::memcpy(&f, data + a.byteOffset + i * stride + c * sizeof(float), sizeof f);
            out[i * components + c] = f;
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
    size_t at = kRotationStart;
    for (size_t i = 0; i < meshes; ++i) {
        const RotationWords r = ReadRotationWords(words + at, size - at);
        if (r.Count == 0) break;
        s.Rotations.push_back(r);
        at += size_t(r.Count);
    }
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
    const tinygltf::Model* File = nullptr;
    std::vector<int16_t> Words;  // the file's keyframe words, every animation's
    std::vector<int32_t> JointOfNode;
    const PreviewModel* Model = nullptr;
};

bool DecodeAnimation(const Source& src, const tinygltf::Animation& anim, GltfAnimation& g,
                     std::string& problem) {
    const tinygltf::Model& file = *src.File;
    const size_t meshes = src.Model->Meshes.size();
    const Value& x = anim.extras;
    g.Name = anim.name;
    // The tracks: the root's translation and each joint's rotation.
    Track offsetTrack;
    std::vector<Track> rotationTracks(meshes);
    double duration = 0;
    for (const tinygltf::AnimationChannel& c : anim.channels) {
        if (c.target_node < 0 || size_t(c.target_node) >= src.JointOfNode.size()) continue;
        const int32_t joint = src.JointOfNode[size_t(c.target_node)];
        const bool rotation = c.target_path == "rotation";
        if (joint < 0 || (!rotation && (c.target_path != "translation" || joint != 0))) continue;
        if (c.sampler < 0 || size_t(c.sampler) >= anim.samplers.size()) continue;
        const tinygltf::AnimationSampler& s = anim.samplers[size_t(c.sampler)];
        Track t;
        t.Components = rotation ? 4 : 3;
        t.Step = s.interpolation == "STEP";
        t.Cubic = s.interpolation == "CUBICSPLINE";
        if (!ReadFloats(file, s.input, 1, t.Times) ||
            !ReadFloats(file, s.output, t.Components, t.Values) || t.Times.empty() ||
            t.Values.size() != t.Times.size() * t.Components * (t.Cubic ? 3 : 1) ||
            !std::all_of(t.Times.begin(), t.Times.end(), [](double v) { return std::isfinite(v); }) ||
            !std::all_of(t.Values.begin(), t.Values.end(), [](double v) { return std::isfinite(v); }) ||
            !std::is_sorted(t.Times.begin(), t.Times.end())) {
            problem = "animation \"" + anim.name + "\" has a track that cannot be read";
            return false;
        }
        duration = std::max(duration, t.Times.back());
        (rotation ? rotationTracks[size_t(joint)] : offsetTrack) = std::move(t);
    }
    const int32_t rate = static_cast<int32_t>(std::clamp<int64_t>(IntOf(x, "frameRate", 1), 1, 255));
    const double step = rate / 30.0;
    if (!(duration / step < 65535)) {
        problem = "animation \"" + anim.name + "\" is too long";
        return false;
    }
    const int64_t keys = std::llround(duration / step) + 1;

    // The words the extras hold, when they lie inside the file's words.
    std::vector<int16_t> stored;
    const int64_t storedCount = IntOf(x, "keyframeWordCount", 0);
    const int64_t storedStart = IntOf(x, "keyframeWordStart", -1);
    const auto wordsHeld = static_cast<int64_t>(src.Words.size());
    if (storedCount > 0 && storedStart >= 0 && storedStart <= wordsHeld &&
        storedCount <= wordsHeld - storedStart)
        stored.assign(src.Words.begin() + storedStart, src.Words.begin() + storedStart + storedCount);
    const size_t storedSize = stored.empty() ? 0 : size_t(std::clamp<int64_t>(IntOf(x, "keyframeSize", 0), 0, 255));
    // Each word went as its difference from the same word of the keyframe before.
    for (size_t i = storedSize; storedSize > 0 && i < stored.size(); ++i)
        stored[i] = int16_t(uint16_t(stored[i]) + uint16_t(stored[i - storedSize]));
    const size_t storedHeld = storedSize == 0 ? 0 : stored.size() / storedSize;

    std::vector<std::vector<int16_t>> slots;
    std::vector<RotationWords> previous(meshes);
    for (int64_t k = 0; k < keys; ++k) {
        const double t = float(double(k) * step);
        const bool hasStored = size_t(k) < storedHeld;
        const Slot old = hasStored ? SplitSlot(&stored[size_t(k) * storedSize], storedSize, meshes)
                                   : Slot{};
        // A slot too short for its offset went out with the rest offset.
        bool unchanged = hasStored;
        std::array<int16_t, 3> offset{0, 0, 0};
        const Values v = offsetTrack.Times.empty() ? Values{} : Sample(offsetTrack, t);
        const double wad[3] = {-v[0] * kGltfUnitsPerMetre, -v[1] * kGltfUnitsPerMetre,
                               v[2] * kGltfUnitsPerMetre};
        for (size_t i = 0; i < 3; ++i) {
            offset[i] = static_cast<int16_t>(std::clamp<double>(std::round(wad[i]), -32768, 32767));
            const double was = old.Head.size() == kRotationStart ? old.Head[6 + i] : 0;
            if (std::fabs(wad[i] - was) > kSameOffset) unchanged = false;
        }
        std::vector<RotationWords> rotations(meshes);
        for (size_t i = 0; i < meshes; ++i) {
            Quaternion q;
            if (!rotationTracks[i].Times.empty()) {
                const auto r = Sample(rotationTracks[i], t);
                q = FromGltfAxes({r[0], r[1], r[2], r[3]});
            }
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
        problem = "animation \"" + anim.name + "\" needs keyframes of more than 255 words";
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

    if (x.IsObject() && x.Has("stateChanges") && x.Get("stateChanges").IsArray()) {
        const Value& changes = x.Get("stateChanges");
        for (size_t i = 0; i < changes.ArrayLen(); ++i) {
            const Value& sv = changes.Get(int(i));
            GltfStateChange sc;
            sc.StateID = Word(IntOf(sv, "stateID", 0));
            sc.DispatchOffset = OffsetOf(sv, "dispatchOffset");
            if (sv.IsObject() && sv.Has("dispatches") && sv.Get("dispatches").IsArray()) {
                const Value& ds = sv.Get("dispatches");
                for (size_t j = 0; j < ds.ArrayLen(); ++j) {
                    const Value& dv = ds.Get(int(j));
                    sc.Dispatches.push_back({Word(IntOf(dv, "low", 0)), Word(IntOf(dv, "high", 0)),
                                             LinkOf(dv, "nextAnimation", GltfLink{kGltfLinkSelf, 0}),
                                             Word(IntOf(dv, "nextFrame", 0))});
                }
            }
            g.StateChanges.push_back(std::move(sc));
        }
    }
    int32_t commands = 0;
    if (x.IsObject() && x.Has("commands") && x.Get("commands").IsArray()) {
        const Value& cs = x.Get("commands");
        for (size_t i = 0; i < cs.ArrayLen(); ++i, ++commands) {
            const Value& cv = cs.Get(int(i));
            for (size_t j = 0; cv.IsArray() && j < cv.ArrayLen(); ++j) {
                const Value& word = cv.Get(int(j));
                const double d = word.IsNumber() ? word.GetNumberAsDouble() : 0;
                g.CommandWords.push_back(Word(std::isfinite(d) ? std::llround(std::clamp(d, -1e6, 1e6)) : 0));
            }
        }
    }
    g.NumCommands = int32_t(std::clamp<int64_t>(IntOf(x, "numCommands", commands), -32768, 32767));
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
std::vector<int16_t> StoredWords(const tinygltf::Model& file) {
    const Value& x = file.extras;
    if (!x.IsObject() || !x.Has("keyframeWords")) return {};
    const Value& w = x.Get("keyframeWords");
    const int64_t count = IntOf(w, "count", -1);
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!w.IsObject() || !w.Has("encoding") || !w.Get("encoding").IsString() ||
        w.Get("encoding").Get<std::string>() != "deflate" ||
        !ViewBytes(file, int(std::clamp<int64_t>(IntOf(w, "bufferView", -1), -1, INT32_MAX)), data, size))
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
    tinygltf::Model file;
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(NoImages, nullptr);
    std::string err, warn;
    if (glb.size() > std::numeric_limits<unsigned int>::max() ||
        !loader.LoadBinaryFromMemory(&file, &err, &warn, glb.data(),
                                     static_cast<unsigned int>(glb.size()))) {
        problem = "not a binary glTF file" + (err.empty() ? std::string() : " (" + err + ")");
        return false;
    }
    if (file.skins.empty()) {
        problem = "the file has no skin (skeleton)";
        return false;
    }
    const tinygltf::Skin& skin = file.skins[0];
    if (skin.joints.size() != model.Meshes.size()) {
        problem = "the file's skeleton has " + std::to_string(skin.joints.size()) +
                  " joints and the moveable " + std::to_string(model.Meshes.size()) +
                  " meshes: keyframes hold one rotation per mesh, so both must have the same number";
        return false;
    }
    Source src;
    src.File = &file;
    src.Model = &model;
    src.JointOfNode.assign(file.nodes.size(), -1);
    for (size_t j = 0; j < skin.joints.size(); ++j)
        if (skin.joints[j] >= 0 && size_t(skin.joints[j]) < file.nodes.size())
            src.JointOfNode[size_t(skin.joints[j])] = int32_t(j);
    src.Words = StoredWords(file);
    std::vector<GltfAnimation> decoded;
    for (const tinygltf::Animation& anim : file.animations) {
        GltfAnimation g;
        if (!DecodeAnimation(src, anim, g, problem)) return false;
        decoded.push_back(std::move(g));
    }
    out = std::move(decoded);
    return true;
}
