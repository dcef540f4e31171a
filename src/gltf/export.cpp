/*
 * Builds a binary glTF (.glb) of one moveable: a joint node per mesh, one skinned mesh in its rest
 * pose with a primitive per texture page and normal presence, and an animation per chosen
 * work-animation position. Builder appends every blob to one binary chunk through View, while each
 * top-level JSON array grows element by element in its own JsonArray whose indices the other parts
 * cite. ExportGltf adds the joints before the skinned mesh, so joints take node indices 0 to n-1
 * and the mesh node comes last, which the channels and the scene's node list rely on. Each
 * animation's record fields and its keyframe words, coded against the exported floats, also go
 * compressed and base64-encoded into the scene's extras.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <map>

#include <zlib.h>

#include "anim/commands.h"
#include "anim/links.h"
#include "gltf/base64.h"
#include "gltf/gltf.h"
#include "gltf/json_out.h"
#include "gltf/keyframe_code.h"
#include "gltf/rotation.h"
#include "png/png.h"
#include "preview/pose.h"
#include "preview/render.h"

namespace {

// glTF's numbers for component types, element types' names, buffer targets and filters.
constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kNearest = 9728;
constexpr int kClampToEdge = 33071;
constexpr int kTriangles = 4;
// Slots shorter than this hold no rotations. KeyframeOffset reads the last three of these words, 6
// to 8, as the root translation.
constexpr size_t kRotationStart = 9;  // box and offset words

// Negates x and y, keeps z and scales all three by 1/kGltfUnitsPerMetre. Negating two axes is a
// half turn about z, so handedness is kept; (100, 200, 300) becomes (-100, -200, 300) /
// kGltfUnitsPerMetre.
std::array<float, 3> GltfPoint(double x, double y, double z) {
    return {float(-x / kGltfUnitsPerMetre), float(-y / kGltfUnitsPerMetre),
            float(z / kGltfUnitsPerMetre)};
}

// One top-level array of the JSON chunk, written element by element.
struct JsonArray {
    std::string Text;
    JsonOut Out{Text};
    // Both the number of elements written so far and the index the next element will get.
    // ExportGltf ends the array only when Count is not zero.
    int Count = 0;
    JsonArray() { Out.Array(); }
    // Starts the next element (an object) and gives its index.
    int Next() {
        Out.Object();
        return Count++;
    }
};

// The binary chunk and the JSON arrays that name parts of it.
struct Builder {
    std::vector<unsigned char> Bin;
    std::vector<int16_t> Words;  // every animation's keyframe words, one after another
    // Every animation's extras again, by name, for the scene's extras: Blender keeps those of
    // a scene but drops those of an animation.
    std::string CopyText;
    JsonOut Copy{CopyText};
    // Views and Accessors are shared by the mesh, the textures and every animation, so their
    // indices run across all of them.
    JsonArray Views, Accessors, Animations, Nodes, Meshes, Skins, Materials, Textures, Images;

    // Pads Bin with zeros to a multiple of four before each view. For example, after a 10-byte PNG
    // the next view starts at 12. Returns the new view's index.
    int View(const void* data, size_t bytes, int target = 0) {
        while (Bin.size() % 4 != 0) Bin.push_back(0);
        const int v = Views.Next();
        JsonOut& o = Views.Out;
        // Buffer 0 is the binary chunk, the only buffer ExportGltf declares.
        o.Field("buffer", 0).Field("byteOffset", int64_t(Bin.size())).Field("byteLength", int64_t(bytes));
        if (target != 0) o.Field("target", target);
        o.End();
        const auto* p = static_cast<const unsigned char*>(data);
        Bin.insert(Bin.end(), p, p + bytes);
        return v;
    }

    // An accessor over values appended to the binary chunk in a view of their own.
    template <class T>
    int Accessor(const std::vector<T>& values, int component, const char* type, size_t perElement,
                 int target = 0, bool bounds = false) {
        const int view = View(values.data(), values.size() * sizeof(T), target);
        return AccessorAt(view, 0, values, component, type, perElement, bounds);
    }

    // An accessor over values at byteOffset of view.
    template <class T>
    int AccessorAt(int view, size_t byteOffset, const std::vector<T>& values, int component,
                   const char* type, size_t perElement, bool bounds = false) {
        // count is in elements: 12 floats read as VEC3 give 4. Trailing components that do not
        // fill an element are left out of count.
        const size_t count = perElement == 0 ? 0 : values.size() / perElement;
        const int a = Accessors.Next();
        JsonOut& o = Accessors.Out;
        o.Field("bufferView", view);
        if (byteOffset != 0) o.Field("byteOffset", int64_t(byteOffset));
        o.Field("componentType", component).Field("count", int64_t(count)).Field("type", type);
        // The callers that pass true are the POSITION and animation-time accessors, on which glTF
        // requires min and max.
        if (bounds && count > 0) {
            // Starting at ±1e300 lets the first value of each component replace both bounds.
            std::vector<double> lo(perElement, 1e300), hi(perElement, -1e300);
            for (size_t i = 0; i < values.size(); ++i) {
                // i % perElement picks the component, so lo and hi hold per-axis bounds; for VEC3,
                // i = 4 is the y of the second element.
                lo[i % perElement] = std::min(lo[i % perElement], double(values[i]));
                hi[i % perElement] = std::max(hi[i % perElement], double(values[i]));
            }
            o.Key("min").Array();
            for (double v : lo) o.Number(v);
            o.End().Key("max").Array();
            for (double v : hi) o.Number(v);
            o.End();
        }
        o.End();
        return a;
    }
};

// Vertices of the polygons that share a page and whether they have normals.
struct Primitive {
    // Parallel per-corner arrays: three floats each of position and normal, two of texel, and four
    // each of joints and weights. Normals stays empty in groups without normals.
    std::vector<float> Positions, Normals, Texels;
    std::vector<uint16_t> Joints;
    std::vector<float> Weights;
    // 32-bit indices, so a group is not held to 65536 corners.
    std::vector<uint32_t> Indices;
};

// Every corner is bound wholly to its mesh's joint: weight 1 on joint, and the other three slots
// zero.
void AddCorner(Primitive& p, const std::array<float, 3>& pos, const MeshVertex* normal,
               const std::array<float, 2>& uv, size_t joint) {
    p.Positions.insert(p.Positions.end(), pos.begin(), pos.end());
    if (normal != nullptr) {
        const auto n = GltfPoint(normal->X, normal->Y, normal->Z);
        // Normals go through the same scaling as points, so they are brought back to unit length
        // here.
        const double len = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        for (float c : n) p.Normals.push_back(len > 0 ? float(c / len) : 0.0f);
        // A zero-length normal becomes (0, 0, 1), which keeps every written normal a unit vector.
        if (len == 0) p.Normals[p.Normals.size() - 1] = 1.0f;
    }
    // Texels become fractions of the page; a texel at half the page width gives 0.5.
    p.Texels.push_back(uv[0] / float(kTexturePageSize));
    p.Texels.push_back(uv[1] / float(kTexturePageSize));
    p.Joints.insert(p.Joints.end(), {uint16_t(joint), 0, 0, 0});
    p.Weights.insert(p.Weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
}

void WriteLink(JsonOut& o, const GltfLink& l) {
    o.Object().Field("position", l.Position).Field("index", l.Index);
    // Fields for another moveable appear only when LinkOf found that moveable, and
    // targetFrameStart appears only when the target animation exists.
    if (l.ObjectID >= 0) o.Field("objectID", l.ObjectID).Field("objectPosition", l.ObjectPosition);
    if (l.HasTarget) o.Field("targetFrameStart", l.TargetStart);
    o.End();
}

GltfLink LinkOf(const WadObjectSet& set, const LinkTarget& t, int32_t m) {
    GltfLink l;
    // A position is kept only for targets inside moveable m. A target in another moveable gets
    // kGltfLinkOutside and carries that moveable's ObjectID and position instead. An Object past
    // the list leaves the ObjectID fields unset.
    l.Position = t.Object == m ? t.Position : kGltfLinkOutside;
    l.Index = t.Index;
    if (t.Object >= 0 && t.Object != m && size_t(t.Object) < set.Moveables.size()) {
        l.ObjectID = set.Moveables[size_t(t.Object)].ObjectID();
        l.ObjectPosition = t.Position;
    }
    // The index must fall inside set.Animations; only then is the target's start frame looked up.
    l.HasTarget = t.Object >= 0 && t.Index >= 0 && size_t(t.Index) < set.Animations.size();
    if (l.HasTarget) l.TargetStart = set.Animations[size_t(t.Index)].FrameStart();
    return l;
}

void WriteAnimationExtras(JsonOut& o, const GltfAnimation& g, size_t wordStart) {
    const WadAnimation& a = g.Anim.Animation;
    // Written twice per animation, into its own extras and into Builder::Copy, so both hold the
    // same text.
    o.Object();
    o.Field("stateID", a.StateID()).Field("frameRate", a.FrameRate());
    o.Field("keyframeSize", a.KeyframeSize()).Field("speed", a.Speed()).Field("accel", a.Accel());
    o.Field("speedLateral", GetI32(&a.Bytes[16])).Field("accelLateral", GetI32(&a.Bytes[20]));
    o.Field("frameStart", a.FrameStart()).Field("frameEnd", a.FrameEnd());
    o.Key("nextAnimation");
    WriteLink(o, g.Next);
    o.Field("nextFrame", a.NextFrame());
    o.Key("stateChanges").Array();
    for (const GltfStateChange& s : g.StateChanges) {
        o.Object().Field("stateID", s.StateID).Field("dispatchOffset", s.DispatchOffset);
        o.Key("dispatches").Array();
        for (const GltfDispatch& d : s.Dispatches) {
            o.Object().Field("low", d.Low).Field("high", d.High).Key("nextAnimation");
            WriteLink(o, d.Next);
            o.Field("nextFrame", d.NextFrame).End();
        }
        o.End().End();
    }
    o.End();
    o.Key("commands").Array();
    // Splits the flat command words into one array per command, with CommandWords giving each
    // length from its first word. At least one word is taken, so a zero length cannot stall the
    // loop, and the last command is cut at the end of the list.
    for (size_t j = 0; j < g.CommandWords.size();) {
        const size_t n = std::min<size_t>(std::max(CommandWords(g.CommandWords[j]), 1),
                                          g.CommandWords.size() - j);
        o.Array();
        for (size_t i = 0; i < n; ++i) o.Int(g.CommandWords[j + i]);
        o.End();
        j += n;
    }
    o.End();
    o.Field("numCommands", g.NumCommands).Field("position", g.Position).Field("order", g.Order);
    o.Field("commandOffset", g.CommandOffset).Field("stateChangeOffset", g.StateChangeOffset);
    // wordStart places this animation inside the single stream of Builder::Words.
    o.Field("keyframeWordStart", int64_t(wordStart));
    o.Field("keyframeWordCount", int64_t(KeyframeWordsHeld(g.Anim)));
    o.End();
}

// The rotation of every mesh in keyframe k (identity past the slot), in glTF's axes.
std::vector<Quaternion> KeyframeRotations(const WorkAnimation& w, int32_t k, size_t meshes) {
    // Every element starts as identity, so meshes past the words found, or a k past the held
    // keyframes, keep it.
    std::vector<Quaternion> out(meshes);
    const size_t size = w.Animation.KeyframeSize();
    if (size < kRotationStart || k >= KeyframesHeld(w)) return out;
    // Slot k starts at k * size words.
    const int16_t* slot = &w.KeyframeWords[size_t(k) * size];
    size_t at = kRotationStart;
    for (size_t i = 0; i < meshes; ++i) {
        const RotationWords r = ReadRotationWords(slot + at, size - at);
        if (r.Count == 0) break;
        out[i] = ToGltfAxes(QuaternionOf(r));
        // Each rotation takes r.Count words, so where rotation i starts depends on every earlier
        // one. A Count of 0 ends the walk.
        at += size_t(r.Count);
    }
    return out;
}

std::array<int16_t, 3> KeyframeOffset(const WorkAnimation& w, int32_t k) {
    const size_t size = w.Animation.KeyframeSize();
    // Zeros when the slot holds no offset words or k lies past the held keyframes.
    if (size < kRotationStart || k >= KeyframesHeld(w)) return {0, 0, 0};
    const int16_t* slot = &w.KeyframeWords[size_t(k) * size];
    return {slot[6], slot[7], slot[8]};
}

// One animation: its times, root translations and rotations in one view, a sampler and a
// channel per track, and the extras.
void AddAnimation(Builder& b, const GltfAnimation& g, size_t meshes) {
    const WorkAnimation& w = g.Anim;
    const int32_t held = KeyframesHeld(w);
    // An animation with no held keyframe still gets one key: identity rotations and a zero offset.
    const auto keys = size_t(std::max(1, held));
    // A rate clamped to 1 keeps a zero rate from putting every key at time 0.
    const int32_t rate = std::max(1, int(w.Animation.FrameRate()));
    std::vector<float> times(keys), offsets(keys * 3);
    std::vector<std::vector<float>> rotations(meshes, std::vector<float>(keys * 4));
    for (size_t k = 0; k < keys; ++k) {
        // For example, k = 3 at rate 2 gives 6 / 30 = 0.2 s.
        times[k] = KeyframeTime(int64_t(k), rate);
        const auto o = KeyframeOffset(w, int32_t(k));
        const auto p = GltfPoint(o[0], o[1], o[2]);
        std::copy(p.begin(), p.end(), offsets.begin() + ptrdiff_t(k * 3));
        const auto q = KeyframeRotations(w, int32_t(k), meshes);
        for (size_t i = 0; i < meshes; ++i) {
            float* r = &rotations[i][k * 4];
            r[0] = float(q[i].X), r[1] = float(q[i].Y), r[2] = float(q[i].Z), r[3] = float(q[i].W);
        }
    }
    // The stored words for the way back, coded against what the floats say, deflated with
    // every animation's at the end; words past the last whole keyframe go as they are.
    const size_t wordStart = b.Words.size();
    // Coding runs over held, not keys, so the single key added for an empty animation writes no
    // words.
    const size_t size = w.Animation.KeyframeSize();
    KeyframePose pose;
    pose.Rotations.resize(meshes);
    std::vector<RotationGuess> predicted;
    std::vector<RotationWords> before;  // the keyframe before's rotations
    for (int32_t k = 0; k < held; ++k) {
        pose.Offset = KeyframeOffset(w, k);
        for (size_t i = 0; i < meshes; ++i) {
            const float* r = &rotations[i][size_t(k) * 4];
            // Rotations are read back from the float32 values just stored, not from the slot, so
            // the coding starts from exactly what the file holds.
            pose.Rotations[i] = FromGltfAxes({r[0], r[1], r[2], r[3]});
        }
        const int16_t* slot = &w.KeyframeWords[size_t(k) * size];
        std::vector<RotationWords> stored = SlotRotations(slot, size, meshes);
        // before is still the previous keyframe's stored rotations here, empty for k = 0. It is
        // replaced only after the prediction has used it.
        predicted = PredictStoredRotations(pose, before, stored);
        before = std::move(stored);
        // The previous slot is passed from the second keyframe on; the first has nullptr.
        EncodeSlot(slot, k > 0 ? slot - size : nullptr, size, pose, predicted, b.Words);
    }
    // The words of a partial slot after the last whole keyframe are appended unchanged. A negative
    // held counts as zero.
    b.Words.insert(b.Words.end(), w.KeyframeWords.begin() + ptrdiff_t(size_t(std::max(held, 0)) * size),
                   w.KeyframeWords.begin() + ptrdiff_t(KeyframeWordsHeld(w)));

    // All the floats lie one after another in a single view.
    std::vector<float> all = times;
    all.insert(all.end(), offsets.begin(), offsets.end());
    for (const auto& r : rotations) all.insert(all.end(), r.begin(), r.end());
    // Layout: all times, then all offsets, then each mesh's rotations in turn, with at tracking
    // each block's byte offset. With 2 keys and 1 mesh, times start at 0, offsets at 8 and
    // rotations at 32.
    const int view = b.View(all.data(), all.size() * sizeof(float));
    size_t at = 0;
    auto accessor = [&](const std::vector<float>& values, const char* type, size_t perElement,
                        bool bounds) {
        const int a = b.AccessorAt(view, at, values, kFloat, type, perElement, bounds);
        at += values.size() * sizeof(float);
        return a;
    };
    // One time accessor for every track; the samplers are LINEAR, glTF's default.
    const int input = accessor(times, "SCALAR", 1, true);
    const int translation = accessor(offsets, "VEC3", 3, false);
    std::vector<int> outputs;
    for (size_t i = 0; i < meshes; ++i) outputs.push_back(accessor(rotations[i], "VEC4", 4, false));

    // Sampler 0 carries the translation and sampler i + 1 the rotation of node i, matching the
    // order the samplers are written in.
    b.Animations.Next();
    JsonOut& o = b.Animations.Out;
    o.Field("name", g.Name);
    o.Key("samplers").Array();
    o.Object().Field("input", input).Field("output", translation).End();
    for (int output : outputs) o.Object().Field("input", input).Field("output", output).End();
    o.End().Key("channels").Array();
    o.Object().Field("sampler", 0).Key("target").Object();
    // Translation is animated only on node 0, the root joint.
    o.Field("node", 0).Field("path", "translation").End().End();
    for (size_t i = 0; i < meshes; ++i) {
        o.Object().Field("sampler", int64_t(i + 1)).Key("target").Object();
        o.Field("node", int64_t(i)).Field("path", "rotation").End().End();
    }
    o.End().Key("extras");
    WriteAnimationExtras(o, g, wordStart);
    b.Copy.Key(g.Name);
    WriteAnimationExtras(b.Copy, g, wordStart);
    // Closes the animation object opened by Next.
    o.End();
}

// The skeleton: a node per mesh, hung as the links say, at its rest place.
void AddJoints(Builder& b, const PreviewModel& model) {
    // Node i stands for mesh i. Mesh 0 gets no translation; every other mesh is offset from its
    // parent by link i - 1, or by zero when that link is missing.
    const std::vector<int32_t> parents = JointParents(model);
    for (size_t i = 0; i < model.Meshes.size(); ++i) {
        b.Nodes.Next();
        JsonOut& o = b.Nodes.Out;
        o.Field("name", "Mesh " + std::to_string(i));
        if (i > 0) {
            const SkeletonLink& l = i - 1 < model.Links.size() ? model.Links[i - 1] : SkeletonLink{};
            const auto t = GltfPoint(l.Dx, l.Dy, l.Dz);
            o.Key("translation").Array().Number(t[0]).Number(t[1]).Number(t[2]).End();
        }
        std::vector<int64_t> children;
        for (size_t c = 1; c < parents.size(); ++c)
            if (parents[c] == int32_t(i)) children.push_back(int64_t(c));
        if (!children.empty()) {
            o.Key("children").Array();
            for (int64_t c : children) o.Int(c);
            o.End();
        }
        o.End();
    }
}

// One skinned mesh of every polygon, a primitive per page; the vertices sit where the rest pose
// puts them, and the inverse bind matrices take each joint's rest place away.
void AddSkinnedMesh(Builder& b, const PreviewModel& model, const PreviewTextures& tx,
                    const std::string& name) {
    // The rest pose has a zero root offset and no keyframe rotations.
    const std::vector<Matrix34> rest = PoseMeshes(model, {0, 0, 0}, {});
    // Keyed by (page, has normals), because all vertices of a primitive need the same attributes.
    // std::map order puts the untextured page -1 first.
    std::map<std::pair<int32_t, bool>, Primitive> groups;
    for (size_t i = 0; i < model.Meshes.size(); ++i) {
        const Mesh& mesh = model.Meshes[i];
        // Normals are used only when there is exactly one per vertex.
        const bool normals = mesh.Normals.size() == mesh.Vertices.size() && !mesh.Normals.empty();
        for (const MeshPolygon& poly : mesh.Polygons) {
            const int32_t sample = SampleIndex(poly);
            const TextureRect* rect = sample >= 0 && size_t(sample) < tx.Samples.size()
                                          ? &tx.Samples[size_t(sample)]
                                          : nullptr;
            // A polygon with no valid sample goes to page -1, with zero texels and the untextured
            // material.
            const int32_t page = rect != nullptr ? rect->Page : -1;
            std::array<std::array<float, 2>, 4> uv{};
            if (page >= 0) uv = CornerTexels(poly, *rect);
            Primitive& p = groups[{page, normals}];
            // The index the polygon's first corner will get.
            const auto first = uint32_t(p.Positions.size() / 3);
            for (int c = 0; c < poly.Corners; ++c) {
                const size_t v = poly.Vertex[size_t(c)];
                const MeshVertex& mv = mesh.Vertices[v];
                const auto at = rest[i].Apply(mv.X, mv.Y, mv.Z);
                AddCorner(p, GltfPoint(at[0], at[1], at[2]), normals ? &mesh.Normals[v] : nullptr,
                          uv[size_t(c)], i);
            }
            // A triangle uses corners 0, 1 and 2. A quad is split along its 0–2 diagonal into (0,
            // 1, 2) and (0, 2, 3).
            p.Indices.insert(p.Indices.end(), {first, first + 1, first + 2});
            if (poly.Corners == 4) p.Indices.insert(p.Indices.end(), {first, first + 2, first + 3});
        }
    }
    std::map<int32_t, int> materials;
    // Cached by page, so a page shared by a group with normals and one without is encoded, and
    // gets a material, once.
    auto material = [&](int32_t page) {
        auto found = materials.find(page);
        if (found != materials.end()) return found->second;
        // The fastest level: a page costs more to squeeze than all the animations to write.
        Bytes png;
        const uint32_t* texels =
            page >= 0 ? &tx.Texels[size_t(page) * kTexturePageSize * kTexturePageSize] : nullptr;
        // If PNG encoding fails, the page falls back to the grey untextured material.
        const bool textured = page >= 0 && EncodePNG(kTexturePageSize, kTexturePageSize, texels, png, 1);
        int texture = -1;
        const std::string title = textured ? "Page " + std::to_string(page) : "Untextured";
        if (textured) {
            const int view = b.View(png.data(), png.size());
            const int image = b.Images.Next();
            b.Images.Out.Field("name", title).Field("mimeType", "image/png").Field("bufferView", view).End();
            texture = b.Textures.Next();
            b.Textures.Out.Field("source", image).Field("sampler", 0).End();
        }
        const int index = b.Materials.Next();
        JsonOut& o = b.Materials.Out;
        o.Field("name", title).Key("doubleSided").Bool(true);
        // MASK cuts away texels whose alpha is below glTF's default cutoff.
        if (textured) o.Field("alphaMode", "MASK");
        o.Key("pbrMetallicRoughness").Object();
        if (textured)
            o.Key("baseColorTexture").Object().Field("index", texture).End();
        else
            o.Key("baseColorFactor").Array().Number(0.63).Number(0.63).Number(0.63).Number(1).End();
        o.Field("metallicFactor", 0).Field("roughnessFactor", 1).End();
        o.End();
        return materials[page] = index;
    };

    std::string primitives;
    JsonOut prims(primitives);
    prims.Array();
    for (auto& [key, p] : groups) {
        const int mat = material(key.first);
        const int position = b.Accessor(p.Positions, kFloat, "VEC3", 3, kArrayBuffer, true);
        // -1 marks a group without normals, so the NORMAL attribute is left out.
        const int normal = key.second ? b.Accessor(p.Normals, kFloat, "VEC3", 3, kArrayBuffer) : -1;
        const int texel = b.Accessor(p.Texels, kFloat, "VEC2", 2, kArrayBuffer);
        const int joints = b.Accessor(p.Joints, kUnsignedShort, "VEC4", 4, kArrayBuffer);
        const int weights = b.Accessor(p.Weights, kFloat, "VEC4", 4, kArrayBuffer);
        const int indices = b.Accessor(p.Indices, kUnsignedInt, "SCALAR", 1, kElementArrayBuffer);
        prims.Object().Key("attributes").Object().Field("POSITION", position);
        if (normal >= 0) prims.Field("NORMAL", normal);
        prims.Field("TEXCOORD_0", texel).Field("JOINTS_0", joints).Field("WEIGHTS_0", weights).End();
        prims.Field("indices", indices).Field("material", mat).Field("mode", kTriangles).End();
    }
    prims.End();

    std::vector<float> inverse;
    for (size_t i = 0; i < model.Meshes.size(); ++i) {
        // Only the rest translation, words 3, 7 and 11 of rest[i], is taken away, after the same
        // axis change as the vertices.
        const auto t = GltfPoint(rest[i].M[3], rest[i].M[7], rest[i].M[11]);
        // Column-major: identity with the translation negated in the last column.
        inverse.insert(inverse.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -t[0], -t[1], -t[2], 1});
    }
    const int inverseBind = b.Accessor(inverse, kFloat, "MAT4", 16);
    b.Skins.Next();
    JsonOut& skin = b.Skins.Out;
    // The skeleton root is node 0, the first joint.
    skin.Field("name", name).Field("skeleton", 0).Field("inverseBindMatrices", inverseBind);
    skin.Key("joints").Array();
    for (size_t i = 0; i < model.Meshes.size(); ++i) skin.Int(int64_t(i));
    skin.End().End();

    // Added after AddJoints, so this node's index is the number of meshes; mesh 0 and skin 0 are
    // the only ones written.
    b.Nodes.Next();
    b.Nodes.Out.Field("name", name);
    if (!groups.empty()) {
        b.Meshes.Next();
        b.Meshes.Out.Field("name", name).Key("primitives").Raw(primitives).End();
        b.Nodes.Out.Field("mesh", 0).Field("skin", 0);
    }
    b.Nodes.Out.End();
}

// A zlib stream of data at zlib's fastest level. For the coded keyframe words, which are
// mostly zero, Z_RLE: runs of a repeated byte and Huffman codes, which searching for longer
// repeats hardly shrinks further, at several times the cost.
bool Deflate(const std::vector<unsigned char>& data, std::vector<unsigned char>& out, int strategy) {
    // Level 1, a 15-bit window with the zlib header, and memory level 8.
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, strategy) != Z_OK) return false;
    // deflateBound makes out large enough for a single Z_FINISH call to finish. Any other result
    // returns false.
    out.resize(deflateBound(&z, uLong(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END;
}

// Bytes as the scene's extras hold them (Blender keeps those of a scene, as strings): base64
// of their length (four bytes, little-endian) and their zlib stream.
bool Packed(const std::vector<unsigned char>& data, int strategy, std::string& out) {
    std::vector<unsigned char> packed;
    if (!Deflate(data, packed, strategy)) return false;
    const auto n = uint32_t(data.size());
    // The length is prefixed little-endian: 300 bytes give 2C 01 00 00.
    packed.insert(packed.begin(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    out = Base64Encode(packed);
    return true;
}

void PutU32(Bytes& out, size_t at, uint32_t v) {
    // Little-endian: byte i holds bits 8i to 8i + 7.
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The .glb: a 12-byte header, the JSON chunk padded with spaces, the binary chunk with zeros.
void WriteGlb(const std::string& json, const std::vector<unsigned char>& bin, Bytes& out) {
    // Chunk lengths are rounded up to four. A 13-byte JSON gets a 16-byte chunk with three
    // trailing spaces.
    const size_t jsonLength = (json.size() + 3) / 4 * 4;
    const size_t binLength = (bin.size() + 3) / 4 * 4;
    // Zero-filled, so the binary chunk's padding is already zero and only the JSON padding needs
    // spaces. An empty bin leaves out the binary chunk.
    out.assign(12 + 8 + jsonLength + (bin.empty() ? 0 : 8 + binLength), 0);
    std::memcpy(out.data(), "glTF", 4);
    PutU32(out, 4, 2);
    PutU32(out, 8, uint32_t(out.size()));
    PutU32(out, 12, uint32_t(jsonLength));
    PutU32(out, 16, 0x4E4F534Au);  // "JSON"
    std::memcpy(out.data() + 20, json.data(), json.size());
    std::fill(out.begin() + ptrdiff_t(20 + json.size()), out.begin() + ptrdiff_t(20 + jsonLength), ' ');
    if (bin.empty()) return;
    const size_t at = 20 + jsonLength;
    PutU32(out, at, uint32_t(binLength));
    PutU32(out, at + 4, 0x004E4942u);  // "BIN\0"
    std::memcpy(out.data() + at + 8, bin.data(), bin.size());
}

}  // namespace

float KeyframeTime(int64_t k, int32_t frameRate) {
    // The time is k·rate/30 seconds.
    const double exact = double(k) * frameRate / 30.0;
    float t = float(exact);
    // If rounding to float fell below the exact value, it steps up one float. The result is the
    // smallest float not below k·rate/30.
    if (double(t) < exact) t = std::nextafter(t, std::numeric_limits<float>::infinity());
    return t;
}

PreviewModel GltfModel(const WadObjectSet& set, int32_t m, int32_t skin) {
    PreviewModel model = DecodeModel(set, m);
    // A negative skin, or one equal to the model's own mesh source, leaves the model as decoded.
    if (skin < 0 || skin == model.MeshSource) return model;
    PreviewModel dress = DecodeModel(set, skin);
    for (size_t i = 0; i < model.Meshes.size(); ++i)
        model.Meshes[i] = i < dress.Meshes.size() ? dress.Meshes[i] : Mesh{};
    model.MeshSource = dress.MeshSource;  // LARA's own placeholders are never drawn
    return model;
}

std::vector<int32_t> JointParents(const PreviewModel& model) {
    std::vector<int32_t> parents(model.Meshes.size(), -1);
    std::vector<int32_t> stack;
    int32_t parent = 0;
    // Bit 1 of a link's Op pops the saved parent and bit 2 pushes it, the pop first. With Ops 0,
    // 2, 1 for meshes 1 to 3, the parents are 0, 1 and 1, so mesh 3 branches off mesh 1 like mesh
    // 2. A pop on an empty stack keeps the previous mesh as parent.
    for (size_t i = 1; i < parents.size(); ++i) {
        const SkeletonLink link = i - 1 < model.Links.size() ? model.Links[i - 1] : SkeletonLink{};
        if ((link.Op & 1) && !stack.empty()) {
            parent = stack.back();
            stack.pop_back();
        }
        if (link.Op & 2) stack.push_back(parent);
        parents[i] = parent;
        parent = int32_t(i);
    }
    return parents;
}

GltfAnimation AnimationOf(const WadObjectSet& set, int32_t m, const WorkingSet& ws, int32_t p) {
    GltfAnimation g;
    const WorkAnimation* w = WorkAnimAt(ws, p);
    // An empty GltfAnimation when p names no work animation; ExportGltf has checked every position
    // beforehand.
    if (w == nullptr) return g;
    g.Name = AnimListLine(ws, p);
    g.Position = p;
    g.CommandOffset = w->Animation.AnimCommandOffset();
    g.StateChangeOffset = w->Animation.StateChangeOffset();
    g.Anim = *w;
    // Trimmed so the copy holds only the words that KeyframeWordsHeld counts.
    g.Anim.KeyframeWords.resize(KeyframeWordsHeld(*w));
    static const Catalogue none;  // names are not needed: only where links lead
    const std::optional<AnimationDetails> d = DescribeAnimation(ws, set, p, LinkRule::Stay, none);
    if (d) {
        g.Next = LinkOf(set, d->Next, m);
        for (const StateChangeDetails& s : d->StateChanges) {
            GltfStateChange sc;
            sc.StateID = s.StateID;
            if (s.Record >= 0 && size_t(s.Record) < set.StateChanges.size())
                sc.DispatchOffset = set.StateChanges[size_t(s.Record)].DispatchOffset();
            for (const DispatchDetails& dd : s.Dispatches)
                sc.Dispatches.push_back(
                    {dd.Low, dd.High, LinkOf(set, dd.Next, m), static_cast<int16_t>(dd.NextFrame)});
            g.StateChanges.push_back(std::move(sc));
        }
    }
    // The commands, walked as the command scan walks them.
    const WadAnimation& a = w->Animation;
    g.NumCommands = a.NumAnimCommands();
    // Bounded by both the declared word count and the words actually loaded.
    const int64_t words =
        std::min<int64_t>(set.NumAnimCommandWords, static_cast<int64_t>(set.AnimCommands.size()));
    int64_t j = a.AnimCommandOffset();
    // Stops after NumCommands commands, or when j leaves the word list. Each command takes at
    // least one word and is cut at the end of the list.
    for (int32_t k = 0; k < g.NumCommands && j >= 0 && j < words; ++k) {
        const int64_t n = std::min<int64_t>(std::max(CommandWords(set.AnimCommands[size_t(j)]), 1),
                                            words - j);
        g.CommandWords.insert(g.CommandWords.end(), set.AnimCommands.begin() + j,
                              set.AnimCommands.begin() + j + n);
        j += n;
    }
    return g;
}

bool ExportGltf(const WadObjectSet& set, int32_t m, const WorkingSet& ws,
                const GltfExportOptions& options, Bytes& out, std::string& problem) {
    const PreviewModel model = GltfModel(set, m, options.Skin);
    if (model.Meshes.empty()) {
        problem = "the moveable has no meshes to make a skeleton of";
        return false;
    }
    std::vector<int32_t> positions = options.Positions;
    // An empty list means every work animation, in order.
    if (positions.empty())
        for (int32_t p = 0; p < ws.NumWorkAnims; ++p) positions.push_back(p);
    // All positions are checked before anything is built, so a bad one yields no partial output.
    for (int32_t p : positions) {
        if (WorkAnimAt(ws, p) == nullptr) {
            problem = "there is no animation at position " + std::to_string(p);
            return false;
        }
    }
    Builder b;
    size_t estimate = 1u << 20;  // the meshes and pages, roughly
    for (int32_t p : positions) {
        const WorkAnimation& w = *WorkAnimAt(ws, p);
        // Per animation: two bytes per keyframe word, and per key 4 bytes of time, 12 of offset
        // and 16 per mesh rotation, plus 16 for padding. It only sets the reservation.
        estimate += KeyframeWordsHeld(w) * 2 + size_t(std::max(1, KeyframesHeld(w))) *
                                                   (4 + 12 + 16 * model.Meshes.size()) + 16;
    }
    b.Bin.reserve(estimate);
    // Must come before AddSkinnedMesh, so the joints take nodes 0 to n-1.
    AddJoints(b, model);
    const std::string name = options.MoveableName.empty() ? "Moveable " + std::to_string(m)
                                                          : options.MoveableName;
    AddSkinnedMesh(b, model, DecodeTextures(set), name);
    // Opened before the animations, each adding its key, and closed after them.
    b.Copy.Object();
    for (size_t i = 0; i < positions.size(); ++i) {
        GltfAnimation g = AnimationOf(set, m, ws, positions[i]);
        // Order is the place in this export; Position is the place in the working set.
        g.Order = int32_t(i);
        AddAnimation(b, g, model.Meshes.size());
    }
    b.Copy.End();
    // The coded keyframe words as little-endian 16-bit values.
    std::vector<unsigned char> words(b.Words.size() * 2);
    for (size_t i = 0; i < b.Words.size(); ++i) {
        words[2 * i] = uint8_t(uint16_t(b.Words[i]) & 0xFF);
        words[2 * i + 1] = uint8_t(uint16_t(b.Words[i]) >> 8);
    }
    std::string copy, packedWords;
    // The extras text uses the default strategy and the keyframe words use Z_RLE.
    if (!Packed(std::vector<unsigned char>(b.CopyText.begin(), b.CopyText.end()), Z_DEFAULT_STRATEGY,
                copy) ||
        !Packed(words, Z_RLE, packedWords)) {
        problem = "the animations' extras cannot be compressed";
        return false;
    }
    while (b.Bin.size() % 4 != 0) b.Bin.push_back(0);

    std::string json;
    json.reserve(b.Accessors.Text.size() + b.Animations.Text.size() + b.Views.Text.size() + 4096);
    JsonOut o(json);
    o.Object();
    o.Key("asset").Object().Field("version", "2.0").Field("generator", "Tessivane").End();
    o.Field("scene", 0).Key("scenes").Array().Object().Field("name", name);
    o.Key("extras").Object().Field("tessivaneAnimations", copy);
    o.Field("tessivaneKeyframeWords", packedWords).End();
    // The scene lists the root joint and the skinned mesh node, which is the last node; the other
    // joints are reached through children.
    o.Key("nodes").Array().Int(0).Int(b.Nodes.Count - 1).End().End().End();
    for (auto [key, part] : {std::pair<const char*, JsonArray*>{"nodes", &b.Nodes},
                             {"meshes", &b.Meshes}, {"skins", &b.Skins}, {"materials", &b.Materials},
                             {"textures", &b.Textures}, {"images", &b.Images},
                             {"accessors", &b.Accessors}, {"bufferViews", &b.Views},
                             {"animations", &b.Animations}}) {
        // Arrays with no elements are left out of the JSON entirely.
        if (part->Count == 0) continue;
        part->Out.End();
        o.Key(key).Raw(part->Text);
    }
    // The one sampler every texture refers to as sampler 0.
    if (b.Textures.Count > 0)
        o.Key("samplers").Array().Object().Field("magFilter", kNearest).Field("minFilter", kNearest)
            .Field("wrapS", kClampToEdge).Field("wrapT", kClampToEdge).End().End();
    o.Key("buffers").Array().Object().Field("byteLength", int64_t(b.Bin.size())).End().End();
    o.Key("extras").Object().Field("set", options.SetName).Field("moveable", m);
    // The name field holds options.MoveableName as given, even when empty, unlike the default name
    // used for the nodes.
    o.Field("objectID", set.Moveables[size_t(m)].ObjectID()).Field("name", options.MoveableName);
    o.Field("meshSource", model.MeshSource);
    o.End();
    o.End();
    WriteGlb(json, b.Bin, out);
    return true;
}
