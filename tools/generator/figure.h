#pragma once

// Walking figures for generated sets: box meshes on a fifteen-mesh skeleton, a textured page,
// and keyframes whose stored boxes are exactly those of the posed meshes.

#include <cstdint>

#include "model/wad.h"

constexpr int32_t kFigureMeshes = 15;

// Replaces the texture page and samples, meshes, mesh pointers and links of wad with one
// figure that every moveable with animations uses (the others get no meshes), and rewrites every
// animation's keyframes as a walk cycle (FrameRate, KeyframeSize and KeyframeOffset follow). detail
// (1 or more) splits each box face into detail x detail quads. Without withPage the samples stay
// but the page is left out.
void GiveFigures(WadObjectSet& wad, int32_t detail, bool withPage = true);
