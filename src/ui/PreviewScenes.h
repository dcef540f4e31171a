#pragma once

// The preview's scenes made from the core: the selected moveable's decoded model and the set's
// texture pages, kept while the set and the moveable stay, and the images of the renderer.

#include <memory>

#include "anim/working.h"
#include "model/wad.h"
#include "preview/model.h"
#include "ui/AnimPreview.h"

// What decoding gave for the loaded set and the selected moveable.
struct PreviewModels {
    int Load = -1;        // the set load the textures belong to
    int32_t Object = -1;  // the moveable the model is of
    std::shared_ptr<const PreviewTextures> Textures;
    std::shared_ptr<const PreviewModel> Model;
};

// The scene of the animation at list position p of ws's moveable (its bind pose when there is
// no such line), from what the working set holds. load counts the sets opened: a new one
// decodes afresh.
PreviewScene AnimationScene(PreviewModels& models, int load, const WadObjectSet& wad,
                            const WorkingSet& ws, int32_t p);
