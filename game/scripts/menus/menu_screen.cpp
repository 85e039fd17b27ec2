// The shared menu: set-up and frame of every menu screen (see menu_screen.h).
#include "game/scripts/menus/menu_screen.h"

#include <algorithm>
#include <cmath>

#include "game/game_verbs.h"
#include "knl_assets.h"

using namespace knl;

namespace {

// The menu state, instance variables of the menu object.
Var windowCenterX{"windowCenterX"}, windowCenterY{"windowCenterY"};
Var menuOriginX{"menuOriginX"}, menuOriginY{"menuOriginY"};
Var overlayAlpha{"overlayAlpha"}, overlayAlphaTarget{"overlayAlphaTarget"};
Var overlayAlphaFadeSpeed{"overlayAlphaFadeSpeed"}, overlayColor{"overlayColor"};
Var menuItem{"menuItem"}, menuItemSelected{"menuItemSelected"};
Var menuRow{"menuRow"}, menuRowSelected{"menuRowSelected"};
Var cursorSoundTrigger{"cursorSoundTrigger"}, lastMenuItem{"lastMenuItem"};
Var waitToInteract{"waitToInteract"}, waitToInteractSet{"waitToInteractSet"};
Var prompting{"prompting"}, promptAnswer{"promptAnswer"}, promptedChoice{"promptedChoice"};
Var keyLeft{"keyLeft"}, keyRight{"keyRight"}, keyUp{"keyUp"}, keyDown{"keyDown"};
Var room_width{"room_width"}, room_height{"room_height"};
Var image_index{"image_index"}, image_angle{"image_angle"}, image_blend{"image_blend"}, image_alpha{"image_alpha"};
Var draw{"draw"}, highlightScale{"highlightScale"};

Fn display_get_gui_width{"display_get_gui_width"};
Fn display_get_gui_height{"display_get_gui_height"};
Fn merge_color{"merge_color"};
Fn approach{"approach"};
Fn draw_set_alpha{"draw_set_alpha"};
Fn draw_set_colour{"draw_set_colour"};
Fn draw_rectangle{"draw_rectangle"};
Fn draw_sprite_ext{"draw_sprite_ext"};
Fn sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"};
Fn sprite_get_xoffset{"sprite_get_xoffset"};
Fn sprite_get_yoffset{"sprite_get_yoffset"};
Fn draw_sprite_part_ext{"draw_sprite_part_ext"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"};
Fn device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn point_in_rectangle{"point_in_rectangle"};
Fn mouse_check_button_pressed{"mouse_check_button_pressed"};
Fn input_check_pressed{"input_check_pressed"};
Fn input_player_source_get{"input_player_source_get"};
Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};
Fn audio_play_sound{"audio_play_sound"};
Fn sound_limiter{"sound_limiter"};
Fn set_font_string{"set_font_string"};
Fn folio{"folio"};
Fn array_length{"array_length"};
Fn random_range{"random_range"};

const Value k_text_box = knl_asset::object::oTextBox;

bool pressed(int64_t verb) { return input_check_pressed(verb).truthy(); }


// The template's one item action: the select sound.
KNL_METHOD(menu_template_item_action)
{
    sound_limiter(knl_asset::sound::sndSelect);
    return f.ret();
}

void template_content(Frame& f, int index, menus::Item& item)
{
    if (index != 0) return;
    item.text = "Continue";
    item.action = Bind(Method(menu_template_item_action), f.self());
}

const menus::Screen k_template = [] {
    menus::Screen s;
    s.content = template_content;
    return s;
}();

Var burnValue{"Value"}, burnPosX{"PosX"}, burnPosY{"PosY"}, burnTexture{"burnTexture"};
Var burnXStart{"burnXStart"}, burnYStart{"burnYStart"}, burnAlpha{"burnAlpha"}, burnAlphaRate{"burnAlphaRate"};
Fn shader_get_uniform{"shader_get_uniform"};

} // namespace

namespace menus {

void SetUpPanelBurn(Frame& f)
{
    const Value burn = knl_asset::shader::shBurn;
    f[burnValue] = shader_get_uniform(burn, "Value");
    f[burnPosX] = shader_get_uniform(burn, "PosX");
    f[burnPosY] = shader_get_uniform(burn, "PosY");
    f[burnTexture] = shader_get_uniform(burn, "Texture");
    f[burnXStart] = 1;
    f[burnYStart] = 0.5;
    f[burnAlpha] = 0;
    f[burnAlphaRate] = 0.04;
}

void CloseTextBoxes()
{
    if (!instance_exists(k_text_box).truthy()) return;
    With(k_text_box, [] { instance_destroy(); });
}

void DrawPanelWithinGui(int32_t sprite, const Value& frame, const Value& x, const Value& y, double xscale,
                        const Value& yscale, const Value& blend, const Value& alpha)
{
    const double w = sprite_get_width(sprite).real(), h = sprite_get_height(sprite).real();
    const double xo = sprite_get_xoffset(sprite).real(), yo = sprite_get_yoffset(sprite).real();
    const double gui_w = display_get_gui_width().real(), px = x.real();
    // The frame's column c lands at px + xscale * (c - xo): the columns from first to last do
    // inside the window.
    const double first = std::max(0.0, std::floor(xscale > 0 ? xo - px : px + xo - gui_w));
    const double last = std::min(w, std::ceil(xscale > 0 ? gui_w - px + xo : px + xo));
    if (last <= first) return;
    draw_sprite_part_ext(sprite, frame, first, 0, last - first, h, px + xscale * (first - xo), y - yo * yscale, xscale,
                         yscale, blend, alpha);
}

void DrawOverlay(Frame& f)
{
    f[overlayAlpha] = approach(f[overlayAlpha], f[overlayAlphaTarget], f[overlayAlphaFadeSpeed]);
    draw_set_alpha(f[overlayAlpha]);
    draw_set_colour(f[overlayColor]);
    draw_rectangle(-10, -10, f[room_width], f[room_height], false);
    draw_set_alpha(1);
}

bool PointerWithin(double cx, double cy, double half_w, double half_h)
{
    return point_in_rectangle(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), cx - half_w, cy - half_h,
                              cx + half_w, cy + half_h)
        .truthy();
}

bool AnnounceHighlight(Frame& f, bool any_highlighted, const Value& previous_menu_item, int32_t sound)
{
    if (!any_highlighted) {
        f[cursorSoundTrigger] = false;
        return false;
    }
    if (Value(f[cursorSoundTrigger]).truthy() && previous_menu_item == f[lastMenuItem]) return false;
    f[cursorSoundTrigger] = true;
    sound_limiter(sound);
    CloseTextBoxes();
    return true;
}

void ReadDirections(Frame& f, int count)
{
    f[keyLeft] = pressed(game::verb::LEFT);
    f[keyRight] = pressed(game::verb::RIGHT);
    f[keyUp] = pressed(game::verb::UP);
    f[keyDown] = pressed(game::verb::DOWN);
    f[menuItemSelected] += Value(int(Value(f[keyDown]).truthy()) - int(Value(f[keyUp]).truthy()));
    if (f[menuItemSelected] >= count) f[menuItemSelected] = 0;
    if (f[menuItemSelected] < 0) f[menuItemSelected] = count - 1;
}

void Setup(Frame& f, const Screen& screen, const Value& items, const Value& rows)
{
    // S1, S2: the GUI layer's centre, and the column's.
    f[windowCenterX] = display_get_gui_width() * 0.5;
    f[windowCenterY] = display_get_gui_height() * 0.5;
    f[menuOriginX] = Value(f[windowCenterX]);
    f[menuOriginY] = Value(f[windowCenterY]);
    // S3: the overlay.
    f[overlayAlpha] = 0;
    f[overlayAlphaTarget] = screen.overlay_alpha_target;
    f[overlayColor] = merge_color(screen.overlay_colour, c_black, screen.overlay_darken);
    f[overlayAlphaFadeSpeed] = screen.overlay_alpha_fade_speed;
    // S4 to S8: items, rows, the cursor sound, the input delay and the prompt.
    f[menuItem] = items;
    f[menuItemSelected] = 0;
    f[menuRow] = rows;
    f[menuRowSelected] = 0;
    f[cursorSoundTrigger] = true;
    f[lastMenuItem] = 0;
    f[waitToInteract] = screen.wait_to_interact;
    f[waitToInteractSet] = Value(f[waitToInteract]);
    f[prompting] = false;
    f[promptAnswer] = false;
    f[promptedChoice] = -1;
}

void Cycle(Frame& f, const Screen& screen)
{
    // C1: the input delay counts down; the overlay fades towards its target and is drawn.
    if (f[waitToInteract] > 0) f[waitToInteract] -= 1;
    DrawOverlay(f);
    if (screen.before_items) screen.before_items(f);

    // C2: this frame's values.
    bool hovered = false;
    bool any_highlighted = false;
    const Value previous_menu_item = f[lastMenuItem];
    const int count = array_length(f[menuItem]).to_int();

    // C3: the direction verbs, once input is accepted. Up and down move with wrap-around; left
    // and right are read for the screens' own moves and to close text boxes.
    if (f[waitToInteract] == 0) {
        ReadDirections(f, count);
        if (screen.navigate) screen.navigate(f, count);
    }

    // C4: an open prompt holds the delay.
    if (Value(f[prompting]).truthy()) f[waitToInteract] = Value(f[waitToInteractSet]);

    // C5, C6: the items, top to bottom.
    Item item;
    for (int i = 0; i < count; ++i) {
        item.colour = "[c_white]";
        item.font = Value("[") + set_font_string(screen.item_font) + "]";
        item.highlighted = false;
        item.sprite = screen.item_sprite;
        if (screen.content) screen.content(f, i, item);

        const Value column_offset = screen.item_spacing * 0.5 * (count - 1);
        item.x = Value(f[menuOriginX]).real();
        item.y = (f[menuOriginY] - column_offset + Value(screen.item_spacing * i)).real();

        // The pointer highlights the item under it (never with the gamepad as the source).
        if (PointerSelects(f, item.sprite, item.x, item.y)) {
            f[menuItemSelected] = i;
            f[menuRowSelected] = 0;
            hovered = true;
        }

        // The highlighted item: confirm by the verb (unless the left button went down in the
        // same frame) or by a click on the item.
        if (f[menuItemSelected] == i) {
            f[lastMenuItem] = f[menuItemSelected] + f[menuRowSelected];
            any_highlighted = true;
            item.highlighted = true;
            if (f[menuRowSelected] == 0 && f[waitToInteract] == 0 && Activated(hovered)) item.action();
        }

        if (item.highlighted && f[waitToInteract] == 0) {
            if (screen.draw_highlight) {
                screen.draw_highlight(f, item);
            } else {
                draw_sprite_ext(item.sprite, f[image_index], item.x, item.y, 1, 1, f[image_angle], f[image_blend],
                                f[image_alpha]);
            }
            item.colour = screen.highlight_colour;
        }

        folio(item.font + "[fa_center][fa_middle]" + item.colour + item.text)[draw](item.x, item.y);
    }

    // C7: moving on closes the tooltips.
    if (f[waitToInteract] == 0 && (Value(f[keyUp]).truthy() || Value(f[keyDown]).truthy() ||
                                   Value(f[keyLeft]).truthy() || Value(f[keyRight]).truthy()))
        CloseTextBoxes();

    // C8: the prompt's answer.
    if (screen.prompt_answer) screen.prompt_answer(f);

    // C9: back closes the menu; the rest of the frame still runs.
    if (f[waitToInteract] == 0 && (pressed(game::verb::BACK) || pressed(game::verb::PAUSE))) {
        if (screen.back) {
            screen.back(f);
        } else {
            audio_play_sound(knl_asset::sound::sndBack, 0, false);
            instance_destroy();
        }
    }

    // C10: the cursor sound, once per move of the highlight.
    if (f[waitToInteract] == 0) AnnounceHighlight(f, any_highlighted, previous_menu_item);
    if (screen.after_items) screen.after_items(f);
}

bool PointerSelects(Frame& f, const Value& sprite, const Value& x, const Value& y, double right_edge)
{
    if (input_player_source_get() == game::input_source::GAMEPAD || f[waitToInteract] != 0) return false;
    const double half_w = (sprite_get_width(sprite) * 0.5).real(), half_h = (sprite_get_height(sprite) * 0.5).real();
    const double cx = x.real(), cy = y.real();
    return point_in_rectangle(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), cx - half_w, cy - half_h,
                              std::max(cx + half_w, right_edge), cy + half_h)
        .truthy();
}

bool Activated(bool pointer_on_item)
{
    const bool click = mouse_check_button_pressed(mb_left).truthy();
    return (pressed(game::verb::INTERACT) && !click) || (click && pointer_on_item);
}

void SelectionFeedback(Frame& f, bool any_selected, const Value& previous, int32_t sound, double pop_low,
                       double pop_high)
{
    if (AnnounceHighlight(f, any_selected, previous, sound)) f[highlightScale] = random_range(pop_low, pop_high);
}

const Screen& TemplateScreen() { return k_template; }

void PanelSize(const Value& sprite, Value* width, Value* height)
{
    const Value gui_w = display_get_gui_width(), gui_h = display_get_gui_height();
    const Value w = sprite_get_width(sprite), h = sprite_get_height(sprite);
    *width = w < gui_w ? gui_w : w;
    *height = h < gui_h ? h : gui_h;
}

Value TemplateItems() { return Array({"Choice1", "Choice2", "Choice3"}); }

Value TemplateRows() { return Array({"Row1", "Row2"}); }

} // namespace menus
