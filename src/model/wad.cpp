#include "model/wad.h"

#include <limits>

#include "base/numbers.h"

int64_t TextureRows(int32_t numTextureBytes) {
    return static_cast<int64_t>(RoundHalfEven(numTextureBytes / 256.0 / 3.0 - 1)) + 1;
}

bool WadObjectSet::operator==(const WadObjectSet& o) const {
    return Version == o.Version && NumTextureSamples == o.NumTextureSamples &&
           TextureSamples == o.TextureSamples && NumTextureBytes == o.NumTextureBytes &&
           TextureData == o.TextureData && NumMeshPointers == o.NumMeshPointers &&
           MeshPointers == o.MeshPointers && NumMeshWords == o.NumMeshWords &&
           MeshData == o.MeshData && NumAnimations == o.NumAnimations &&
           Animations == o.Animations && NumStateChanges == o.NumStateChanges &&
           StateChanges == o.StateChanges && NumDispatches == o.NumDispatches &&
           Dispatches == o.Dispatches && NumAnimCommandWords == o.NumAnimCommandWords &&
           AnimCommands == o.AnimCommands && NumLinks == o.NumLinks && Links == o.Links &&
           NumKeyframeWords == o.NumKeyframeWords && Keyframes == o.Keyframes &&
           NumMoveables == o.NumMoveables && Moveables == o.Moveables &&
           NumStatics == o.NumStatics && Statics == o.Statics && TrailingBytes == o.TrailingBytes;
}

namespace {

WadObjectSet ParseWADFrom(ByteReader& r) {
    WadObjectSet s;
    s.Version = r.ReadI32("Version");
    s.NumTextureSamples = r.ReadCount("NumTextureSamples");
    s.TextureSamples = r.ReadRecords<WadTextureSample>(s.NumTextureSamples, "TextureSamples");

    s.NumTextureBytes = r.ReadCount("NumTextureBytes");
    const int64_t rows = TextureRows(s.NumTextureBytes);
    r.Require(rows, kTextureRowBytes, "TextureData");
    s.TextureData = r.ReadBytes(static_cast<size_t>(rows) * kTextureRowBytes, "TextureData");

    s.NumMeshPointers = r.ReadCount("NumMeshPointers");
    s.MeshPointers = r.ReadWords<int32_t>(s.NumMeshPointers, "MeshPointers");

    const size_t meshAt = r.Offset();
    s.NumMeshWords = r.ReadCount("NumMeshWords");
    if (s.NumMeshWords > std::numeric_limits<int32_t>::max() / 2) {
        throw ReadFailure(kErrorCountTooLarge, "NumMeshWords is " + std::to_string(s.NumMeshWords) +
                                                   " at byte offset " + std::to_string(meshAt) +
                                                   "; twice that leaves the 32-bit range");
    }
    r.Require(s.NumMeshWords, 2, "MeshData");
    s.MeshData = r.ReadBytes(static_cast<size_t>(s.NumMeshWords) * 2, "MeshData");

    s.NumAnimations = r.ReadCount("NumAnimations");
    s.Animations = r.ReadRecords<WadAnimation>(s.NumAnimations, "Animations");
    s.NumStateChanges = r.ReadCount("NumStateChanges");
    s.StateChanges = r.ReadRecords<WadStateChange>(s.NumStateChanges, "StateChanges");
    s.NumDispatches = r.ReadCount("NumDispatches");
    s.Dispatches = r.ReadRecords<WadDispatch>(s.NumDispatches, "Dispatches");
    s.NumAnimCommandWords = r.ReadCount("NumAnimCommandWords");
    s.AnimCommands = r.ReadWords<int16_t>(s.NumAnimCommandWords, "AnimCommands");
    s.NumLinks = r.ReadCount("NumLinks");
    s.Links = r.ReadWords<int32_t>(s.NumLinks, "Links");
    s.NumKeyframeWords = r.ReadCount("NumKeyframeWords");
    s.Keyframes = r.ReadWords<int16_t>(s.NumKeyframeWords, "Keyframes");
    s.NumMoveables = r.ReadCount("NumMoveables");
    s.Moveables = r.ReadRecords<WadMoveable>(s.NumMoveables, "Moveables");

    // A statics count of 0 or below means no statics; it is kept as read.
    s.NumStatics = r.ReadI32("NumStatics");
    if (s.NumStatics > 0) s.Statics = r.ReadRecords<WadStatic>(s.NumStatics, "Statics");

    s.TrailingBytes = r.ReadRest();
    return s;
}

}  // namespace

bool ParseWAD(ByteSpan data, WadObjectSet& out, FileError& err) {
    ByteReader r(data);
    return RunParser(r, err, [&] { out = ParseWADFrom(r); });
}

bool ReadWAD(const std::string& path, WadObjectSet& out, FileError& err) {
    return ParseFile(path, err, [&](ByteReader& r) { out = ParseWADFrom(r); });
}

bool WriteWAD(ByteSink& sink, const WadObjectSet& s) {
    return WriteI32(sink, s.Version) && WriteI32(sink, s.NumTextureSamples) &&
           WriteRecords(sink, s.TextureSamples) && WriteI32(sink, s.NumTextureBytes) &&
           WriteBytes(sink, s.TextureData) && WriteI32(sink, s.NumMeshPointers) &&
           WriteWords(sink, s.MeshPointers) && WriteI32(sink, s.NumMeshWords) &&
           WriteBytes(sink, s.MeshData) && WriteI32(sink, s.NumAnimations) &&
           WriteRecords(sink, s.Animations) && WriteI32(sink, s.NumStateChanges) &&
           WriteRecords(sink, s.StateChanges) && WriteI32(sink, s.NumDispatches) &&
           WriteRecords(sink, s.Dispatches) && WriteI32(sink, s.NumAnimCommandWords) &&
           WriteWords(sink, s.AnimCommands) && WriteI32(sink, s.NumLinks) &&
           WriteWords(sink, s.Links) && WriteI32(sink, s.NumKeyframeWords) &&
           WriteWords(sink, s.Keyframes) && WriteI32(sink, s.NumMoveables) &&
           WriteRecords(sink, s.Moveables) && WriteI32(sink, s.NumStatics) &&
           WriteRecords(sink, s.Statics) && WriteBytes(sink, s.TrailingBytes);
}

bool WriteWAD(const std::string& path, const WadObjectSet& set, FileError& err) {
    return WriteFileAtomically(
        path, [&](ByteSink& sink) { return WriteWAD(sink, set); }, err);
}
