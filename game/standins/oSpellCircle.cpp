// Stand-in for the spell circle until it is written: a circle ends itself after its quarter of a
// second (15 steps), or as soon as the card it was made for is gone, so that the circles of
// sparkles and heals do not pile up on the board.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var origin{"origin"}, life{"life"};
Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};
constexpr int k_life_steps = 15;
} // namespace

KNL_EVENT(oSpellCircle, Create, 0)
{
    f[origin] = noone.number;
    f[life] = k_life_steps;
}

KNL_EVENT(oSpellCircle, Step, 0)
{
    f[life] -= 1;
    if (f[life] <= 0 || !instance_exists(f[origin]).truthy()) instance_destroy();
}
