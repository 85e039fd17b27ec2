// oSpellbookButton: the button at the top left of the board screen that opens the spellbook panel,
// with a key cap showing the spellbook key and the caption beside it. It shows only once spells
// have been introduced, hides while the panel is open, and glows until the spellbook is first
// opened.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;
namespace font = knl_asset::font;

Var text{"text"}, textX{"textX"}, textY{"textY"}, onScreen{"onScreen"}, visible{"visible"}, x{"x"}, y{"y"};
Var spellbookOpen{"spellbookOpen"}, sprite_index{"sprite_index"}, sprite_width{"sprite_width"};
Var sprite_height{"sprite_height"}, image_index{"image_index"}, image_angle{"image_angle"};
Var image_alpha{"image_alpha"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Var draw{"draw"}, transform{"transform"};
Var playerPaused{"playerPaused"}, tutorialFirstSpell{"tutorialFirstSpell"};
Var tutorialFirstSpellbook{"tutorialFirstSpellbook"}, devHideHUD{"devHideHUD"};

Fn string_get{"string_get"}, display_get_gui_height{"display_get_gui_height"}, instance_exists{"instance_exists"};
Fn instance_create_layer{"instance_create_layer"}, input_check_pressed{"input_check_pressed"};
Fn wave{"wave"}, sound_limiter{"sound_limiter"}, draw_sprite{"draw_sprite"}, draw_sprite_ext{"draw_sprite_ext"};
Fn folio{"folio"}, set_font{"set_font"}, set_font_string{"set_font_string"}, string{"string"};
Fn string_width{"string_width"}, string_height{"string_height"}, sprite_get_width{"sprite_get_width"};
Fn draw_keyboard_binding{"draw_keyboard_binding"}, point_in_rectangle{"point_in_rectangle"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"}, device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn draw_set_font{"draw_set_font"}, draw_set_colour{"draw_set_colour"}, draw_rectangle{"draw_rectangle"};

const Value k_panel = object::oSpellbook;
constexpr double k_caption_width = 135;

bool flag(const Var& v) { return Value(global[v]).truthy(); }

// The panel, made first where there is none.
void ensure_panel(Frame& f)
{
    if (!instance_exists(k_panel).truthy()) instance_create_layer(f[x], f[y], "Instances", k_panel);
}

} // namespace

KNL_EVENT(oSpellbookButton, Create, 0)
{
    f[text] = string_get("ui_spellbook");
    f[textX] = 15;
    f[textY] = display_get_gui_height() * 0.06;
    f[onScreen] = true;
}

KNL_EVENT(oSpellbookButton, Step, 0)
{
    f[text] = string_get("ui_spellbook");
    // The panel toggles itself on the same press later in the frame: the copy is the state before
    // the toggle, so opening hides the button and closing shows it.
    if (!flag(playerPaused) && flag(tutorialFirstSpell) && input_check_pressed(game::verb::SPELLBOOK).truthy()) {
        ensure_panel(f);
        f[onScreen] = Value(k_panel[spellbookOpen]).truthy();
    }
    if (!flag(tutorialFirstSpell)) f[onScreen] = false;
    f[visible] = !flag(devHideHUD);
}

KNL_EVENT(oSpellbookButton, Draw, 74)
{
    if (!Value(f[onScreen]).truthy() || !Value(f[visible]).truthy()) return;
    if (!flag(tutorialFirstSpellbook)) {
        const Value p = wave(1.16, 1.19, 1.1, 0);
        draw_sprite_ext(sprite::sSpellbookGlow, f[image_index], 0, f[textY], p * 0.9, p, f[image_angle], -1, f[image_alpha]);
    }
    draw_sprite_ext(f[sprite_index], f[image_index], 0, f[textY] + 6, f[image_xscale], f[image_yscale], f[image_angle], 0, 0.3);
    draw_sprite(f[sprite_index], 0, 0, f[textY]);

    const Value caption = folio(Value("[") + set_font_string(font::fSmall) + "][fa_left][fa_middle]" + string(f[text]));
    const Value w = string_width(f[text]);
    const Value s = w > k_caption_width ? Value(k_caption_width) / w : Value(1);
    caption[transform](s, s, 0);
    const Value cap_w = sprite_get_width(sprite::sKeyCap);
    caption[draw](f[textX] + cap_w + 12, f[textY]);
    draw_sprite(sprite::sKeyCap, 0, f[textX] + 28, f[textY]);
    draw_keyboard_binding(game::verb::SPELLBOOK, f[textX] + 28, f[textY] - 2);

    const Value half = f[sprite_height] * 0.5;
    if (!point_in_rectangle(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), 0, f[textY] - half, f[sprite_width],
                            f[textY] + half)
             .truthy() ||
        flag(playerPaused))
        return;
    draw_set_font(set_font(font::fSmall));
    draw_set_colour(c_white);
    const Value u = f[textX] + cap_w + 13, h = string_height("A");
    draw_rectangle(u, f[textY] + h * 0.5, u + s * string_width(f[text]), f[textY] + h * 0.55, false);
    if (!input_check_pressed(game::verb::INTERACT).truthy()) return;
    ensure_panel(f);
    k_panel[spellbookOpen] = true;
    f[onScreen] = false;
    sound_limiter(sound::sndSelect);
}
