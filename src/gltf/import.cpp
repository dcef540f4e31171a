#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include <zlib.h>

#include "gltf/base64.h"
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
// Keyframe times closer than this (in seconds) are the same keyframe: a frame is a thirtieth.
constexpr double kSameTime = 1e-5;
// Joints and the nodes above them: Blender's skeletons have a few dozen.
constexpr size_t kMostSkeletonNodes = 1024;
// What a file's compressed parts may unpack to: far more than 32,767 animations need.
constexpr uint64_t kMostUnpacked = uint64_t(256) << 20;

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
    return type == "SCALAR" ? 1
           : type == "VEC2" ? 2
           : type == "VEC3" ? 3
           : type == "VEC4" ? 4
           : type == "MAT4" ? 16
                            : 0;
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
    // A key this close is the keyframe itself, whichever float the writer chose for its time.
    if (after > 0 && t - track.Times[after - 1] <= kSameTime) return value(after - 1);
    if (after < n && track.Times[after] - t <= kSameTime) return value(after);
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

// A node's place when no animation moves it.
struct NodeRest {
    std::array<double, 3> T{0, 0, 0};
    Quaternion R;
    std::array<double, 3> S{1, 1, 1};
};

// How the file's skeleton stands for the moveable's. Direct: laid out as the export lays it
// (joint 0 a root, each joint the child of its mesh's parent, no rest turns), so that the
// animated rotations are the meshes' own. Otherwise (a file another program wrote back, with
// joints of its own orientation under nodes of its own) each pose goes through the joints'
// world transforms and inverse bind matrices, which say how each mesh moved from its rest.
struct Source {
    const GlbFile* File = nullptr;
    std::vector<int16_t> Words;  // the file's keyframe words, every animation's
    bool Predicted = false;      // coded against the floats, not as differences alone
    const PreviewModel* Model = nullptr;
    std::vector<int32_t> NodeOfJoint;
    std::vector<int32_t> Parents;        // the moveable's: each mesh's parent, -1 for mesh 0
    bool Direct = true;
    std::vector<int32_t> ParentOfNode;   // the file's
    std::vector<int32_t> Order;          // the nodes, each after its parent
    std::vector<NodeRest> Rest;
    std::vector<Matrix34> InverseBind;   // per joint, in glTF's axes
    std::vector<std::array<double, 3>> Bind;  // each mesh's rest place, in glTF's axes
    JsonRef Copy;  // the scene's copy of the animations' extras, by name
    std::vector<bool> Moves;  // per node: whether its tracks move a mesh
};

// One node's tracks in an animation.
struct NodeTracks {
    Track T, R, S;
};

Matrix34 Compose(const std::array<double, 3>& t, const Quaternion& q, const std::array<double, 3>& s) {
    const double n = std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W);
    const double x = n > 0 ? q.X / n : 0, y = n > 0 ? q.Y / n : 0, z = n > 0 ? q.Z / n : 0,
                 w = n > 0 ? q.W / n : 1;
    Matrix34 m;
    m.M = {(1 - 2 * (y * y + z * z)) * s[0], 2 * (x * y - z * w) * s[1], 2 * (x * z + y * w) * s[2], t[0],
           2 * (x * y + z * w) * s[0], (1 - 2 * (x * x + z * z)) * s[1], 2 * (y * z - x * w) * s[2], t[1],
           2 * (x * z - y * w) * s[0], 2 * (y * z + x * w) * s[1], (1 - 2 * (x * x + y * y)) * s[2], t[2]};
    return m;
}

// The rotation of m's 3 x 3 part, its columns scaled back to unit length; not a number where
// a column has no length, or none a double holds.
Quaternion TurnOf(const Matrix34& m) {
    std::array<double, 9> r{};
    for (size_t c = 0; c < 3; ++c) {
        const double len = std::sqrt(m.M[c] * m.M[c] + m.M[4 + c] * m.M[4 + c] + m.M[8 + c] * m.M[8 + c]);
        if (!(len > 0) || !std::isfinite(len)) {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            return {nan, nan, nan, nan};
        }
        for (size_t row = 0; row < 3; ++row) r[row * 3 + c] = m.M[row * 4 + c] / len;
    }
    return QuaternionOfMatrix(r);
}

Quaternion Inverse(const Quaternion& q) { return {-q.X, -q.Y, -q.Z, q.W}; }

// The root's translation (glTF's axes) and each mesh's rotation (the .wad's axes) at time t.
void PoseOfFile(const Source& src, const std::vector<NodeTracks>& tracks, double t,
                std::array<double, 3>& root, std::vector<Quaternion>& rotations) {
    const size_t meshes = src.NodeOfJoint.size();
    auto sampled = [&](const Track& track, const auto& rest) {
        auto v = rest;
        if (track.Times.empty()) return v;
        const Values s = Sample(track, t);
        for (size_t i = 0; i < track.Components; ++i) v[i] = s[i];
        return v;
    };
    auto turn = [&](size_t node) {
        const Quaternion& r = src.Rest[node].R;
        const auto q = sampled(tracks[node].R, std::array<double, 4>{r.X, r.Y, r.Z, r.W});
        return Quaternion{q[0], q[1], q[2], q[3]};
    };
    if (src.Direct) {
        root = sampled(tracks[size_t(src.NodeOfJoint[0])].T, src.Rest[size_t(src.NodeOfJoint[0])].T);
        for (size_t j = 0; j < meshes; ++j) {
            const Track& r = tracks[size_t(src.NodeOfJoint[j])].R;
            rotations[j] = r.Times.empty() ? Quaternion{} : FromGltfAxes(turn(size_t(src.NodeOfJoint[j])));
        }
        return;
    }
    // Every node's world transform, parents first.
    std::vector<Matrix34> world(src.ParentOfNode.size());
    for (int32_t n : src.Order) {
        const size_t i = size_t(n);
        const Matrix34 local = Compose(sampled(tracks[i].T, src.Rest[i].T), turn(i),
                                       sampled(tracks[i].S, src.Rest[i].S));
        world[i] = src.ParentOfNode[i] < 0 ? local : world[size_t(src.ParentOfNode[i])] * local;
    }
    // How each mesh moved from its rest: its joint's world transform after the inverse bind
    // matrix. The mesh turns by that, and its rest place goes where that takes it.
    std::vector<Quaternion> turned(meshes);
    for (size_t j = 0; j < meshes; ++j) {
        const Matrix34 moved = world[size_t(src.NodeOfJoint[j])] * src.InverseBind[j];
        turned[j] = TurnOf(moved);
        if (j == 0) root = moved.Apply(src.Bind[0][0], src.Bind[0][1], src.Bind[0][2]);
    }
    for (size_t j = 0; j < meshes; ++j) {
        const int32_t parent = src.Parents[j];
        const Quaternion local = parent < 0 ? turned[j] : Multiply(Inverse(turned[size_t(parent)]), turned[j]);
        rotations[j] = FromGltfAxes(local);
    }
}

// Transforms of huge numbers multiplied together overflow, and a joint scaled to nothing has
// no turn: such a pose has no words.
bool Finite(const std::array<double, 3>& root, const std::vector<Quaternion>& rotations) {
    const auto finite = [](double v) { return std::isfinite(v); };
    return std::all_of(root.begin(), root.end(), finite) &&
           std::all_of(rotations.begin(), rotations.end(), [&](const Quaternion& q) {
               return finite(q.X) && finite(q.Y) && finite(q.Z) && finite(q.W);
           });
}

bool DecodeAnimation(const Source& src, const JsonRef& anim, GltfAnimation& g,
                     std::string& problem) {
    const GlbFile& file = *src.File;
    const size_t meshes = src.Model->Meshes.size();
    g.Name = std::string(anim.Get("name").Text());
    // Its own extras, or where a program dropped them (as Blender does), the scene's copy.
    const JsonRef own = anim.Get("extras");
    const JsonRef x = own.IsObject() ? own : src.Copy.Get(g.Name);
    // The tracks of every node: a joint's rotation, the root's translation, and, for a
    // skeleton of another layout, whatever moves a joint or a node above one.
    std::vector<NodeTracks> tracks(src.ParentOfNode.size());
    double duration = 0;
    const std::vector<JsonRef> samplers = anim.Get("samplers").Items();
    for (const JsonRef& c : anim.Get("channels").Items()) {
        const JsonRef target = c.Get("target");
        const int64_t node = IntOf(target, "node", -1), sampler = IntOf(c, "sampler", -1);
        if (node < 0 || uint64_t(node) >= tracks.size() || !src.Moves[size_t(node)]) continue;
        const std::string_view path = target.Get("path").Text();
        const bool rotation = path == "rotation", scale = path == "scale";
        if (!rotation && !scale && path != "translation") continue;
        if (src.Direct && (scale || (!rotation && node != src.NodeOfJoint[0]))) continue;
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
        NodeTracks& n = tracks[size_t(node)];
        (rotation ? n.R : scale ? n.S : n.T) = std::move(t);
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
        const double t = KeyframeTime(k, rate);
        std::array<double, 3> root{};
        PoseOfFile(src, tracks, t, root, pose.Rotations);
        if (!Finite(root, pose.Rotations)) {
            problem = "animation \"" + g.Name + "\" poses a joint scaled to nothing or beyond any number";
            return false;
        }
        const double wad[3] = {-root[0] * kGltfUnitsPerMetre, -root[1] * kGltfUnitsPerMetre,
                               root[2] * kGltfUnitsPerMetre};
        for (size_t i = 0; i < 3; ++i)
            pose.Offset[i] = static_cast<int16_t>(std::clamp<double>(std::round(wad[i]), -32768, 32767));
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
    const int64_t order = IntOf(x, "order", -1);
    g.Order = order >= 0 && order <= kMostPosition ? int32_t(order) : -1;
    g.CommandOffset = OffsetOf(x, "commandOffset");
    g.StateChangeOffset = OffsetOf(x, "stateChangeOffset");
    a.SetNumStateChanges(static_cast<uint16_t>(g.StateChanges.size()));
    a.SetNumAnimCommands(static_cast<int16_t>(g.NumCommands));
    return true;
}

// Bytes the scene's extras hold as a string (base64 of their length, four bytes little-endian,
// and their zlib stream); none where the string is missing or damaged.
std::vector<unsigned char> Unpacked(std::string_view text) {
    std::vector<unsigned char> packed;
    if (!Base64Decode(text, packed) || packed.size() < 4) return {};
    const uint64_t n = uint64_t(packed[0]) | uint64_t(packed[1]) << 8 | uint64_t(packed[2]) << 16 |
                       uint64_t(packed[3]) << 24;
    // Deflate shrinks at most about a thousand to one: a larger length is a lie.
    if (n == 0 || n > uint64_t(packed.size()) * 1100 + 64 || n > kMostUnpacked) return {};
    std::vector<unsigned char> out(static_cast<size_t>(n));
    uLongf got = uLongf(n);
    if (uncompress(out.data(), &got, packed.data() + 4, uLong(packed.size() - 4)) != Z_OK || got != n)
        return {};
    return out;
}

JsonRef SceneExtras(const GlbFile& file) {
    const std::vector<JsonRef> scenes = file.Root.Get("scenes").Items();
    const int64_t scene = IntOf(file.Root, "scene", 0);
    if (scene < 0 || uint64_t(scene) >= scenes.size()) return {};
    return scenes[size_t(scene)].Get("extras");
}

// The file's stored keyframe words: the scene's, coded against the floats (predicted); or in
// files of the first version, a deflated buffer view the file's extras name, each word as its
// difference from the keyframe before. None where they are missing or damaged.
std::vector<int16_t> StoredWords(const GlbFile& file, bool& predicted) {
    std::vector<unsigned char> bytes = Unpacked(SceneExtras(file).Get("tessivaneKeyframeWords").Text());
    predicted = !bytes.empty();
    const JsonRef w = file.Root.Get("extras").Get("keyframeWords");
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!predicted && w.Get("encoding").Text() == "deflate" &&
        ViewBytes(file, IntOf(w, "bufferView", -1), data, size)) {
        const int64_t count = IntOf(w, "count", -1);
        if (count <= 0 || uint64_t(count) * 2 > uint64_t(size) * 1100 + 64 ||
            uint64_t(count) * 2 > kMostUnpacked)
            return {};
        bytes.resize(size_t(count) * 2);
        uLongf got = uLongf(bytes.size());
        if (uncompress(bytes.data(), &got, data, uLong(size)) != Z_OK || got != bytes.size()) return {};
    }
    std::vector<int16_t> words(bytes.size() / 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return words;
}

}  // namespace

namespace {

// Up to n numbers of v into out; false when v is there but not n finite numbers.
template <size_t N>
bool NumbersOf(const JsonRef& v, std::array<double, N>& out) {
    if (!v.Exists()) return true;
    const std::vector<JsonRef> items = v.Items();
    if (items.size() != N) return false;
    for (size_t i = 0; i < N; ++i) {
        if (!items[i].IsNumber() || !std::isfinite(items[i].Number())) return false;
        out[i] = items[i].Number();
    }
    return true;
}

// A column-major 4 x 4 matrix's top three rows.
Matrix34 RowsOf(const double* m) {
    Matrix34 r;
    for (size_t row = 0; row < 3; ++row)
        for (size_t c = 0; c < 4; ++c) r.M[row * 4 + c] = m[c * 4 + row];
    return r;
}

bool IsIdentity(const Quaternion& q) {
    return std::fabs(q.X) < 1e-9 && std::fabs(q.Y) < 1e-9 && std::fabs(q.Z) < 1e-9;
}

// The file's node tree and how its skeleton stands for the moveable's (see Source).
bool ReadSkeleton(const GlbFile& file, const JsonRef& skin, const PreviewModel& model, Source& src,
                  std::string& problem) {
    const std::vector<JsonRef> nodes = file.Root.Get("nodes").Items();
    const size_t n = nodes.size();
    src.Rest.assign(n, NodeRest{});
    src.ParentOfNode.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        NodeRest& r = src.Rest[i];
        std::array<double, 4> q{0, 0, 0, 1};
        std::array<double, 16> m{};
        const JsonRef matrix = nodes[i].Get("matrix");
        if (!NumbersOf(nodes[i].Get("translation"), r.T) || !NumbersOf(nodes[i].Get("rotation"), q) ||
            !NumbersOf(nodes[i].Get("scale"), r.S) || !NumbersOf(matrix, m)) {
            problem = "node " + std::to_string(i) + " has a transform that cannot be read";
            return false;
        }
        r.R = {q[0], q[1], q[2], q[3]};
        if (matrix.Exists()) {  // taken apart into its translation, turn and scale
            const Matrix34 rows = RowsOf(m.data());
            r.T = {rows.M[3], rows.M[7], rows.M[11]};
            for (size_t c = 0; c < 3; ++c)
                r.S[c] = std::sqrt(rows.M[c] * rows.M[c] + rows.M[4 + c] * rows.M[4 + c] +
                                   rows.M[8 + c] * rows.M[8 + c]);
            r.R = TurnOf(rows);
        }
        for (const JsonRef& c : nodes[i].Get("children").Items()) {
            const int64_t child = NumberOf(c, -1);
            if (child < 0 || uint64_t(child) >= n || size_t(child) == i || src.ParentOfNode[size_t(child)] >= 0) {
                problem = "the file's nodes do not form a tree";
                return false;
            }
            src.ParentOfNode[size_t(child)] = int32_t(i);
        }
    }
    // Parents before children; a node no root reaches lies on a loop.
    std::vector<std::vector<int32_t>> children(n);
    for (size_t i = 0; i < n; ++i)
        if (src.ParentOfNode[i] >= 0) children[size_t(src.ParentOfNode[i])].push_back(int32_t(i));
    src.Order.clear();
    for (size_t i = 0; i < n; ++i)
        if (src.ParentOfNode[i] < 0) src.Order.push_back(int32_t(i));
    for (size_t at = 0; at < src.Order.size(); ++at)
        for (int32_t c : children[size_t(src.Order[at])]) src.Order.push_back(c);
    if (src.Order.size() != n) {
        problem = "the file's nodes do not form a tree";
        return false;
    }

    const std::vector<JsonRef> joints = skin.Get("joints").Items();
    src.NodeOfJoint.assign(joints.size(), -1);
    for (size_t j = 0; j < joints.size(); ++j) {
        const int64_t node = NumberOf(joints[j], -1);
        if (node < 0 || uint64_t(node) >= n) {
            problem = "joint " + std::to_string(j) + " of the skeleton names no node of the file";
            return false;
        }
        src.NodeOfJoint[j] = int32_t(node);
    }
    src.Parents = JointParents(model);
    const auto plain = [&](size_t j) {
        const NodeRest& r = src.Rest[size_t(src.NodeOfJoint[j])];
        return IsIdentity(r.R) && r.S == std::array<double, 3>{1, 1, 1};
    };
    // Only the joints and the nodes above them move the meshes: the poses walk those alone.
    std::vector<bool> needed(n, false);
    size_t count = 0;
    for (int32_t node : src.NodeOfJoint)
        for (int32_t up = node; up >= 0 && !needed[size_t(up)]; up = src.ParentOfNode[size_t(up)]) {
            needed[size_t(up)] = true;
            ++count;
        }
    if (count > kMostSkeletonNodes) {
        problem = "the skeleton hangs under more than " + std::to_string(kMostSkeletonNodes) + " nodes";
        return false;
    }
    src.Order.erase(std::remove_if(src.Order.begin(), src.Order.end(),
                                   [&](int32_t node) { return !needed[size_t(node)]; }),
                    src.Order.end());
    src.Direct = !joints.empty() && src.ParentOfNode[size_t(src.NodeOfJoint[0])] < 0;
    for (size_t j = 0; j < joints.size() && src.Direct; ++j)
        src.Direct = plain(j) && (j == 0 || src.ParentOfNode[size_t(src.NodeOfJoint[j])] ==
                                                src.NodeOfJoint[size_t(src.Parents[j])]);
    src.Moves = needed;
    if (src.Direct) {
        src.Moves.assign(n, false);
        for (int32_t node : src.NodeOfJoint) src.Moves[size_t(node)] = true;
        return true;
    }

    src.InverseBind.assign(joints.size(), Matrix34::Identity());
    if (skin.Has("inverseBindMatrices")) {
        std::vector<double> m;
        if (!ReadFloats(file, IntOf(skin, "inverseBindMatrices", -1), 16, m) || m.size() != 16 * joints.size()) {
            problem = "the skeleton's inverse bind matrices cannot be read";
            return false;
        }
        for (size_t j = 0; j < joints.size(); ++j) src.InverseBind[j] = RowsOf(&m[16 * j]);
    }
    const std::vector<Matrix34> rest = PoseMeshes(model, {0, 0, 0}, {});
    src.Bind.assign(joints.size(), {0, 0, 0});
    for (size_t j = 0; j < joints.size() && j < rest.size(); ++j)
        src.Bind[j] = {-rest[j].M[3] / kGltfUnitsPerMetre, -rest[j].M[7] / kGltfUnitsPerMetre,
                       rest[j].M[11] / kGltfUnitsPerMetre};
    return true;
}

}  // namespace

namespace {

// The scene's copy of the animations' extras, read into doc; none where it is missing or
// damaged.
JsonRef ExtrasCopy(const GlbFile& file, JsonIn& doc) {
    const std::vector<unsigned char> text = Unpacked(SceneExtras(file).Get("tessivaneAnimations").Text());
    std::string problem;
    if (text.empty() || !doc.Read(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                                  problem))
        return {};
    return doc.Root();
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
    if (!ReadSkeleton(file, skins[0], model, src, problem)) return false;
    JsonIn copy;
    src.Copy = ExtrasCopy(file, copy);
    src.Words = StoredWords(file, src.Predicted);
    std::vector<GltfAnimation> decoded;
    for (const JsonRef& anim : file.Root.Get("animations").Items()) {
        GltfAnimation g;
        if (!DecodeAnimation(src, anim, g, problem)) return false;
        decoded.push_back(std::move(g));
    }
    out = std::move(decoded);
    return true;
}
