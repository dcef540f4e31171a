// libFuzzer target for the glTF import's reading of a .glb: any file is refused with a problem
// or read into animations whose keyframes fit their records; never a crash or a read outside
// the file. The skeleton is made to fit the file's own joint count, so that a mutated file gets
// past that check and into its animations.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gltf/gltf.h"
#include "gltf/json_in.h"

namespace {

void Abort(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The joints of the file's first skin, or 1 where it has none that can be read.
size_t JointsOf(const Bytes& glb) {
    if (glb.size() < 20) return 1;
    uint32_t length = 0;
    std::memcpy(&length, glb.data() + 12, 4);
    if (length > glb.size() - 20) return 1;
    JsonIn doc;
    std::string problem;
    if (!doc.Read(std::string_view(reinterpret_cast<const char*>(glb.data()) + 20, length),
                  problem))
        return 1;
    const std::vector<JsonRef> skins = doc.Root().Get("skins").Items();
    return skins.empty() ? 1
                         : std::min<size_t>(std::max<size_t>(skins[0].Get("joints").Size(), 1), 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes glb(data, data + size);
    PreviewModel model;
    model.Meshes.resize(JointsOf(glb));
    model.Links.resize(model.Meshes.size() - 1);
    std::vector<GltfAnimation> out;
    std::string problem;
    if (!DecodeGltf(glb, model, out, problem)) {
        if (problem.empty()) Abort("a refusal without a problem");
        if (!out.empty()) Abort("a refusal filled the output");
        return 0;
    }
    std::vector<GltfAnimation> again;
    if (!DecodeGltf(glb, model, again, problem) || again.size() != out.size())
        Abort("the same file read twice reads differently");
    for (const GltfAnimation& g : out) {
        if (size_t(g.Anim.KeyframeWordCount) != g.Anim.KeyframeWords.size())
            Abort("a word count that is not the words held");
        if (g.Anim.Animation.KeyframeSize() == 0 && g.Anim.KeyframeWords.size() > 255)
            Abort("keyframe words without a keyframe size");
    }
    return 0;
}
