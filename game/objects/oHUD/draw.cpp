// oHUD, Draw GUI Begin: the whole heads-up display, in three sections drawn in order (later ones
// cover earlier ones), with its three click targets: the day bar cycles the clock speed, the
// witch portrait and the enemy count bring the camera to a card.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/objects/oHUD/hud.h"
#include "game/scripts/menus/menu_screen.h"
#include "knl_assets.h"

using namespace knl;
using namespace game::hud;

namespace {

namespace spr = knl_asset::sprite;
namespace fnt = knl_asset::font;

// The display's own variables.
Var x{"x"}, y{"y"}, image_index{"image_index"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Var image_angle{"image_angle"}, image_blend{"image_blend"}, image_alpha{"image_alpha"}, visible{"visible"};
Var HUDY{"HUDY"}, timerX{"timerX"}, dayX{"dayX"}, timerButtonX{"timerButtonX"}, heartsX{"heartsX"}, witchX{"witchX"};
Var resourceCountersX{"resourceCountersX"}, resourceCountersY{"resourceCountersY"};
Var portraitScale{"portraitScale"}, portraitScaleBase{"portraitScaleBase"};
Var portraitBlend{"portraitBlend"}, portraitBlendBase{"portraitBlendBase"};
Var scrollingSurface{"scrollingSurface"}, scrollX{"scrollX"}, dayLabelScale{"dayLabelScale"};
Var stardropsCount{"stardropsCount"}, crystalsCount{"crystalsCount"}, manaCount{"manaCount"};
Var potionsCount{"potionsCount"}, familiarsCount{"familiarsCount"}, enemiesCount{"enemiesCount"};

// Globals of the run.
Var lunarPhase{"lunarPhase"}, currentDay{"currentDay"}, dayTimer{"dayTimer"}, dayTimerMax{"dayTimerMax"};
Var daySpeed{"daySpeed"}, daySpeedFast{"daySpeedFast"}, warningPing{"warningPing"}, witchCard{"witchCard"};
Var tutorialPauseTimer{"tutorialPauseTimer"}, optionsDayTimerSeconds{"optionsDayTimerSeconds"};
Var playerPaused{"playerPaused"}, currentWitch{"currentWitch"};
Var witchDamageTaken{"witchDamageTaken"}, witchHPPrevious{"witchHPPrevious"};
Var witchHealingReceived{"witchHealingReceived"}, witchArmorDamaged{"witchArmorDamaged"};
Var witchArmorGained{"witchArmorGained"}, tutorialFirstBooster{"tutorialFirstBooster"};
Var familiarCap{"familiarCap"}, firstEnemy{"firstEnemy"}, enemyIDList{"enemyIDList"};
Var hudEnemyCyclePrevious{"hudEnemyCyclePrevious"};

// Variables of other objects.
Var step{"step"}, hp{"hp"}, currentHP{"currentHP"}, armor{"armor"};
Var view_width{"view_width"}, view_height{"view_height"}, view_camera{"view_camera"};
Var scaleRate{"scaleRate"}, fadeRate{"fadeRate"}, direction{"direction"}, sprite_index{"sprite_index"};
Var moveSpd{"moveSpd"}, current_time{"current_time"}, draw{"draw"}, blend{"blend"}, get_width{"get_width"};

Fn draw_sprite{"draw_sprite"}, draw_sprite_ext{"draw_sprite_ext"}, draw_sprite_tiled{"draw_sprite_tiled"};
Fn draw_sprite_stretched{"draw_sprite_stretched"}, draw_rectangle{"draw_rectangle"};
Fn draw_set_colour{"draw_set_colour"}, draw_set_font{"draw_set_font"}, draw_clear_alpha{"draw_clear_alpha"};
Fn surface_exists{"surface_exists"}, surface_create{"surface_create"}, surface_set_target{"surface_set_target"};
Fn surface_reset_target{"surface_reset_target"}, surface_get_texture{"surface_get_texture"};
Fn surface_free{"surface_free"};
Fn string_width{"string_width"}, string_height{"string_height"}, string_format{"string_format"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"};
Fn sprite_get_xoffset{"sprite_get_xoffset"};
Fn instance_exists{"instance_exists"}, instance_find{"instance_find"}, instance_create_layer{"instance_create_layer"};
Fn point_in_rectangle{"point_in_rectangle"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"}, device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn draw_arc{"draw_arc"}, wave{"wave"}, approach{"approach"}, sound_limiter{"sound_limiter"};
Fn input_check_pressed{"input_check_pressed"};
Fn folio{"folio"}, string_get{"string_get"}, set_font_string{"set_font_string"}, set_font{"set_font"};
Fn liquid_shader{"liquid_shader"}, count_violent_enemies{"count_violent_enemies"};
Fn merge_color{"merge_color"}, camera_set_view_pos{"camera_set_view_pos"};
Fn random_range{"random_range"}, choose{"choose"}, string{"string"};
Fn ds_list_find_value{"ds_list_find_value"}, ds_list_size{"ds_list_size"};

// The day bar's back and fill are the sprites whose heights also size the cards' link ribbons.
constexpr int k_bar_back = spr::sLinkPatternHeight;
constexpr int k_bar_fill = spr::sLinkRibbon;

const Value k_game_over = knl_asset::object::oGameOver;
const Value k_camera = knl_asset::object::oCamera;
const Value k_heart_spark = knl_asset::object::oHitSparkHeart;
const Value k_sound_ping = knl_asset::sound::sndHover;

// The day bar's fill: its usual colour, and the alarm colour it blinks to.
constexpr int k_fill_colour = 8332841;
constexpr int k_fill_alarm = 5646540;

Value w_of(int sprite) { return sprite_get_width(sprite); }
Value h_of(int sprite) { return sprite_get_height(sprite); }
Value mouse_x() { return device_mouse_x_to_gui(0); }
Value mouse_y() { return device_mouse_y_to_gui(0); }
bool held(const Var& flag) { return global[flag].get().truthy(); }
bool interact_pressed() { return input_check_pressed(Value(game::verb::INTERACT)).truthy(); }

// The night is under way while the end-of-day object exists and has not reached its last step.
bool night_running()
{
    if (!instance_exists(k_end_of_day).truthy()) return false;
    return instance_find(k_end_of_day, 0)[step] != "end";
}

// The camera's jump to a board card: the card centred across, 50 units above the view's middle,
// and a white ping over it that grows at half and fades at double its usual rate. A card that
// is gone is not read: nothing moves and nothing is marked.
bool jump_to(Frame& f, const Value& card)
{
    if (!instance_exists(card).truthy()) return false;
    const Value cx = card[x], cy = card[y];
    With(k_camera, [&] {
        camera_set_view_pos(f[view_camera][0], cx - f[view_width] * 0.5, cy - f[view_height] * 0.5 + 50);
    });
    With(instance_create_layer(cx, cy, k_layer, k_ping), [&] {
        f[image_blend] = c_white;
        f[scaleRate] = f[scaleRate] * 0.5;
        f[fadeRate] = f[fadeRate] * 2;
    });
    return true;
}

// ---- section 1: panel, moon, day bar, remaining time, day label, speed button ----

// The width the day label may take from its start: up to the seconds left when they are shown
// (right-aligned 20 pixels left of the speed button's centre), else up to the speed button, with
// a little clear space before either.
Value label_room(Frame& f, const Value& button, const Value& seconds_text)
{
    constexpr double gap = 4;
    Value right = f[timerButtonX] - sprite_get_xoffset(button);
    if (seconds_text.is_string()) {
        draw_set_font(set_font(fnt::fMediumish));
        right = f[timerButtonX] - 20 - string_width(seconds_text) * 0.96;
        draw_set_font(set_font(fnt::fMedium));
    }
    return right - gap - f[dayX];
}

void day_bar(Frame& f)
{
    // The seconds left, when they are shown this frame: the day label ends short of them.
    Value seconds_text;
    // Panel and moon.
    // The panel is laid to run off the window's right edge (under the witch's portrait); it is
    // drawn up to that edge.
    menus::DrawPanelWithinGui(spr::sHUDPanel, f[image_index], f[x] - 50, f[y], -1, f[image_yscale], f[image_blend],
                              f[image_alpha]);
    const Value back_w = w_of(k_bar_back);
    const Value phase = global[lunarPhase] % 8;
    const Value moon_x = f[timerX] - back_w * 0.5 - 31;
    if (phase == 4 && global[currentDay] != 4) {
        const Value pulse = wave(1.1, 1.25, 1.6, 0);
        liquid_shader(spr::sHUDMoonGlow, moon_x, f[HUDY], pulse, pulse);
    }
    draw_sprite(spr::sHUDMoon, phase, moon_x, f[HUDY]);

    // The bar, squashed to 0.82 of its height, and its fill.
    const Value squash = f[image_yscale] * 0.82;
    draw_sprite_ext(k_bar_back, f[image_index], f[timerX], f[HUDY] + 1, f[image_xscale], squash, f[image_angle],
                    f[image_blend], f[image_alpha]);
    const double inset = 8;
    const Value bar_left = f[timerX] - back_w * 0.5 + inset * 0.5;
    const Value bar_width = back_w - inset;
    Value fill_colour = k_fill_colour;
    if (held(warningPing) && instance_exists(global[witchCard]).truthy() &&
        count_violent_enemies() >= global[witchCard][currentHP]) {
        if (f[current_time] % 1000 >= 500) fill_colour = k_fill_alarm;
    }
    Value fill_width = global[dayTimer] / global[dayTimerMax] * bar_width;
    if (fill_width < 0) fill_width = 0;
    if (fill_width > bar_width) fill_width = bar_width;
    draw_sprite_ext(k_bar_fill, 0, bar_left, f[HUDY], fill_width, squash, f[image_angle], fill_colour,
                    f[image_alpha]);

    // The scrolling strip over the bar and the seconds left, while no tutorial holds the clock.
    if (!held(tutorialPauseTimer)) {
        if (!surface_exists(f[scrollingSurface]).truthy())
            f[scrollingSurface] = surface_create(back_w, h_of(k_bar_back));
        surface_set_target(f[scrollingSurface]);
        draw_clear_alpha(0, 0);
        Value speed = 0.2;
        if (global[daySpeed] == global[daySpeedFast]) speed = 2;
        if (global[daySpeed] == 0) speed = 0;
        f[scrollX] += speed;
        draw_sprite_tiled(spr::sDayBarTexture, 0, f[scrollX], 0);
        surface_reset_target();
        draw_arc(bar_left, f[HUDY] + 2, bar_left + bar_width, f[HUDY] + 2, c_white,
                 surface_get_texture(f[scrollingSurface]), h_of(k_bar_fill) * 0.5, 0, 20);
        if (held(optionsDayTimerSeconds) && !night_running()) {
            const Value seconds_left = (global[dayTimerMax] - global[dayTimer]) / 60;
            seconds_text = string_format(seconds_left, -1, 1) + "s";
            folio(Value("[") + set_font_string(fnt::fMediumish) + "][fa_right][fa_middle][scale, 0.96]" +
                  seconds_text)[draw](f[timerButtonX] - 20, f[HUDY]);
        }
    }
    draw_sprite_ext(spr::sDayBarFrame, f[image_index], f[timerX], f[HUDY], f[image_xscale], squash, f[image_angle],
                    f[image_blend], f[image_alpha]);

    // The speed button's sprite: 1, fast or paused.
    Value button = spr::sHUDSpeedPlay;
    if (global[daySpeed] == global[daySpeedFast]) button = spr::sHUDSpeedFast;
    if (global[daySpeed] == 0) button = spr::sHUDSpeedPaused;

    // The day label, or the witching hour while the night runs, at 0.95 unless that would run
    // it into the seconds left or under the speed button: then it is shrunk to end short of
    // them, as a long translation or a late day's number needs.
    Value label = string_get("ui_day") + " " + string(global[currentDay]);
    if (night_running()) label = string_get("ui_witching_hour");
    draw_set_font(set_font(fnt::fMedium));
    const Value label_w = string_width(label);
    f[dayLabelScale] = 0.95;
    const Value room = label_room(f, button, seconds_text);
    if (label_w * 0.95 > room) f[dayLabelScale] = room / label_w;
    folio(Value("[") + set_font_string(fnt::fMedium) + "][fa_left][fa_middle][scale, " + string(f[dayLabelScale]) +
          "]" + label)[draw](f[dayX], f[HUDY]);
    draw_set_colour(c_white);

    // The speed button and the bar's click: 1, fast, paused, 1 again.
    if (held(tutorialPauseTimer)) return;
    draw_sprite(button, 0, f[timerButtonX], f[HUDY]);
    const Value frame_w = w_of(spr::sDayBarFrame), frame_h = h_of(spr::sDayBarFrame);
    if (!point_in_rectangle(mouse_x(), mouse_y(), f[timerX] - frame_w * 0.5, f[HUDY] - frame_h * 0.5,
                            f[timerX] + frame_w * 0.5, f[HUDY] + frame_h * 0.5)
             .truthy() ||
        held(playerPaused))
        return;
    // The underline runs under the label as it is drawn (the draw font is the label's).
    draw_rectangle(f[dayX], f[HUDY] + string_height("A") * 0.45, f[dayX] + label_w * f[dayLabelScale],
                   f[HUDY] + string_height("A") * 0.5, false);
    if (!interact_pressed()) return;
    if (global[daySpeed] == 1) {
        global[daySpeed] = global[daySpeedFast];
        sound_limiter(k_sound_fast);
    } else if (global[daySpeed] == global[daySpeedFast]) {
        global[daySpeed] = 0;
        sound_limiter(k_sound_pause);
    } else if (global[daySpeed] == 0) {
        global[daySpeed] = 1;
        sound_limiter(k_sound_play);
    }
}

// ---- section 2: witch portrait, hearts, armour, sparks ----

// A heart spark bursting outward along the direction.
void burst_spark(Frame& f, const Value& sx, const Value& sy, const Value& dir)
{
    With(instance_create_layer(sx, sy, k_layer, k_heart_spark), [&] { f[direction] = dir; });
}

// A white spark rising from a point drawn at random in the box around (cx, cy).
void rising_spark(Frame& f, const Value& cx, const Value& cy)
{
    const Value heart_w = w_of(spr::sHealthPip), heart_h = h_of(spr::sHealthPip);
    const Value sx = random_range(cx - heart_w * 0.5, cx + heart_w * 0.5);
    const Value sy = random_range(cy - heart_h * 0.6, cy + heart_h * 0.7);
    With(instance_create_layer(sx, sy, k_layer, k_heart_spark), [&] {
        f[direction] = 90;
        f[sprite_index] = spr::sSpark;
        f[image_blend] = c_white;
        f[moveSpd] = choose(2, 2.5);
        f[image_xscale] = choose(2, 3);
        f[image_yscale] = f[image_xscale];
        f[scaleRate] = choose(0.12, 0.06);
    });
}

// Ten sparks bursting in a ring around a point, each within 20 degrees of its tenth of the turn.
void spark_ring(Frame& f, const Value& sx, const Value& sy)
{
    for (int k = 0; k < 10; ++k) burst_spark(f, sx, sy, Value(36 * k) + random_range(-20, 20));
}

void witch_panel(Frame& f)
{
    // A hit kicks the portrait up and turns it red; both ease back. Without a living witch card
    // the redness stays.
    if (global[witchDamageTaken] > 0) {
        f[portraitScale] += 0.25;
        f[portraitBlend] = 1;
    }
    f[portraitScale] = approach(f[portraitScale], f[portraitScaleBase], 0.05);
    const Value witch = global[witchCard];
    const bool has_witch = instance_exists(witch).truthy();
    if (has_witch && witch[hp] > 0) f[portraitBlend] = approach(f[portraitBlend], f[portraitBlendBase], 0.05);

    int portrait = spr::sPortraitCelestial, hover = spr::sPortraitCelestialHover;
    if (global[currentWitch] == "chaos") portrait = spr::sPortraitChaos, hover = spr::sPortraitChaosHover;
    if (global[currentWitch] == "chef") portrait = spr::sPortraitChef, hover = spr::sPortraitChefHover;
    if (global[currentWitch] == "phoenix") portrait = spr::sPortraitPhoenix, hover = spr::sPortraitPhoenixHover;

    // Hover and click, only with the portrait at rest: the camera goes to the witch card (a click
    // while there is none does nothing).
    if (point_in_rectangle(mouse_x(), mouse_y(), f[witchX] - w_of(portrait), f[y] - h_of(portrait), f[witchX], f[y])
            .truthy() &&
        !held(playerPaused) && !held(tutorialPauseTimer) && f[portraitScale] == f[portraitScaleBase]) {
        draw_sprite_ext(hover, 0, f[witchX], f[y], f[portraitScale], f[portraitScale], f[image_angle], -1,
                        f[image_alpha]);
        if (interact_pressed() && jump_to(f, witch)) sound_limiter(k_sound_ping);
    }
    draw_sprite_ext(portrait, 0, f[witchX], f[y], f[portraitScale], f[portraitScale], f[image_angle],
                    merge_color(c_white, c_red, f[portraitBlend]), f[image_alpha]);
    if (!has_witch) return;

    // Hearts, full below the card's hit points, then the armour in the slot after the last.
    // A witch with many hit points closes the hearts up, so the row and the armour after it end
    // inside the window.
    Value heart_step = w_of(spr::sHealthPip) * 1.1;
    const Value room_left = f[witchX] - f[heartsX] - w_of(spr::sHUDArmour);
    if (heart_step * witch[hp] > room_left && witch[hp] > 0) heart_step = room_left / witch[hp];
    int hearts = 0;
    for (; Value(hearts) < witch[hp]; ++hearts) {
        const int sprite = Value(hearts) < witch[currentHP] ? spr::sHealthPip : spr::sHUDHeartEmpty;
        draw_sprite(sprite, 0, f[heartsX] + heart_step * hearts, f[HUDY]);
    }
    const Value armour_x = f[heartsX] + heart_step * hearts;
    if (witch[armor] > 0) {
        draw_sprite(spr::sHUDArmour, 0, armour_x, f[HUDY] - 1);
        folio(Value("[") + set_font_string(fnt::fSmallMedium) + "][fa_center][fa_middle][c_white][scale, 0.9]" +
              string(witch[armor]))[draw](armour_x, f[HUDY] - 1);
    }

    // The one-shot signals, each shown once and cleared.
    if (held(witchArmorDamaged)) {
        global[witchArmorDamaged] = false;
        spark_ring(f, armour_x, f[HUDY]);
    }
    if (held(witchArmorGained)) {
        global[witchArmorGained] = false;
        for (int k = 0; k < 10; ++k) rising_spark(f, armour_x, f[HUDY]);
    }
    if (global[witchDamageTaken] > 0) {
        const Value previous = global[witchHPPrevious], lost = global[witchDamageTaken];
        for (int i = 0; Value(i) < previous; ++i)
            if (Value(i) >= previous - lost) spark_ring(f, f[heartsX] + heart_step * i, f[HUDY]);
        global[witchDamageTaken] = 0;
    }
    if (global[witchHealingReceived] > 0) {
        const Value now = witch[currentHP], healed = global[witchHealingReceived];
        for (int i = 0; Value(i) < now; ++i)
            if (Value(i) >= now - healed)
                for (int k = 0; k < 10; ++k) rising_spark(f, f[heartsX] + heart_step * i, f[HUDY]);
        global[witchHealingReceived] = 0;
    }
}

// ---- section 3: resource counters and the enemy button ----

// The next enemy of the list in turn; the index wraps to the start past the end. An entry whose
// card has gone is passed over for the next live one (the whole list once at most).
void next_enemy(Frame& f)
{
    const Value list = global[enemyIDList];
    const int size = ds_list_size(list).to_int();
    for (int tries = 0; tries < size; ++tries) {
        const Value at = ds_list_find_value(list, global[hudEnemyCyclePrevious]);
        if (at.is_undefined() || at == 0) global[hudEnemyCyclePrevious] = 0;
        const Value target = ds_list_find_value(list, global[hudEnemyCyclePrevious]);
        global[hudEnemyCyclePrevious] += 1;
        if (jump_to(f, target)) {
            sound_limiter(k_sound_ping);
            return;
        }
    }
}

void counters(Frame& f)
{
    if (held(tutorialFirstBooster)) {
        const Value rc_x = f[resourceCountersX], rc_y = f[resourceCountersY];
        Value familiars = f[familiarsCount];
        if (global[witchCard] == noone.number) familiars += 1;
        const Value white = "[c_white]", red = "[c_red]";
        Value text = Value("[") + set_font_string(fnt::fMedium) + "][fa_center]" + "[scale, 0.84]" + "[sHUDStardrop]" +
                     string(f[stardropsCount]) + "  [sHUDCrystal]" + string(f[crystalsCount]) + "  [sHUDMana]" +
                     string(f[manaCount]) + "  [sHUDPotion]" + string(f[potionsCount]);
        if (global[currentWitch] != "phoenix")
            text = text + "  [sHUDFamiliars]" + (familiars > global[familiarCap] ? red : white) + string(familiars) +
                   "[c_white]/" + string(global[familiarCap]);
        if (f[enemiesCount] > 0) global[firstEnemy] = true;
        const Value enemy_colour = f[enemiesCount] > 0 ? red : white;
        if (held(firstEnemy)) {
            Value shadow = folio(Value("[c_black]") + text + "  [sHUDEnemy]" + string(f[enemiesCount]));
            shadow[blend](0, 1);
            shadow[draw](rc_x - 3, rc_y + 2.5);
            const Value enemy_text = Value("  [sHUDEnemy]") + enemy_colour + string(f[enemiesCount]);
            text = text + enemy_text;
            const Value line = folio(text), enemy_piece = folio(enemy_text);
            if (f[enemiesCount] > 0) {
                draw_set_font(set_font(fnt::fSmall));
                const Value text_w = line[get_width](), enemy_w = enemy_piece[get_width]();
                const double pad = 5;
                const Value left = rc_x - 3 + text_w * 0.5 - enemy_w * 0.5 - pad;
                const Value right = rc_x - 3 + text_w * 0.5 + pad + 2;
                const Value height = h_of(spr::sHUDEnemyButton) * 0.8;
                const Value centre_y = rc_y + height * 0.45;
                const Value top = centre_y - height * 0.5, bottom = centre_y + height * 0.5;
                if (point_in_rectangle(mouse_x(), mouse_y(), left, top, right, bottom).truthy() && !held(playerPaused)) {
                    draw_sprite_stretched(spr::sHUDEnemyButton, 0, left, top, right - left, height);
                    if (interact_pressed()) next_enemy(f);
                }
            }
            line[draw](rc_x - 3, rc_y);
        } else {
            Value shadow = folio(Value("[c_black]") + text);
            shadow[blend](0, 1);
            shadow[draw](rc_x - 8, rc_y + 2.5);
            folio(text)[draw](rc_x - 8, rc_y);
        }
    }
    if (instance_exists(k_game_over).truthy()) f[visible] = false;
}

} // namespace

// Draw GUI Begin: the three sections, in order.
KNL_EVENT(oHUD, Draw, 74)
{
    day_bar(f);
    witch_panel(f);
    counters(f);
}

// Clean Up: the strip's surface goes with the display (the room's end takes the display with it);
// the drawing only ever makes a surface, so without this each visit of the board left one.
KNL_EVENT(oHUD, CleanUp, 0)
{
    if (surface_exists(f[scrollingSurface]).truthy()) surface_free(f[scrollingSurface]);
    f[scrollingSurface] = noone.number;
}
