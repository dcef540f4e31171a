#pragma once

// Sets whose preview would cost far more than their size: many mesh pointers naming one large
// mesh, and many texture samples each as large as a page. Small to build, for the tests and
// benchmarks of the preview's limits.

#include <cstdint>

#include "model/objectset.h"

// A generated figure set (two moveables, one page) whose moveable 0 has `pointers` meshes, all
// named by pointers to one mesh of `quads` quads (a 100-unit square, every quad the same).
ObjectSet SharedMeshSet(uint16_t pointers, uint16_t quads);

// A generated figure set with `samples` texture samples, each the whole of its one page.
ObjectSet WholePageSamplesSet(int32_t samples);
