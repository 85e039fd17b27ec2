// Rules every board decoration shares (see environment_decoration.h).
#include "game/objects/environment_decoration.h"

#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace game::environment {

namespace {

Var x{"x"}, y{"y"}, room{"room"}, current_time{"current_time"};
Var sprite_width{"sprite_width"}, sprite_height{"sprite_height"}, image_index{"image_index"};
Var image_number{"image_number"}, image_xscale{"image_xscale"}, image_blend{"image_blend"};
Var depth{"depth"}, image_yscale{"image_yscale"};
Var chance{"chance"}, animate{"animate"}, xSkew{"xSkew"}, xSkewAmount{"xSkewAmount"}, skewLength{"skewLength"};

Fn collision_point{"collision_point"};
Fn instance_destroy{"instance_destroy"};
Fn draw_sprite_pos{"draw_sprite_pos"};
Fn distance_to_object{"distance_to_object"};
Fn random{"random"};
Fn irandom{"irandom"};
Fn irandom_range{"irandom_range"};
Fn random_range{"random_range"};
Fn choose{"choose"};
Fn merge_colour{"merge_colour"};
Fn wave{"wave"};
Fn draw_self{"draw_self"};

const Value k_playable = knl_asset::object::oPlayableSpace;
const Value k_board_room = knl_asset::room::Main;
const Value k_title_room = knl_asset::room::Title;

bool on_playable(Frame& f, const Value& px) { return collision_point(px, f[y], k_playable, false, false).truthy(); }

} // namespace

// if ((room == Main && current_time % 10 == 0 && collision_point(x + sprite_width * 0.5, y,
//      oPlayableSpace, false, false)) || collision_point(x - sprite_width * 0.5, y, ...))
//     instance_destroy();
void foot_line_removal_test(Frame& f)
{
    const Value half = f[sprite_width] * 0.5;
    const bool right = f[room] == k_board_room && Value(f[current_time]) % 10 == 0 && on_playable(f, f[x] + half);
    if (right || on_playable(f, f[x] - half)) instance_destroy();
}

// draw_sprite_pos(sprite, image_index, x + w/2 + xSkew, y - h, x - w/2 + xSkew, y - h,
//                 x - w/2, bottom_y, x + w/2, bottom_y, 1);
void draw_skewed_quad(Frame& f, const Value& sprite, const Value& bottom_y)
{
    const Value half = f[sprite_width] * 0.5;
    const Value top = f[y] - f[sprite_height];
    const Value skew = f[xSkew];
    draw_sprite_pos(sprite, f[image_index], f[x] + half + skew, top, f[x] - half + skew, top, f[x] - half, bottom_y,
                    f[x] + half, bottom_y, 1);
}

void create_swaying(Frame& f, double default_chance, double far_chance, double sway_amount)
{
    f[chance] = default_chance;
    if (f[room] == k_title_room) f[chance] = 100;
    // Each distance is measured afresh, and a later rule overrides an earlier one.
    if (f[room] == k_board_room && distance_to_object(k_playable) > 1000) f[chance] = far_chance;
    if (f[room] == k_board_room && distance_to_object(k_playable) > 2000) f[chance] = 5;
    if (f[room] == k_board_room && distance_to_object(k_playable) > 4000) f[chance] = 0;
    f[animate] = random(100) - f[chance] < 0;
    f[depth] = -f[y];
    f[image_index] = irandom(f[image_number] - 1);
    f[image_xscale] = choose(1, -1);
    const Value t = random_range(0.1, 0.5);
    f[image_blend] = merge_colour(c_white, 1838364, t);
    f[xSkew] = 0;
    f[xSkewAmount] = sway_amount;
    f[skewLength] = irandom_range(5, 7);
}

// if (animate) xSkew = wave(-xSkewAmount, xSkewAmount, skewLength, 0);
void sway(Frame& f)
{
    if (Value(f[animate]).truthy()) f[xSkew] = wave(-f[xSkewAmount], f[xSkewAmount], f[skewLength], 0);
}

void create_still(Frame& f, StillLook look)
{
    f[depth] = -f[y];
    if (look.random_frame) f[image_index] = irandom(f[image_number] - 1);
    f[image_xscale] = choose(1, -1);
    if (look.random_height) f[image_yscale] = random_range(0.7, 1.2);
}

void draw_still(Frame& f)
{
    draw_self();
    foot_line_removal_test(f);
}

} // namespace game::environment
