// Script file menu_helpers, the pointer's hit tests, key labels and easing: whether the pointer
// is over an instance (in the room or on the GUI layer), over the familiar tracker's strip or
// over the heads-up display; a key's name drawn as the label of a key cap; and the easing step
// that closes a fixed part of the gap each frame.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/markup_text.h"
#include "game/text_colours.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, id{"id"}, mouse_x{"mouse_x"}, mouse_y{"mouse_y"}, image_angle{"image_angle"};
Var surfaceX1{"surfaceX1"}, surfaceX2{"surfaceX2"}, surfaceY2{"surfaceY2"};
Var transform{"transform"}, draw{"draw"};

Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"};
Fn device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn position_meeting{"position_meeting"};
Fn point_in_rectangle{"point_in_rectangle"};
Fn instance_exists{"instance_exists"};
Fn sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"};
Fn sign{"sign"};
Fn string{"string"};
Fn string_length{"string_length"};
Fn set_font_string{"set_font_string"};
Fn folio{"folio"};
Fn input_player_source_get{"input_player_source_get"};
Fn input_binding_get{"input_binding_get"};
Fn input_binding_get_name{"input_binding_get_name"};

namespace builtin {
Fn abs{"abs"};
}

const Value k_hud = knl_asset::object::oHUD;
const Value k_familiar_tracker = knl_asset::object::oFamiliarTracker;

// The target a hit test looks for: the one given, or the caller itself.
Value target_of(Frame& f) { return f.argc() > 0 && !f.arg(0).is_undefined() ? f.arg(0) : Value(f[id]); }

} // namespace

// function mouse_col(target = id): the pointer's room position on the target's mask.
KNL_SCRIPT(mouse_col)
{
    return f.ret(position_meeting(f[mouse_x], f[mouse_y], target_of(f)).truthy());
}

// function mouse_gui_col(target = id): the same at the pointer's GUI position.
KNL_SCRIPT(mouse_gui_col)
{
    return f.ret(position_meeting(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), target_of(f)).truthy());
}

// function mouse_col_familiar_tracker(): the pointer over the tracker's strip, one and a half
// entries high above its bottom edge, between its list's left and right edges.
KNL_SCRIPT(mouse_col_familiar_tracker)
{
    if (!instance_exists(k_familiar_tracker).truthy()) return f.ret(false);
    const Value x1 = k_familiar_tracker[surfaceX1], x2 = k_familiar_tracker[surfaceX2];
    const Value y2 = k_familiar_tracker[surfaceY2];
    const Value h = sprite_get_height(knl_asset::sprite::sTrackerEntry) * 1.5;
    return f.ret(point_in_rectangle(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), x1, y2 - h, x2, y2).truthy());
}

// function mouse_col_hud(): the pointer over the heads-up display: a rectangle 5% wider and 10%
// shorter than its panel, reaching left and up from the display's anchor.
KNL_SCRIPT(mouse_col_hud)
{
    const Value w = sprite_get_width(knl_asset::sprite::sHUDPanel);
    const Value h = sprite_get_height(knl_asset::sprite::sHUDPanel);
    if (!instance_exists(k_hud).truthy()) return f.ret(false);
    const Value ax = k_hud[x], ay = k_hud[y];
    return f.ret(
        point_in_rectangle(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), ax - w * 1.05, ay - h * 0.9, ax, ay)
            .truthy());
}

// function draw_keyboard_binding(verb, x, y): the name of the key bound to the verb (player 0,
// first alternate) centred on (x, y) in pink, narrowed for names longer than two characters;
// nothing while the player plays with a gamepad. The name is the player's choice of key, so it
// enters the markup as literal text.
KNL_SCRIPT(draw_keyboard_binding)
{
    if (input_player_source_get() == game::input_source::GAMEPAD) return f.ret();
    const Value name = input_binding_get_name(
        input_binding_get(f.arg(0), game::input_source::KEYBOARD_AND_MOUSE, Value(), Value()));
    const Value label = string(name);
    const Value text = Value("[") + set_font_string(knl_asset::font::fSmall) + "][fa_center][fa_middle]" +
                       game::k_small_pink + game::MarkupLiteral(label);
    const Value element = folio(text);
    Value xscale = 1, yscale = 0.9;
    if (string_length(label) > 2) xscale = yscale = 0.8;
    element[transform](xscale, yscale, f[image_angle]);
    element[draw](f.arg(1), f.arg(2));
    return f.ret();
}

// function smooth_approach(current, target, amount): a fixed part of the way to the target, and
// the target itself once the gap is below 0.0005 (by the language's comparison, below 0.00049).
KNL_SCRIPT(smooth_approach)
{
    const Value current = f.arg(0), target = f.arg(1), amount = f.arg(2);
    const Value d = target - current;
    if (builtin::abs(d) < 0.0005) return f.ret(target);
    return f.ret(current + builtin::abs(d) * sign(d) * amount);
}
