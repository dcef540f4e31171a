#pragma once

// A software rasterizer: draws a posed model into an RGBA image with a depth buffer, from a
// camera that orbits the model and frames a box.

#include <array>
#include <cstdint>
#include <vector>

#include "preview/model.h"
#include "preview/pose.h"

// Pixels row by row, top row first, each PackRGBA (bytes R, G, B, A: QImage::Format_RGBA8888
// over Pixels.data() with a stride of Width x 4).
struct Image {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    std::vector<float> Depth;

    // Sizes the buffers (no allocation when the size is unchanged); w and h are at least 1.
    void Resize(int32_t w, int32_t h);
    // Fills every pixel with colour and the depth buffer with "far".
    void Clear(uint32_t colour);
    uint32_t At(int32_t x, int32_t y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// The texel coordinates (0..256 across a page) of each polygon corner from its texture word;
// a triangle fills the first three.
std::array<std::array<float, 2>, 4> CornerTexels(const MeshPolygon& p, const TextureRect& r);
// The texture sample a polygon's texture word names.
int32_t SampleIndex(const MeshPolygon& p);

enum class Shading { Textured, Flat };

// The orbit camera. Yaw 0 looks at the model's front (from +Z); positive yaw turns the camera
// to the model's right around the vertical axis; positive pitch looks from above. Zoom 1
// fits the framed box in the image; 2 shows it twice as large.
struct Camera {
    double YawDegrees = 0;
    double PitchDegrees = 15;
    double Zoom = 1;
};

constexpr uint32_t kPreviewBackground = PackRGBA(0x30, 0x38, 0x40);

struct RenderOptions {
    Camera View;
    Shading Shade = Shading::Textured;
    uint32_t Background = kPreviewBackground;
};

// The box the preview frames at frame f of w: the posed box of the keyframe that frame starts
// from (the bind pose's without keyframes), so that a figure whose animation travels far, or
// starts far from its origin, fills the view at every frame.
Box KeyframeBox(const PreviewModel& model, const WorkAnimation& w, int32_t f);

// What one picture cost, and whether it is whole.
struct RenderWork {
    size_t Polygons = 0;        // polygons drawn
    uint64_t PixelsTested = 0;  // pixels of the polygons' bounding boxes on the image
    // The polygons' boxes would have covered the image more than kRenderMaxCover times over,
    // and the polygons past that were left out.
    bool Cut = false;
};
// Real models cover the image a few times over; this keeps a hostile one (thousands of polygons
// each as large as the picture) to a bounded cost.
constexpr uint64_t kRenderMaxCover = 64;

// Clears image to the background and draws model in pose, framing box (usually the
// AnimationBox; an empty box frames the pose itself). Magenta texels and polygons whose
// texture sample is missing are handled so that nothing reads outside the pages.
RenderWork RenderPose(Image& image, const PreviewModel& model, const PreviewTextures& textures,
                      const Pose& pose, const Box& box, const RenderOptions& options);
