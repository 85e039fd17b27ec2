// oCharacterSelect: the witch selection between an empty save slot and a new run. Four witches
// stand along the bottom edge; the chosen one grows and the row slides to make room for her, and
// her name, description and difficulty show on the band. Four buttons: peaceful mode, Start (a
// fresh game manager keeping the slot, peaceful mode and advanced settings, then the room
// transition into the board), Back (to the save slots) and Advanced settings (its own screen over
// this one). Everything happens in the GUI-begin draw, once a frame.
#include <algorithm>

#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/pinned_sprites.h"
#include "game/scripts/menus/menu_screen.h"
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
Var selectedWitch{"selectedWitch"}, witches_x_spacing{"witches_x_spacing"}, scaleSmall{"scaleSmall"};
Var scaleTimer{"scaleTimer"}, scaleLength{"scaleLength"}, pointerX{"pointerX"}, pointerY{"pointerY"};
Var peacefulMode{"peacefulMode"}, currentSave{"currentSave"}, currentWitch{"currentWitch"};
Var newSaveOpening{"newSaveOpening"}, target{"target"};
Var x{"x"}, y{"y"}, room_speed{"room_speed"};
Var image_index{"image_index"}, draw{"draw"};
Var direction{"direction"}, sprite_index{"sprite_index"}, image_blend{"image_blend"}, moveSpd{"moveSpd"};
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, scaleRate{"scaleRate"};

// The six advanced settings, kept through Start.
Var k_settings[] = {Var{"settingsDayLength"},        Var{"settingsMoondropRate"},
                    Var{"settingsSpellCostRate"},    Var{"settingsEnemyFrequency"},
                    Var{"settingsFaerieCityFrequency"}, Var{"settingsStartingSize"}};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn merge_color{"merge_color"}, clamp{"clamp"}, twerp{"twerp"}, wave{"wave"};
Fn draw_sprite{"draw_sprite"}, draw_sprite_ext{"draw_sprite_ext"}, draw_sprite_stretched{"draw_sprite_stretched"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"}, sprite_get_yoffset{"sprite_get_yoffset"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"}, device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn point_in_rectangle{"point_in_rectangle"}, mouse_check_button_pressed{"mouse_check_button_pressed"};
Fn input_check_pressed{"input_check_pressed"}, input_player_source_get{"input_player_source_get"};
Fn instance_exists{"instance_exists"}, instance_create_layer{"instance_create_layer"};
Fn instance_destroy{"instance_destroy"}, audio_play_sound{"audio_play_sound"};
Fn array_length{"array_length"}, random_range{"random_range"}, choose{"choose"}, string_get{"string_get"};
Fn set_font_string{"set_font_string"}, folio{"folio"}, menu_draw_header{"menu_draw_header"};
Fn liquid_shader_create{"liquid_shader_create"}, liquid_shader{"liquid_shader"}, text_box_text{"text_box_text"};

// The witches, by selectedWitch - 1.
struct Witch {
    const char* name;  // currentWitch of a run started with her
    const char* name_key;
    const char* description_key;
    int difficulty;
    int portrait;
    int outline;
};
// Sprites 607 to 614 are the selection's portraits and outlines by index.
const Witch k_witches[4] = {
    {"chaos", "ui_witch_chaos", "ui_witch_chaos_desc", 2, sprite::sSelectChaos, sprite::sSelectChaosOutline},
    {"celestial", "ui_witch_celestial", "ui_witch_celestial_desc", 0, sprite::sSelectCelestial, sprite::sSelectCelestialOutline},
    {"chef", "ui_witch_culinary", "ui_witch_culinary_desc", 1, sprite::sSelectChef, sprite::sSelectChefOutline},
    {"phoenix", "ui_witch_phoenix", "ui_witch_phoenix_desc", 2, sprite::sSelectPhoenix, sprite::sSelectPhoenixOutline},
};

// Each witch's variables, witch n at index n - 1.
struct WitchVars {
    Var x, x_default, x_start, x_goal, scale, scale_start, scale_final;
};
WitchVars k_vars[4] = {
    {Var{"witch_1_x"}, Var{"witch_1_x_default"}, Var{"witch_1_x_start"}, Var{"witch_1_x_goal"},
     Var{"witch1Scale"}, Var{"witch1ScaleStart"}, Var{"witch1ScaleFinal"}},
    {Var{"witch_2_x"}, Var{"witch_2_x_default"}, Var{"witch_2_x_start"}, Var{"witch_2_x_goal"},
     Var{"witch2Scale"}, Var{"witch2ScaleStart"}, Var{"witch2ScaleFinal"}},
    {Var{"witch_3_x"}, Var{"witch_3_x_default"}, Var{"witch_3_x_start"}, Var{"witch_3_x_goal"},
     Var{"witch3Scale"}, Var{"witch3ScaleStart"}, Var{"witch3ScaleFinal"}},
    {Var{"witch_4_x"}, Var{"witch_4_x_default"}, Var{"witch_4_x_start"}, Var{"witch_4_x_goal"},
     Var{"witch4Scale"}, Var{"witch4ScaleStart"}, Var{"witch4ScaleFinal"}},
};

// How far the chosen witch's outline and the highlighted witch's glow stand out round her
// portrait, in GUI pixels.
constexpr double k_outline_margin = 10, k_glow_margin = 16;

enum Item { kWitch1 = 0, kWitch4 = 3, kPeaceful = 4, kStart = 5, kBack = 6, kAdvanced = 7 };
constexpr int k_items = 8;

bool pressed(int64_t verb) { return input_check_pressed(verb).truthy(); }
double width(int spr) { return sprite_get_width(spr).real(); }
double height(int spr) { return sprite_get_height(spr).real(); }
int truth(const Value& v) { return v.truthy() ? 1 : 0; }
Value font_tag(int f) { return Value("[") + set_font_string(f) + "]"; }

// The layout anchors, from the GUI size and the sprites' sizes, every frame. The witches stand
// on the band: their pictures end on its upper part, above the name and description, and they
// are drawn as tall as the room between the header and the band allows (at the chosen witch's
// full scale), no wider than their column.
struct Layout {
    double band_y, button_row_y, peaceful_x, start_x, back_x, advanced_x, gui_height, half_column;
    double witch_foot_y, head_room;
    // The scale at which a witch's portrait, at her full size, fills the room she has.
    double fit(int portrait) const
    {
        const double h = height(portrait), w = width(portrait);
        if (h <= 0 || w <= 0) return 0;
        return std::max(0.0, std::min((witch_foot_y - head_room) / h, half_column * 2 * 0.96 / w));
    }
};
Layout layout(Frame& f)
{
    const double measure = height(sprite::sSaveBand);
    const double origin_x = Value(f[menuOriginX]).real(), origin_y = Value(f[menuOriginY]).real();
    const double offset = 0.5 * width(sprite::sBackButton) + 30;
    Layout l;
    l.band_y = origin_y + 0.3 * measure;
    l.button_row_y = origin_y + 0.45 * measure;
    l.start_x = origin_x - offset;
    l.back_x = origin_x + offset;
    // Peaceful mode and Advanced settings near the screen's sides, but on a narrow screen (5:4)
    // moved out to keep a gap between them and Start and Back.
    l.peaceful_x = std::min(0.75 * width(sprite::sToggleButton),
                            l.start_x - 0.5 * width(sprite::sBackButton) - 12 - 0.5 * width(sprite::sToggleButton));
    l.advanced_x = display_get_gui_width().real() - l.peaceful_x;
    l.gui_height = display_get_gui_height().real();
    l.half_column = Value(f[witches_x_spacing]).real() * 0.5;
    // The witches stand on the band's upper edge, clear of the name and description on it.
    l.witch_foot_y = l.band_y - 0.3 * height(sprite::sBurnBanner);
    // Below the header's banner, whose centre line lies at y 81.
    l.head_room = 81 + height(sprite::sMenuHeader) * 0.5 + 12;
    return l;
}

// A witch's picture at her place and scale (her portrait's fit times her scale), her feet on the
// band whatever the picture's origin, grown by `margin` pixels up and to either side: the outline
// and the glow stand out round the portrait by their margins.
void draw_witch_sprite(int spr, int portrait, double wx, const Layout& l, const Value& scale, const Value& colour,
                       double margin = 0)
{
    const double portrait_h = height(portrait) * Value(scale).real() * l.fit(portrait);
    if (portrait_h <= 0 || height(spr) <= 0) return;
    const double s = (portrait_h + 2 * margin) / height(spr);
    const double y = l.witch_foot_y - (height(spr) - sprite_get_yoffset(spr).real()) * s;
    draw_sprite_ext(spr, 0, wx, y, s, s, 0, colour, 1);
}

// Whether the point lies in item i's hit rectangle.
bool hits(Frame& f, const Layout& l, int i, double px, double py)
{
    auto around = [&](int spr, double cx) {
        const double hw = width(spr) * 0.5, hh = height(spr) * 0.5;
        return point_in_rectangle(px, py, cx - hw, l.button_row_y - hh, cx + hw, l.button_row_y + hh).truthy();
    };
    if (i <= kWitch4) {
        const double wx = Value(f[k_vars[i].x]).real();
        return point_in_rectangle(px, py, wx - l.half_column, 0, wx + l.half_column, l.band_y).truthy();
    }
    switch (i) {
    case kPeaceful: return around(sprite::sToggleButton, l.peaceful_x);
    case kStart: return around(sprite::sBackButton, l.start_x);
    case kBack: return around(sprite::sBackButton, l.back_x);
    default: return around(sprite::sToggleButton, l.advanced_x);
    }
}

// Witch n (1 to 4) chosen: she grows, the others shrink, the row slides and sparks rise.
void choose_witch(Frame& f, const Layout& l, int n)
{
    audio_play_sound(sound::sndMenuOpen, 0, false);
    f[selectedWitch] = n;
    f[k_vars[n - 1].scale_final] = 1;
    f[scaleTimer] = 0;
    // Where the slide starts: from the goal each witch had, except a middle witch chosen herself.
    for (int w = 1; w <= 4; ++w) {
        const bool keeps = (n == 2 || n == 3) && w == n;
        if (!keeps) f[k_vars[w - 1].x_start] = Value(f[k_vars[w - 1].x_goal]);
    }
    const Value s = f[witches_x_spacing];
    auto goal = [&](int w, double shift) { f[k_vars[w - 1].x_goal] = f[k_vars[w - 1].x_default] + s * shift; };
    if (n == 1) {
        goal(1, 0.4), goal(2, 0.1), goal(3, 0.05), goal(4, 0);
    } else if (n == 4) {
        goal(1, 0), goal(2, -0.05), goal(3, -0.1), goal(4, -0.4);
    } else {
        for (int w = 1; w <= 4; ++w)
            if (w != n) goal(w, 0);
    }
    for (int w = 1; w <= 4; ++w)
        if (w != n) f[k_vars[w - 1].scale_final] = Value(f[scaleSmall]);
    const double wx = Value(f[k_vars[n - 1].x]).real();
    for (int i = 0; i < 6; ++i) {
        const Value spark = instance_create_layer(random_range(wx - l.half_column, wx + l.half_column),
                                                  random_range(0, l.band_y * 0.9), "Instances", object::oHitSparkHeart);
        spark[direction] = 90;
        spark[sprite_index] = sprite::sSpark;
        spark[image_blend] = c_white;
        spark[moveSpd] = choose(2, 2.5);
        spark[image_xscale] = choose(2, 3);
        spark[image_yscale] = Value(spark[image_xscale]);
        spark[scaleRate] = choose(0.12, 0.06);
    }
}

// Start: a fresh game manager, which resets the run's globals; the slot, peaceful mode and the
// advanced settings chosen here are put back, and the transition takes the run into the board.
void start(Frame& f, bool peaceful_choice, const Value (&settings)[6])
{
    const Value save = global[currentSave];
    audio_play_sound(sound::sndMenuOpen, 0, false);
    f[waitToInteract] = 500;
    if (!instance_exists(object::oRoomTransition).truthy()) {
        const Value transition = instance_create_layer(0, 0, "Instances", object::oRoomTransition);
        transition[target] = knl_asset::room::Main;
    }
    With(Value(object::oGame), [] { instance_destroy(); });
    instance_create_layer(0, 0, "Instances", object::oGame);
    global[newSaveOpening] = true;
    global[currentWitch] = k_witches[Value(f[selectedWitch]).to_int() - 1].name;
    global[currentSave] = save;
    global[peacefulMode] = peaceful_choice;
    for (int i = 0; i < 6; ++i) global[k_settings[i]] = settings[i];
}

// Back: the save slots again, their overlay at full strength at once.
void back(Frame& f)
{
    audio_play_sound(sound::sndBack, 0, false);
    instance_destroy();
    const Value slots = instance_create_layer(f[x], f[y], "Instances", object::oSaveSelect);
    slots[overlayAlpha] = Value(slots[overlayAlphaTarget]);
}

// D5, D6: the four witches, then the chosen one over them with her outline.
void draw_witches(Frame& f, const Layout& l, const Value (&tint)[4])
{
    for (int w = 0; w < 4; ++w)
        draw_witch_sprite(k_witches[w].portrait, k_witches[w].portrait, Value(f[k_vars[w].x]).real(), l,
                          f[k_vars[w].scale], tint[w]);
    const int c = Value(f[selectedWitch]).to_int() - 1;
    if (c < 0 || c > 3) return;
    const Witch& w = k_witches[c];
    const double cx = Value(f[k_vars[c].x]).real();
    draw_witch_sprite(w.outline, w.portrait, cx, l, f[k_vars[c].scale], -1, k_outline_margin);
    draw_witch_sprite(w.portrait, w.portrait, cx, l, f[k_vars[c].scale], tint[c]);
}

// D7 to D10: the panels, the chosen witch's texts and difficulty, and the buttons.
void draw_panels(Frame& f, const Layout& l, const int (&button_frame)[4], const char* const (&button_colour)[4],
                 bool peaceful_choice)
{
    const double gui_w = display_get_gui_width().real(), gui_h = display_get_gui_height().real();
    const double panel_h = height(sprite::sGroundStrip), band_h = height(sprite::sBurnBanner);
    draw_sprite_stretched(sprite::sGroundStrip, f[image_index], 0, gui_h - panel_h, gui_w, panel_h);
    draw_sprite_stretched(sprite::sBurnBanner, f[image_index], 0, l.band_y - 0.5 * band_h, gui_w, band_h);

    const int c = Value(f[selectedWitch]).to_int() - 1;
    const Witch& w = k_witches[(c < 0 || c > 3) ? 1 : c];
    folio(font_tag(font::fMedium) + "[fa_center][fa_middle]" + string_get(w.name_key) + "\n" + font_tag(font::fSmall) +
          string_get(w.description_key))[draw](f[menuOriginX], l.band_y - 7);

    // Low on the band, but never under the button row drawn after it.
    const double difficulty_h = height(sprite::sDifficulty);
    const double difficulty_y = std::min(l.band_y + 0.4 * band_h,
                                         l.button_row_y - 0.5 * height(sprite::sBackButton) - 0.5 * difficulty_h - 4);
    draw_sprite(sprite::sDifficulty, w.difficulty, f[menuOriginX], difficulty_y);
    folio(Value("[fa_center][fa_middle]") + font_tag(font::fSmall) + "[scale, 0.9]" + string_get("ui_difficulty"))
        [draw](f[menuOriginX], difficulty_y - 0.25 * difficulty_h);

    auto label = [&](int b, const char* key, double at) {
        folio(Value("[fa_center][fa_middle]") + font_tag(font::fSmall) + button_colour[b] + string_get(key))
            [draw](at, l.button_row_y);
    };
    draw_sprite(sprite::sToggleButton, button_frame[0], l.peaceful_x, l.button_row_y);
    label(0, "ui_peaceful_mode", l.peaceful_x - 40);
    draw_sprite(sprite::sPeacefulCheckbox, peaceful_choice ? 1 : 0, l.peaceful_x + 120, l.button_row_y);
    draw_sprite(sprite::sBackButton, button_frame[1], l.start_x, l.button_row_y);
    label(1, "ui_start_game", l.start_x);
    draw_sprite(sprite::sBackButton, button_frame[2], l.back_x, l.button_row_y);
    label(2, "ui_back", l.back_x);
    draw_sprite(sprite::sToggleButton, button_frame[3], l.advanced_x, l.button_row_y);
    label(3, "ui_advance_settings", l.advanced_x);
}

} // namespace

KNL_EVENT(oCharacterSelect, Create, 0)
{
    f[windowCenterX] = display_get_gui_width() * 0.5;
    f[windowCenterY] = display_get_gui_height() * 0.5;
    f[menuOriginX] = Value(f[windowCenterX]);
    f[menuOriginY] = Value(f[windowCenterY]);
    f[overlayAlpha] = 0.7;
    f[overlayAlphaTarget] = 0.7;
    f[overlayColor] = merge_color(6435918, c_black, 0.5);
    f[overlayAlphaFadeSpeed] = 0.05;
    f[menuItem] = Array({});
    f[menuItemSelected] = 0;
    f[menuRow] = Array({"Witches", "Back"});
    f[menuRowSelected] = 0;
    f[prompting] = false;
    f[promptAnswer] = false;
    f[promptedChoice] = -1;
    f[cursorSoundTrigger] = true;
    f[lastMenuItem] = 0;
    f[waitToInteract] = 5;
    f[waitToInteractSet] = Value(f[waitToInteract]);
    f[selectedWitch] = 2;
    // Four columns side by side, each as wide as the spacing: on a screen narrower than 16:9 they
    // close up so that the outer ones stay whole on the screen.
    f[witches_x_spacing] = std::min(470.0, display_get_gui_width().real() / 4);
    static const double k_places[4] = {-1.5, -0.5, 0.5, 1.5};
    for (int w = 0; w < 4; ++w) {
        const Value at = f[menuOriginX] + f[witches_x_spacing] * k_places[w];
        f[k_vars[w].x] = at;
        f[k_vars[w].x_default] = at;
        f[k_vars[w].x_start] = at;
        f[k_vars[w].x_goal] = at;
    }
    f[scaleSmall] = 0.74;
    for (int w = 0; w < 4; ++w) {
        f[k_vars[w].scale] = w == 1 ? 1.0 : 0.74;
        f[k_vars[w].scale_start] = 0.74;
        f[k_vars[w].scale_final] = Value(f[k_vars[w].scale]);
    }
    f[scaleTimer] = 0;
    f[scaleLength] = f[room_speed] / 4;
    // Where the pointer was in the last frame: the screen opens under a pointer at rest.
    f[pointerX] = device_mouse_x_to_gui(0);
    f[pointerY] = device_mouse_y_to_gui(0);
    liquid_shader_create();
}

KNL_EVENT(oCharacterSelect, Draw, 74)
{
    // 1, 2: the delay, held while the advanced settings are open.
    if (f[waitToInteract] > 0) f[waitToInteract] -= 1;
    const bool advanced_open = instance_exists(object::oAdvancedSettings).truthy();
    if (advanced_open) f[waitToInteract] = Value(f[waitToInteractSet]);
    const auto idle = [&] { return f[waitToInteract] == 0; };

    // 3 to 5: corners, overlay and header (D1 to D3).
    draw_sprite(sprite::sCornerTopLeft, 0, 0, 0);
    draw_sprite(sprite::sCornerBottomRight, 0, display_get_gui_width(), display_get_gui_height());
    menus::DrawOverlay(f);
    if (!advanced_open) menu_draw_header(string_get("ui_character_select"));

    // 6, 7: this frame's values; Left and Right walk the eight items, Up and Down jump between
    // the witch row and the buttons.
    bool hovered = false, any_highlighted = false;
    const Value previous_menu_item = f[lastMenuItem];
    if (idle()) {
        f[keyLeft] = pressed(game::verb::LEFT);
        f[keyRight] = pressed(game::verb::RIGHT);
        f[keyUp] = pressed(game::verb::UP);
        f[keyDown] = pressed(game::verb::DOWN);
        const Value count = array_length(f[menuItem]);
        f[menuItemSelected] += Value(truth(f[keyRight]) - truth(f[keyLeft]));
        if (f[menuItemSelected] >= count) f[menuItemSelected] = 0;
        if (f[menuItemSelected] < 0) f[menuItemSelected] = count - 1;
        if (Value(f[keyDown]).truthy() || Value(f[keyUp]).truthy())
            f[menuItemSelected] = f[menuItemSelected] < 3 ? 3 : 1;
    }
    // 8, 9: the items and the layout.
    f[menuItem] = Array({"1", "2", "3", "4", "peaceful", "start", "back", "advanced settings"});
    const Layout l = layout(f);

    // 10, 11: the slides; the run's choices as they stand.
    const Value progress = f[scaleTimer] / f[scaleLength];
    for (int w = 0; w < 4; ++w) f[k_vars[w].x] = twerp(3, f[k_vars[w].x_start], f[k_vars[w].x_goal], progress);
    bool peaceful_choice = Value(global[peacefulMode]).truthy();
    Value settings[6];
    for (int i = 0; i < 6; ++i) settings[i] = global[k_settings[i]];

    // 12: the pointer; where rectangles overlap the later item wins. A pointer at rest takes the
    // highlight only with a click: otherwise the keys could never move it off the item under a
    // mouse the player has let go of. Moving the pointer takes it back at once.
    const double px = device_mouse_x_to_gui(0).real(), py = device_mouse_y_to_gui(0).real();
    const bool pointer_moved = !(f[pointerX] == px && f[pointerY] == py);
    f[pointerX] = px;
    f[pointerY] = py;
    if (input_player_source_get() != game::input_source::GAMEPAD && idle()) {
        const bool takes_highlight = pointer_moved || mouse_check_button_pressed(mb_left).truthy();
        int under = -1;
        for (int i = 0; i < k_items; ++i)
            if (hits(f, l, i, px, py)) under = i;
        if (under >= 0 && (takes_highlight || f[menuItemSelected] == under)) {
            f[menuItemSelected] = under;
            hovered = true;
        }
    }

    // 13: the scales and the tints they give.
    Value tint[4];
    for (int w = 0; w < 4; ++w)
        f[k_vars[w].scale] = twerp(3, f[k_vars[w].scale_start], f[k_vars[w].scale_final], progress);
    f[scaleTimer] += 1;
    for (int w = 0; w < 4; ++w) tint[w] = merge_color(c_black, c_white, clamp(f[k_vars[w].scale], 0, 1));

    // 14: the highlighted item.
    const auto confirmed = [&] { return idle() && menus::Activated(hovered); };
    const int item = Value(f[menuItemSelected]).to_int();
    bool went_back = false;
    if (item >= 0 && item < k_items && f[menuItemSelected] == item) {
        f[lastMenuItem] = Value(f[menuItemSelected]);
        any_highlighted = true;
        if (item <= kWitch4) {
            if (confirmed() && f[selectedWitch] != item + 1) choose_witch(f, l, item + 1);
        } else if (item == kPeaceful) {
            if (!instance_exists(object::oTextBox).truthy())
                text_box_text(font_tag(font::fSmall) + "[fa_center][fa_top]" + string_get("ui_peaceful_mode_tooltip"), -1,
                              "", l.peaceful_x, l.band_y - 45);
            if (confirmed()) {
                audio_play_sound(sound::sndHover, 0, false);
                global[peacefulMode] = !Value(global[peacefulMode]).truthy();
                peaceful_choice = Value(global[peacefulMode]).truthy();
            }
        } else if (item == kStart) {
            if (confirmed()) start(f, peaceful_choice, settings);
        } else if (item == kBack) {
            if (confirmed()) {
                back(f);
                went_back = true;
            }
        } else if (confirmed()) {
            audio_play_sound(sound::sndHover, 0, false);
            f[waitToInteract] = Value(f[waitToInteractSet]);
            instance_create_layer(f[x], f[y], "Instances", object::oAdvancedSettings);
        }
    }

    // 15: the glow behind the highlighted witch, or the lit button (D4).
    int button_frame[4] = {0, 0, 0, 0};
    const char* button_colour[4] = {"[c_white]", "[c_white]", "[c_white]", "[c_white]"};
    if (any_highlighted && idle()) {
        const Value pulse = wave(-0.004, 0.004, 1, 0);
        if (item <= kWitch4) {
            // The glow is her outline through the liquid shader, standing where she stands and
            // wider than the outline itself, so that it shows round her edges.
            const Witch& w = k_witches[item];
            const double portrait_h = height(w.portrait) * (Value(f[k_vars[item].scale]) + pulse).real() * l.fit(w.portrait);
            const double s = (portrait_h + 2 * k_glow_margin) / height(w.outline);
            const double gy = l.witch_foot_y - (height(w.outline) - sprite_get_yoffset(w.outline).real()) * s;
            liquid_shader(w.outline, f[k_vars[item].x], gy, s, s, Value(), Value());
        } else {
            button_frame[item - kPeaceful] = 1;
            button_colour[item - kPeaceful] = "[c_black]";
        }
    }

    // 16: the witches, the panels, the texts and the buttons (D5 to D10). Like the header they
    // are left out while the advanced settings are open: that screen's overlay only dims them,
    // and its own items would sit over the witch's name and the row of buttons.
    if (!advanced_open) {
        draw_witches(f, l, tint);
        draw_panels(f, l, button_frame, button_colour, peaceful_choice);
    }

    // 17: the back verbs.
    if (idle() && !went_back && (pressed(game::verb::BACK) || pressed(game::verb::PAUSE))) back(f);

    // 18: the cursor sound, once per move of the highlight.
    if (idle()) menus::AnnounceHighlight(f, any_highlighted, previous_menu_item);
}

std::vector<game::PinnedSpriteUse> game::WitchPortraitUses()
{
    std::vector<PinnedSpriteUse> out;
    for (const Witch& w : k_witches) {
        out.push_back({w.portrait, "portrait", std::string("the portrait of ") + w.name});
        out.push_back({w.outline, "portrait", std::string("the outline of ") + w.name});
    }
    return out;
}
