// oCelestialSparkle: a sparkle travelling from a card toward a linked card along their celestial
// link, spinning and shrinking; the engine's own motion carries it.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {
Var sprite_index{"sprite_index"}, speed{"speed"}, scaleRate{"scaleRate"}, rotateSpd{"rotateSpd"};
Var image_angle{"image_angle"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, depth{"depth"};
Fn choose{"choose"};
Fn irandom{"irandom"};
Fn instance_destroy{"instance_destroy"};
namespace sprite = knl_asset::sprite;
} // namespace

// Create: its own sprite one time in five, a cloud puff otherwise (the second three times as
// often as the first), a slow speed, a random start angle and size.
KNL_EVENT(oCelestialSparkle, Create, 0)
{
    f[sprite_index] = choose(f[sprite_index], sprite::sCloudPuff1, sprite::sCloudPuff2, sprite::sCloudPuff2,
                             sprite::sCloudPuff2);
    f[speed] = 0.75;
    f[scaleRate] = 0.008;
    f[rotateSpd] = 0.5;
    f[image_angle] = irandom(360);
    f[image_xscale] = choose(2, 2.5);
    f[image_yscale] = f[image_xscale];
}

// Step: spin clockwise, shrink, and go once the scale is below nothing.
KNL_EVENT(oCelestialSparkle, Step, 0)
{
    f[depth] = 0;
    f[image_angle] -= f[rotateSpd];
    f[image_xscale] -= f[scaleRate];
    f[image_yscale] = f[image_xscale];
    if (Value(f[image_xscale]) < 0) instance_destroy();
}
