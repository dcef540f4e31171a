// gltf: a moveable and its animations out to a binary glTF file.

#include "commands.h"
#ifndef TESSIVANE_NO_GLTF
#include "catalogue/codepage.h"
#include "gltf/gltf.h"

namespace {

// "0,3,7-9": list positions in the order given, each below count.
std::vector<int32_t> ParsePositions(const std::string& text, int32_t count) {
    std::vector<int32_t> out;
    size_t start = 0;
    const auto bad = [&]() {
        return UsageError("--anims takes positions and ranges such as 0,3,7-9 (0 to " +
                          std::to_string(count - 1) + "), not \"" + text + "\"");
    };
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        const size_t dash = item.find('-', 1);
        const auto first = ParseWholeNumber(item.substr(0, dash), 0, count - 1);
        const auto last =
            dash == std::string::npos ? first : ParseWholeNumber(item.substr(dash + 1), 0, count - 1);
        if (!first || !last || *last < *first) throw bad();
        for (int64_t p = *first; p <= *last; ++p) out.push_back(static_cast<int32_t>(p));
        start = comma + 1;
    }
    return out;
}

std::string Utf8Name(const std::string& windows1252) {
    std::string out;
    for (char c : windows1252) AppendUtf8(out, Windows1252CodePoint(static_cast<uint8_t>(c)));
    return out;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace
#endif

int RunGltf(const CommandLine& cl) {
    const std::optional<std::string> out = cl.Value("out");
    if (!out || out->empty()) throw UsageError("--out FILE.glb is required");
#ifdef TESSIVANE_NO_GLTF
    throw FileFailure(*out, "this build cannot write glTF files");
#else
    Selection s;
    Select(cl, true, s);
    const WadObjectSet& wad = s.Loaded.Set.WadData;
    GltfExportOptions options;
    options.SetName = FileNameOf(cl.Positionals[0]);
    const int32_t objectID = wad.Moveables[static_cast<size_t>(s.Object)].ObjectID();
    options.MoveableName = Utf8Name(s.Names.DisplayName(objectID));
    if (const std::optional<std::string> skin = cl.Value("skin"))
        options.Skin = ObjectArgument(*skin, wad);
    if (const std::optional<std::string> anims = cl.Value("anims")) {
        if (s.Work.NumWorkAnims == 0) throw UsageError("the moveable has no animations");
        options.Positions = ParsePositions(*anims, s.Work.NumWorkAnims);
    }
    Bytes glb;
    std::string problem;
    if (!ExportGltf(wad, s.Object, s.Work, options, glb, problem))
        throw FileFailure(cl.Positionals[0], problem);
    FileError err;
    if (!WriteFileAtomically(
            *out, [&](ByteSink& sink) { return WriteBytes(sink, glb); }, err))
        throw FailureFrom(err, *out);
    return kExitOk;
#endif
}
