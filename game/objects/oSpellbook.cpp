// oSpellbook: the panel of learned spells that slides in from the left of the board screen. Its
// rows (a list, or a grid of three columns) are drawn on a surface of its own so that they are cut
// off at the list area; a spell taken out of it becomes a card on the board, which the Step hands
// to the pointer while the interact verb stays held. The Step also keeps the sorted rows in step
// with the learned spells and their names in step with the language.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/objects/spellbook_pause.h"
#include "game/scripts/menus/menu_screen.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;
namespace font = knl_asset::font;

Var x{"x"}, y{"y"}, sprite_width{"sprite_width"}, sprite_height{"sprite_height"}, id{"id"};
Var spellbookOpen{"spellbookOpen"}, closedX{"closedX"}, openX{"openX"}, xFinal{"xFinal"}, xSpeed{"xSpeed"};
Var xTimer{"xTimer"}, xLength{"xLength"}, headerX{"headerX"}, headerY{"headerY"}, buttonPromptY{"buttonPromptY"};
Var row1Y{"row1Y"}, row1YDefault{"row1YDefault"}, rowSpacing{"rowSpacing"}, spellNameX{"spellNameX"};
Var spellIconX{"spellIconX"}, surfaceX1{"surfaceX1"}, surfaceY1{"surfaceY1"}, surfaceX2{"surfaceX2"};
Var surfaceY2{"surfaceY2"}, selectX{"selectX"}, grabbedTimerAllow{"grabbedTimerAllow"}, grabbedTimer{"grabbedTimer"};
Var grabbedTimerGoal{"grabbedTimerGoal"}, menuOption{"menuOption"}, menuOptionSelected{"menuOptionSelected"};
Var cursorSoundTrigger{"cursorSoundTrigger"}, lastMenuItem{"lastMenuItem"}, knownListSizePrevious{"knownListSizePrevious"};
Var sortedBlueprintKeys{"sortedBlueprintKeys"}, toggleListX{"toggleListX"}, toggleGridX{"toggleGridX"};
Var toggleCurrent{"toggleCurrent"}, row1YTarget{"row1YTarget"}, row_border_size{"row_border_size"};
Var scrollbar_track_color{"scrollbar_track_color"}, scrollbar_button_color{"scrollbar_button_color"};
Var scrollbar_button_color_down{"scrollbar_button_color_down"}, scroller_x{"scroller_x"}, scroller_y{"scroller_y"};
Var scroller_width{"scroller_width"}, scroller_height{"scroller_height"}, scroller_surface{"scroller_surface"};
Var scrollbar_x{"scrollbar_x"}, scrollbar_height{"scrollbar_height"}, scrollbar_width{"scrollbar_width"};
Var scrollbar_top{"scrollbar_top"}, scroll_distance{"scroll_distance"}, scroll_smoothing_speed{"scroll_smoothing_speed"};
Var can_scroll{"can_scroll"}, max_scroll_distance{"max_scroll_distance"};
Var scrollbar_button_min_height{"scrollbar_button_min_height"}, scrollbar_button_height{"scrollbar_button_height"};
Var scrollbar_dragging{"scrollbar_dragging"}, scrollbar_drag_point{"scrollbar_drag_point"};
Var scrollbar_pos_point{"scrollbar_pos_point"}, namesLanguage{"namesLanguage"};
Var createKey{"createKey"}, createName{"createName"}, createDesc{"createDesc"}, createFlavor{"createFlavor"};
Var createSprite{"createSprite"}, text{"text"}, state{"state"}, onScreen{"onScreen"};
Var image_index{"image_index"}, image_angle{"image_angle"}, image_blend{"image_blend"}, image_alpha{"image_alpha"};
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, sprite_index{"sprite_index"}, draw{"draw"};
Var room_speed{"room_speed"}, camDistTarget{"camDistTarget"}, mouse_vector_x{"mouse_vector_x"};
Var mouse_vector_y{"mouse_vector_y"};
Var known_blueprints{"known_blueprints"}, known_blueprints_names{"known_blueprints_names"};
Var createdBySpellbookID{"createdBySpellbookID"}, grabbedCardID{"grabbedCardID"}, playerPaused{"playerPaused"};
Var mouseState{"mouseState"}, spellbookToggleCurrent{"spellbookToggleCurrent"}, tutorialFirstSpell{"tutorialFirstSpell"};
Var tutorialFirstSpellbook{"tutorialFirstSpellbook"}, tutorialTextStep{"tutorialTextStep"}, riteCards{"riteCards"};
Var currentLanguage{"currentLanguage"}, cardStats{"cardStats"}, v_key{"key"};
Var name_en{"name"}, name_de{"nameDE"}, name_pl{"namePL"}, name_fr{"nameFR"};
Var origin{"origin"}, prompt{"prompt"};

Fn display_get_gui_height{"display_get_gui_height"}, sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"}, instance_exists{"instance_exists"};
Fn instance_create_layer{"instance_create_layer"}, variable_instance_exists{"variable_instance_exists"};
Fn ds_list_create{"ds_list_create"}, ds_list_destroy{"ds_list_destroy"}, ds_list_clear{"ds_list_clear"};
Fn ds_list_size{"ds_list_size"}, ds_list_sort{"ds_list_sort"}, ds_list_find_value{"ds_list_find_value"};
Fn ds_list_add{"ds_list_add"}, ds_list_set{"ds_list_set"}, ds_exists{"ds_exists"}, array_length{"array_length"};
Fn array_contains{"array_contains"}, card_name_get{"card_name_get"}, card_stats_get{"card_stats_get"};
Fn card_type_get{"card_type_get"}, create_card{"create_card"}, text_box_text{"text_box_text"};
Fn text_box_recipe{"text_box_recipe"}, text_box_tutorial{"text_box_tutorial"};
Fn surface_create{"surface_create"}, surface_exists{"surface_exists"}, surface_free{"surface_free"};
Fn surface_set_target{"surface_set_target"}, surface_reset_target{"surface_reset_target"};
Fn draw_clear_alpha{"draw_clear_alpha"}, draw_surface_stretched{"draw_surface_stretched"};
Fn draw_sprite{"draw_sprite"}, draw_sprite_ext{"draw_sprite_ext"}, draw_self{"draw_self"};
Fn draw_set_colour{"draw_set_colour"}, draw_set_font{"draw_set_font"}, draw_rectangle{"draw_rectangle"};
Fn draw_rectangle_colour{"draw_rectangle_colour"}, draw_set_halign{"draw_set_halign"};
Fn draw_set_valign{"draw_set_valign"}, draw_text_transformed{"draw_text_transformed"};
Fn string_width{"string_width"}, string_height{"string_height"}, string{"string"}, floor{"floor"}, abs{"abs"};
Fn clamp{"clamp"}, approach{"approach"}, twerp{"twerp"}, smooth_approach{"smooth_approach"};
Fn sound_limiter{"sound_limiter"}, string_get{"string_get"}, set_font{"set_font"}, set_font_string{"set_font_string"};
Fn folio{"folio"}, draw_keyboard_binding{"draw_keyboard_binding"}, mouse_gui_col{"mouse_gui_col"};
Fn input_check{"input_check"}, input_check_pressed{"input_check_pressed"};
Fn input_player_source_get{"input_player_source_get"}, point_in_rectangle{"point_in_rectangle"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"}, device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn mouse_check_button{"mouse_check_button"}, mouse_check_button_pressed{"mouse_check_button_pressed"};
Fn mouse_wheel_up{"mouse_wheel_up"}, mouse_wheel_down{"mouse_wheel_down"};
Fn instance_destroy{"instance_destroy"};

const Value k_game = object::oGame;
const Value k_button = object::oSpellbookButton;
const Value k_camera = object::oCamera;
constexpr int32_t k_track_colour = 0x4C2A3D, k_thumb_colour = 0xB951ED;
constexpr double k_icon_scale = 0.3, k_icon_padding = 8, k_grid_top = 24;

bool flag(Frame& f, const Var& v) { return Value(f[v]).truthy(); }
bool gamepad() { return input_player_source_get() == game::input_source::GAMEPAD; }
Value pointer_x() { return device_mouse_x_to_gui(0); }
Value pointer_y() { return device_mouse_y_to_gui(0); }
Value markup_font(int32_t font_asset) { return Value("[") + set_font_string(font_asset) + "]"; }

// A card's name in one of the game's languages, read from its record.
Value name_in(const Value& key, const Value& language)
{
    const Value table = global[cardStats];
    const int n = array_length(table).to_int();
    for (int i = 0; i < n; ++i) {
        const Value c = table.at(i);
        if (c[v_key] != key) continue;
        if (language == "german") return c[name_de];
        if (language == "polish") return c[name_pl];
        if (language == "french") return c[name_fr];
        return c[name_en];
    }
    return Value();
}

// The learned names follow a change of language: each name is mapped through the key it was
// learned for (its name in the old language) to the key's name now. Without this the rows, which
// are found by comparing names, would vanish after the change.
void follow_language(Frame& f)
{
    const Value now = global[currentLanguage];
    const Value before = f[namesLanguage];
    if (before == now) return;
    f[namesLanguage] = now;
    const Value names = k_game[known_blueprints_names], keys = k_game[known_blueprints];
    const int n = ds_list_size(names).to_int(), k = ds_list_size(keys).to_int();
    for (int i = 0; i < n; ++i) {
        const Value old_name = ds_list_find_value(names, i);
        for (int j = 0; j < k; ++j) {
            const Value key = ds_list_find_value(keys, j);
            if (name_in(key, before) != old_name) continue;
            ds_list_set(names, i, card_name_get(key));
            break;
        }
    }
    // The rows are found again from the new names.
    f[knownListSizePrevious] = -1;
}

// The rows in name order: the names sorted in place, each matched to the first learned key of
// that name.
void sort_rows(Frame& f)
{
    const Value names = k_game[known_blueprints_names], keys = k_game[known_blueprints];
    ds_list_sort(names, true);
    for (int i = 0; f[menuOption] > i; ++i) {
        const Value row = ds_list_find_value(names, i);
        for (int j = 0; ds_list_size(keys) > j; ++j) {
            const Value key = ds_list_find_value(keys, j);
            if (card_name_get(key) != row) continue;
            ds_list_add(f[sortedBlueprintKeys], key);
            break;
        }
    }
}

void list_limits(Frame& f)
{
    const Value last = f[row1YDefault] + f[rowSpacing] * (f[menuOption] - 1);
    f[can_scroll] = last > f[scroller_height];
    f[max_scroll_distance] = last - f[scroller_height] * 1.3;
}

// The scroll geometry the Create and every rebuild set.
void scroller_geometry(Frame& f)
{
    f[scroller_x] = 0;
    f[scroller_y] = f[row1YDefault] - f[row_border_size];
    f[scroller_width] = sprite_get_width(sprite::sScroller) * 1.5;
    f[scroller_height] = f[surfaceY2] - f[surfaceY1] - 2;
}
void scrollbar_geometry(Frame& f)
{
    f[scrollbar_x] = 360;
    f[scrollbar_height] = f[surfaceY2] - f[surfaceY1];
    f[scrollbar_width] = 10;
    f[scrollbar_top] = Value(f[surfaceY1]);
}

// ---- the GUI pass ----

struct Pass {
    bool any_hover = false;
    bool row_hover = false;
    Value previous_item;
    // The hovered spell's tooltip was opened in this pass.
    bool opened = false;
};

// The pointer may work a control: play runs, the camera is not panned, the thumb is not dragged.
bool pointer_free(Frame& f)
{
    return !Value(global[playerPaused]).truthy() && global[mouseState] != "panning" &&
           !input_check(game::verb::CAMERA_PAN).truthy() && !flag(f, scrollbar_dragging);
}

void show_button()
{
    With(k_button, [] { (*Frame::Current())[onScreen] = true; });
}

// The panel (self) gone at once, without a slide or a sound, and the button back once spells are
// known.
void shut_at_once(Frame& f)
{
    f[spellbookOpen] = false;
    f[xFinal] = Value(f[closedX]);
    f[x] = Value(f[closedX]);
    if (Value(global[tutorialFirstSpell]).truthy()) show_button();
}

void close_prompt(Frame& f, Pass& pass)
{
    const Value close_text = string_get("ui_close");
    const Value prefix = Value("[sButtonPrompt]") + "  ";
    const Value half_width = string_width(prefix + close_text) * 0.5;
    const Value cx = f[x] + f[headerX], py = f[buttonPromptY];
    folio(markup_font(font::fSmall) + "[fa_center][fa_middle]" + prefix + close_text)[draw](floor(cx), py);
    draw_keyboard_binding(game::verb::SPELLBOOK, cx - half_width * 0.5 + 24, py - 1);
    const Value half_height = sprite_get_height(sprite::sKeyCap) * 0.6;
    if (!point_in_rectangle(pointer_x(), pointer_y(), cx - half_width * 0.6, py - half_height, cx + half_width * 0.6,
                            py + half_height)
             .truthy() ||
        !pointer_free(f))
        return;
    f[lastMenuItem] = -1;
    pass.any_hover = true;
    draw_set_colour(c_white);
    const Value u = cx + sprite_get_width(sprite::sKeyCap) + string_width("  ") - string_width(close_text);
    const Value h = string_height("A");
    draw_rectangle(u - 8, py + h * 0.5, u + string_width(close_text) - 3, py + h * 0.55, false);
    if (input_check_pressed(game::verb::INTERACT).truthy()) {
        f[spellbookOpen] = false;
        show_button();
        sound_limiter(sound::sndClose);
    }
}

struct ViewButton {
    const Var& offset;
    const char* mode;
    int item;
    int32_t icon_off, icon_on;
};

void view_buttons(Frame& f, Pass& pass)
{
    const ViewButton buttons[] = {
        {toggleListX, "list", -2, sprite::sListViewButton, sprite::sListViewButtonOn},
        {toggleGridX, "grid", -3, sprite::sGridViewButton, sprite::sGridViewButtonOn},
    };
    const Value hw = sprite_get_width(sprite::sGridViewButton) * 0.5, hh = sprite_get_height(sprite::sGridViewButton) * 0.5;
    for (const ViewButton& b : buttons) {
        bool hover = false;
        const Value bx = f[x] + f[b.offset], by = f[buttonPromptY];
        if (point_in_rectangle(pointer_x(), pointer_y(), bx - hw, by - hh, bx + hw, by + hh).truthy() && pointer_free(f) &&
            f[toggleCurrent] != b.mode) {
            f[lastMenuItem] = b.item;
            pass.any_hover = true;
            hover = true;
            if (input_check_pressed(game::verb::INTERACT).truthy()) {
                f[toggleCurrent] = b.mode;
                global[spellbookToggleCurrent] = b.mode;
                sound_limiter(sound::sndHover);
            }
        }
        if (hover) draw_sprite(sprite::sViewButtonHover, 0, bx, by);
        draw_sprite(f[toggleCurrent] == b.mode ? b.icon_on : b.icon_off, 0, bx, by);
    }
}

// One row of the list as the pass works on it.
struct Row {
    int index = 0;
    Value key, name, icon, tooltip, flavour;
    Value row_y, cell_x, cell_y, cell_width;
    bool visible = false;
};

void row_pointer(Frame& f, Row& r, Pass& pass)
{
    if (Value(global[playerPaused]).truthy() || f[x] != f[xFinal] || !flag(f, spellbookOpen)) return;
    const bool grid = f[toggleCurrent] == "grid";
    if (!gamepad() && global[mouseState] != "panning" && !input_check(game::verb::CAMERA_PAN).truthy() &&
        !flag(f, scrollbar_dragging) && r.visible) {
        Value cx, cy, hw, hh;
        if (grid) {
            hw = hh = (r.cell_width - k_icon_padding) * 0.5;
            cx = f[x] + r.cell_x;
            cy = f[scroller_y] + r.cell_y;
        } else {
            // Centred on the marker, which is drawn at the panel's x.
            hw = sprite_get_width(sprite::sListRowMarker) * 0.5;
            hh = sprite_get_height(sprite::sListRowMarker) * 0.45;
            cx = f[scroller_x] + f[x] + f[selectX];
            cy = f[scroller_y] + r.row_y;
        }
        const Value mx = pointer_x(), my = pointer_y();
        if (point_in_rectangle(mx, my, cx - hw, cy - hh, cx + hw, cy + hh).truthy() &&
            mx < f[scroller_x] + f[scroller_width] && my < f[scroller_y] + f[scroller_height] &&
            global[mouseState] != "grabbing") {
            f[menuOptionSelected] = r.index;
            pass.row_hover = true;
        } else {
            f[menuOptionSelected] = 999;
        }
    }
    if (f[menuOptionSelected] != r.index) return;

    f[lastMenuItem] = Value(f[menuOptionSelected]);
    pass.any_hover = true;
    if (grid)
        draw_sprite_ext(sprite::sGridCellMarker, 0, f[x] + r.cell_x, r.cell_y, 1.1, 1.1, 0, -1, 1);
    else
        draw_sprite_ext(sprite::sListRowMarker, 0, f[x] + f[selectX], r.row_y, 1, 1, 0, -1, 1);

    if (!instance_exists(object::oTextBox).truthy()) {
        if (card_type_get(r.key) == "Blueprint" && !array_contains(global[riteCards], r.key).truthy()) {
            text_box_recipe(r.key, Value());
            r.tooltip = f[text];
            if (r.key == "cTempleOfRitesBlueprint")
                r.flavour = r.flavour + "\n\n[" + set_font_string(font::fSmall) + "][scale,1][fa_center][fa_bottom][/slant][c_white]" +
                            string(card_name_get(r.key)) + " " + string_get("ui_cast_once");
        }
        text_box_text(r.tooltip, -1, r.flavour, Value(), Value(), Value(), Value());
        pass.opened = true;
    }

    if (pass.row_hover && input_check_pressed(game::verb::INTERACT).truthy()) {
        Value offset = floor(abs(Value(k_camera[camDistTarget])) * 0.1);
        offset = offset + abs(f[x] + f[scrollbar_x] - pointer_x()) * (offset * 0.02);
        create_card(r.key, k_camera[mouse_vector_x] + f[sprite_width] * 0.8 + offset, k_camera[mouse_vector_y], false,
                    Value(), Value(), Value(), Value());
        f[grabbedTimerAllow] = true;
    }
}

void draw_row(Frame& f, const Row& r)
{
    if (f[toggleCurrent] == "grid") {
        draw_sprite_ext(r.icon, 0, f[x] + r.cell_x, r.cell_y - 15, k_icon_scale, k_icon_scale, f[image_angle],
                        f[image_blend], f[image_alpha]);
        return;
    }
    draw_set_font(set_font(font::fSmall));
    draw_set_halign(fa_right);
    draw_set_valign(fa_middle);
    draw_set_colour(c_white);
    const Value w = string_width(r.name), max_w = sprite_get_width(sprite::sListRowMarker) * 0.75;
    const Value scale = w > max_w ? max_w / w : Value(1);
    draw_text_transformed(floor(f[x] + f[spellNameX]), floor(r.row_y), r.name, scale, scale, f[image_angle]);
    draw_sprite_ext(r.icon, 0, f[x] + f[spellIconX], r.row_y - 7.5, 0.15, 0.15, f[image_angle], f[image_blend],
                    f[image_alpha]);
}

void rows(Frame& f, Pass& pass)
{
    if (!surface_exists(f[scroller_surface]).truthy())
        f[scroller_surface] = surface_create(f[scroller_width], f[scroller_height]);
    surface_set_target(f[scroller_surface]);
    draw_clear_alpha(0, 0);
    for (int i = 0; f[menuOption] > i; ++i) {
        Row r;
        r.index = i;
        card_stats_get(ds_list_find_value(f[sortedBlueprintKeys], i));
        r.key = f[createKey];
        r.name = f[createName];
        r.icon = f[createSprite];
        r.tooltip = markup_font(font::fMedium) + "[fa_center][fa_top]" + r.name + "\n\n" + markup_font(font::fSmall) +
                    f[createDesc];
        r.flavour = f[createFlavor];
        r.row_y = f[row1Y] + f[rowSpacing] * i;
        r.visible = r.row_y > f[scroller_y] - 200 && r.row_y < f[scroller_y] + f[scroller_height];
        if (f[toggleCurrent] == "grid") {
            r.cell_width = sprite_get_width(sprite::sCompendiumCell) * k_icon_scale + k_icon_padding;
            r.cell_x = f[spellIconX] - r.cell_width * 2.1 - 3 + r.cell_width * (i % 3);
            r.cell_y = f[row1Y] + r.cell_width * (i / 3) + k_grid_top;
            const int grid_rows = (f[menuOption].get().to_int() - 1) / 3;
            const Value extent = f[row1YDefault] + r.cell_width * grid_rows;
            f[can_scroll] = extent > f[scroller_height] + 2 * k_grid_top;
            f[max_scroll_distance] = extent - f[scroller_height] * 1.3 + 2 * k_grid_top;
            r.visible = r.cell_y > f[scroller_y] - 200 && r.cell_y < f[scroller_y] + f[scroller_height];
        } else {
            list_limits(f);
        }
        row_pointer(f, r, pass);
        if (r.visible) draw_row(f, r);
    }
    surface_reset_target();
    draw_surface_stretched(f[scroller_surface], f[scroller_x], f[scroller_y], f[scroller_width], f[scroller_height]);
}

void scrolling(Frame& f)
{
    const bool show = f[menuOption] > 8;
    if (!flag(f, can_scroll) || Value(global[playerPaused]).truthy()) return;
    const Value bar_x = f[x] + f[scrollbar_x], bar_right = bar_x + f[scrollbar_width];
    if (show)
        draw_rectangle_colour(bar_x, f[scrollbar_top], bar_right, f[scrollbar_top] + f[scrollbar_height],
                              f[scrollbar_track_color], f[scrollbar_track_color], f[scrollbar_track_color],
                              f[scrollbar_track_color], false);
    const Value range = f[scrollbar_height] - f[scrollbar_button_height];
    const Value thumb_y = clamp(f[scrollbar_top] + range * (f[row1Y] / -f[max_scroll_distance]), f[scrollbar_top], 9999);
    const Value thumb_bottom = thumb_y + f[scrollbar_button_height];
    Value drag_ratio = 1;
    if (f[scrollbar_height] - f[max_scroll_distance] < f[scrollbar_button_min_height]) drag_ratio = f[max_scroll_distance] / range;
    if (show && point_in_rectangle(pointer_x(), pointer_y(), bar_x, thumb_y, bar_right, thumb_bottom).truthy() &&
        !gamepad() && mouse_check_button_pressed(mb_left).truthy()) {
        f[scrollbar_dragging] = true;
        f[scrollbar_drag_point] = pointer_y();
        f[scrollbar_pos_point] = Value(f[row1Y]);
    }
    Value thumb_colour = f[scrollbar_button_color];
    if (!flag(f, scrollbar_dragging)) {
        if (mouse_gui_col().truthy()) {
            if (mouse_wheel_down().truthy()) f[row1YTarget] -= f[scroll_distance];
            if (mouse_wheel_up().truthy()) f[row1YTarget] += f[scroll_distance];
        }
        f[row1YTarget] = clamp(f[row1YTarget], -f[max_scroll_distance], f[row_border_size]);
        f[row1Y] = smooth_approach(f[row1Y], f[row1YTarget], f[scroll_smoothing_speed]);
    } else if (show) {
        thumb_colour = f[scrollbar_button_color_down];
        f[row1Y] = clamp(f[scrollbar_pos_point] - (pointer_y() - f[scrollbar_drag_point]) * drag_ratio,
                         -f[max_scroll_distance], f[row_border_size]);
        if (!mouse_check_button(mb_left).truthy()) {
            f[row1YTarget] = Value(f[row1Y]);
            f[scrollbar_dragging] = false;
        }
    }
    if (show) draw_rectangle_colour(bar_x, thumb_y, bar_right, thumb_bottom, thumb_colour, thumb_colour, thumb_colour, thumb_colour, false);
}

// The tooltips the panel (self) opened for its rows; a question it asked stays.
void close_own_tooltips(Frame& f)
{
    const Value panel = f[id];
    With(object::oTextBox, [&] {
        Frame& box = *Frame::Current();
        if (box[origin] == panel && !Value(box[prompt]).truthy()) instance_destroy();
    });
}

// The slide, the spellbook verb, the first-open tutorial and the hover tick; a pause shuts the
// panel at once.
void slide(Frame& f, const Pass& pass)
{
    if (Value(global[playerPaused]).truthy()) {
        shut_at_once(f);
        return;
    }
    if (input_check_pressed(game::verb::SPELLBOOK).truthy() && Value(global[tutorialFirstSpell]).truthy()) {
        const bool was_open = flag(f, spellbookOpen);
        f[xFinal] = was_open ? Value(f[closedX]) : Value(f[openX]);
        sound_limiter(was_open ? sound::sndClose : sound::sndSelect);
        f[spellbookOpen] = !was_open;
    }
    if (flag(f, spellbookOpen)) {
        f[x] = twerp(3, f[closedX], f[xFinal], f[xTimer] / f[xLength]);
        f[xFinal] = Value(f[openX]);
        f[xTimer] += 1;
    } else {
        f[x] = clamp(approach(f[x], f[xFinal], f[xSpeed] * 1.5), f[closedX], f[openX]);
        f[xFinal] = Value(f[closedX]);
        f[xTimer] = 0;
    }
    if (flag(f, spellbookOpen) && !Value(global[tutorialFirstSpellbook]).truthy()) {
        global[tutorialTextStep] = "spellbook";
        text_box_tutorial();
        global[tutorialFirstSpellbook] = true;
    }
    if (f[x] != f[xFinal] || !flag(f, spellbookOpen)) return;
    if (pass.any_hover) {
        if (!flag(f, cursorSoundTrigger) || pass.previous_item != f[lastMenuItem]) {
            f[cursorSoundTrigger] = true;
            sound_limiter(sound::sndCursor);
            // The boxes of the spell hovered before go; the one this pass opened for the new spell
            // stays, or its fading copy would lie under the box the next pass opens again.
            if (!pass.opened) menus::CloseTextBoxes();
        }
    } else {
        // The pointer has left the control it rested on for a bare part of the panel: the
        // tooltip of the row it left goes with it, as a board card's does.
        if (flag(f, cursorSoundTrigger)) close_own_tooltips(f);
        f[cursorSoundTrigger] = false;
    }
}

} // namespace

KNL_EVENT(oSpellbook, Create, 0)
{
    f[x] = -f[sprite_width];
    f[y] = display_get_gui_height() * 0.01;
    f[spellbookOpen] = false;
    f[closedX] = Value(f[x]);
    f[openX] = 19;
    f[xFinal] = Value(f[x]);
    f[xSpeed] = 50;
    f[xTimer] = 0;
    f[xLength] = f[room_speed] / 4;
    f[headerX] = f[sprite_width] * 0.5;
    f[headerY] = f[y] + 75;
    f[buttonPromptY] = f[y] + f[sprite_height] - 80;
    f[row1Y] = f[y] + 154;
    f[row1YDefault] = Value(f[row1Y]);
    f[rowSpacing] = 55;
    f[spellNameX] = f[sprite_width] - 140;
    f[spellIconX] = f[spellNameX] + 36;
    f[surfaceX1] = 40;
    f[surfaceY1] = f[y] + 125;
    f[surfaceX2] = f[sprite_width] - 40;
    f[surfaceY2] = f[y] + f[sprite_height] - 125;
    f[selectX] = f[surfaceX1] + sprite_get_width(sprite::sListRowMarker) * 0.5;
    f[grabbedTimerAllow] = false;
    f[grabbedTimer] = 0;
    f[grabbedTimerGoal] = 5;
    global[createdBySpellbookID] = -1;
    if (!instance_exists(k_button).truthy()) instance_create_layer(f[x], f[y], "Instances", k_button);
    f[menuOption] = ds_list_size(k_game[known_blueprints_names]);
    f[menuOptionSelected] = 999;
    f[cursorSoundTrigger] = false;
    f[lastMenuItem] = 0;
    f[knownListSizePrevious] = 0;
    f[namesLanguage] = global[currentLanguage];
    if (variable_instance_exists(f[id], "sortedBlueprintKeys").truthy()) ds_list_destroy(f[sortedBlueprintKeys]);
    f[sortedBlueprintKeys] = ds_list_create();
    sort_rows(f);
    f[toggleListX] = f[headerX] - sprite_get_width(sprite::sGridViewButton) * 2.1;
    f[toggleGridX] = f[headerX] + sprite_get_width(sprite::sGridViewButton) * 2.1;
    f[toggleCurrent] = global[spellbookToggleCurrent];
    f[row1YTarget] = Value(f[row1Y]);
    f[row_border_size] = 26;
    f[scrollbar_track_color] = k_track_colour;
    f[scrollbar_button_color] = k_thumb_colour;
    f[scrollbar_button_color_down] = c_white;
    scroller_geometry(f);
    f[scroller_surface] = surface_create(f[scroller_width], f[scroller_height]);
    scrollbar_geometry(f);
    f[scroll_distance] = 125;
    f[scroll_smoothing_speed] = 0.35;
    list_limits(f);
    f[scrollbar_button_min_height] = 80;
    f[scrollbar_button_height] = Value(f[scrollbar_button_min_height]);
    f[scrollbar_dragging] = false;
    f[scrollbar_drag_point] = 0;
    f[scrollbar_pos_point] = 0;
}

KNL_EVENT(oSpellbook, Step, 0)
{
    follow_language(f);
    const Value n = ds_list_size(k_game[known_blueprints_names]);
    if (n != f[knownListSizePrevious]) {
        f[knownListSizePrevious] = n;
        f[menuOption] = n;
        ds_list_clear(f[sortedBlueprintKeys]);
        sort_rows(f);
        scroller_geometry(f);
        scrollbar_geometry(f);
        list_limits(f);
        f[scrollbar_button_min_height] = 80;
        f[scrollbar_button_height] = Value(f[scrollbar_button_min_height]);
    }

    // The card taken out goes onto the pointer once interact has been held for the goal; a card
    // that has gone meanwhile leaves nothing to hand over.
    const Value card = global[createdBySpellbookID];
    if (flag(f, grabbedTimerAllow) && input_check(game::verb::INTERACT).truthy() && card != -1 &&
        global[grabbedCardID] == noone.number && instance_exists(card).truthy()) {
        if (f[grabbedTimer] < f[grabbedTimerGoal]) {
            f[grabbedTimer] += 1;
        } else {
            card[state] = "grabbed";
            global[grabbedCardID] = card;
        }
    } else {
        f[grabbedTimerAllow] = false;
        f[grabbedTimer] = 0;
        global[createdBySpellbookID] = -1;
    }
}

// The panel is drawn in the GUI only.
KNL_EVENT(oSpellbook, Draw, 0) {}

KNL_EVENT(oSpellbook, Draw, 74)
{
    draw_sprite_ext(f[sprite_index], f[image_index], f[x], f[y] + 6, f[image_xscale], f[image_yscale], f[image_angle], 0, 0.3);
    draw_self();
    Pass pass;
    pass.previous_item = f[lastMenuItem];
    const Value title = markup_font(font::fMedium) + "[fa_center][fa_middle][c_white]" + "[sHeaderIconLeft] " +
                        string_get("ui_spellbook") + " [sHeaderIconRight]";
    folio(title)[draw](floor(f[x] + f[headerX]), floor(f[headerY]));
    // The prompt is measured in the font it is drawn in, whatever an earlier drawing left set.
    draw_set_font(set_font(font::fSmall));
    close_prompt(f, pass);
    view_buttons(f, pass);
    if (f[x] != f[closedX]) {
        rows(f, pass);
        scrolling(f);
    }
    slide(f, pass);
}

namespace game::spellbook {

void ShutForPause()
{
    With(object::oSpellbook, [] { shut_at_once(*Frame::Current()); });
}

} // namespace game::spellbook

// The panel's list and surface go with it when its room ends.
KNL_EVENT(oSpellbook, CleanUp, 0)
{
    if (ds_exists(f[sortedBlueprintKeys], ds_type_list).truthy()) ds_list_destroy(f[sortedBlueprintKeys]);
    if (surface_exists(f[scroller_surface]).truthy()) surface_free(f[scroller_surface]);
    f[scroller_surface] = -1;
}
