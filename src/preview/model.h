#pragma once

// What the preview draws of one moveable: its meshes, its skeleton of links and the set's
// texture pages, decoded from the .wad records into plain arrays. Every index and count of the
// file is untrusted: a part that does not fit what the set holds comes out empty or is left
// out, so any set decodes to something drawable (perhaps nothing).

#include <array>
#include <cstdint>
#include <vector>

#include "model/wad.h"

struct MeshVertex {
    int16_t X = 0, Y = 0, Z = 0;
};

// A triangle (Corners 3) or quad (Corners 4). Every vertex index is below the mesh's vertex
// count; polygons that break that are dropped when the mesh is decoded.
struct MeshPolygon {
    uint8_t Corners = 3;
    std::array<uint16_t, 4> Vertex{};
    int16_t TextureWord = 0;
    uint8_t Attributes = 0;
};

struct Mesh {
    std::vector<MeshVertex> Vertices;
    std::vector<MeshVertex> Normals;  // one per vertex (length about 16384), or none (shades)
    std::vector<MeshPolygon> Polygons;
};

// One link record: how mesh i + 1 hangs from its parent.
struct SkeletonLink {
    int32_t Op = 0;  // bit 0: pop the parent, bit 1: push it
    int32_t Dx = 0, Dy = 0, Dz = 0;
};

// What the preview draws of one moveable at most: far beyond the largest moveables of real sets
// (26 meshes, 4,348 polygons, 2,752 vertices), so that a set claiming more costs no more than
// this to decode, pose and draw.
constexpr size_t kPreviewMaxMeshes = 1024;
constexpr size_t kPreviewMaxPolygons = 65536;
constexpr size_t kPreviewMaxVertices = 65536;

// The moveable as the preview draws it. Meshes has one entry per mesh of the moveable (an
// empty mesh where a pointer or mesh does not decode); Links has Meshes.size() - 1 entries
// (zero links where the set holds none).
struct PreviewModel {
    int32_t Moveable = -1;    // index in Moveables; -1 = none
    int32_t MeshSource = -1;  // the moveable whose meshes are drawn (LARA_SKIN's for LARA)
    std::vector<Mesh> Meshes;
    std::vector<SkeletonLink> Links;
    // The moveable is beyond the limits above: meshes past kPreviewMaxMeshes are left out, and
    // from the first mesh that would take the polygons or vertices past theirs on, every mesh
    // is empty.
    bool Cut = false;

    // True when there is not one polygon to draw.
    bool Empty() const;
};

// Decodes the mesh starting at byte offset in meshData. A mesh that does not fit gives false
// and leaves out empty; polygons with a vertex index out of range are skipped.
bool DecodeMesh(ByteSpan meshData, int64_t offset, Mesh& out);

// Decodes moveable m of set (an index in Moveables). LARA (object 0) takes the meshes of
// LARA_SKIN (object 8) of the same set, mesh for mesh, when the set has it with at least as
// many meshes as hers. Meshes past the set's mesh pointers are left out. An m outside the set
// gives an empty model. A mesh named by many mesh pointers is decoded once.
PreviewModel DecodeModel(const WadObjectSet& set, int32_t m);

constexpr int32_t kTexturePageSize = 256;
constexpr int32_t kTexturePageBytes = kTexturePageSize * kTexturePageSize * 3;

// A texture sample: a rectangle of one page.
struct TextureRect {
    int32_t X = 0, Y = 0, Width = 1, Height = 1;
    int32_t Page = 0;
    uint32_t Average = 0;  // the rectangle's average opaque colour (RGBA, see PackRGBA)
};

// The set's texture pages as RGBA texels (magenta texels fully transparent) and its samples.
// Samples whose rectangle does not lie on a held page are kept with Page -1 (drawn flat grey).
struct PreviewTextures {
    int32_t NumPages = 0;
    std::vector<uint32_t> Texels;  // NumPages x 256 x 256, top row first
    std::vector<TextureRect> Samples;
};

// Decodes the texture pages and samples of set; done once per loaded set, in time in proportion
// to the pages and the samples whatever the samples' sizes.
PreviewTextures DecodeTextures(const WadObjectSet& set);

// A pixel whose bytes in memory are R, G, B, A in that order (QImage::Format_RGBA8888).
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr uint32_t PackRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | a;
}
constexpr std::array<uint8_t, 4> UnpackRGBA(uint32_t p) {
    return {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
}
#else
constexpr uint32_t PackRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16) | (uint32_t{a} << 24);
}
constexpr std::array<uint8_t, 4> UnpackRGBA(uint32_t p) {
    return {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
}
#endif
