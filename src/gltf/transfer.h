#pragma once

// A moveable's animations out to a .glb file and a .glb's animations into a moveable: the
// entry points the command line and the window call. Qt-free; each reports through its result.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "anim/table.h"
#include "gltf/gltf.h"

struct GltfImportRequest {
    // The file's animations, by their order in it; empty: all, in the order they were exported.
    std::vector<int32_t> Animations;
    std::optional<int32_t> At;        // position in the moveable's list; default: the end
    bool Replace = false;             // the imported animations become the whole list
    std::optional<int32_t> Redirect;  // see InsertRequest
};

struct GltfResult {
    bool Ok = false;
    // What went wrong (Problem), and the same naming the file (Message); on a refusal the set
    // and every file are as they were.
    std::string Problem;
    std::string Message;
    bool LinkProblems = false;   // Table.Problems are links that would lead nowhere
    TableResult Table;           // the import's renumbering, or its refusal
};

// Writes the .glb of moveable m of set (whose animations ws holds) to path.
GltfResult ExportGltfFile(const WadObjectSet& set, int32_t m, const WorkingSet& ws,
                          const GltfExportOptions& options, const std::string& path);

// Imports the animations of a .glb into moveable m of set through the table core, with the
// links of insert (the file's animations stand for the exporting moveable's list, its links
// into other moveables for those moveables' lists). The file's skeleton must have a joint per
// mesh of the moveable. On a refusal set is unchanged.
GltfResult ImportGltf(WadObjectSet& set, int32_t m, const Bytes& glb, const std::string& fileName,
                      const GltfImportRequest& request);
GltfResult ImportGltfFile(WadObjectSet& set, int32_t m, const std::string& path,
                          const GltfImportRequest& request);

// The set the file's animations make as a source for InsertAnimations: moveable 0 holds the
// exported moveable's list (animation i of the file at the position it had there, stand-ins
// with the right FrameStart where a link names a position the file lacks), then a moveable per
// ObjectID that links lead into. Records sit at the offsets the extras name where they can, so
// an import into the set they came from finds them again.
struct GltfSource {
    WadObjectSet Set;
    std::vector<int32_t> Position;   // per file animation, its position in moveable 0
    std::vector<int32_t> TakenFrom;  // per animation of Set, the index a stand-in stood at, or -1
};
// False with problem when the links name more animations than a set can hold.
bool GltfSourceSet(const std::vector<GltfAnimation>& anims, uint16_t meshes, int32_t objectID,
                   GltfSource& out, std::string& problem);
