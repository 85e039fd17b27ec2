// oSmoke: a grey puff round a card or a moving board wall, spinning as it drifts and shrinks.
#include "engine/script/knl/knl.h"
#include "game/objects/particle_family.h"

using namespace knl;

namespace {
Var move{"move"}, moveSpd{"moveSpd"}, scaleTimer{"scaleTimer"}, scale{"scale"}, scaleRate{"scaleRate"};
Var rotateSpd{"rotateSpd"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, blend{"blend"};
Var image_blend{"image_blend"}, depth{"depth"};
Fn use_tdmc{"use_tdmc"};
Fn random_range{"random_range"};
Fn irandom_range{"irandom_range"};
Fn choose{"choose"};
Fn merge_color{"merge_color"};
} // namespace

// Create: slower and larger than a spark, a random spin, a grey between light and dark.
KNL_EVENT(oSmoke, Create, 0)
{
    f[move] = use_tdmc(Value(), Value(), Value(), Value());
    f[moveSpd] = 2.25;
    f[scaleTimer] = 5;
    f[scale] = false;
    f[scaleRate] = 0.08;
    f[rotateSpd] = choose(-2, 2);
    f[image_xscale] = random_range(2.2, 2.5);
    f[image_yscale] = f[image_xscale];
    f[blend] = merge_color(c_white, 0, random_range(0.1, 0.6));
    f[image_blend] = f[blend];
    f[depth] = irandom_range(-1, -8);
}

// Step: fly, spin, wait, shrink.
KNL_EVENT(oSmoke, Step, 0) { game::particles::step(f, game::particles::Turn::Spin); }
