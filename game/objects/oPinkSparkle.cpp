// oPinkSparkle: a sparkle rising over the board at the end of a day, speeding up as it shrinks;
// the engine's own motion carries it.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {
Var sprite_index{"sprite_index"}, depth{"depth"}, image_alpha{"image_alpha"}, image_xscale{"image_xscale"};
Var image_yscale{"image_yscale"}, direction{"direction"}, speed{"speed"}, speedMax{"speedMax"};
Var rotate{"rotate"}, shrinkRate{"shrinkRate"}, image_angle{"image_angle"};
Fn choose{"choose"};
Fn random_range{"random_range"};
Fn instance_destroy{"instance_destroy"};
namespace sprite = knl_asset::sprite;
} // namespace

// Create: one of two sparkles, faint, in front of the board, rising and leaning right.
KNL_EVENT(oPinkSparkle, Create, 0)
{
    f[sprite_index] = choose(sprite::sSparkle1, sprite::sSparkle2);
    f[depth] = -100;
    f[image_alpha] = random_range(0.6, 0.7);
    f[image_xscale] = choose(0.5, 0.75, 0.9, 1, 1.5, 2);
    f[image_yscale] = f[image_xscale];
    f[direction] = random_range(70, 80);
    f[speed] = 0.05;
    f[speedMax] = 3;
    f[rotate] = choose(2, -2);
    f[shrinkRate] = 0.015;
}

// Step: the height catches up with last step's width before the width shrinks, so it lags by
// one step; the speed grows by 5 % a step until it passes speedMax.
KNL_EVENT(oPinkSparkle, Step, 0)
{
    f[image_yscale] = f[image_xscale];
    if (Value(f[image_xscale]) > 0) f[image_xscale] -= f[shrinkRate];
    else instance_destroy();
    f[image_angle] += f[rotate];
    if (f[speed] < f[speedMax]) f[speed] += f[speed] * 0.05;
}
