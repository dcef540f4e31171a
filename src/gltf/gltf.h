#pragma once

// A moveable and its animations as one binary glTF 2.0 file (.glb), and such a file read back
// into animations. The layout (nodes, skin, accessors, extras) is described in the README under
// "glTF".

#include <cstdint>
#include <string>
#include <vector>

#include "anim/load.h"
#include "anim/ranges.h"
#include "anim/scan.h"
#include "anim/store.h"
#include "anim/transfer.h"
#include "anim/working.h"
#include "model/wad.h"
#include "preview/model.h"

// 512 .wad units make a metre; glTF's (x, y, z) is the .wad's (-x, -y, z) over this.
constexpr double kGltfUnitsPerMetre = 512.0;

// The time of keyframe k of an animation of the given FrameRate, k x FrameRate / 30 s: the
// float nearest it that is not below it, so that a program finding frames as time x 30 (as
// Blender does) finds k x FrameRate and not one frame less.
float KeyframeTime(int64_t k, int32_t frameRate);

struct GltfExportOptions {
    std::string SetName;       // named in the file's extras
    std::string MoveableName;  // named in the file's extras and as the mesh
    int32_t Skin = -1;         // moveable whose meshes dress the skeleton; -1: as the preview
    std::vector<int32_t> Positions;  // list positions to export, in this order; empty: all
};

// The model the export draws: the preview's, or the skeleton of moveable m dressed mesh for
// mesh with skin's meshes (meshes skin lacks are empty).
PreviewModel GltfModel(const WadObjectSet& set, int32_t m, int32_t skin);

// The parent of each mesh in the link walk (push and pop), -1 for mesh 0.
std::vector<int32_t> JointParents(const PreviewModel& model);

// Builds the .glb of moveable m of set, whose animations ws holds (ws.CurObject == m + 1).
// False with problem filled when there is nothing to export (no meshes, a position outside the
// list) or the file cannot be built; out is then untouched.
bool ExportGltf(const WadObjectSet& set, int32_t m, const WorkingSet& ws,
                const GltfExportOptions& options, Bytes& out, std::string& problem);

// Where a link leads: a position in the moveable's list when it stays inside it, else the
// absolute index in Animations as stored; for a link into another moveable, that moveable's
// ObjectID and the position in its list too. TargetStart is the FrameStart of the animation
// the link leads to (HasTarget: it leads to one), so that an import can keep the entry frame's
// offset inside a target that stands elsewhere.
constexpr int32_t kGltfLinkOutside = -1;  // Index holds the absolute index as stored
constexpr int32_t kGltfLinkSelf = -2;     // the animation itself, wherever it is inserted
struct GltfLink {
    int32_t Position = kGltfLinkOutside;
    int32_t Index = 0;
    int32_t ObjectID = -1;        // outside: the ObjectID of the moveable it leads into, or -1
    int32_t ObjectPosition = -1;  // outside: the position in that moveable's list
    bool HasTarget = false;
    int32_t TargetStart = 0;
    bool operator==(const GltfLink& o) const {
        return Position == o.Position && (Position >= 0 || Index == o.Index) &&
               ObjectID == o.ObjectID && ObjectPosition == o.ObjectPosition &&
               HasTarget == o.HasTarget && (!HasTarget || TargetStart == o.TargetStart);
    }
};

struct GltfDispatch {
    int16_t Low = 0, High = 0;
    GltfLink Next;
    int16_t NextFrame = 0;
    bool operator==(const GltfDispatch& o) const {
        return Low == o.Low && High == o.High && Next == o.Next && NextFrame == o.NextFrame;
    }
};

struct GltfStateChange {
    int16_t StateID = 0;
    std::vector<GltfDispatch> Dispatches;
    int32_t DispatchOffset = -1;  // the record's, where the set held it (-1: unknown)
    bool operator==(const GltfStateChange& o) const {
        return StateID == o.StateID && Dispatches == o.Dispatches;
    }
};

// One animation as it leaves a set or comes back from a file: the record (its offsets into
// the set's sections mean nothing here and are zero on decoding), the keyframe words, the links
// as positions, the state changes with their dispatches and the command words (each command
// its opcode and operands).
struct GltfAnimation {
    std::string Name;
    WorkAnimation Anim;
    GltfLink Next;
    std::vector<GltfStateChange> StateChanges;
    std::vector<int16_t> CommandWords;
    int32_t NumCommands = 0;
    int32_t Position = -1;  // its position in the exported moveable's list (-1: unknown)
    int32_t Order = -1;     // its place among the file's animations as exported (-1: unknown)
    // Where the set held its command words and state change records (-1: unknown): an import
    // into that set puts records that are still there back where they were.
    int32_t CommandOffset = -1;
    int32_t StateChangeOffset = -1;
};

// The animation at list position p as the export writes it.
GltfAnimation AnimationOf(const WadObjectSet& set, int32_t m, const WorkingSet& ws, int32_t p);

// Reads the animations of a .glb for model (whose meshes must match the file's joints).
// Keyframes are sampled at each animation's FrameRate; rotations become angle words, the
// words the file's extras hold wherever the pose there is unchanged. False with problem when
// the file is not a glTF of a skeleton with as many joints as model has meshes.
bool DecodeGltf(const Bytes& glb, const PreviewModel& model, std::vector<GltfAnimation>& out,
                std::string& problem);
