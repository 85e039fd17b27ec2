// oPing: a short-lived marker on the board that grows outward from where it was made and fades
// out, leaving a trail of fading copies of itself behind. A red ping wearing the slot highlight
// grows faster the larger the board has grown, so it still reaches across an expanded board.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {
Var x{"x"}, y{"y"}, sprite_index{"sprite_index"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Var image_alpha{"image_alpha"}, image_blend{"image_blend"}, image_angle{"image_angle"};
Var scaleRate{"scaleRate"}, scaleRateStart{"scaleRateStart"}, fadeRate{"fadeRate"};
Var trailTimer{"trailTimer"}, trailTimerSet{"trailTimerSet"};
Var expansionsPerformed{"expansionsPerformed"};
Fn instance_destroy{"instance_destroy"};
Fn instance_create_layer{"instance_create_layer"};

const Value k_trail = knl_asset::object::oPingTrail;
const Value k_slot_highlight = knl_asset::sprite::sVoidBossAura;
// Red 216, green 57, blue 71, red in the low byte.
constexpr double k_red = 4667864;
} // namespace

KNL_EVENT(oPing, Create, 0)
{
    f[image_xscale] = 0.9;
    f[image_yscale] = f[image_xscale];
    f[scaleRate] = 0.12;
    f[scaleRateStart] = f[scaleRate];
    f[fadeRate] = 0.012;
    f[trailTimer] = 15;
    f[trailTimerSet] = f[trailTimer];
    f[image_blend] = k_red;
}

// Step: the growth rate by the board's size, fade (a spent ping still grows and may leave one
// last copy in the step it ends), growth, and a trail copy every sixteenth step.
KNL_EVENT(oPing, Step, 0)
{
    if (f[image_blend] != c_white && f[sprite_index] == k_slot_highlight)
        f[scaleRate] = f[scaleRateStart] * (1 + global[expansionsPerformed] * 0.1);
    if (f[image_alpha] > 0)
        f[image_alpha] -= f[fadeRate];
    else
        instance_destroy();
    f[image_xscale] += f[scaleRate];
    f[image_yscale] = f[image_xscale];
    if (f[trailTimer] > 0) {
        f[trailTimer] -= 1;
        return;
    }
    const Value trail = instance_create_layer(f[x], f[y], "Instances", k_trail);
    const Value scale = f[image_xscale], alpha = f[image_alpha], blend = f[image_blend];
    const Value sprite = f[sprite_index], angle = f[image_angle];
    With(trail, [&] {
        f[image_xscale] = scale;
        f[image_yscale] = f[image_xscale];
        f[image_alpha] = alpha * 1.5;
        f[image_blend] = blend;
        f[sprite_index] = sprite;
        f[image_angle] = angle;
    });
    f[trailTimer] = f[trailTimerSet];
}
