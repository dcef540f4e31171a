// libFuzzer target for the .wad reader and writer, and the preview's decoders over what it
// reads: every moveable's model and animations posed and drawn into a small image.

#include <algorithm>

#include "anim/load.h"
#include "anim/working.h"
#include "model/wad.h"
#include "preview/render.h"
#include "roundtrip.h"

namespace {

// At most 4 moveables, and at most 4 animations of each, are posed per input.
constexpr int32_t kMoveablesDrawn = 4;
constexpr int32_t kAnimationsDrawn = 4;

void DrawPreviews(const uint8_t* data, size_t size) {
    WadObjectSet wad;
    FileError err;
    // A file that does not parse draws nothing here; the round trip below still runs on it.
    if (!ParseWAD(ByteSpan{data, size}, wad, err)) return;
    const PreviewTextures textures = DecodeTextures(wad);
    Image image;
    image.Resize(32, 24);
    const int32_t moveables = std::min<int32_t>(wad.NumMoveables, kMoveablesDrawn);
    // The header's count and the moveables actually held both bound the loop, since a mutated file
    // can make them disagree.
    for (int32_t m = 0; m < moveables && static_cast<size_t>(m) < wad.Moveables.size(); ++m) {
        const PreviewModel model = DecodeModel(wad, m);
        WorkingSet ws;
        LoadAnimations(ws, wad, m, SampleToInfoTable{}, SoundNameTable{});
        for (int32_t p = 0; p < std::min(ws.NumWorkAnims, kAnimationsDrawn); ++p) {
            const WorkAnimation* w = WorkAnimAt(ws, p);
            if (w == nullptr) break;
            const Box box = AnimationBox(model, *w);
            const int32_t frames = PlayedFrames(w->Animation);
            // Poses the first, middle and last played frame; where PlayedFrames gives 0, all three
            // are frame 0.
            for (const int32_t f : {0, frames / 2, frames})
                RenderPose(image, model, textures, PoseAt(model, *w, f), box, RenderOptions{});
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Drawing only has to finish without a crash; the result comes from the round trip.
    DrawPreviews(data, size);
    return CheckRoundTrip<WadObjectSet>(data, size, ParseWAD, WriteWAD);
}
