// oStarbit: a small star hopping away from a card that starts a jump. Its height follows an
// animation curve and is only drawn (its y stays on the ground); each landing halves the next
// hop's speed, and from the first landing on it shrinks away.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {
Var image_index{"image_index"}, image_number{"image_number"}, move{"move"}, spdDir{"spdDir"}, z{"z"};
Var jumpDistance{"jumpDistance"}, jumpSpd{"jumpSpd"}, jumpCurve{"jumpCurve"}, jumpPercent{"jumpPercent"};
Var jumpPosition{"jumpPosition"}, bounceCount{"bounceCount"}, scale{"scale"}, scaleRate{"scaleRate"};
Var depth{"depth"}, direction{"direction"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Var sprite_index{"sprite_index"}, x{"x"}, y{"y"}, image_angle{"image_angle"}, image_blend{"image_blend"};
Var image_alpha{"image_alpha"};
Fn irandom{"irandom"};
Fn use_tdmc{"use_tdmc"};
Fn animcurve_get_channel{"animcurve_get_channel"};
Fn animcurve_channel_evaluate{"animcurve_channel_evaluate"};
Fn instance_destroy{"instance_destroy"};
Fn draw_sprite_ext{"draw_sprite_ext"};
const Value k_hop = knl_asset::curve::curveHop;
} // namespace

// Create: a random frame (the top value wraps to frame 0), its movement struct, and the first
// hop's curve.
KNL_EVENT(oStarbit, Create, 0)
{
    f[image_index] = irandom(f[image_number]);
    f[move] = use_tdmc(Value(), Value(), Value(), Value());
    f[z] = 0;
    f[jumpDistance] = 50;
    f[jumpSpd] = Value(0.16) * f[jumpDistance];
    f[jumpCurve] = animcurve_get_channel(k_hop, "curve1_1");
    f[jumpPercent] = 0;
    f[bounceCount] = 1;
    f[scale] = false;
    f[scaleRate] = 0.05;
}

// Step: a twentieth of a hop. In the air it moves; on the ground it lands, starts the lower hop
// and does not move; once it has landed it shrinks, and it goes at a scale of nothing.
KNL_EVENT(oStarbit, Step, 0)
{
    f[depth] = -1;
    f[jumpPercent] += 0.05;
    f[jumpPosition] = animcurve_channel_evaluate(f[jumpCurve], f[jumpPercent]);
    f[z] = f[jumpPosition];
    if (Value(f[z]) > 0) {
        f[move][spdDir](f[jumpSpd] * 0.4 / f[bounceCount], f[direction]);
    } else {
        f[scale] = true;
        f[bounceCount] += 1;
        f[jumpPercent] = 0;
        f[jumpCurve] = animcurve_get_channel(k_hop, "curve1_1_1");
    }
    if (Value(f[scale]).truthy()) {
        f[image_xscale] -= f[scaleRate];
        f[image_yscale] = f[image_xscale];
    }
    if (Value(f[image_xscale]) <= 0) instance_destroy();
}

// Draw: the sprite z px above the ground.
KNL_EVENT(oStarbit, Draw, 0)
{
    draw_sprite_ext(f[sprite_index], f[image_index], f[x], f[y] - f[z], f[image_xscale], f[image_yscale],
                    f[image_angle], f[image_blend], f[image_alpha]);
}
