// Script file card_helpers, card effects: the ring of effect instances thrown out from a card
// (burst_effect), the rising puffs, flash and spell circle of a sparkle (sparkle_effect), and the
// animated ribbon drawn from a card to each card it is linked with (link_connections_effect).
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"}, x{"x"}, y{"y"};
Var direction{"direction"}, sprite_index{"sprite_index"}, image_blend{"image_blend"};
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Var moveSpd{"moveSpd"}, scaleRate{"scaleRate"}, origin{"origin"};
Var celestialSurface1{"celestialSurface1"}, scrollX{"scrollX"};

Fn instance_exists{"instance_exists"};
Fn instance_number{"instance_number"};
Fn instance_create_layer{"instance_create_layer"};
Fn sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"};
Fn random_range{"random_range"};
Fn lengthdir_x{"lengthdir_x"};
Fn lengthdir_y{"lengthdir_y"};
Fn point_direction{"point_direction"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn surface_exists{"surface_exists"};
Fn surface_create{"surface_create"};
Fn surface_set_target{"surface_set_target"};
Fn surface_reset_target{"surface_reset_target"};
Fn surface_get_texture{"surface_get_texture"};
Fn draw_clear_alpha{"draw_clear_alpha"};
Fn draw_sprite_tiled_ext{"draw_sprite_tiled_ext"};
Fn draw_sprite_tiled{"draw_sprite_tiled"};
Fn draw_arc{"draw_arc"};
Fn get_timer{"get_timer"};

namespace sprite = knl_asset::sprite;
namespace object = knl_asset::object;

// A ring never grows an object's live instances past this many.
constexpr int k_instance_cap = 500;

// The ellipse a ring lies on: the card's size, or the larger end-of-day card while the end of
// the day is shown; a scale of 0.5 puts the ring on the card's edge.
struct Ellipse {
    Value half_width, half_height;
};

Ellipse ring_ellipse(const Value& scale)
{
    const Value measure = instance_exists(object::oEndOfDay).truthy() ? Value(sprite::sWitchCelestial)
                                                                       : Value(sprite::sCardMask);
    return {sprite_get_width(measure) * scale * 0.5, sprite_get_height(measure) * scale * 0.5};
}

// Makes count instances of the object round the card, evenly spread with a jitter of 20 degrees
// each way, and runs `dress` on each as self with the card as other and the spawn point given.
template <class Dress>
void ring(Frame& f, const Value& count, const Value& made, const Value& scale, Dress dress)
{
    const Ellipse e = ring_ellipse(scale);
    const Value cx = f[x], cy = f[y];
    for (Value i = 0; i < count; ++i) {
        const Value angle = Value(360) / count * i + random_range(-20, 20);
        const Value px = cx + lengthdir_x(e.half_width, angle);
        const Value py = cy + lengthdir_y(e.half_height, angle);
        const Value effect = instance_create_layer(px, py, "Instances", made);
        With(effect, [&] { dress(px, py); });
    }
}

} // namespace

// function burst_effect(count, object, scale, sprite = -1) {
//     if (instance_number(object) >= 500) exit;
//     <ring of object>: direction = point_direction(other.x, other.y, x, y);
//                       if (sprite != -1) sprite_index = sprite;
// }
KNL_SCRIPT(burst_effect)
{
    const Value count = f.arg(0), made = f.arg(1), scale = f.arg(2);
    Value sprite_arg = f.arg(3);
    if (sprite_arg.is_undefined()) sprite_arg = -1;
    if (instance_number(made) >= k_instance_cap) return f.ret();
    const Value cx = f[x], cy = f[y];
    ring(f, count, made, scale, [&](const Value& px, const Value& py) {
        f[direction] = point_direction(cx, cy, px, py);
        if (sprite_arg != -1) f[sprite_index] = sprite_arg;
    });
    return f.ret();
}

// function sparkle_effect(count, scale, circle = true) {
//     if (instance_number(oSmoke) < 500) <ring of oSmoke>: direction = 90; sprite_index = sSmokePuff;
//         image_blend = c_white; image_xscale = random_range(1.2, 1.5); image_yscale = image_xscale;
//         moveSpd = random_range(2.25, 3); scaleRate = random_range(0.05, 0.08);
//     with (instance_create_layer(x, y, "Instances", oCardFlash)) origin = other.id;
//     if (circle) with (instance_create_layer(x, y, "Instances", oSpellCircle)) origin = other.id;
// }
KNL_SCRIPT(sparkle_effect)
{
    const Value count = f.arg(0), scale = f.arg(1);
    Value circle = f.arg(2);
    if (circle.is_undefined()) circle = true;
    if (instance_number(object::oSmoke) < k_instance_cap) {
        ring(f, count, object::oSmoke, scale, [&](const Value&, const Value&) {
            f[direction] = 90;
            f[sprite_index] = sprite::sSmokePuff;
            f[image_blend] = c_white;
            f[image_xscale] = random_range(1.2, 1.5);
            f[image_yscale] = f[image_xscale];
            f[moveSpd] = random_range(2.25, 3);
            f[scaleRate] = random_range(0.05, 0.08);
        });
    }
    const Value card = f[id];
    const Value flash = instance_create_layer(f[x], f[y], "Instances", object::oCardFlash);
    With(flash, [&] { f[origin] = card; });
    if (circle.truthy()) {
        const Value spell_circle = instance_create_layer(f[x], f[y], "Instances", object::oSpellCircle);
        With(spell_circle, [&] { f[origin] = card; });
    }
    return f.ret();
}

// function link_connections_effect(list, colour) {
//     for (var i = 0; i < ds_list_size(list); i++) {
//         var linked = ds_list_find_value(list, i);
//         if (!instance_exists(linked) || linked == id) continue;
//         if (!surface_exists(celestialSurface1))
//             celestialSurface1 = surface_create(50, sprite_get_height(sLinkPatternHeight));
//         surface_set_target(celestialSurface1);
//         draw_clear_alpha(c_black, 0);
//         draw_sprite_tiled_ext(sLinkPattern, 0, scrollX, 0, 1, 1, colour, 1);
//         draw_sprite_tiled(sLinkPattern, 0, scrollX, 0);
//         surface_reset_target();
//         var tex = surface_get_texture(celestialSurface1);
//         draw_arc(x, y, linked.x, linked.y, c_white, tex, sprite_get_height(sLinkRibbon) * 0.5, 0, 20);
//         if (get_timer() mod 25 == 0)
//             with (instance_create_layer(x, y, "Instances", oCelestialSparkle))
//                 direction = point_direction(other.x, other.y, linked.x, linked.y);
//     }
//     scrollX += 0.1;
// }
KNL_SCRIPT(link_connections_effect)
{
    const Value list = f.arg(0), colour = f.arg(1);
    for (Value i = 0; i < ds_list_size(list); ++i) {
        const Value linked = ds_list_find_value(list, i);
        if (!instance_exists(linked).truthy() || linked == f[id]) continue;
        if (!surface_exists(f[celestialSurface1]).truthy())
            f[celestialSurface1] = surface_create(50, sprite_get_height(sprite::sLinkPatternHeight));

        surface_set_target(f[celestialSurface1]);
        draw_clear_alpha(c_black, 0);
        draw_sprite_tiled_ext(sprite::sLinkPattern, 0, f[scrollX], 0, 1, 1, colour, 1);
        draw_sprite_tiled(sprite::sLinkPattern, 0, f[scrollX], 0);
        surface_reset_target();

        const Value texture = surface_get_texture(f[celestialSurface1]);
        const Value lx = linked[x], ly = linked[y];
        draw_arc(f[x], f[y], lx, ly, c_white, texture, sprite_get_height(sprite::sLinkRibbon) * 0.5, 0, 20,
                 Value(), Value());
        if (get_timer() % 25 == 0) {
            const Value dir = point_direction(f[x], f[y], lx, ly);
            const Value sparkle = instance_create_layer(f[x], f[y], "Instances", object::oCelestialSparkle);
            With(sparkle, [&] { f[direction] = dir; });
        }
    }
    f[scrollX] += 0.1;
    return f.ret();
}
