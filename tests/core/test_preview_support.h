#pragma once

// Hand-built models and working animations for the preview's tests.

#include <gtest/gtest.h>

#include <vector>

#include "anim/working.h"
#include "preview/model.h"
#include "preview/pose.h"

namespace previewtest {

// A model of n meshes, each a single vertex at its origin, hung by the given links.
inline PreviewModel PointModel(size_t n, const std::vector<SkeletonLink>& links) {
    PreviewModel m;
    m.Moveable = 0;
    m.MeshSource = 0;
    m.Meshes.resize(n);
    for (Mesh& mesh : m.Meshes) mesh.Vertices.push_back(MeshVertex{});
    m.Links = links;
    return m;
}

// A working animation of the given frames and rate whose keyframes are the given slots of
// slotSize words (each slot: box, offset, rotation words; padded with zeros).
inline WorkAnimation KeyframedAnimation(int32_t frames, uint8_t rate, uint8_t slotSize,
                                        const std::vector<std::vector<int16_t>>& slots) {
    WorkAnimation w;
    w.Animation.SetFrameStart(7);  // frames count from FrameStart, whatever it is
    w.Animation.SetFrameEnd(static_cast<int16_t>(7 + frames - 1));
    w.Animation.Bytes[4] = rate;
    w.Animation.Bytes[5] = slotSize;
    for (std::vector<int16_t> slot : slots) {
        slot.resize(slotSize);
        w.KeyframeWords.insert(w.KeyframeWords.end(), slot.begin(), slot.end());
    }
    w.KeyframeWordCount = static_cast<int32_t>(w.KeyframeWords.size());
    return w;
}

inline void ExpectMatrix(const Matrix34& got, const std::array<double, 12>& want,
                         const std::string& what) {
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(got.M[i], want[i], 1e-9) << what << " [" << i << "]";
}

}  // namespace previewtest
