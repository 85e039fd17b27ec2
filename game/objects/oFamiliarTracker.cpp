// oFamiliarTracker, the strip along the bottom of the screen with one entry per familiar in play,
// in the order of familiarTrackerList. Entries are drawn on a surface of their own, which scrolls
// sideways under the wheel or the scrollbar's thumb; a hovered entry shows a stats card (on a
// second surface, so that it may reach past the strip's ends) and the familiar's tooltip, and
// interact on it brings the camera to the familiar with a white ping.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/markup_text.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace spr = knl_asset::sprite;
namespace fnt = knl_asset::font;

Var x{"x"}, y{"y"}, id{"id"}, object_index{"object_index"}, windowCenterX{"windowCenterX"};
Var surfaceX1{"surfaceX1"}, surfaceY1{"surfaceY1"}, surfaceX2{"surfaceX2"}, surfaceY2{"surfaceY2"};
Var entry1X{"entry1X"}, entry1XDefault{"entry1XDefault"}, entrySpacing{"entrySpacing"};
Var scrollbar_x{"scrollbar_x"}, scrollbar_height{"scrollbar_height"}, scrollbar_width{"scrollbar_width"};
Var scrollbar_top{"scrollbar_top"}, entriesY{"entriesY"}, entryNamePlateY{"entryNamePlateY"};
Var entryStatsY{"entryStatsY"}, entryTimerY{"entryTimerY"}, menuOption{"menuOption"};
Var menuOptionSelected{"menuOptionSelected"}, cursorSoundTrigger{"cursorSoundTrigger"};
Var lastMenuItem{"lastMenuItem"}, listSizePrevious{"listSizePrevious"}, entry1XTarget{"entry1XTarget"};
Var row_border_size{"row_border_size"}, scrollbar_track_color{"scrollbar_track_color"};
Var scrollbar_button_color{"scrollbar_button_color"}, scrollbar_button_color_down{"scrollbar_button_color_down"};
Var scroller_x{"scroller_x"}, scroller_y{"scroller_y"}, scroller_width{"scroller_width"};
Var scroller_height{"scroller_height"}, scroller_surface{"scroller_surface"}, scroll_distance{"scroll_distance"};
Var scroll_smoothing_speed{"scroll_smoothing_speed"}, can_scroll{"can_scroll"};
Var max_scroll_distance{"max_scroll_distance"}, scrollbar_button_min_width{"scrollbar_button_min_width"};
Var scrollbar_button_width{"scrollbar_button_width"}, scrollbar_dragging{"scrollbar_dragging"};
Var scrollbar_drag_point{"scrollbar_drag_point"}, scrollbar_pos_point{"scrollbar_pos_point"};
Var stats_surface_width{"stats_surface_width"}, stats_surface_height{"stats_surface_height"};
Var stats_surface{"stats_surface"}, stats_surface_draw_x{"stats_surface_draw_x"};
Var stats_surface_draw_y{"stats_surface_draw_y"};
Var image_index{"image_index"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Var image_angle{"image_angle"}, image_blend{"image_blend"}, image_alpha{"image_alpha"};

Var familiarTrackerList{"familiarTrackerList"}, devHideHUD{"devHideHUD"}, playerPaused{"playerPaused"};
Var mouseState{"mouseState"};
Var key{"key"}, customCardName{"customCardName"}, sprite{"sprite"}, attack{"attack"}, attackBonus{"attackBonus"};
Var hp{"hp"}, currentHP{"currentHP"}, armor{"armor"}, cardsInStack{"cardsInStack"}, timer{"timer"};
Var timerStart{"timerStart"}, type{"type"}, recipeOutputType{"recipeOutputType"}, cardTop{"cardTop"}, z{"z"};
Var state{"state"}, damageTaken{"damageTaken"};
Var view_camera{"view_camera"}, view_width{"view_width"}, view_height{"view_height"};
Var scaleRate{"scaleRate"}, fadeRate{"fadeRate"}, direction{"direction"}, transform{"transform"}, draw{"draw"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"};
Fn ds_list_size{"ds_list_size"}, ds_list_find_value{"ds_list_find_value"};
Fn surface_exists{"surface_exists"}, surface_create{"surface_create"}, surface_free{"surface_free"};

// The scroller's surface: a screen narrower than the tracker's strip leaves it no width, and a
// surface must be at least one pixel each way.
Value make_scroller_surface(const Value& width, const Value& height)
{
    return surface_create(width < 1 ? Value(1) : width, height < 1 ? Value(1) : height);
}
Fn surface_set_target{"surface_set_target"}, surface_reset_target{"surface_reset_target"};
Fn draw_clear_alpha{"draw_clear_alpha"}, draw_surface_stretched{"draw_surface_stretched"};
Fn draw_surface_part_ext{"draw_surface_part_ext"}, surface_get_width{"surface_get_width"}, sprite_exists{"sprite_exists"};
Fn surface_get_height{"surface_get_height"}, draw_get_alpha{"draw_get_alpha"};
Fn draw_rectangle_color{"draw_rectangle_color"}, draw_sprite_ext{"draw_sprite_ext"}, draw_set_font{"draw_set_font"};
Fn string_width{"string_width"}, camera_set_view_pos{"camera_set_view_pos"};
Fn instance_exists{"instance_exists"}, instance_create_layer{"instance_create_layer"};
Fn instance_destroy{"instance_destroy"}, point_in_rectangle{"point_in_rectangle"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"}, device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn mouse_check_button{"mouse_check_button"}, mouse_check_button_pressed{"mouse_check_button_pressed"};
Fn mouse_wheel_up{"mouse_wheel_up"}, mouse_wheel_down{"mouse_wheel_down"};
Fn clamp{"clamp"}, floor{"floor"}, random_range{"random_range"}, string{"string"}, array_length{"array_length"};
Fn is_array{"is_array"};
Fn sound_limiter{"sound_limiter"}, input_check{"input_check"}, input_check_pressed{"input_check_pressed"};
Fn input_player_source_get{"input_player_source_get"};
Fn mouse_col_familiar_tracker{"mouse_col_familiar_tracker"}, smooth_approach{"smooth_approach"};
Fn familiar_tracker_sprite{"familiar_tracker_sprite"}, set_font{"set_font"}, set_font_string{"set_font_string"};
Fn folio{"folio"}, text_box{"text_box"};

constexpr int k_entry = spr::sTrackerEntry;
constexpr int k_highlight = spr::sTrackerHighlight;
constexpr int k_hurt_glow = spr::sHUDEnemyButton;
constexpr int k_name_plate = spr::sTrackerNamePlate;
constexpr int k_hp = spr::sTrackerHP;
constexpr int k_armor = spr::sTrackerArmor;
constexpr int k_attack = spr::sTrackerAttack;
constexpr int k_timer_fill = spr::sTrackerTimerFill;
constexpr int k_timer_back = spr::sTrackerTimerBack;
constexpr int k_timer_front = spr::sTrackerTimerFront;
// Entries the strip shows without a scrollbar.
constexpr int k_bar_after = 13;
// The stats card is drawn this far right on its surface, and the surface as far left again.
constexpr double k_stats_shift = 200;

Value w_of(int s) { return sprite_get_width(s); }
Value h_of(int s) { return sprite_get_height(s); }
Value mouse_x() { return device_mouse_x_to_gui(0); }
Value mouse_y() { return device_mouse_y_to_gui(0); }
bool on_gamepad() { return input_player_source_get() == game::input_source::GAMEPAD; }
bool panning() { return input_check(game::verb::CAMERA_PAN).truthy(); }

// A sprite drawn plainly: frame 0, unscaled, unrotated, white and opaque unless told otherwise.
void sprite_at(int s, const Value& at_x, const Value& at_y, const Value& blend = -1, const Value& alpha = 1,
               const Value& scale = 1)
{
    draw_sprite_ext(s, 0, at_x, at_y, scale, scale, 0, blend, alpha);
}

// What an entry shows of its familiar, read afresh every frame.
struct Entry {
    Value card, k, name, icon, attack, bonus, max_hp, hp, armor;
    bool highlight = false;
};

Entry read_entry(const Value& card)
{
    Entry e;
    e.card = card;
    e.k = card[key];
    e.name = card[customCardName];
    e.icon = familiar_tracker_sprite(card[sprite]);
    e.attack = card[attack];
    e.bonus = card[attackBonus];
    e.max_hp = card[hp];
    e.hp = card[currentHP];
    e.armor = card[armor];
    return e;
}

// The stats card above a hovered entry: the given name on its plate, attack at the left, hit
// points and armour at the right.
void stats_card(Frame& f, Entry& e, const Value& at)
{
    const Value fs = set_font_string(fnt::fSmall);
    Value left = at - w_of(k_attack) * 0.5, right = at + w_of(k_hp) * 0.5;
    const Value shift = e.armor > 0 ? h_of(k_hp) * 0.5 : Value(0);
    Value row = f[entryStatsY];
    if (e.name != "" || e.armor > 0) row -= f[entryStatsY] - f[entryNamePlateY];
    e.highlight = true;

    if (e.name != "") {
        const Value plate_y = f[entryNamePlateY];
        sprite_at(k_name_plate, at, plate_y + 2, 0, 0.3);
        sprite_at(k_name_plate, at, plate_y);
        draw_set_font(set_font(fnt::fSmall));
        // The player's name is text, never markup; its width is that of what the player typed.
        const Value element = folio(Value("[") + fs + "][fa_center][fa_middle][c_white]" +
                                    game::MarkupLiteral(string(e.name)));
        const Value wide = string_width(e.name), widest = w_of(k_name_plate) * 0.77;
        const Value scale = wide > widest ? widest / wide : Value(1);
        element[transform](scale, scale, f[image_angle]);
        element[draw](floor(at), floor(plate_y));
        left -= w_of(k_name_plate) * 0.44;
        right += w_of(k_name_plate) * 0.44;
    }

    const bool bramble = e.k == "cFamiliarBramblepelt";
    sprite_at(k_attack, left, row);
    const char* attack_tag = e.bonus > 0 || (e.armor > 0 && bramble) ? "[#32ED9B]" : "[c_white]";
    Value shown = e.attack + e.bonus;
    if (bramble) shown += e.armor;
    folio(Value("[") + fs + "][fa_center][fa_middle]" + attack_tag + string(shown))[draw](left - 0.5, row - 0.75);

    sprite_at(k_hp, right, row + shift);
    const char* hp_tag = e.hp <= 1 && e.max_hp > 1 ? "[c_red]" : "[c_white]";
    folio(Value("[") + fs + "][fa_center][fa_middle][scale, 0.8]" + hp_tag + string(e.hp))[draw](right,
                                                                                                  row - 0.75 + shift);
    if (e.armor > 0) {
        sprite_at(k_armor, right, row - shift);
        folio(Value("[") + fs + "][fa_center][fa_middle][c_white]" + string(e.armor))[draw](right, row - 0.75 - shift);
    }
}

// The surface row above which nothing of sprite s drawn at row y can reach: its width and height
// together above its position (more than its diagonal), times the strip's scale, whatever its
// origin within its box and its angle. A sprite that does not exist draws nothing.
double reach_top(Frame& f, int s, const Value& y, double scale = 1)
{
    if (!sprite_exists(s).truthy()) return y.real();
    const double side = w_of(s).real() + h_of(s).real();
    const double stretch = std::max({1.0, std::fabs(Value(f[image_xscale]).real()), std::fabs(Value(f[image_yscale]).real())});
    return y.real() - side * scale * stretch;
}

// One entry: the work timer above it, its frame, highlight and icon, and a hurt flash. `top`
// falls to the highest surface row the entry may have drawn on.
void entry(Frame& f, Entry& e, const Value& at, double& top)
{
    const Value card = e.card;
    const Value stack = card[cardsInStack];
    if (is_array(stack).truthy() && array_length(stack) > 0 && instance_exists(stack.at(0)).truthy() &&
        stack.at(0)[timer] > 0) {
        const Value worker = stack.at(0);
        const Value ty = f[entryTimerY];
        top = std::min({top, reach_top(f, k_timer_back, ty), reach_top(f, k_timer_fill, ty),
                        reach_top(f, k_timer_front, ty), reach_top(f, k_attack, Value(f[entryStatsY]) - 3)});
        draw_sprite_ext(k_timer_back, f[image_index], at, ty + 2, f[image_xscale], f[image_yscale], f[image_angle], 0,
                        0.3);
        draw_sprite_ext(k_timer_back, 0, at, ty, f[image_xscale], f[image_yscale], f[image_angle], f[image_blend],
                        f[image_alpha]);
        const double inset = 1;
        const Value bar_left = at - (w_of(k_timer_back) - inset) * 0.5 + 0.5;
        const Value bar_width = w_of(k_timer_back) - inset;
        const Value total = worker[timerStart];
        const Value elapsed = total - worker[timer];
        draw_sprite_ext(k_timer_fill, 0, bar_left, ty, clamp(elapsed / total * bar_width, 0, 999), 1, f[image_angle],
                        c_white, f[image_alpha]);
        draw_sprite_ext(k_timer_front, f[image_index], at, ty, f[image_xscale], f[image_yscale], f[image_angle],
                        f[image_blend], f[image_alpha]);
        if (!e.highlight && (worker[type] == "Enemy" || (card[recipeOutputType] == "city" && e.k == "cFamiliarWarrior")))
            sprite_at(k_attack, at, f[entryStatsY] - 3);
    }
    if (card[cardTop] == card[id] && ((card[z] != 0 && card[state] == "placed") || card[state] == "grabbed"))
        e.highlight = true;

    top = std::min({top, reach_top(f, k_entry, f[entriesY]), reach_top(f, k_highlight, f[entriesY]),
                    reach_top(f, e.icon.to_int(), f[entriesY]), reach_top(f, k_hurt_glow, f[entriesY], 1.1)});
    draw_sprite_ext(k_entry, 0, at, f[entriesY], 1, 1, f[image_angle], f[image_blend], f[image_alpha]);
    if (e.highlight) sprite_at(k_highlight, at, f[entriesY]);
    draw_sprite_ext(e.icon, 0, at, f[entriesY], 1, 1, f[image_angle], f[image_blend], f[image_alpha]);

    if (card[damageTaken].get().truthy()) {
        sprite_at(k_hurt_glow, at, f[entriesY], -1, 1, 1.1);
        const Value spark_x = f[scroller_x] + at;
        if (spark_x < f[scroller_x] + f[scroller_width]) {
            const Value sy = f[entriesY];
            for (int j = 0; j < 10; ++j) {
                const Value d = Value(360.0 / 10 * j) + random_range(-20, 20);
                With(instance_create_layer(spark_x, sy, "Instances", object::oHitSparkHeart), [&] { f[direction] = d; });
            }
        }
    }
}

// Scrolling's reach for menuOption entries, with no drag under way.
void scroll_reach(Frame& f)
{
    f[scroll_distance] = 50;
    f[scroll_smoothing_speed] = 0.35;
    const Value last = f[entry1XDefault] + f[entrySpacing] * (f[menuOption] - 1);
    f[can_scroll] = last > f[scrollbar_width] - 5;
    f[max_scroll_distance] = last - f[scrollbar_width];
    f[scrollbar_button_min_width] = 140;
    f[scrollbar_button_width] = f[scrollbar_button_min_width];
    f[scrollbar_dragging] = false;
    f[scrollbar_drag_point] = 0;
    f[scrollbar_pos_point] = 0;
}

// The strip's layout, from the list's size; the scroll position and the surfaces stay.
void lay_out(Frame& f, const Value& n)
{
    f[listSizePrevious] = n;
    f[menuOption] = n;
    f[scroller_x] = f[surfaceX1];
    f[scroller_y] = f[surfaceY1];
    f[scroller_width] = f[scrollbar_width];
    f[scroller_height] = f[surfaceY2] - f[surfaceY1];
    scroll_reach(f);
}

// The camera onto the familiar, a white ping over it and the ping sound.
void jump_to(Frame& f, const Value& familiar)
{
    const Value fx = familiar[x], fy = familiar[y];
    With(object::oCamera, [&] {
        camera_set_view_pos(f[view_camera][0], fx - f[view_width] * 0.5, fy - f[view_height] * 0.5 + 50);
    });
    With(familiar, [&] {
        const Value ping = instance_create_layer(f[x], f[y], "Instances", object::oPing);
        With(ping, [&] {
            f[image_blend] = c_white;
            f[scaleRate] = f[scaleRate] * 0.5;
            f[fadeRate] = f[fadeRate] * 2;
        });
    });
    sound_limiter(knl_asset::sound::sndHover);
}

// Scrollbar, wheel and thumb drag, while the strip is wider than the screen's room for it.
void scrolling(Frame& f)
{
    const bool bar = f[menuOption] > k_bar_after;
    const Value sx = f[scrollbar_x], top = f[scrollbar_top];
    if (bar)
        draw_rectangle_color(sx, top, sx + f[scrollbar_width], top + f[scrollbar_height], f[scrollbar_track_color],
                             f[scrollbar_track_color], f[scrollbar_track_color], f[scrollbar_track_color], false);
    const Value travel = f[scrollbar_width] - f[scrollbar_button_width];
    // With nothing to scroll across, the thumb rests at the track's start instead of dividing by 0.
    Value thumb = sx;
    if (f[max_scroll_distance] != 0)
        thumb = clamp(sx + travel * (f[entry1X] / -f[max_scroll_distance]), sx, f[surfaceX2] - f[scrollbar_button_width]);
    const Value thumb_right = thumb + f[scrollbar_button_width];
    Value ratio = 1;
    if (f[scrollbar_width] - f[max_scroll_distance] > f[scrollbar_button_min_width])
        ratio = f[max_scroll_distance] / travel;

    if (bar && point_in_rectangle(mouse_x(), mouse_y(), thumb, top, thumb_right, f[y]).truthy() && !on_gamepad() &&
        mouse_check_button_pressed(1).truthy()) {
        f[scrollbar_dragging] = true;
        f[scrollbar_drag_point] = mouse_x();
        f[scrollbar_pos_point] = f[entry1X];
    }
    Value colour = f[scrollbar_button_color];
    if (f[scrollbar_dragging].get().truthy()) {
        if (bar) {
            colour = f[scrollbar_button_color_down];
            f[entry1X] = clamp(f[scrollbar_pos_point] - (mouse_x() - f[scrollbar_drag_point]) * ratio,
                               -f[max_scroll_distance], f[row_border_size]);
            if (!mouse_check_button(1).truthy()) {
                f[entry1XTarget] = f[entry1X];
                f[scrollbar_dragging] = false;
            }
        }
    } else {
        if (mouse_col_familiar_tracker().truthy() && bar) {
            if (mouse_wheel_down().truthy()) f[entry1XTarget] -= f[scroll_distance];
            if (mouse_wheel_up().truthy()) f[entry1XTarget] += f[scroll_distance];
        }
        f[entry1XTarget] = clamp(f[entry1XTarget], -f[max_scroll_distance], f[row_border_size]);
        f[entry1X] = smooth_approach(f[entry1X], f[entry1XTarget], f[scroll_smoothing_speed]);
    }
    if (bar) draw_rectangle_color(thumb, top, thumb_right, f[y], colour, colour, colour, colour, false);
}

} // namespace

KNL_EVENT(oFamiliarTracker, Create, 0)
{
    const Value gui_w = display_get_gui_width(), gui_h = display_get_gui_height();
    f[windowCenterX] = gui_w * 0.5;
    f[x] = f[windowCenterX] - 300;
    f[y] = gui_h;
    f[surfaceX1] = 641;
    f[surfaceY1] = f[y] - 1000;
    f[surfaceX2] = gui_w - 640;
    f[surfaceY2] = f[y];
    f[entry1X] = w_of(k_entry) * 0.5 + 5;
    f[entry1XDefault] = f[entry1X];
    f[entrySpacing] = w_of(k_entry) + 3;
    f[scrollbar_x] = f[surfaceX1];
    f[scrollbar_height] = 10;
    f[scrollbar_width] = f[surfaceX2] - f[surfaceX1];
    f[scrollbar_top] = f[y] - f[scrollbar_height];
    f[entriesY] = f[surfaceY2] - h_of(k_entry) * 0.5 - f[scrollbar_height] - 6;
    f[entryNamePlateY] = f[entriesY] - h_of(k_entry) * 1.2;
    f[entryStatsY] = f[entryNamePlateY] + 11;
    f[entryTimerY] = f[entriesY] - h_of(k_entry) * 0.5 - 4;
    f[menuOption] = ds_list_size(global[familiarTrackerList]);
    f[menuOptionSelected] = 999;
    f[cursorSoundTrigger] = false;
    f[lastMenuItem] = 0;
    f[listSizePrevious] = 0;
    f[entry1XTarget] = f[entry1X];
    f[row_border_size] = 26;
    f[scrollbar_track_color] = 4991549;
    f[scrollbar_button_color] = 12145133;
    f[scrollbar_button_color_down] = c_white;
    f[scroller_x] = f[surfaceX1];
    f[scroller_y] = f[surfaceY1];
    f[scroller_width] = f[scrollbar_width];
    f[scroller_height] = gui_h;
    f[scroller_surface] = make_scroller_surface(f[scroller_width], f[scroller_height]);
    scroll_reach(f);
    f[stats_surface_width] = gui_w;
    f[stats_surface_height] = gui_h;
    f[stats_surface] = surface_create(f[stats_surface_width], f[stats_surface_height]);
    f[stats_surface_draw_x] = f[scroller_x] + f[entry1XDefault] - f[row_border_size];
    f[stats_surface_draw_y] = 0;
}

KNL_EVENT(oFamiliarTracker, Step, 0)
{
    const Value n = ds_list_size(global[familiarTrackerList]);
    if (n == f[listSizePrevious]) return;
    lay_out(f, n);
}

KNL_EVENT(oFamiliarTracker, Draw, 74)
{
    if (global[devHideHUD].get().truthy()) return;
    bool hit = false, hovered = false, stats_drawn = false;
    const Value previous = f[lastMenuItem];
    const Value list = global[familiarTrackerList];
    const bool paused = global[playerPaused].get().truthy();

    if (!surface_exists(f[scroller_surface]).truthy())
        f[scroller_surface] = make_scroller_surface(f[scroller_width], display_get_gui_height());
    surface_set_target(f[scroller_surface]);
    draw_clear_alpha(0, 0);
    if (!surface_exists(f[stats_surface]).truthy())
        f[stats_surface] = surface_create(f[stats_surface_width], f[stats_surface_height]);

    const int entries = Value(f[menuOption]).to_int();
    // The highest surface row the entries reach: the cleared rows above it are not drawn.
    double top = std::numeric_limits<double>::infinity();
    for (int i = 0; i < entries; ++i) {
        Value at = f[entry1X] + f[entrySpacing] * i;
        const Value familiar = ds_list_find_value(list, i);
        // Only a live card is an entry: a number that names an object rather than an instance
        // (instance_exists answers for the object then) is passed over like a card that is gone.
        if (!instance_exists(familiar).truthy() || familiar[object_index] != object::oCard) continue;
        Entry e = read_entry(familiar);
        if (!paused && ds_list_size(list) > 0) {
            f[menuOptionSelected] = 999;
            if (!on_gamepad() && !panning() && mouse_col_familiar_tracker().truthy()) {
                const Value half_w = w_of(k_entry) * 0.5, half_h = h_of(k_entry) * 0.5;
                const Value left = f[scroller_x] + at;
                const Value mx = mouse_x(), my = mouse_y();
                if (point_in_rectangle(mx, my, left - half_w, f[entriesY] - half_h, left + half_w, f[entriesY] + half_h)
                        .truthy() &&
                    mx < f[scroller_x] + f[scroller_width] && my < f[scroller_y] + f[scroller_height] &&
                    global[mouseState] != "grabbing") {
                    f[menuOptionSelected] = i;
                    hit = true;
                }
            }
            if (f[menuOptionSelected] == i) {
                f[lastMenuItem] = i;
                hovered = true;
                surface_reset_target();
                surface_set_target(f[stats_surface]);
                draw_clear_alpha(0, 0);
                stats_drawn = true;
                at += k_stats_shift;
                stats_card(f, e, at);
                if (!instance_exists(object::oTextBox).truthy()) text_box(familiar, f[id]);
                if (hit && input_check_pressed(game::verb::INTERACT).truthy()) jump_to(f, familiar);
                surface_reset_target();
                surface_set_target(f[scroller_surface]);
                at -= k_stats_shift;
            }
        }
        entry(f, e, at, top);
    }

    surface_reset_target();
    // The strip's surface is cleared to nothing and its entries sit in a band along its foot, so
    // only that band is drawn: the clear rows above would change no pixel, yet drawing them was
    // a third of the window's worth of pixels on a renderer without a graphics card.
    const Value sw = surface_get_width(f[scroller_surface]), sh = surface_get_height(f[scroller_surface]);
    const double band = std::floor(top) - 1;
    if (band > 0 && band < sh.real()) {
        const Value xs = f[scroller_width] / sw, ys = f[scroller_height] / sh;
        draw_surface_part_ext(f[scroller_surface], 0, band, sw, sh - band, f[scroller_x], f[scroller_y] + ys * band, xs, ys,
                              c_white, draw_get_alpha());
    } else if (band <= 0) {
        draw_surface_stretched(f[scroller_surface], f[scroller_x], f[scroller_y], f[scroller_width], f[scroller_height]);
    }
    if (stats_drawn)
        draw_surface_stretched(f[stats_surface], f[stats_surface_draw_x] - k_stats_shift, f[stats_surface_draw_y],
                               f[stats_surface_width], f[stats_surface_height]);

    if (f[can_scroll].get().truthy() && !paused) scrolling(f);

    if (!paused && ds_list_size(list) > 0 && global[mouseState] != "panning" && !panning()) {
        if (hovered) {
            if (!f[cursorSoundTrigger].get().truthy() || previous != f[lastMenuItem]) {
                f[cursorSoundTrigger] = true;
                sound_limiter(knl_asset::sound::sndCursor);
                if (instance_exists(object::oTextBox).truthy()) With(object::oTextBox, [] { instance_destroy(); });
            }
        } else {
            f[cursorSoundTrigger] = false;
        }
    }
}

// Draw: empty, so that the engine does not draw the instance in the room.
KNL_EVENT(oFamiliarTracker, Draw, 0) {}

// Clean Up: the two surfaces go with the strip, at the room's end or when the defeat screen
// removes it; without this every visit of the board left two screen-sized surfaces behind.
KNL_EVENT(oFamiliarTracker, CleanUp, 0)
{
    if (surface_exists(f[scroller_surface]).truthy()) surface_free(f[scroller_surface]);
    if (surface_exists(f[stats_surface]).truthy()) surface_free(f[stats_surface]);
    f[scroller_surface] = noone.number;
    f[stats_surface] = noone.number;
}
