#pragma once

// The .wad object file: texture, mesh, animation, moveable and static tables.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "model/fileio.h"

// Opaque element records: carried byte for byte.
struct WadTextureSample {
    std::array<uint8_t, 8> Bytes{};
    bool operator==(const WadTextureSample& o) const { return Bytes == o.Bytes; }
};
// A state change: while the animation plays in state StateID, its dispatches
// (Dispatches[DispatchOffset] onwards) say where to go.
struct WadStateChange {
    std::array<uint8_t, 6> Bytes{};

    int16_t StateID() const { return GetI16(&Bytes[0]); }
    uint16_t NumDispatches() const { return static_cast<uint16_t>(GetI16(&Bytes[2])); }
    uint16_t DispatchOffset() const { return static_cast<uint16_t>(GetI16(&Bytes[4])); }
    void SetStateID(int16_t v) { PutI16(&Bytes[0], v); }
    void SetNumDispatches(uint16_t v) { PutI16(&Bytes[2], static_cast<int16_t>(v)); }
    void SetDispatchOffset(uint16_t v) { PutI16(&Bytes[4], static_cast<int16_t>(v)); }

    bool operator==(const WadStateChange& o) const { return Bytes == o.Bytes; }
};
// A dispatch: between frames Low and High of its animation, go to NextAnimation (an absolute
// index in Animations) at its frame NextFrame.
struct WadDispatch {
    std::array<uint8_t, 8> Bytes{};

    int16_t Low() const { return GetI16(&Bytes[0]); }
    int16_t High() const { return GetI16(&Bytes[2]); }
    int16_t NextAnimation() const { return GetI16(&Bytes[4]); }
    int16_t NextFrame() const { return GetI16(&Bytes[6]); }
    void SetLow(int16_t v) { PutI16(&Bytes[0], v); }
    void SetHigh(int16_t v) { PutI16(&Bytes[2], v); }
    void SetNextAnimation(int16_t v) { PutI16(&Bytes[4], v); }
    void SetNextFrame(int16_t v) { PutI16(&Bytes[6], v); }

    bool operator==(const WadDispatch& o) const { return Bytes == o.Bytes; }
};
struct WadStatic {
    std::array<uint8_t, 32> Bytes{};
    bool operator==(const WadStatic& o) const { return Bytes == o.Bytes; }
};

// One 40-byte animation record; the fields the editor interprets are accessors at their offsets.
struct WadAnimation {
    std::array<uint8_t, 40> Bytes{};

    int32_t KeyframeOffset() const { return GetI32(&Bytes[0]); }
    int16_t StateID() const { return GetI16(&Bytes[6]); }
    int16_t FrameStart() const { return GetI16(&Bytes[24]); }
    int16_t FrameEnd() const { return GetI16(&Bytes[26]); }
    int16_t NumAnimCommands() const { return GetI16(&Bytes[36]); }
    int16_t AnimCommandOffset() const { return GetI16(&Bytes[38]); }
    // Shown in the details of an animation; the speeds are 16.16 fixed point.
    uint8_t FrameRate() const { return Bytes[4]; }
    uint8_t KeyframeSize() const { return Bytes[5]; }
    int32_t Speed() const { return GetI32(&Bytes[8]); }
    int32_t Accel() const { return GetI32(&Bytes[12]); }
    // Links: NextAnimation is an absolute index in Animations, NextFrame a frame of that
    // animation; the state changes are StateChanges[StateChangeOffset] onwards.
    int16_t NextAnimation() const { return GetI16(&Bytes[28]); }
    uint16_t NextFrame() const { return static_cast<uint16_t>(GetI16(&Bytes[30])); }
    uint16_t NumStateChanges() const { return static_cast<uint16_t>(GetI16(&Bytes[32])); }
    uint16_t StateChangeOffset() const { return static_cast<uint16_t>(GetI16(&Bytes[34])); }

    void SetKeyframeOffset(int32_t v) { PutI32(&Bytes[0], v); }
    void SetStateID(int16_t v) { PutI16(&Bytes[6], v); }
    void SetFrameStart(int16_t v) { PutI16(&Bytes[24], v); }
    void SetFrameEnd(int16_t v) { PutI16(&Bytes[26], v); }
    void SetNumAnimCommands(int16_t v) { PutI16(&Bytes[36], v); }
    void SetAnimCommandOffset(int16_t v) { PutI16(&Bytes[38], v); }
    void SetNextAnimation(int16_t v) { PutI16(&Bytes[28], v); }
    void SetNextFrame(uint16_t v) { PutI16(&Bytes[30], static_cast<int16_t>(v)); }
    void SetNumStateChanges(uint16_t v) { PutI16(&Bytes[32], static_cast<int16_t>(v)); }
    void SetStateChangeOffset(uint16_t v) { PutI16(&Bytes[34], static_cast<int16_t>(v)); }

    bool operator==(const WadAnimation& o) const { return Bytes == o.Bytes; }
};

// Frames of an animation: FrameEnd - FrameStart + 1, from the two 16-bit values. Below 1 only
// in a malformed set, whose FrameEnd lies before its FrameStart.
inline int32_t FrameCount(const WadAnimation& a) {
    return int32_t{a.FrameEnd()} - int32_t{a.FrameStart()} + 1;
}

// One 18-byte moveable record.
struct WadMoveable {
    std::array<uint8_t, 18> Bytes{};

    int32_t ObjectID() const { return GetI32(&Bytes[0]); }
    // Mesh i of the moveable is MeshPointers[MeshIndex + i]; its skeleton's link records start
    // at Links[LinksIndex].
    uint16_t NumMeshes() const { return static_cast<uint16_t>(GetI16(&Bytes[4])); }
    uint16_t MeshIndex() const { return static_cast<uint16_t>(GetI16(&Bytes[6])); }
    uint32_t LinksIndex() const { return static_cast<uint32_t>(GetI32(&Bytes[8])); }
    int16_t AnimIndex() const { return GetI16(&Bytes[16]); }
    void SetNumMeshes(uint16_t v) { PutI16(&Bytes[4], static_cast<int16_t>(v)); }
    void SetMeshIndex(uint16_t v) { PutI16(&Bytes[6], static_cast<int16_t>(v)); }
    void SetLinksIndex(uint32_t v) { PutI32(&Bytes[8], static_cast<int32_t>(v)); }
    void SetObjectID(int32_t v) { PutI32(&Bytes[0], v); }
    void SetAnimIndex(int16_t v) { PutI16(&Bytes[16], v); }

    bool operator==(const WadMoveable& o) const { return Bytes == o.Bytes; }
};

constexpr size_t kTextureRowBytes = 768;  // 256 entries of 3 bytes

// The whole content of a .wad file, counts as read and arrays in file order. Each count is
// written back as held; every operation that resizes an array updates its count.
struct WadObjectSet {
    int32_t Version = 0;
    int32_t NumTextureSamples = 0;
    std::vector<WadTextureSample> TextureSamples;
    int32_t NumTextureBytes = 0;
    Bytes TextureData;  // R rows of kTextureRowBytes, see TextureRows
    int32_t NumMeshPointers = 0;
    std::vector<int32_t> MeshPointers;
    int32_t NumMeshWords = 0;
    Bytes MeshData;  // 2 x NumMeshWords bytes
    int32_t NumAnimations = 0;
    std::vector<WadAnimation> Animations;
    int32_t NumStateChanges = 0;
    std::vector<WadStateChange> StateChanges;
    int32_t NumDispatches = 0;
    std::vector<WadDispatch> Dispatches;
    int32_t NumAnimCommandWords = 0;
    std::vector<int16_t> AnimCommands;
    int32_t NumLinks = 0;
    std::vector<int32_t> Links;
    int32_t NumKeyframeWords = 0;
    std::vector<int16_t> Keyframes;
    int32_t NumMoveables = 0;
    std::vector<WadMoveable> Moveables;
    int32_t NumStatics = 0;  // <= 0: no statics follow
    std::vector<WadStatic> Statics;
    Bytes TrailingBytes;  // whatever follows the statics section, written back after it

    bool operator==(const WadObjectSet& o) const;
};

// The records a section holds, as a count. Reading makes each section's count equal to its
// array's length (ReadRecords reads exactly the count), and every operation that resizes an
// array updates its count, so whatever walks records goes by the array.
template <class Record>
int64_t Held(const std::vector<Record>& records) {
    return static_cast<int64_t>(records.size());
}

// Rows of texture data for a NumTextureBytes value: round(n / 768 - 1) + 1, ties to even.
// Negative for a negative NumTextureBytes (which fails the read).
int64_t TextureRows(int32_t numTextureBytes);

// Parses a .wad image. On failure returns false, fills err (Number and a Description naming
// the section and byte offset) and leaves out untouched.
bool ParseWAD(ByteSpan data, WadObjectSet& out, FileError& err);
// Reads and parses the file at path; err.File is set to path on failure.
bool ReadWAD(const std::string& path, WadObjectSet& out, FileError& err);

// Serializes the set in the file layout; false when the sink fails.
bool WriteWAD(ByteSink& sink, const WadObjectSet& set);
// Writes the set to path through a temporary file and a rename.
bool WriteWAD(const std::string& path, const WadObjectSet& set, FileError& err);
