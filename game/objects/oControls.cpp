// oControls: the controls screen, opened by the options screen. It lists twelve verbs with the
// keyboard-and-mouse binding each has for the first player, rebinds a verb to the next key,
// mouse button or wheel step pressed (a binding another verb holds is swapped), switches the
// interact-pan option, puts the bindings back to the set the game started with, and closes;
// closing always writes controls.json and the "interact pan" key of options.ini.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/scripts/folio/folio_escape.h"
#include "game/scripts/menus/menu_screen.h"
#include "game/text_colours.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;
namespace font = knl_asset::font;
namespace verb = game::verb;

Var windowCenterX{"windowCenterX"}, windowCenterY{"windowCenterY"}, menuOriginX{"menuOriginX"}, menuOriginY{"menuOriginY"};
Var menuItem{"menuItem"}, menuItemSelected{"menuItemSelected"}, lastMenuItem{"lastMenuItem"};
Var cursorSoundTrigger{"cursorSoundTrigger"}, waitToInteract{"waitToInteract"}, waitToInteractSet{"waitToInteractSet"};
Var rebinding{"rebinding"}, currentlyRebindingAction{"currentlyRebindingAction"};
Var currentlyRebindingName{"currentlyRebindingName"};
Var highlightScale{"highlightScale"}, highlightScaleStart{"highlightScaleStart"}, highlightScaleRate{"highlightScaleRate"};
Var keyLeft{"keyLeft"}, keyRight{"keyRight"}, keyUp{"keyUp"}, keyDown{"keyDown"};
Var room_width{"room_width"}, room_height{"room_height"}, draw{"draw"};
Var optionsInteractPan{"optionsInteractPan"}, default_input_bindings_0{"default_input_bindings_0"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn string_get{"string_get"}, set_font_string{"set_font_string"}, menu_draw_header{"menu_draw_header"};
Fn menu_highlight_animate_create{"menu_highlight_animate_create"}, menu_highlight_animate{"menu_highlight_animate"};
Fn save_controls{"save_controls"}, ini_open{"ini_open"}, ini_write_real{"ini_write_real"}, ini_close{"ini_close"};
Fn input_check_pressed{"input_check_pressed"};
Fn input_binding_get{"input_binding_get"}, input_binding_get_name{"input_binding_get_name"};
Fn input_binding_scan_tick{"input_binding_scan_tick"}, input_value_is_binding{"input_value_is_binding"};
Fn input_binding_set_safe{"input_binding_set_safe"}, input_bindings_read{"input_bindings_read"};
Fn sound_limiter{"sound_limiter"}, audio_play_sound{"audio_play_sound"};
Fn draw_set_colour{"draw_set_colour"}, draw_rectangle{"draw_rectangle"}, draw_sprite{"draw_sprite"};
Fn draw_sprite_stretched{"draw_sprite_stretched"}, sprite_get_width{"sprite_get_width"};
Fn instance_destroy{"instance_destroy"}, folio{"folio"}, string{"string"};

constexpr int k_rows = 15;
constexpr double k_row_pitch = 60, k_gap = 25;
constexpr int32_t k_backdrop = 0x23141C;

bool pressed(int64_t v) { return input_check_pressed(v).truthy(); }

// The rebindable rows: label and verb. Camera Pan and Card Lock show and replace their second
// binding (their mouse button); every other verb its first (its key).
struct VerbRow {
    const char* label;
    int64_t verb;
};
constexpr VerbRow k_verb_rows[12] = {
    {"ui_interact", verb::INTERACT},       {"ui_camera_pan", verb::CAMERA_PAN}, {"ui_zoom_in", verb::ZOOM_IN},
    {"ui_zoom_out", verb::ZOOM_OUT},       {"ui_timer_play", verb::TIMER_PLAY}, {"ui_timer_fast", verb::TIMER_FAST},
    {"ui_timer_pause", verb::TIMER_PAUSE}, {"ui_timer_toggle", verb::TIMER_TOGGLE}, {"ui_spellbook", verb::SPELLBOOK},
    {"ui_sell", verb::SELL},               {"ui_card_lock", verb::CARD_LOCK},   {"ui_toggle_hud", verb::TOGGLE_HUD}};

int slot_of(const Value& v) { return v == verb::CARD_LOCK || v == verb::CAMERA_PAN ? 1 : 0; }

// ---- the row handlers ----

// A rebind row: the scan starts once the input delay has run down again.
KNL_METHOD(controls_rebind)
{
    f[rebinding] = true;
    f[currentlyRebindingAction] = f.arg(0);
    f[currentlyRebindingName] = f.arg(1);
    f[waitToInteract] = Value(f[waitToInteractSet]);
    sound_limiter(sound::sndSelect);
    return f.ret();
}

KNL_METHOD(controls_toggle_pan)
{
    global[optionsInteractPan] = !Value(global[optionsInteractPan]).truthy();
    sound_limiter(sound::sndSelect);
    return f.ret();
}

// Reset: the bindings the game started with, written to controls.json at once.
KNL_METHOD(controls_reset)
{
    input_bindings_read(global[default_input_bindings_0], 0);
    save_controls();
    f[waitToInteract] = Value(f[waitToInteractSet]);
    sound_limiter(sound::sndSelect);
    return f.ret();
}

KNL_METHOD(controls_back)
{
    instance_destroy();
    sound_limiter(sound::sndSelect);
    return f.ret();
}

void browse(Frame& f, bool& row_selected)
{
    f[currentlyRebindingAction] = -1;
    f[currentlyRebindingName] = "";
    const Value font_tag = Value("[") + set_font_string(font::fMedium) + "]";
    bool pointer_over = false;
    for (int i = 0; i < k_rows; ++i) {
        const Value rx = f[menuOriginX];
        const Value ry = f[menuOriginY] - Value(k_row_pitch * 0.5 * (k_rows - 1)) + Value(k_row_pitch * i);
        Value colour = game::k_menu_item_colour;
        Value left, right = "", label, handler;
        if (i < 12) {
            label = string_get(k_verb_rows[i].label);
            const int64_t v = k_verb_rows[i].verb;
            const Value binding = slot_of(Value(v)) == 1 ? input_binding_get(v, 1, 0, 1) : input_binding_get(v, 1);
            // The binding's name enters markup escaped: a key named "[" is shown, not read as a tag.
            right = Value("[fa_left][c_white]") + folio_markup::escape(string(input_binding_get_name(binding)));
            left = Value("[fa_right]") + label;
            handler = Bind(Method(controls_rebind), f.self());
        } else if (i == 12) {
            label = string_get("ui_camera_pan_interact");
            left = Value("[fa_right]") + label;
            right = Value("[fa_left][c_white]") + (Value(global[optionsInteractPan]).truthy() ? "On" : "Off");
            handler = Bind(Method(controls_toggle_pan), f.self());
        } else {
            left = string_get(i == 13 ? "ui_reset_controls" : "ui_back");
            handler = Bind(Method(i == 13 ? controls_reset : controls_back), f.self());
        }

        if (menus::PointerSelects(f, sprite::sMenuRowButton, rx, ry)) {
            f[menuItemSelected] = i;
            pointer_over = true;
        }
        bool selected = false;
        if (f[menuItemSelected] == i) {
            f[lastMenuItem] = i;
            row_selected = true;
            selected = true;
            if (f[waitToInteract] == 0 && menus::Activated(pointer_over)) {
                if (i < 12) handler(k_verb_rows[i].verb, label);
                else handler();
            }
        }
        if (selected && f[waitToInteract] == 0) {
            menu_highlight_animate(sprite::sMenuRowButton, rx, ry, f[highlightScale] * 1.3, f[highlightScale]);
            colour = "[c_white]";
        }
        const double offset = right != "" ? k_gap : 0;
        folio(font_tag + "[fa_center][fa_middle]" + colour + left)[draw](rx - offset, ry);
        if (right != "") folio(font_tag + "[fa_center][fa_middle]" + colour + right)[draw](rx + offset, ry);
    }
}

// The rebinding prompt, and the scan once input is accepted: the first result that is not
// undefined ends it, a binding being stored (swapped with a verb that held it).
void rebind(Frame& f, bool input)
{
    folio(Value("[") + set_font_string(font::fMedium) + "][fa_center][fa_middle][c_white]" +
          string_get("ui_rebinding_press") + " " + "[#ED51B9]" + folio_markup::escape(string(f[currentlyRebindingName])) +
          "[c_white]" + " " + string_get("ui_rebinding_key"))[draw](f[menuOriginX], f[menuOriginY]);
    if (!input) return;
    const Value result = input_binding_scan_tick(game::input_source::KEYBOARD_AND_MOUSE, Value());
    if (result.is_undefined()) return;
    const Value action = f[currentlyRebindingAction];
    if (input_value_is_binding(result).truthy()) input_binding_set_safe(action, result, 0, slot_of(action));
    f[rebinding] = false;
    f[currentlyRebindingAction] = -1;
    f[currentlyRebindingName] = "";
    audio_play_sound(sound::sndSelect, 0, false);
}

} // namespace

KNL_EVENT(oControls, Create, 0)
{
    f[windowCenterX] = display_get_gui_width() * 0.5;
    f[windowCenterY] = display_get_gui_height() * 0.5;
    f[menuOriginX] = Value(f[windowCenterX]);
    f[menuOriginY] = Value(f[windowCenterY]);
    f[menuItem] = Array({"Interact", "Camera Pan", "ZoomIn", "ZoomOut", "Timer Play", "Timer Fast", "Timer Pause",
                         "Timer Toggle", "Spellbook", "Sell", "Card Lock", "Toggle HUD", "Interact Pan", "Reset", "Back"});
    f[menuItemSelected] = -1;
    f[cursorSoundTrigger] = true;
    f[lastMenuItem] = 0;
    f[waitToInteract] = 5;
    f[waitToInteractSet] = Value(f[waitToInteract]);
    f[rebinding] = false;
    f[currentlyRebindingAction] = -1;
    f[currentlyRebindingName] = "";
    f[highlightScale] = 1;
    f[highlightScaleStart] = Value(f[highlightScale]);
    f[highlightScaleRate] = 0.05;
    menu_highlight_animate_create();
}

KNL_EVENT(oControls, Destroy, 0)
{
    save_controls();
    ini_open("options.ini");
    ini_write_real("options", "interact pan", global[optionsInteractPan]);
    ini_close();
}

KNL_EVENT(oControls, Draw, 74)
{
    if (f[waitToInteract] > 0) f[waitToInteract] -= 1;
    if (f[highlightScale] > f[highlightScaleStart]) f[highlightScale] -= f[highlightScaleRate];

    const Value gui_w = display_get_gui_width(), gui_h = display_get_gui_height();
    draw_set_colour(k_backdrop);
    draw_rectangle(0, 0, f[room_width], f[room_height], false);
    draw_sprite(sprite::sMenuPanel, 0, f[windowCenterX], f[windowCenterY]);
    const Value strip_w = sprite_get_width(sprite::sMenuEdgeLeft);
    draw_sprite_stretched(sprite::sMenuEdgeLeft, 0, 0, 0, strip_w, gui_h);
    draw_sprite_stretched(sprite::sMenuEdgeRight, 0, gui_w - strip_w, 0, strip_w, gui_h);
    menu_draw_header(string_get("ui_controls"));

    bool row_selected = false;
    const Value previous = f[lastMenuItem];
    const auto input = [&] { return f[waitToInteract] == 0; };
    if (input()) menus::ReadDirections(f, k_rows);

    if (!Value(f[rebinding]).truthy()) browse(f, row_selected);
    else rebind(f, input());

    if (input() && (Value(f[keyUp]).truthy() || Value(f[keyDown]).truthy() || Value(f[keyLeft]).truthy() ||
                    Value(f[keyRight]).truthy()))
        menus::CloseTextBoxes();

    if (input() && (pressed(verb::BACK) || pressed(verb::PAUSE))) {
        audio_play_sound(sound::sndBack, 0, false);
        instance_destroy();
    }

    if (input()) menus::SelectionFeedback(f, row_selected, previous, sound::sndCursor, 1.2, 1.3);
}
