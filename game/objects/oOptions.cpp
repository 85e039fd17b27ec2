// oOptions: the options screen, opened by the title menu and the pause menu. It shows the
// player's twelve settings and the Controls, Credits and Back rows; every change takes effect at
// once in the setting's global (and in the window, the screen ratio or the audio gains), and the
// twelve keys reach options.ini when the screen closes. It fades in over 34 frames and takes
// input from its 22nd draw.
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
Var alpha{"alpha"}, alphaRate{"alphaRate"}, menuItem{"menuItem"}, menuItemSelected{"menuItemSelected"};
Var menuRowSelected{"menuRowSelected"}, cursorSoundTrigger{"cursorSoundTrigger"}, lastMenuItem{"lastMenuItem"};
Var waitToInteract{"waitToInteract"}, waitToInteractSet{"waitToInteractSet"}, prompting{"prompting"};
Var promptAnswer{"promptAnswer"};
Var music{"music"}, musicMax{"musicMax"}, musicMin{"musicMin"}, sound_{"sound"}, soundMax{"soundMax"}, soundMin{"soundMin"};
Var sliderTimer{"sliderTimer"}, sliderTimerSet{"sliderTimerSet"};
Var highlightScale{"highlightScale"}, highlightScaleStart{"highlightScaleStart"}, highlightScaleRate{"highlightScaleRate"};
Var keyLeft{"keyLeft"}, keyRight{"keyRight"}, keyUp{"keyUp"}, keyDown{"keyDown"};
Var x{"x"}, y{"y"}, id{"id"}, room{"room"}, room_width{"room_width"}, room_height{"room_height"}, image_alpha{"image_alpha"};
Var draw{"draw"}, paused{"paused"}, paused_surface{"paused_surface"};
Var prompt{"prompt"}, credits{"credits"}, origin{"origin"}, text{"text"};
Var currentLanguage{"currentLanguage"}, optionsMusicMaxAdjust{"optionsMusicMaxAdjust"};
Var optionsMusic{"optionsMusic"}, optionsSound{"optionsSound"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn string_get{"string_get"}, set_font_string{"set_font_string"}, menu_draw_header{"menu_draw_header"};
Fn menu_highlight_animate_create{"menu_highlight_animate_create"}, menu_highlight_animate{"menu_highlight_animate"};
Fn ini_open{"ini_open"}, ini_write_real{"ini_write_real"}, ini_close{"ini_close"};
Fn input_check_pressed{"input_check_pressed"};
Fn sound_limiter{"sound_limiter"}, audio_play_sound{"audio_play_sound"}, audio_group_set_gain{"audio_group_set_gain"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"};
Fn mouse_check_button{"mouse_check_button"};
Fn draw_set_colour{"draw_set_colour"}, draw_set_alpha{"draw_set_alpha"}, draw_rectangle{"draw_rectangle"};
Fn draw_sprite{"draw_sprite"}, draw_sprite_ext{"draw_sprite_ext"}, draw_sprite_stretched_ext{"draw_sprite_stretched_ext"};
Fn sprite_get_width{"sprite_get_width"};
Fn instance_exists{"instance_exists"}, instance_destroy{"instance_destroy"};
Fn instance_create_layer{"instance_create_layer"}, clamp{"clamp"}, round{"round"};
Fn folio{"folio"}, compendium_lists{"compendium_lists"}, credits_text{"credits_text"}, screen_mode{"screen_mode"};
Fn apply_screen_ratio{"apply_screen_ratio"}, surface_free{"surface_free"};

constexpr int k_rows = 15;
constexpr double k_row_pitch = 60, k_label_gap = 25, k_bar_gap = 20;
constexpr int32_t k_backdrop = 0x23141C;

bool pressed(int64_t verb) { return input_check_pressed(verb).truthy(); }

// One setting: its label, its global, the screen's copy, the display text, its ini key.
struct Setting {
    const char* label;
    Var global_var;
    Var copy;
    Var display;
    const char* ini_key;
};

// The twelve settings in row order; music and sound (rows 3 and 4) show a bar, not a text.
Setting k_settings[12] = {
    {"ui_language", Var("optionsLanguage"), Var("language"), Var("languageCurrent"), "language"},
    {"ui_screen", Var("optionsFullscreen"), Var("fullscreen"), Var("fullscreenCurrent"), "fullscreen"},
    {"ui_ratio", Var("optionsRatio"), Var("ratio"), Var("ratioCurrent"), "ratio"},
    {"ui_music", Var("optionsMusic"), Var("music"), Var("musicCurrent"), "music"},
    {"ui_sound", Var("optionsSound"), Var("sound"), Var("soundCurrent"), "sound"},
    {"ui_screenshake", Var("optionsScreenshake"), Var("screenshake"), Var("screenshakeCurrent"), "screenshake"},
    {"ui_mute_minimized", Var("optionsMuteMinimized"), Var("muteMinimized"), Var("muteMinimizedCurrent"), "mute"},
    {"ui_pause_minimized", Var("optionsPauseMinimized"), Var("pauseMinimized"), Var("pauseMinimizedCurrent"),
     "pause minimized"},
    {"ui_pause_drag", Var("optionsAutoPause"), Var("autoPause"), Var("autoPauseCurrent"), "autopause"},
    {"ui_timer_seconds", Var("optionsDayTimerSeconds"), Var("dayTimerSeconds"), Var("dayTimerSecondsCurrent"),
     "day timer"},
    {"ui_tutorials", Var("optionsTutorials"), Var("tutorials"), Var("tutorialsCurrent"), "tutorials"},
    {"ui_fast_witching", Var("optionsFastEnd"), Var("fastEnd"), Var("fastEndCurrent"), "fast end"},
};
Setting& language = k_settings[0];
Setting& fullscreen = k_settings[1];
Setting& ratio = k_settings[2];
constexpr int k_first_toggle = 5;

const char* const k_languages[] = {"english", "german", "french", "polish"};

// ---- the row actions ----

void cycle(Frame& f, Setting& s, int top)
{
    f[s.copy] += 1;
    if (f[s.copy] > top) f[s.copy] = 0;
    global[s.global_var] = Value(f[s.copy]);
}

KNL_METHOD(options_language)
{
    f[language.copy] += 1;
    if (f[language.copy] > 3) f[language.copy] = 0;
    for (int i = 0; i < 4; ++i)
        if (f[language.copy] == i) global[currentLanguage] = k_languages[i];
    global[language.global_var] = Value(f[language.copy]);
    compendium_lists();
    sound_limiter(sound::sndSelect);
    return f.ret();
}

KNL_METHOD(options_screen)
{
    cycle(f, fullscreen, 2);
    screen_mode();
    // The pause menu's snapshot was taken at the old size: it is freed, and the menu takes a new
    // one in its next pass.
    if (f[room] != knl_asset::room::Title && instance_exists(object::oPause).truthy())
        surface_free(Value(object::oPause)[paused_surface]);
    sound_limiter(sound::sndSelect);
    return f.ret();
}

KNL_METHOD(options_ratio)
{
    cycle(f, ratio, 3);
    sound_limiter(sound::sndSelect);
    apply_screen_ratio(global[ratio.global_var]);
    return f.ret();
}

// Where a volume row's bar starts, right of the minus icon, and where its plus icon starts.
Value volume_bar_x(const Value& row_x) { return row_x + k_label_gap + sprite_get_width(sprite::sMinusIcon) + k_bar_gap; }
Value plus_x(const Value& row_x) { return volume_bar_x(row_x) + sprite_get_width(sprite::sVolumeFill) + k_bar_gap; }

// A volume row, called with the row centre, the label gap and the bar gap: Left or a held click
// left of the fill's end lowers it a step, Right or a click right of it raises it; one change at
// most every sliderTimerSet steps.
void volume(Frame& f, Var& level, Var& top, Var& bottom, Var& setting, int group, bool music_row)
{
    const Value fill_end = f.arg(0) + f.arg(1) + sprite_get_width(sprite::sMinusIcon) + f.arg(2) +
                           sprite_get_width(sprite::sVolumeFill) * f[level] / f[top];
    const auto gain = [&] {
        Value g = global[setting] / 10;
        if (music_row) g = g * global[optionsMusicMaxAdjust];
        audio_group_set_gain(group, g, 0);
    };
    const bool held = mouse_check_button(mb_left).truthy();
    if ((pressed(game::verb::LEFT) || (held && device_mouse_x_to_gui(0) < fill_end)) && f[sliderTimer] == 0 &&
        f[level] > f[bottom]) {
        audio_play_sound(sound::sndCursor, 0, false);
        global[setting] -= 1;
        gain();
        f[sliderTimer] = Value(f[sliderTimerSet]);
    }
    if ((pressed(game::verb::RIGHT) || (held && device_mouse_x_to_gui(0) > fill_end)) && f[sliderTimer] == 0 &&
        f[level] < f[top]) {
        audio_play_sound(sound::sndCursor, 0, false);
        global[setting] += 1;
        gain();
        f[sliderTimer] = Value(f[sliderTimerSet]);
    }
}

KNL_METHOD(options_music)
{
    volume(f, music, musicMax, musicMin, optionsMusic, 1, true);
    return f.ret();
}

KNL_METHOD(options_sound)
{
    volume(f, sound_, soundMax, soundMin, optionsSound, 0, false);
    return f.ret();
}

void toggle(Frame& f, int row)
{
    Setting& s = k_settings[row];
    f[s.copy] = !Value(f[s.copy]).truthy();
    global[s.global_var] = Value(f[s.copy]);
    sound_limiter(sound::sndSelect);
}

#define OPTIONS_TOGGLE(row)                                                                                            \
    KNL_METHOD(options_toggle_##row)                                                                                   \
    {                                                                                                                  \
        toggle(f, row);                                                                                                \
        return f.ret();                                                                                                \
    }
OPTIONS_TOGGLE(5)
OPTIONS_TOGGLE(6)
OPTIONS_TOGGLE(7)
OPTIONS_TOGGLE(8)
OPTIONS_TOGGLE(9)
OPTIONS_TOGGLE(10)
OPTIONS_TOGGLE(11)
#undef OPTIONS_TOGGLE

KNL_METHOD(options_controls)
{
    instance_create_layer(f[x], f[y], "Instances", object::oControls);
    sound_limiter(sound::sndSelect);
    return f.ret();
}

KNL_METHOD(options_credits)
{
    const Value screen = f[id];
    const Value box = instance_create_layer(f[x], f[y], "Instances", object::oTextBox);
    With(box, [&] {
        f[prompt] = true;
        f[credits] = true;
        f[origin] = screen;
        f[text] = credits_text();
    });
    sound_limiter(sound::sndSelect);
    return f.ret();
}

KNL_METHOD(options_back)
{
    instance_destroy();
    sound_limiter(sound::sndSelect);
    return f.ret();
}

using Handler = RValue* (*)(CInstance*, CInstance*, RValue*, int32_t, RValue**);
const Handler k_handlers[k_rows] = {options_language, options_screen,    options_ratio,     options_music,
                                    options_sound,    options_toggle_5,  options_toggle_6,  options_toggle_7,
                                    options_toggle_8, options_toggle_9,  options_toggle_10, options_toggle_11,
                                    options_controls, options_credits,   options_back};

// The ratio's text; a value outside 0 to 3 has none.
Value ratio_text(const Value& r, bool localised)
{
    if (r == 0) return localised ? string_get("ui_ratio_native") : Value("Native");
    if (r == 1) return Value("16:9");
    if (r == 2) return Value("16:10");
    if (r == 3) return Value("21:9");
    return Value();
}

void layout(Frame& f)
{
    f[windowCenterX] = display_get_gui_width() * 0.5;
    f[windowCenterY] = display_get_gui_height() * 0.5;
    f[menuOriginX] = Value(f[windowCenterX]);
    f[menuOriginY] = Value(f[windowCenterY]);
}

// The row's left-hand and right-hand texts.
void row_texts(Frame& f, int i, Value& left, Value& right)
{
    right = "";
    if (i < 12) {
        left = Value("[fa_right]") + string_get(k_settings[i].label);
        if (i == 3 || i == 4) right = "[fa_left][c_white][sMenuOptionsMinus]";
        else right = Value("[fa_left][c_white]") + f[k_settings[i].display];
        return;
    }
    static const char* const k_plain[] = {"ui_controls", "ui_credits", "ui_back"};
    left = string_get(k_plain[i - 12]);
}

} // namespace

KNL_EVENT(oOptions, Create, 0)
{
    layout(f);
    f[alpha] = 0;
    f[alphaRate] = 0.03;
    f[menuItem] = Array({"Language", "Screen", "Ratio", "Music", "Sound", "Screenshake", "Minimized Audio",
                         "Pause Minimized", "Auto Pause", "Day Timer", "Tutorials", "Fast Witching Hour", "Controls",
                         "Credits", "Back"});
    f[menuItemSelected] = -1;
    f[menuRowSelected] = 0;
    f[cursorSoundTrigger] = true;
    f[lastMenuItem] = 0;
    f[waitToInteract] = 5;
    f[waitToInteractSet] = Value(f[waitToInteract]);
    f[prompting] = false;
    f[promptAnswer] = false;

    // A stored ratio outside 0 to 3 would leave the row without a text that the draw then reads:
    // it is brought into range when the screen reads it, and the corrected value is the one kept.
    const Value stored_ratio = global[ratio.global_var];
    if (!stored_ratio.is_number() || ratio_text(stored_ratio, false).is_undefined())
        global[ratio.global_var] = stored_ratio.is_number() ? clamp(round(stored_ratio), 0, 3) : Value(0);

    for (int i = 0; i < 12; ++i) {
        Setting& s = k_settings[i];
        f[s.copy] = Value(global[s.global_var]);
        if (i == 0) f[s.display] = string_get("ui_language_setting");
        else if (i == 1) f[s.display] = f[s.copy] == 0 ? Value("Fullscreen") : Value("Windowed");
        else if (i == 2) f[s.display] = ratio_text(f[s.copy], false);
        else if (i >= k_first_toggle) f[s.display] = f[s.copy] == 1 ? Value("On") : Value("Off");
    }
    f[music] = Value(global[optionsMusic]);
    f[musicMax] = 10;
    f[musicMin] = 0;
    f[sound_] = Value(global[optionsSound]);
    f[soundMax] = 10;
    f[soundMin] = 0;
    f[sliderTimer] = 5;
    f[sliderTimerSet] = Value(f[sliderTimer]);
    f[highlightScale] = 1;
    f[highlightScaleStart] = Value(f[highlightScale]);
    f[highlightScaleRate] = 0.05;
    menu_highlight_animate_create();
}

// The layout follows the GUI size; the texts follow the language and the settings.
KNL_EVENT(oOptions, Step, 0)
{
    layout(f);
    f[language.display] = string_get("ui_language_setting");
    static const char* const k_screens[] = {"ui_screen_fullscreen", "ui_screen_windowed", "ui_screen_borderless"};
    for (int i = 0; i < 3; ++i)
        if (f[fullscreen.copy] == i) f[fullscreen.display] = string_get(k_screens[i]);
    const Value r = ratio_text(f[ratio.copy], true);
    if (!r.is_undefined()) f[ratio.display] = r;
    for (int i = k_first_toggle; i < 12; ++i)
        f[k_settings[i].display] = string_get(f[k_settings[i].copy] == 1 ? "ui_on" : "ui_off");
    f[music] = Value(global[optionsMusic]);
    f[sound_] = Value(global[optionsSound]);
    if (f[sliderTimer] > 0) f[sliderTimer] -= 1;
}

// Closing writes the twelve keys; "interact pan" belongs to the controls screen.
KNL_EVENT(oOptions, Destroy, 0)
{
    ini_open("options.ini");
    for (Setting& s : k_settings) ini_write_real("options", s.ini_key, global[s.global_var]);
    ini_close();
}

KNL_EVENT(oOptions, Draw, 74)
{
    // The controls screen covers this one and holds its input.
    if (instance_exists(object::oControls).truthy()) {
        f[waitToInteract] = 5;
        return;
    }
    if (f[alpha] > 0.5 && f[waitToInteract] > 0) f[waitToInteract] -= 1;
    if (f[highlightScale] > f[highlightScaleStart]) f[highlightScale] -= f[highlightScaleRate];

    // The backdrop fades in with the panel over the title; over the paused board it is opaque.
    const double gui_w = display_get_gui_width().real(), gui_h = display_get_gui_height().real();
    draw_set_colour(k_backdrop);
    draw_set_alpha(f[room] == knl_asset::room::Title ? f[alpha] * 2 : Value(1));
    draw_rectangle(0, 0, f[room_width], f[room_height], false);
    draw_set_alpha(f[alpha]);
    draw_sprite(sprite::sMenuPanel, 0, f[windowCenterX], f[windowCenterY]);
    draw_set_alpha(1);
    f[alpha] = clamp(f[alpha] + f[alphaRate], 0, 1);
    const Value strip_w = sprite_get_width(sprite::sMenuEdgeLeft);
    draw_sprite_stretched_ext(sprite::sMenuEdgeLeft, 0, 0, 0, strip_w, gui_h, -1, f[alpha]);
    draw_sprite_stretched_ext(sprite::sMenuEdgeRight, 0, gui_w - strip_w, 0, strip_w, gui_h, -1, f[alpha]);
    menu_draw_header(string_get("ui_options"));

    bool hovered = false, any_selected = false;
    const Value previous = f[lastMenuItem];
    if (f[waitToInteract] == 0) menus::ReadDirections(f, k_rows);
    if (Value(f[prompting]).truthy() || instance_exists(object::oTextBox).truthy() ||
        instance_exists(object::oControls).truthy())
        f[waitToInteract] = Value(f[waitToInteractSet]);

    const Value font_tag = Value("[") + set_font_string(font::fMedium) + "]";
    for (int i = 0; i < k_rows; ++i) {
        const Value rx = f[menuOriginX];
        const Value ry = f[menuOriginY] - Value(k_row_pitch * 0.5 * (k_rows - 1)) + Value(k_row_pitch * i);
        Value colour = game::k_menu_item_colour;
        Value left, right;
        row_texts(f, i, left, right);
        const bool volume_row = i == 3 || i == 4;
        const Value action = Bind(Method(k_handlers[i]), f.self());
        bool selected = false;

        // A volume row reaches to the end of its plus icon, which lies beyond the row button:
        // a click on the plus raises the volume like Right does.
        const double right_edge = volume_row ? plus_x(rx).real() + sprite_get_width(sprite::sMenuOptionsPlus).real() : -1e300;
        if (menus::PointerSelects(f, sprite::sMenuRowButton, rx, ry, right_edge)) {
            f[menuItemSelected] = i;
            f[menuRowSelected] = 0;
            hovered = true;
        }

        if (f[menuItemSelected] == i) {
            f[lastMenuItem] = f[menuItemSelected] + f[menuRowSelected];
            any_selected = true;
            selected = true;
            if (f[menuRowSelected] == 0 && f[waitToInteract] == 0) {
                const bool activate = menus::Activated(hovered) ||
                                      (volume_row && (pressed(game::verb::LEFT) || pressed(game::verb::RIGHT)));
                if (activate) {
                    if (volume_row) action(rx, k_label_gap, k_bar_gap);
                    else action();
                }
            }
        }

        if (selected && f[waitToInteract] == 0) {
            menu_highlight_animate(sprite::sMenuRowButton, rx, ry, f[highlightScale] * 1.3, f[highlightScale]);
            colour = "[c_white]";
        }

        const double offset = right != "" ? k_label_gap : 0;
        folio(font_tag + "[fa_center][fa_middle]" + colour + left)[draw](rx - offset, ry);
        if (right != "") folio(font_tag + "[fa_center][fa_middle]" + colour + right)[draw](rx + offset, ry);

        if (volume_row) {
            const Value level = i == 3 ? f[music] : f[sound_];
            const Value top = i == 3 ? f[musicMax] : f[soundMax];
            const Value bar_x = volume_bar_x(rx);
            draw_sprite(sprite::sVolumeTrack, 0, bar_x, ry);
            draw_sprite_ext(sprite::sVolumeFill, 0, bar_x, ry, level / top, 1, 0, -1, f[image_alpha]);
            folio(font_tag + "[fa_left][fa_middle][c_white]" + "[sMenuOptionsPlus]")[draw](plus_x(rx), ry);
        }
    }

    if (f[waitToInteract] == 0 && (Value(f[keyUp]).truthy() || Value(f[keyDown]).truthy() ||
                                   Value(f[keyLeft]).truthy() || Value(f[keyRight]).truthy()))
        menus::CloseTextBoxes();

    // Escape closes the screen and, over a paused game, the pause menu with it.
    if (f[waitToInteract] == 0 && (pressed(game::verb::BACK) || pressed(game::verb::PAUSE))) {
        audio_play_sound(sound::sndBack, 0, false);
        instance_destroy();
        With(object::oPause, [&] { f[paused] = false; });
    }

    if (f[waitToInteract] == 0) menus::SelectionFeedback(f, any_selected, previous, sound::sndCursor, 1.1, 1.2);
}
