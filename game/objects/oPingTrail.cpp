// oPingTrail: one fading copy a ping leaves behind; it neither grows nor moves.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, image_alpha{"image_alpha"};
Var image_blend{"image_blend"}, fadeRate{"fadeRate"};
Fn instance_destroy{"instance_destroy"};
} // namespace

// Create: the ping that makes the copy overwrites the scales and the colour right after.
KNL_EVENT(oPingTrail, Create, 0)
{
    f[image_xscale] = 0.9;
    f[image_yscale] = f[image_xscale];
    f[fadeRate] = 0.025;
    f[image_blend] = 4667864;
}

KNL_EVENT(oPingTrail, Step, 0)
{
    if (f[image_alpha] > 0)
        f[image_alpha] -= f[fadeRate];
    else
        instance_destroy();
}
