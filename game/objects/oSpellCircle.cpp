// oSpellCircle: the short circle over a card that a sparkle or a heal shows: it fades and grows
// for a quarter of a second where it was made, kept drawn just in front of its card, and goes
// with the card.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var alphaRate{"alphaRate"}, scaleRate{"scaleRate"}, origin{"origin"}, image_alpha{"image_alpha"};
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, depth{"depth"};
Fn instance_exists{"instance_exists"}, instance_destroy{"instance_destroy"};
} // namespace

KNL_EVENT(oSpellCircle, Create, 0)
{
    f[alphaRate] = 0.075;
    f[scaleRate] = 0.02;
}

KNL_EVENT(oSpellCircle, Step, 0)
{
    if (f[image_alpha] > 0)
        f[image_alpha] -= f[alphaRate];
    else
        instance_destroy();
    f[image_xscale] += f[scaleRate];
    f[image_yscale] = Value(f[image_xscale]);
    const Value card = f[origin];
    if (instance_exists(card).truthy())
        f[depth] = card[depth] - 1;
    else
        instance_destroy();
}
