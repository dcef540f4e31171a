// gltf and import-gltf: a moveable and its animations out to a binary glTF file, and a file's
// animations back into a moveable.

#include "commands.h"
#ifndef TESSIVANE_NO_GLTF
#include "base/codepage.h"
#include "anim/table.h"
#include "gltf/gltf.h"
#include "gltf/transfer.h"

namespace {

// "0,3,7-9": list positions in the order given, each below count.
std::vector<int32_t> ParsePositions(const std::string& text, int32_t count) {
    // ParsePositionList parses the text and reports its own errors under --anims. This loop only
    // adds the upper bound, keeping the positions in the order returned. Example: with count 5,
    // "0,7" throws "--anims position 7 is out of range (0 to 4)".
    std::vector<int32_t> out = ParsePositionList("--anims", text);
    for (int32_t p : out)
        if (p >= count)
            throw UsageError("--anims position " + std::to_string(p) + " is out of range (0 to " +
                             std::to_string(count - 1) + ")");
    return out;
}

// Each byte is read as a Windows-1252 code point and appended as UTF-8, because glTF names are
// JSON text and JSON is UTF-8.
std::string Utf8Name(const std::string& windows1252) {
    std::string out;
    for (char c : windows1252) AppendUtf8(out, Windows1252CodePoint(static_cast<uint8_t>(c)));
    return out;
}

// Both '/' and '\' count as separators on every platform. Example: "sets/a\b.was" gives "b.was". A
// path without either separator is returned whole.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace
#endif

int RunGltf(const CommandLine& cl) {
    const std::optional<std::string> out = cl.Value("out");
    // --out is checked before the build check, so a missing --out is a usage error even in a build
    // without glTF.
    if (!out || out->empty()) throw UsageError("--out FILE.glb is required");
#ifdef TESSIVANE_NO_GLTF
    throw FileFailure(*out, "this build cannot write glTF files");
#else
    Selection s;
    // The true argument makes Select load the catalogue, which the moveable's display name below
    // needs.
    Select(cl, true, s);
    // An --out that is one of the set's own member files is refused before any export work is
    // done.
    RefuseOutputOntoMember(s.Session.Set(), *out);
    const WadObjectSet& wad = s.Session.Wad();
    GltfExportOptions options;
    options.SetName = FileNameOf(cl.Positionals[0]);
    // s.Object is already range-checked by ObjectArgument in Select, so it indexes Moveables
    // directly.
    const int32_t objectID = wad.Moveables[static_cast<size_t>(s.Object)].ObjectID();
    options.MoveableName = Utf8Name(s.Names.DisplayName(objectID));
    if (const std::optional<std::string> skin = cl.Value("skin"))
        options.Skin = ObjectArgument(*skin, wad);
    if (const std::optional<std::string> anims = cl.Value("anims")) {
        // With no animations the range error would read "0 to -1", so this case gets its own
        // message first.
        if (s.Session.Work().NumWorkAnims == 0) throw UsageError("the moveable has no animations");
        options.Positions = ParsePositions(*anims, s.Session.Work().NumWorkAnims);
    }
    // The whole .glb is built in memory first, so --out is written only once ExportGltf has
    // succeeded.
    Bytes glb;
    std::string problem;
    if (!ExportGltf(wad, s.Object, s.Session.Work(), options, glb, problem))
        throw FileFailure(cl.Positionals[0], problem);
    FileError err;
    if (!WriteFileAtomically(
            *out, [&](ByteSink& sink) { return WriteBytes(sink, glb); }, err))
        throw FailureFrom(err, *out);
    return kExitOk;
#endif
}

int RunImportGltf(const CommandLine& cl) {
    const std::optional<std::string> out = cl.Value("out");
    // All option checks come before the build check, so usage errors are reported the same way in
    // every build.
    if (!out || out->empty()) throw UsageError("--out OUT is required");
    const std::optional<std::string> map = cl.Value("map");
    if (map && map->empty()) throw UsageError("--map needs a file name");
    if (cl.Has("at") && cl.Has("replace")) throw UsageError("--at and --replace exclude each other");
#ifdef TESSIVANE_NO_GLTF
    // Positionals[2] is FILE.glb. RunCommand has already checked that three positionals were
    // given.
    throw FileFailure(cl.Positionals[2], "this build cannot read glTF files");
#else
    // Parses --at and --redirect as 0 to 32767. An absent option gives nullopt, so the request can
    // tell "not given" from position 0.
    auto position = [&](const char* option) -> std::optional<int32_t> {
        const std::optional<std::string> text = cl.Value(option);
        if (!text) return std::nullopt;
        const std::optional<int64_t> v = ParseWholeNumber(*text, 0, 32767);
        if (!v)
            throw UsageError(std::string("--") + option + " takes a position from 0, not \"" +
                             *text + "\"");
        return static_cast<int32_t>(*v);
    };
    GltfImportRequest request;
    // These are positions in the file's own animation order. They are not range-checked here,
    // because the count is known only once the file is read.
    if (const std::optional<std::string> list = cl.Value("anims"))
        request.Animations = ParsePositionList("--anims", *list);
    request.At = position("at");
    request.Replace = cl.Has("replace");
    request.Redirect = position("redirect");
    Catalogue names;
    SetSession session;
    // The catalogue is needed, and loaded, only when OBJECT is given as a name. LoadInputs also
    // loads it when --catalogue is present.
    LoadInputs(cl, !IsWholeNumber(cl.Positionals[1]), names, session);
    const int32_t object = ObjectArgument(cl.Positionals[1], session.Wad(), &names);
    GltfResult r;
    // The lambda's return value tells EditTables whether the edit succeeded. r is captured by
    // reference so the problem text and the renumbering remain available afterwards.
    session.EditTables("Import glTF", [&](WadObjectSet& wad) {
        r = ImportGltfFile(wad, object, cl.Positionals[2], request);
        return r.Ok;
    });
    // Thrown before SaveSet, so a failed import writes no file.
    if (!r.Ok) throw FileFailure(cl.Positionals[2], r.Problem);
    SaveSet(*out, session);
    // The map is written only after the set has been saved, from the renumbering that the import
    // recorded.
    if (map) {
        const std::string json = RenumberingJson(r.Table.Renumbering);
        FileError err;
        if (!WriteFileAtomically(
                *map, [&](ByteSink& sink) { return sink.Write(json.data(), json.size()); }, err))
            throw FailureFrom(err, *map);
    }
    return kExitOk;
#endif
}
