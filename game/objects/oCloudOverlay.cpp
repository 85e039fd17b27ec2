// oCloudOverlay: the near layer of cloud shadows over the board, drifting right by 0.5 px a step and jumping back one sprite
// width when it reaches the end; its image repeats after one width, so the jump does not show.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var spd{"spd"}, startX{"startX"}, endX{"endX"}, x{"x"}, sprite_width{"sprite_width"};
Fn draw_self{"draw_self"};
} // namespace

// Create: spd = 0.5; startX = x; endX = x + sprite_width;
KNL_EVENT(oCloudOverlay, Create, 0)
{
    f[spd] = 0.5;
    f[startX] = f[x];
    f[endX] = f[x] + f[sprite_width];
}

// Step: one step of drift, or, at the end, back to the start: a cycle lasts one sprite width's
// worth of steps and one more.
KNL_EVENT(oCloudOverlay, Step, 0)
{
    if (f[x] < f[endX]) f[x] += f[spd];
    else f[x] = f[startX];
}

// Draw: draw_self();
KNL_EVENT(oCloudOverlay, Draw, 0) { draw_self(); }
