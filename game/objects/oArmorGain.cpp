// oArmorGain: the chaos witch's daily armour top-up shown on her card. The sprite (drawn by the
// engine) shows large, shrinks to 1.25, a sparkle burst plays once on the witch card, and after
// its wait it shrinks away and the instance ends; it follows its card, and ends with it.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, z{"z"}, depth{"depth"}, origin{"origin"}, image_xscale{"image_xscale"};
Var image_yscale{"image_yscale"}, destroyTimer{"destroyTimer"}, scaleRate{"scaleRate"}, sparkle{"sparkle"};
Var witchCard{"witchCard"};

Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};
Fn sparkle_effect{"sparkle_effect"};

} // namespace

KNL_EVENT(oArmorGain, Create, 0)
{
    f[destroyTimer] = 50;
    f[scaleRate] = 0.05;
    f[image_xscale] = 1.75;
    f[image_yscale] = f[image_xscale];
    f[sparkle] = true;
}

// A destroyed effect still finishes the step.
KNL_EVENT(oArmorGain, Step, 0)
{
    if (f[image_xscale] > 1.25) {
        f[image_xscale] = f[image_xscale] - f[scaleRate];
    } else if (Value(f[sparkle]).truthy()) {
        // The burst plays on the witch card, whatever card the effect follows.
        With(global[witchCard], [&] { sparkle_effect(8, 0.8, false); });
        f[sparkle] = false;
    }
    if (f[destroyTimer] > 0) {
        f[destroyTimer] = f[destroyTimer] - 1;
    } else {
        f[image_xscale] = f[image_xscale] - 2 * f[scaleRate];
        if (f[image_xscale] <= 0) instance_destroy();
    }
    f[image_yscale] = f[image_xscale];
    const Value card = f[origin];
    if (instance_exists(card).truthy()) {
        f[x] = card[x];
        f[y] = card[y] - card[z];
        f[depth] = card[depth] - 1;
    } else {
        instance_destroy();
    }
}
