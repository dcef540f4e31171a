#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "anim/links.h"
#include "gltf/gltf.h"
#include "gltf/rotation.h"
#include "png/png.h"
#include "preview/pose.h"
#include "preview/render.h"

namespace {

using tinygltf::Value;

constexpr int kFloat = TINYGLTF_COMPONENT_TYPE_FLOAT;
constexpr size_t kBoxWords = 6;
constexpr size_t kRotationStart = 9;  // box and offset words

std::array<float, 3> GltfPoint(double x, double y, double z) {
    return {float(-x / kGltfUnitsPerMetre), float(-y / kGltfUnitsPerMetre),
            float(z / kGltfUnitsPerMetre)};
}

// The binary chunk and the views, accessors into it.
struct Builder {
    tinygltf::Model Model;
    std::vector<unsigned char> Bin;

    int View(const void* data, size_t bytes, int target = 0) {
        while (Bin.size() % 4 != 0) Bin.push_back(0);
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = Bin.size();
        v.byteLength = bytes;
        v.target = target;
        const auto* p = static_cast<const unsigned char*>(data);
        Bin.insert(Bin.end(), p, p + bytes);
        Model.bufferViews.push_back(v);
        return int(Model.bufferViews.size() - 1);
    }

    // An accessor over values appended to the binary chunk in a view of their own.
    template <class T>
    int Accessor(const std::vector<T>& values, int component, int type, size_t perElement,
                 int target = 0, bool bounds = false) {
        const int view = View(values.data(), values.size() * sizeof(T), target);
        return AccessorAt(view, 0, values, component, type, perElement, bounds);
    }

    // An accessor over values at byteOffset of view.
    template <class T>
    int AccessorAt(int view, size_t byteOffset, const std::vector<T>& values, int component,
                   int type, size_t perElement, bool bounds = false) {
        tinygltf::Accessor a;
        a.bufferView = view;
        a.byteOffset = byteOffset;
        a.componentType = component;
        a.type = type;
        a.count = perElement == 0 ? 0 : values.size() / perElement;
        if (bounds && a.count > 0) {
            a.minValues.assign(perElement, 1e300);
            a.maxValues.assign(perElement, -1e300);
            for (size_t i = 0; i < values.size(); ++i) {
                double& lo = a.minValues[i % perElement];
                double& hi = a.maxValues[i % perElement];
                lo = std::min(lo, double(values[i]));
                hi = std::max(hi, double(values[i]));
            }
        }
        Model.accessors.push_back(std::move(a));
        return int(Model.accessors.size() - 1);
    }
};

// Vertices of the polygons that share a page and whether they have normals.
struct Primitive {
    std::vector<float> Positions, Normals, Texels;
    std::vector<uint16_t> Joints;
    std::vector<float> Weights;
    std::vector<uint32_t> Indices;
};

void AddCorner(Primitive& p, const std::array<float, 3>& pos, const MeshVertex* normal,
               const std::array<float, 2>& uv, size_t joint) {
    p.Positions.insert(p.Positions.end(), pos.begin(), pos.end());
    if (normal != nullptr) {
        const auto n = GltfPoint(normal->X, normal->Y, normal->Z);
        const double len = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        for (float c : n) p.Normals.push_back(len > 0 ? float(c / len) : 0.0f);
        if (len == 0) p.Normals[p.Normals.size() - 1] = 1.0f;
    }
    p.Texels.push_back(uv[0] / float(kTexturePageSize));
    p.Texels.push_back(uv[1] / float(kTexturePageSize));
    p.Joints.insert(p.Joints.end(), {uint16_t(joint), 0, 0, 0});
    p.Weights.insert(p.Weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
}

Value Int(int64_t v) { return Value(int(v)); }

Value IntArray(const int16_t* v, size_t n) {
    Value::Array a;
    for (size_t i = 0; i < n; ++i) a.push_back(Int(v[i]));
    return Value(std::move(a));
}

Value LinkValue(const GltfLink& l) {
    Value::Object o;
    o["position"] = Int(l.Position);
    o["index"] = Int(l.Index);
    if (l.ObjectID >= 0) {
        o["objectID"] = Int(l.ObjectID);
        o["objectPosition"] = Int(l.ObjectPosition);
    }
    if (l.HasTarget) o["targetFrameStart"] = Int(l.TargetStart);
    return Value(std::move(o));
}

GltfLink LinkOf(const WadObjectSet& set, const LinkTarget& t, int32_t m) {
    GltfLink l;
    l.Position = t.Object == m ? t.Position : kGltfLinkOutside;
    l.Index = t.Index;
    if (t.Object >= 0 && t.Object != m && size_t(t.Object) < set.Moveables.size()) {
        l.ObjectID = set.Moveables[size_t(t.Object)].ObjectID();
        l.ObjectPosition = t.Position;
    }
    l.HasTarget = t.Object >= 0 && t.Index >= 0 && size_t(t.Index) < set.Animations.size();
    if (l.HasTarget) l.TargetStart = set.Animations[size_t(t.Index)].FrameStart();
    return l;
}

Value AnimationExtras(const GltfAnimation& g, int wordsView, int boxesView) {
    const WadAnimation& a = g.Anim.Animation;
    Value::Object o;
    o["stateID"] = Int(a.StateID());
    o["frameRate"] = Int(a.FrameRate());
    o["keyframeSize"] = Int(a.KeyframeSize());
    o["speed"] = Int(a.Speed());
    o["accel"] = Int(a.Accel());
    o["speedLateral"] = Int(GetI32(&a.Bytes[16]));
    o["accelLateral"] = Int(GetI32(&a.Bytes[20]));
    o["frameStart"] = Int(a.FrameStart());
    o["frameEnd"] = Int(a.FrameEnd());
    o["nextAnimation"] = LinkValue(g.Next);
    o["nextFrame"] = Int(a.NextFrame());
    Value::Array changes;
    for (const GltfStateChange& s : g.StateChanges) {
        Value::Array dispatches;
        for (const GltfDispatch& d : s.Dispatches) {
            Value::Object dv;
            dv["low"] = Int(d.Low);
            dv["high"] = Int(d.High);
            dv["nextAnimation"] = LinkValue(d.Next);
            dv["nextFrame"] = Int(d.NextFrame);
            dispatches.push_back(Value(std::move(dv)));
        }
        Value::Object sv;
        sv["stateID"] = Int(s.StateID);
        sv["dispatchOffset"] = Int(s.DispatchOffset);
        sv["dispatches"] = Value(std::move(dispatches));
        changes.push_back(Value(std::move(sv)));
    }
    o["stateChanges"] = Value(std::move(changes));
    Value::Array commands;
    for (size_t j = 0; j < g.CommandWords.size();) {
        const size_t n = std::min<size_t>(std::max(CommandWords(g.CommandWords[j]), 1),
                                          g.CommandWords.size() - j);
        commands.push_back(IntArray(&g.CommandWords[j], n));
        j += n;
    }
    o["commands"] = Value(std::move(commands));
    o["numCommands"] = Int(g.NumCommands);
    o["position"] = Int(g.Position);
    o["commandOffset"] = Int(g.CommandOffset);
    o["stateChangeOffset"] = Int(g.StateChangeOffset);
    o["boxes"] = Int(boxesView);
    o["keyframeWords"] = Int(wordsView);
    o["keyframeWordCount"] = Int(int64_t(KeyframeWordsHeld(g.Anim)));
    return Value(std::move(o));
}

// The rotation of every mesh in keyframe k (identity past the slot), in glTF's axes.
std::vector<Quaternion> KeyframeRotations(const WorkAnimation& w, int32_t k, size_t meshes) {
    std::vector<Quaternion> out(meshes);
    const size_t size = w.Animation.KeyframeSize();
    if (size < kRotationStart || k >= KeyframesHeld(w)) return out;
    const int16_t* slot = &w.KeyframeWords[size_t(k) * size];
    size_t at = kRotationStart;
    for (size_t i = 0; i < meshes; ++i) {
        const RotationWords r = ReadRotationWords(slot + at, size - at);
        if (r.Count == 0) break;
        out[i] = ToGltfAxes(QuaternionOf(r));
        at += size_t(r.Count);
    }
    return out;
}

std::array<int16_t, 3> KeyframeOffset(const WorkAnimation& w, int32_t k) {
    const size_t size = w.Animation.KeyframeSize();
    if (size < kRotationStart || k >= KeyframesHeld(w)) return {0, 0, 0};
    const int16_t* slot = &w.KeyframeWords[size_t(k) * size];
    return {slot[6], slot[7], slot[8]};
}

// One animation: its times, root translations and rotations in one view, a sampler and a
// channel per track, and the extras.
void AddAnimation(Builder& b, const GltfAnimation& g, size_t meshes) {
    const WorkAnimation& w = g.Anim;
    const int32_t held = KeyframesHeld(w);
    const auto keys = size_t(std::max(1, held));
    const double step = std::max(1, int(w.Animation.FrameRate())) / 30.0;
    std::vector<float> times(keys), offsets(keys * 3);
    std::vector<std::vector<float>> rotations(meshes, std::vector<float>(keys * 4));
    for (size_t k = 0; k < keys; ++k) {
        times[k] = float(double(k) * step);
        const auto o = KeyframeOffset(w, int32_t(k));
        const auto p = GltfPoint(o[0], o[1], o[2]);
        std::copy(p.begin(), p.end(), offsets.begin() + ptrdiff_t(k * 3));
        const auto q = KeyframeRotations(w, int32_t(k), meshes);
        for (size_t i = 0; i < meshes; ++i) {
            float* r = &rotations[i][k * 4];
            r[0] = float(q[i].X), r[1] = float(q[i].Y), r[2] = float(q[i].Z), r[3] = float(q[i].W);
        }
    }
    const size_t words = KeyframeWordsHeld(w);
    const int wordsView = words == 0 ? -1 : b.View(w.KeyframeWords.data(), words * sizeof(int16_t));
    // Each keyframe's stored box, six words (zeros where the slot is too short to hold one).
    std::vector<int16_t> boxes(size_t(std::max(0, held)) * kBoxWords);
    const size_t size = w.Animation.KeyframeSize();
    for (size_t k = 0; k < size_t(std::max(0, held)) && size >= kBoxWords; ++k)
        std::copy_n(&w.KeyframeWords[k * size], kBoxWords, &boxes[k * kBoxWords]);
    const int boxesView = boxes.empty() ? -1 : b.View(boxes.data(), boxes.size() * sizeof(int16_t));

    // All the floats lie one after another in a single view.
    std::vector<float> all = times;
    all.insert(all.end(), offsets.begin(), offsets.end());
    for (const auto& r : rotations) all.insert(all.end(), r.begin(), r.end());
    const int view = b.View(all.data(), all.size() * sizeof(float));
    size_t at = 0;
    auto accessor = [&](const std::vector<float>& values, int type, size_t perElement,
                        bool bounds) {
        const int a = b.AccessorAt(view, at, values, kFloat, type, perElement, bounds);
        at += values.size() * sizeof(float);
        return a;
    };

    tinygltf::Animation anim;
    anim.name = g.Name;
    const int input = accessor(times, TINYGLTF_TYPE_SCALAR, 1, true);
    auto channel = [&](int node, const char* path, int output) {
        tinygltf::AnimationSampler s;
        s.input = input;
        s.output = output;
        s.interpolation = "LINEAR";
        anim.samplers.push_back(std::move(s));
        tinygltf::AnimationChannel c;
        c.sampler = int(anim.samplers.size() - 1);
        c.target_node = node;
        c.target_path = path;
        anim.channels.push_back(std::move(c));
    };
    channel(0, "translation", accessor(offsets, TINYGLTF_TYPE_VEC3, 3, false));
    for (size_t i = 0; i < meshes; ++i)
        channel(int(i), "rotation", accessor(rotations[i], TINYGLTF_TYPE_VEC4, 4, false));
    anim.extras = AnimationExtras(g, wordsView, boxesView);
    b.Model.animations.push_back(std::move(anim));
}

// The skeleton: a node per mesh, hung as the links say, at its rest place.
void AddJoints(Builder& b, const PreviewModel& model) {
    const std::vector<int32_t> parents = JointParents(model);
    for (size_t i = 0; i < model.Meshes.size(); ++i) {
        tinygltf::Node n;
        n.name = "Mesh " + std::to_string(i);
        if (i > 0) {
            const SkeletonLink& l = i - 1 < model.Links.size() ? model.Links[i - 1] : SkeletonLink{};
            const auto t = GltfPoint(l.Dx, l.Dy, l.Dz);
            n.translation = {t[0], t[1], t[2]};
        }
        b.Model.nodes.push_back(n);
    }
    for (size_t i = 1; i < parents.size(); ++i)
        b.Model.nodes[size_t(parents[i])].children.push_back(int(i));
}

// One skinned mesh of every polygon, a primitive per page; the vertices sit where the rest pose
// puts them, and the inverse bind matrices take each joint's rest place away.
void AddSkinnedMesh(Builder& b, const PreviewModel& model, const PreviewTextures& tx,
                    const std::string& name) {
    const std::vector<Matrix34> rest = PoseMeshes(model, {0, 0, 0}, {});
    std::map<std::pair<int32_t, bool>, Primitive> groups;
    for (size_t i = 0; i < model.Meshes.size(); ++i) {
        const Mesh& mesh = model.Meshes[i];
        const bool normals = mesh.Normals.size() == mesh.Vertices.size() && !mesh.Normals.empty();
        for (const MeshPolygon& poly : mesh.Polygons) {
            const int32_t sample = SampleIndex(poly);
            const TextureRect* rect = sample >= 0 && size_t(sample) < tx.Samples.size()
                                          ? &tx.Samples[size_t(sample)]
                                          : nullptr;
            const int32_t page = rect != nullptr ? rect->Page : -1;
            std::array<std::array<float, 2>, 4> uv{};
            if (page >= 0) uv = CornerTexels(poly, *rect);
            Primitive& p = groups[{page, normals}];
            const auto first = uint32_t(p.Positions.size() / 3);
            for (int c = 0; c < poly.Corners; ++c) {
                const size_t v = poly.Vertex[size_t(c)];
                const MeshVertex& mv = mesh.Vertices[v];
                const auto at = rest[i].Apply(mv.X, mv.Y, mv.Z);
                AddCorner(p, GltfPoint(at[0], at[1], at[2]), normals ? &mesh.Normals[v] : nullptr,
                          uv[size_t(c)], i);
            }
            p.Indices.insert(p.Indices.end(), {first, first + 1, first + 2});
            if (poly.Corners == 4) p.Indices.insert(p.Indices.end(), {first, first + 2, first + 3});
        }
    }
    std::map<int32_t, int> materials;
    auto material = [&](int32_t page) {
        auto found = materials.find(page);
        if (found != materials.end()) return found->second;
        tinygltf::Material m;
        m.doubleSided = true;
        m.pbrMetallicRoughness.metallicFactor = 0;
        m.pbrMetallicRoughness.roughnessFactor = 1;
        // The fastest level: a page costs more to squeeze than all the animations to write.
        Bytes png;
        const uint32_t* texels =
            page >= 0 ? &tx.Texels[size_t(page) * kTexturePageSize * kTexturePageSize] : nullptr;
        if (page >= 0 && EncodePNG(kTexturePageSize, kTexturePageSize, texels, png, 1)) {
            m.name = "Page " + std::to_string(page);
            m.alphaMode = "MASK";
            tinygltf::Image image;
            image.name = m.name;
            image.mimeType = "image/png";
            image.bufferView = b.View(png.data(), png.size());
            b.Model.images.push_back(image);
            tinygltf::Texture t;
            t.source = int(b.Model.images.size() - 1);
            t.sampler = 0;
            b.Model.textures.push_back(t);
            m.pbrMetallicRoughness.baseColorTexture.index = int(b.Model.textures.size() - 1);
        } else {
            m.name = "Untextured";
            m.pbrMetallicRoughness.baseColorFactor = {0.63, 0.63, 0.63, 1};
        }
        b.Model.materials.push_back(m);
        return materials[page] = int(b.Model.materials.size() - 1);
    };
    tinygltf::Sampler nearest;
    nearest.magFilter = TINYGLTF_TEXTURE_FILTER_NEAREST;
    nearest.minFilter = TINYGLTF_TEXTURE_FILTER_NEAREST;
    nearest.wrapS = nearest.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    b.Model.samplers.push_back(nearest);

    tinygltf::Mesh mesh;
    mesh.name = name;
    for (auto& [key, p] : groups) {
        tinygltf::Primitive prim;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        prim.material = material(key.first);
        prim.attributes["POSITION"] = b.Accessor(p.Positions, kFloat, TINYGLTF_TYPE_VEC3, 3,
                                                 TINYGLTF_TARGET_ARRAY_BUFFER, true);
        if (key.second)
            prim.attributes["NORMAL"] = b.Accessor(p.Normals, kFloat, TINYGLTF_TYPE_VEC3, 3,
                                                   TINYGLTF_TARGET_ARRAY_BUFFER);
        prim.attributes["TEXCOORD_0"] = b.Accessor(p.Texels, kFloat, TINYGLTF_TYPE_VEC2, 2,
                                                   TINYGLTF_TARGET_ARRAY_BUFFER);
        prim.attributes["JOINTS_0"] =
            b.Accessor(p.Joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, 4,
                       TINYGLTF_TARGET_ARRAY_BUFFER);
        prim.attributes["WEIGHTS_0"] = b.Accessor(p.Weights, kFloat, TINYGLTF_TYPE_VEC4, 4,
                                                  TINYGLTF_TARGET_ARRAY_BUFFER);
        prim.indices = b.Accessor(p.Indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                  TINYGLTF_TYPE_SCALAR, 1, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        mesh.primitives.push_back(prim);
    }
    tinygltf::Skin skin;
    skin.name = name;
    skin.skeleton = 0;
    std::vector<float> inverse;
    for (size_t i = 0; i < model.Meshes.size(); ++i) {
        skin.joints.push_back(int(i));
        const auto t = GltfPoint(rest[i].M[3], rest[i].M[7], rest[i].M[11]);
        // Column-major: identity with the translation negated in the last column.
        inverse.insert(inverse.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -t[0], -t[1], -t[2], 1});
    }
    skin.inverseBindMatrices = b.Accessor(inverse, kFloat, TINYGLTF_TYPE_MAT4, 16);
    b.Model.skins.push_back(skin);
    tinygltf::Node holder;
    holder.name = name;
    if (!mesh.primitives.empty()) {
        b.Model.meshes.push_back(mesh);
        holder.mesh = 0;
        holder.skin = 0;
    }
    b.Model.nodes.push_back(holder);
}

}  // namespace

PreviewModel GltfModel(const WadObjectSet& set, int32_t m, int32_t skin) {
    PreviewModel model = DecodeModel(set, m);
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
    if (w == nullptr) return g;
    g.Name = AnimListLine(ws, p);
    g.Position = p;
    g.CommandOffset = w->Animation.AnimCommandOffset();
    g.StateChangeOffset = w->Animation.StateChangeOffset();
    g.Anim = *w;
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
    const int64_t words =
        std::min<int64_t>(set.NumAnimCommandWords, static_cast<int64_t>(set.AnimCommands.size()));
    int64_t j = a.AnimCommandOffset();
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
    if (positions.empty())
        for (int32_t p = 0; p < ws.NumWorkAnims; ++p) positions.push_back(p);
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
        estimate += KeyframeWordsHeld(w) * 2 + size_t(std::max(1, KeyframesHeld(w))) *
                                                   (4 + 12 + 16 * model.Meshes.size()) + 16;
    }
    b.Bin.reserve(estimate);
    b.Model.asset.version = "2.0";
    b.Model.asset.generator = "Tessivane";
    AddJoints(b, model);
    const std::string name = options.MoveableName.empty() ? "Moveable " + std::to_string(m)
                                                          : options.MoveableName;
    AddSkinnedMesh(b, model, DecodeTextures(set), name);
    for (int32_t p : positions) AddAnimation(b, AnimationOf(set, m, ws, p), model.Meshes.size());
    tinygltf::Scene scene;
    scene.name = name;
    scene.nodes = {0, int(b.Model.nodes.size() - 1)};
    b.Model.scenes.push_back(scene);
    b.Model.defaultScene = 0;
    Value::Object extras;
    extras["set"] = Value(options.SetName);
    extras["moveable"] = Int(m);
    extras["objectID"] = Int(set.Moveables[size_t(m)].ObjectID());
    extras["name"] = Value(options.MoveableName);
    extras["meshSource"] = Int(model.MeshSource);
    b.Model.extras = Value(std::move(extras));
    tinygltf::Buffer buffer;
    buffer.data = std::move(b.Bin);
    b.Model.buffers.push_back(std::move(buffer));

    std::ostringstream stream;
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&b.Model, stream, false, true)) {
        problem = "the glTF file cannot be built";
        return false;
    }
    const std::string bytes = stream.str();
    out.assign(bytes.begin(), bytes.end());
    return true;
}
