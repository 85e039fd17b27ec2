// Drawing onto a surface of the running game and reading its pixels back: what a helper drew,
// compared with what a plain call draws, without a reference file.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/scenario/scenario.h"

namespace surface_pixels {

// A surface's pixels as 32-bit words, rows from the top.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint32_t> at;
    uint32_t operator()(int x, int y) const { return at[size_t(y) * size_t(w) + size_t(x)]; }
};

// `draw` run with a new w by h surface, cleared to transparent black, as the drawing target; the
// surface's pixels (saved through a buffer file named `file`). The surface is freed.
Pixels DrawOnSurface(scenario::Scenario& s, int w, int h, const char* file, const std::function<void()>& draw);

// Pixels whose channels differ by more than the tolerance; -1 when the sizes differ.
int Differing(const Pixels& a, const Pixels& b, int tolerance);
// Pixels with an alpha above zero.
int Covered(const Pixels& p);

// Every fourth pixel of a frame the window showed: enough to pin the layout of a screen without a
// full-size reference.
scenario::Image Quarter(const scenario::Image& frame);

} // namespace surface_pixels
