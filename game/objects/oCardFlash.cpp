// oCardFlash: a flash on a card that fades and grows a little, just in front of its card and at
// the card's raised position, until it has faded or the card is gone. The engine draws it.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, z{"z"}, depth{"depth"}, origin{"origin"}, alphaRate{"alphaRate"}, scaleRate{"scaleRate"};
Var image_alpha{"image_alpha"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};

Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};

} // namespace

KNL_EVENT(oCardFlash, Create, 0)
{
    f[alphaRate] = 0.075;
    f[scaleRate] = 0.008;
}

// A flash destroyed here still finishes this step; it is gone from the next frame.
KNL_EVENT(oCardFlash, Step, 0)
{
    if (f[image_alpha] <= 0) instance_destroy();
    else f[image_alpha] = f[image_alpha] - f[alphaRate];
    const Value card = f[origin];
    if (instance_exists(card).truthy()) {
        f[x] = card[x];
        f[y] = card[y] - card[z];
        f[depth] = card[depth] - 1;
    } else {
        instance_destroy();
    }
    f[image_xscale] = f[image_xscale] + f[scaleRate];
    f[image_yscale] = f[image_xscale];
}
