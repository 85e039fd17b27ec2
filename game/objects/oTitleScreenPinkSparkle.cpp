// oTitleScreenPinkSparkle: a pink sparkle of the title room. It drifts up and a little to the
// right, spins and shrinks, swells and flashes on every beat of the title music, and is put back
// below the view with a new look once it has shrunk away or left the top of the view.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace sprite = knl_asset::sprite;

Var sprite_index{"sprite_index"}, depth{"depth"}, image_alpha{"image_alpha"}, image_xscale{"image_xscale"};
Var image_yscale{"image_yscale"}, image_angle{"image_angle"}, direction{"direction"}, speed{"speed"};
Var x{"x"}, y{"y"};
Var rotate{"rotate"}, shrinkRate{"shrinkRate"}, target_scale{"target_scale"}, scale_offset{"scale_offset"};
Var alpha_target{"alpha_target"}, music_pulse{"music_pulse"};

Fn choose{"choose"}, random_range{"random_range"}, smooth_approach{"smooth_approach"}, instance_exists{"instance_exists"};
Fn view_get_camera{"view_get_camera"}, camera_get_view_x{"camera_get_view_x"}, camera_get_view_y{"camera_get_view_y"};
Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};

const Value k_music = knl_asset::object::oMusic;

// The random look a sparkle starts with and takes again at every respawn.
void new_look(Frame& f)
{
    f[sprite_index] = choose(Value(sprite::sSparkle1), Value(sprite::sSparkle2));
    f[image_alpha] = random_range(0.7, 0.85);
    f[image_xscale] = choose(0.5, 0.75, 0.9, 1, 1.5, 2);
    f[image_yscale] = Value(f[image_xscale]);
    f[direction] = random_range(70, 80);
}

} // namespace

KNL_EVENT(oTitleScreenPinkSparkle, Create, 0)
{
    new_look(f);
    f[depth] = -100;
    f[speed] = 1.5;
    f[rotate] = choose(1, -1);
    f[shrinkRate] = 0.0015;
    f[target_scale] = Value(f[image_xscale]);
    f[scale_offset] = 0;
    f[alpha_target] = Value(f[image_alpha]);
}

// Step: shrink, pulse on the beat, spin, and ease the alpha back.
KNL_EVENT(oTitleScreenPinkSparkle, Step, 0)
{
    if (f[target_scale] > 0) {
        f[target_scale] -= f[shrinkRate];
        if (instance_exists(k_music).truthy() && Value(k_music[music_pulse]).truthy()) {
            f[scale_offset] = 0.05;
            f[image_alpha] = 1;
        }
        f[scale_offset] = smooth_approach(f[scale_offset], 0, 0.1);
        f[image_xscale] = f[target_scale] + f[scale_offset];
    } else {
        // Spent: thrown far above the view, where the Outside View 0 event respawns it.
        f[y] -= 1000;
    }
    f[image_angle] += f[rotate];
    f[image_yscale] = Value(f[image_xscale]);
    f[image_alpha] = smooth_approach(f[image_alpha], f[alpha_target], 0.1);
}

// Outside view 0: only a sparkle more than 300 pixels above the view comes back, below it,
// keeping its spin angle and its pulse.
KNL_EVENT(oTitleScreenPinkSparkle, Other, 40)
{
    constexpr double buffer = 200;
    const Value camera = view_get_camera(0);
    const Value view_x = camera_get_view_x(camera);
    const Value view_y = camera_get_view_y(camera);
    if (!(f[y] < view_y - buffer * 1.5)) return;
    f[x] = random_range(view_x - buffer * 3, view_x + display_get_gui_width() + buffer);
    f[y] = view_y + display_get_gui_height() + buffer + random_range(30, 40);
    new_look(f);
    f[alpha_target] = Value(f[image_alpha]);
    f[target_scale] = Value(f[image_xscale]);
    f[rotate] = choose(1, -1);
}
