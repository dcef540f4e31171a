/*
 * Builds the preview stress sets by generating a small figure set (two moveables, at most two
 * animations each, figure detail 1) and then overwriting parts of its wad data. SharedMeshSet
 * swaps in one hand-built mesh, points every mesh pointer at its start and zeroes the links.
 * WholePageSamplesSet replaces the texture samples with copies of one sample. Each count field is
 * set next to its data so that the two agree.
 */
#include "generator/heavy.h"

#include "generator/generator.h"

namespace {

// Writes the low byte first, so each word is little-endian; negative coordinates go in as two's
// complement, e.g. -50 becomes 0xCE 0xFF.
void Put16(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xff));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

ObjectSet FigureSet() {
    SetShape shape;
    shape.Moveables = 2;
    shape.MaxAnimsPerMoveable = 2;
    shape.FigureDetail = 1;
    return GenerateObjectSet(shape);
}

}  // namespace

ObjectSet SharedMeshSet(uint16_t pointers, uint16_t quads) {
    ObjectSet set = FigureSet();
    WadObjectSet& wad = set.WadData;
    Bytes mesh;
    for (int v : {0, 0, 0, 100, 0}) Put16(mesh, v);  // bounding sphere, unused word
    Put16(mesh, 4);
    for (int v : {-50, -50, 0, 50, -50, 0, 50, 50, 0, -50, 50, 0}) Put16(mesh, v);
    Put16(mesh, 0);  // no normals
    Put16(mesh, quads);
    for (int i = 0; i < quads; ++i)
        for (int v : {9, 0, 1, 2, 3, 0, 0}) Put16(mesh, v);
    wad.MeshData = mesh;
    // Mesh size in 16-bit words: for quads = 2 that is 5 + 1 + 12 + 1 + 1 + 2 x 7 = 34 words, or
    // 68 bytes.
    wad.NumMeshWords = static_cast<int32_t>(mesh.size() / 2);
    wad.MeshPointers.assign(pointers, 0);
    wad.NumMeshPointers = pointers;
    // Every mesh hangs at the root's origin: the links are all zero.
    wad.Links.assign(size_t{4} * (pointers > 0 ? pointers - 1u : 0u), 0);
    wad.NumLinks = static_cast<int32_t>(wad.Links.size());
    for (WadMoveable& mv : wad.Moveables) {
        mv.SetMeshIndex(0);
        mv.SetLinksIndex(0);
        mv.SetNumMeshes(1);
    }
    // Only moveable 0 spans all the pointers; the others keep a single mesh, and every moveable
    // starts at mesh and link index 0.
    wad.Moveables[0].SetNumMeshes(pointers);
    return set;
}

ObjectSet WholePageSamplesSet(int32_t samples) {
    ObjectSet set = FigureSet();
    WadObjectSet& wad = set.WadData;
    WadTextureSample whole;
    whole.Bytes = {0, 0, 0, 0, 0, 255, 0, 255};
    wad.TextureSamples.assign(static_cast<size_t>(samples), whole);
    wad.NumTextureSamples = samples;
    return set;
}
