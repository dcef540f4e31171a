#include "preview/model.h"

bool PreviewModel::Empty() const {
    for (const Mesh& mesh : Meshes)
        if (!mesh.Polygons.empty()) return false;
    return true;
}

bool DecodeMesh(ByteSpan, int64_t, Mesh& out) {
    out = Mesh{};
    return false;
}

PreviewModel DecodeModel(const WadObjectSet&, int32_t) {
    return PreviewModel{};
}

PreviewTextures DecodeTextures(const WadObjectSet&) {
    return PreviewTextures{};
}
