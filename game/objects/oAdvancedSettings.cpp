// oAdvancedSettings: the six advanced settings of a run on a screen of their own, over the witch
// selection. Each setting is a row with its label, a minus icon, a slider and a plus icon with the
// current choice; Left and Right (or a held click left or right of the slider's fill) step it, at
// most once every five frames, and the new value lands in its global at once. A reset row puts
// all six back to their defaults; the back row or the back verbs close the screen.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/scripts/menus/menu_screen.h"
#include "game/text_colours.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;
namespace font = knl_asset::font;

Var windowCenterX{"windowCenterX"}, windowCenterY{"windowCenterY"}, menuOriginX{"menuOriginX"}, menuOriginY{"menuOriginY"};
Var overlayAlpha{"overlayAlpha"}, overlayAlphaTarget{"overlayAlphaTarget"}, overlayColor{"overlayColor"};
Var overlayAlphaFadeSpeed{"overlayAlphaFadeSpeed"}, menuItem{"menuItem"}, menuItemSelected{"menuItemSelected"};
Var menuRow{"menuRow"}, menuRowSelected{"menuRowSelected"}, prompting{"prompting"}, promptAnswer{"promptAnswer"};
Var promptedChoice{"promptedChoice"}, cursorSoundTrigger{"cursorSoundTrigger"}, lastMenuItem{"lastMenuItem"};
Var waitToInteract{"waitToInteract"}, waitToInteractSet{"waitToInteractSet"};
Var keyLeft{"keyLeft"}, keyRight{"keyRight"}, keyUp{"keyUp"}, keyDown{"keyDown"};
Var sliderTimer{"sliderTimer"}, sliderTimerSet{"sliderTimerSet"}, highlightScale{"highlightScale"};
Var highlightScaleStart{"highlightScaleStart"}, highlightScaleRate{"highlightScaleRate"}, paused{"paused"};
Var image_alpha{"image_alpha"}, draw{"draw"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn merge_color{"merge_color"};
Fn draw_sprite{"draw_sprite"}, draw_sprite_ext{"draw_sprite_ext"}, draw_sprite_stretched{"draw_sprite_stretched"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"};
Fn mouse_check_button{"mouse_check_button"};
Fn input_check_pressed{"input_check_pressed"}, input_player_source_get{"input_player_source_get"};
Fn instance_exists{"instance_exists"}, instance_destroy{"instance_destroy"}, audio_play_sound{"audio_play_sound"};
Fn sound_limiter{"sound_limiter"}, random_range{"random_range"}, string_get{"string_get"};
Fn set_font_string{"set_font_string"}, folio{"folio"}, menu_draw_header{"menu_draw_header"};
Fn menu_highlight_animate_create{"menu_highlight_animate_create"}, menu_highlight_animate{"menu_highlight_animate"};
Fn reset_advanced_settings{"reset_advanced_settings"};

constexpr int k_items = 8;
constexpr int k_reset = 6;
constexpr double k_spacing = 60;
constexpr double k_label_offset = 25;
constexpr double k_gap = 20;

// The six settings, rows 0 to 5: the global, the highest index and the choice texts (a text key
// where the choice has words, the text itself where it is a factor).
struct Setting {
    const char* global;
    int max;
    const char* label_key;
    const char* choices[4];
    bool keyed[4];
};
const Setting k_settings[6] = {
    {"settingsDayLength", 2, "ui_day_length", {"ui_day_short", "ui_day_standard", "ui_day_long"}, {true, true, true}},
    {"settingsMoondropRate", 2, "ui_moondrop_rate", {"x1", "x2", "x3"}, {}},
    {"settingsSpellCostRate", 2, "ui_spell_cost_rate", {"x0.5", "x1", "x2"}, {}},
    {"settingsEnemyFrequency", 3, "ui_enemy_frequency", {"x0.5", "x1", "x2", "x3"}, {}},
    {"settingsFaerieCityFrequency", 3, "ui_city_frequency", {"ui_off", "x0.5", "x1", "x2"}, {true, false, false, false}},
    {"settingsStartingSize", 2, "ui_area_size", {"ui_area_small", "ui_day_standard", "ui_area_large"}, {true, true, true}},
};
Var k_setting_vars[6] = {Var{"settingsDayLength"},      Var{"settingsMoondropRate"},
                         Var{"settingsSpellCostRate"},  Var{"settingsEnemyFrequency"},
                         Var{"settingsFaerieCityFrequency"}, Var{"settingsStartingSize"}};

bool pressed(int64_t verb) { return input_check_pressed(verb).truthy(); }
double width(int spr) { return sprite_get_width(spr).real(); }
double height(int spr) { return sprite_get_height(spr).real(); }

// The text of choice `index` of a setting; an index outside its choices has none.
Value choice_text(const Setting& s, const Value& index)
{
    for (int i = 0; i <= s.max; ++i)
        if (index == i) return s.keyed[i] ? string_get(s.choices[i]) : Value(s.choices[i]);
    return Value("");
}

KNL_METHOD(advanced_settings_reset)
{
    reset_advanced_settings();
    sound_limiter(sound::sndSelect);
    return f.ret();
}

KNL_METHOD(advanced_settings_back)
{
    instance_destroy();
    sound_limiter(sound::sndSelect);
    return f.ret();
}

// One step of a slider row, once it is activated: down left of the fill's end, up right of it, at
// most one step, re-armed by the slider's delay. The value lands in the global either way.
void step_slider(Frame& f, int row, double item_x, Value& value)
{
    const Setting& s = k_settings[row];
    const double knob = item_x + k_label_offset + width(sprite::sMinusIcon) + k_gap +
                        width(sprite::sVolumeFill) * (value / s.max).real();
    const bool held = mouse_check_button(mb_left).truthy();
    const double mx = device_mouse_x_to_gui(0).real();
    if ((pressed(game::verb::LEFT) || (held && mx < knob)) && f[sliderTimer] == 0 && value > 0) {
        audio_play_sound(sound::sndCursor, 0, false);
        value -= Value(1);
        f[sliderTimer] = Value(f[sliderTimerSet]);
    }
    if ((pressed(game::verb::RIGHT) || (held && mx > knob)) && f[sliderTimer] == 0 && value < s.max) {
        audio_play_sound(sound::sndCursor, 0, false);
        value += Value(1);
        f[sliderTimer] = Value(f[sliderTimerSet]);
    }
    global[k_setting_vars[row]] = value;
}

} // namespace

KNL_EVENT(oAdvancedSettings, Create, 0)
{
    f[windowCenterX] = display_get_gui_width() * 0.5;
    f[windowCenterY] = display_get_gui_height() * 0.5;
    f[menuOriginX] = Value(f[windowCenterX]);
    f[menuOriginY] = Value(f[windowCenterY]);
    f[overlayAlpha] = 0;
    f[overlayAlphaTarget] = 0.8;
    f[overlayColor] = merge_color(6435918, c_black, 0.5);
    f[overlayAlphaFadeSpeed] = 0.05;
    f[menuItem] = Array({"day length", "moondrop", "spells", "enemies", "faeries", "size", "reset", "back"});
    f[menuItemSelected] = -1;
    f[menuRow] = Array({"Row1", "Row2"});
    f[menuRowSelected] = 0;
    f[cursorSoundTrigger] = true;
    f[lastMenuItem] = 0;
    f[waitToInteract] = 5;
    f[waitToInteractSet] = 5;
    f[prompting] = false;
    f[promptAnswer] = false;
    f[promptedChoice] = -1;
    f[sliderTimer] = 5;
    f[sliderTimerSet] = Value(f[sliderTimer]);
    f[highlightScale] = 1;
    f[highlightScaleStart] = Value(f[highlightScale]);
    f[highlightScaleRate] = 0.05;
    menu_highlight_animate_create();
}

KNL_EVENT(oAdvancedSettings, Draw, 64)
{
    // 1: the delays and the highlight's pop.
    if (f[waitToInteract] > 0) f[waitToInteract] -= 1;
    if (f[highlightScale] > f[highlightScaleStart]) f[highlightScale] -= f[highlightScaleRate];
    if (f[sliderTimer] > 0) f[sliderTimer] -= 1;

    // 2 to 5: corners under the overlay, the band and the header.
    const double gui_w = display_get_gui_width().real();
    draw_sprite(sprite::sCornerTopLeft, 0, 0, 0);
    draw_sprite(sprite::sCornerBottomRight, 0, gui_w, display_get_gui_height());
    menus::DrawOverlay(f);
    const double band = height(sprite::sSaveBand);
    draw_sprite_stretched(sprite::sSaveBand, 0, 0, f[menuOriginY] - Value(band * 0.5), gui_w, band);
    menu_draw_header(string_get("ui_advance_settings"));

    // 6: up and down move the highlight over the eight rows.
    bool hovered = false, any_highlighted = false;
    const Value previous_menu_item = f[lastMenuItem];
    const auto idle = [&] { return f[waitToInteract] == 0; };
    if (idle()) menus::ReadDirections(f, k_items);
    // 7: a prompt, a tooltip or the controls screen holds the delay.
    if (Value(f[prompting]).truthy() || instance_exists(object::oTextBox).truthy() ||
        instance_exists(object::oControls).truthy())
        f[waitToInteract] = Value(f[waitToInteractSet]);

    // 8: the rows.
    const bool gamepad = input_player_source_get() == game::input_source::GAMEPAD;
    const Value item_font = Value("[") + set_font_string(font::fMedium) + "]";
    const double column_offset = k_spacing * 0.5 * (k_items - 1);
    for (int i = 0; i < k_items; ++i) {
        const double item_x = Value(f[menuOriginX]).real();
        const double item_y = Value(f[menuOriginY]).real() - column_offset + k_spacing * i;
        Value colour = game::k_menu_item_colour;
        Value prefix = "";
        bool slider = false;
        Value value = 0;
        int value_max = 2;
        Value value_text = "";
        Value text;
        if (i < k_reset) {
            const Setting& s = k_settings[i];
            text = Value("[fa_right]") + string_get(s.label_key);
            prefix = "[fa_left][c_white][sMenuOptionsMinus]";
            slider = true;
            value = global[k_setting_vars[i]];
            value_max = s.max;
            value_text = choice_text(s, value);
        } else {
            text = string_get(i == k_reset ? "ui_reset_settings" : "ui_back");
        }

        // A slider row reaches to the end of its plus icon, beyond the row button, so that a
        // click on the plus steps the setting up as Right does.
        const double right_edge = slider ? item_x + k_label_offset + width(sprite::sMinusIcon) + 2 * k_gap +
                                               width(sprite::sVolumeFill) + width(sprite::sMenuOptionsPlus)
                                         : -1e300;
        if (!gamepad && idle() && menus::PointerSelects(f, sprite::sMenuRowButton, item_x, item_y, right_edge)) {
            f[menuItemSelected] = i;
            f[menuRowSelected] = 0;
            hovered = true;
        }

        bool highlighted = false;
        if (f[menuItemSelected] == i) {
            f[lastMenuItem] = f[menuItemSelected] + f[menuRowSelected];
            any_highlighted = true;
            highlighted = true;
            if (f[menuRowSelected] == 0 && idle()) {
                const bool activated = menus::Activated(hovered) ||
                                       (slider && (pressed(game::verb::LEFT) || pressed(game::verb::RIGHT)));
                if (activated) {
                    if (slider) step_slider(f, i, item_x, value);
                    else if (i == k_reset) Bind(Method(advanced_settings_reset), f.self())();
                    else Bind(Method(advanced_settings_back), f.self())();
                }
            }
        }

        if (highlighted && idle()) {
            menu_highlight_animate(sprite::sMenuRowButton, item_x, item_y, f[highlightScale] * 1.3, f[highlightScale]);
            colour = "[c_white]";
        }

        const double shift = prefix != "" ? k_label_offset : 0;
        folio(item_font + "[fa_center][fa_middle]" + colour + text)[draw](item_x - shift, item_y);
        if (prefix != "") folio(item_font + "[fa_center][fa_middle]" + colour + prefix)[draw](item_x + shift, item_y);
        if (slider) {
            const double start = item_x + shift + width(sprite::sMinusIcon) + k_gap;
            draw_sprite(sprite::sVolumeTrack, 0, start, item_y);
            draw_sprite_ext(sprite::sVolumeFill, 0, start, item_y, value / value_max, 1, 0, c_white, f[image_alpha]);
            folio(item_font + "[fa_left][fa_middle][c_white][sMenuOptionsPlus]   " + value_text)
                [draw](start + width(sprite::sVolumeFill) + k_gap, item_y);
        }
    }

    // 9: moving on closes the tooltips; the prompt's answer is not used here.
    if (idle() && (Value(f[keyUp]).truthy() || Value(f[keyDown]).truthy() || Value(f[keyLeft]).truthy() ||
                   Value(f[keyRight]).truthy()))
        menus::CloseTextBoxes();

    // 10: the back verbs close the screen and release a pause menu under it.
    if (idle() && (pressed(game::verb::BACK) || pressed(game::verb::PAUSE))) {
        audio_play_sound(sound::sndBack, 0, false);
        instance_destroy();
        With(Value(object::oPause), [&] { f[paused] = false; });
    }

    // 11: the cursor sound, with the highlight's pop.
    if (idle() && menus::AnnounceHighlight(f, any_highlighted, previous_menu_item))
        f[highlightScale] = random_range(1.1, 1.2);
}
