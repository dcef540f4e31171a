#include "anim/working.h"
#include "ui/PreviewScenes.h"

#include "preview/pose.h"
#include "preview/render.h"

namespace {

PreviewScene Note(const char* text) {
    PreviewScene scene;
    scene.Note = QLatin1String(text);
    return scene;
}

// Decodes what the moveable needs and the set's pages, once each.
void Refresh(PreviewModels& models, const WadObjectSet& wad, int32_t object) {
    if (!models.Textures) {
        models.Textures = std::make_shared<const PreviewTextures>(DecodeTextures(wad));
    }
    if (models.Object != object) {
        models.Object = object;
        models.Model = std::make_shared<const PreviewModel>(DecodeModel(wad, object));
    }
}

}  // namespace

PreviewScene AnimationScene(PreviewModels& models, int load, const WadObjectSet& wad,
                            const WorkingSet& ws, int32_t p) {
    if (models.Load != load) {
        // Another set: what was decoded of the last one goes.
        models = PreviewModels{};
        models.Load = load;
    }
    const int32_t object = ws.CurObject - 1;
    if (object < 0) return Note("No moveable selected");
    Refresh(models, wad, object);
    if (models.Model->Empty()) return Note("No meshes to show");
    // Its meshes in their bind pose would look like an animation that does nothing.
    if (ws.NumWorkAnims <= 0) return Note("No animations");

    // A copy: the scene stays whole whatever later happens to the working set.
    const WorkAnimation* w = WorkAnimAt(ws, p);
    auto anim = std::make_shared<const WorkAnimation>(w ? *w : WorkAnimation{});
    auto image = std::make_shared<Image>();

    PreviewScene scene;
    scene.Frames = PlayedFrames(anim->Animation);
    // Decoding, posing and drawing stay within the preview's limits, so a hostile set costs no
    // more than a large real one; the user hears that part of the moveable is left out.
    if (models.Model->Cut) scene.Caveat = QLatin1String("too large: only part is shown");
    scene.Draw = [model = models.Model, textures = models.Textures, anim, image](
                     int frame, const PreviewView& view, QSize size) {
        image->Resize(size.width(), size.height());
        RenderOptions options;
        options.View = Camera{view.Yaw, view.Pitch, view.Zoom};
        options.Shade = view.Textured ? Shading::Textured : Shading::Flat;
        // The keyframe's box: a figure that travels far stays as large as the view allows.
        RenderPose(*image, *model, *textures, PoseAt(*model, *anim, frame),
                   KeyframeBox(*model, *anim, frame), options);
        return QImage(reinterpret_cast<const uchar*>(image->Pixels.data()), image->Width,
                      image->Height, image->Width * 4, QImage::Format_RGBA8888)
            .copy();
    };
    return scene;
}
