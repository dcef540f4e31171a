#include "preview/render.h"

#include <algorithm>
#include <limits>

void Image::Resize(int32_t w, int32_t h) {
    Width = std::max(1, w);
    Height = std::max(1, h);
    const size_t n = static_cast<size_t>(Width) * static_cast<size_t>(Height);
    Pixels.resize(n);
    Depth.resize(n);
}

void Image::Clear(uint32_t colour) {
    std::fill(Pixels.begin(), Pixels.end(), colour);
    std::fill(Depth.begin(), Depth.end(), std::numeric_limits<float>::infinity());
}

void RenderPose(Image& image, const PreviewModel&, const PreviewTextures&, const Pose&, const Box&,
                const RenderOptions& options) {
    image.Clear(options.Background);
}
