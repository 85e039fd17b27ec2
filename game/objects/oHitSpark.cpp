// oHitSpark: a red spark flying out of a card that took damage, pointing along its flight.
#include "engine/script/knl/knl.h"
#include "game/objects/particle_family.h"

using namespace knl;

namespace {
Var move{"move"}, moveSpd{"moveSpd"}, scaleTimer{"scaleTimer"}, scale{"scale"}, scaleRate{"scaleRate"};
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, blend{"blend"}, image_blend{"image_blend"};
Var depth{"depth"};
Fn use_tdmc{"use_tdmc"};
Fn random_range{"random_range"};
Fn irandom_range{"irandom_range"};
} // namespace

// Create: its own movement struct, full size for five steps, then an eighth of its size a step.
KNL_EVENT(oHitSpark, Create, 0)
{
    f[move] = use_tdmc(Value(), Value(), Value(), Value());
    f[moveSpd] = 4;
    f[scaleTimer] = 5;
    f[scale] = false;
    f[scaleRate] = 0.125;
    f[image_xscale] = random_range(1.25, 1.5);
    f[image_yscale] = f[image_xscale];
    f[blend] = 255;
    f[image_blend] = f[blend];
    f[depth] = irandom_range(-1, -8);
}

// Step: fly, face the flight, wait, shrink.
KNL_EVENT(oHitSpark, Step, 0) { game::particles::step(f, game::particles::Turn::FaceDirection); }
