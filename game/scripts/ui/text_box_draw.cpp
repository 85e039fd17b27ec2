// Script file text_box, its drawing: text_box_draw lays out and draws one box (shadow, frame,
// divider, text, flavour line, live countdowns, a tutorial box's close mark and video), moves the
// pop-in and fade one step, and ends fading copies, confirmed tutorial boxes and orphans.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;

Var x{"x"}, y{"y"}, id{"id"}, object_index{"object_index"}, image_angle{"image_angle"};
Var text{"text"}, wrap{"wrap"}, bottomY{"bottomY"}, textSpacing{"textSpacing"}, width{"width"}, textName{"textName"};
Var origin{"origin"}, scale{"scale"}, scaleFinal{"scaleFinal"}, scaleRate{"scaleRate"};
Var alpha{"alpha"}, alphaFinal{"alphaFinal"}, alphaRate{"alphaRate"}, box_bottom{"box_bottom"};
Var stackList{"stackList"}, createBlueprintBoxID{"createBlueprintBoxID"}, destroyTimer{"destroyTimer"};
Var craftingTimer{"craftingTimer"}, craftingCard{"craftingCard"}, phoenixCard{"phoenixCard"};
Var credits{"credits"}, leftAligned{"leftAligned"}, videoFile{"videoFile"}, videoOpened{"videoOpened"};
Var timer{"timer"}, questTimer{"questTimer"}, hasteTimer{"hasteTimer"};
Var templeActiveTimer{"templeActiveTimer"}, templeCooldownTimer{"templeCooldownTimer"}, happiness{"happiness"};
Var phoenix_monuments{"phoenix_monuments"}, phoenix_threat{"phoenix_threat"}, phoenix_enemies{"phoenix_enemies"};
Var m_wrap{"wrap"}, m_line_height{"line_height"}, m_transform{"transform"}, m_get_bbox{"get_bbox"};
Var m_get_height{"get_height"}, m_draw{"draw"}, m_bottom{"bottom"}, m_top{"top"};
Var prompt{"prompt"}, frameBottom{"frameBottom"};

Fn folio{"folio"};
Fn string{"string"};
Fn string_length{"string_length"};
Fn string_format{"string_format"};
Fn string_get{"string_get"};
Fn set_font{"set_font"};
Fn set_font_string{"set_font_string"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn variable_instance_get{"variable_instance_get"};
Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};
Fn point_in_rectangle{"point_in_rectangle"};
Fn merge_color{"merge_color"};
Fn draw_set_alpha{"draw_set_alpha"};
Fn draw_set_colour{"draw_set_colour"};
Fn draw_set_font{"draw_set_font"};
Fn draw_sprite_stretched{"draw_sprite_stretched"};
Fn draw_surface{"draw_surface"};
Fn string_height{"string_height"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"};
Fn device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn video_draw{"video_draw"};
Fn video_enable_loop{"video_enable_loop"};
Fn input_check_pressed{"input_check_pressed"};
Fn sound_limiter{"sound_limiter"};
Fn approach{"approach"};
Fn phoenix_calculate_happiness{"phoenix_calculate_happiness"};
Fn text_box{"text_box"};

// Height of a tutorial box's video band.
constexpr int k_video_band = 204;
// The colour of the frame's tint and of the divider (red low, blue high).
constexpr int k_frame_base = 6435918;
constexpr int k_divider_colour = 4991549;
// The room kept between a text's box (its margins included) and the frame's top edge.
constexpr double k_room_above_text = 22;

// An element laid out as every box's body and flavour line are: wrapped at the box's width, lines
// at least 25 px high, at the box's pop-in scale.
void lay_out(const Frame& f, const Value& element)
{
    element[m_wrap](f[wrap], -1, false);
    element[m_line_height](25, -1);
    element[m_transform](f[scale], f[scale], f[image_angle]);
}

// Whether an id names an existing instance of the given object.
bool is_instance_of(const Value& who, const Value& kind)
{
    return who != -1 && instance_exists(who).truthy() && who[object_index] == kind;
}

// The phoenix's happiness, its mood and the three figures it is made of, as the flavour line's
// tail.
Value phoenix_breakdown(const Frame& f, const Value& card)
{
    const Value fsmall = set_font_string(knl_asset::font::fSmall);
    Value out = Value("\n\n[") + fsmall + "][scale,1.05][fa_center][fa_bottom][c_white]" +
                string_get("tooltip_phoenix_happiness") + " ";
    const Value h = card[happiness];
    Value colour = "[#dd404a]", face = "[sHUDHappinessMad]";
    if (h > 25) colour = "[#858596]", face = "[sHUDHappinessMeh]";
    if (h > 50) colour = "[#2bdf90]", face = "[sHUDHappinessHappy]";
    if (h > 85) colour = "[#f6b921]", face = "[sHUDHappinessRad]";
    out += colour + string(h) + "%" + " " + "[c_white]" + face + "\n\n" + "- " +
           string_get("tooltip_phoenix_adjustments") + " -" + "[scale,0.9]";
    phoenix_calculate_happiness();
    out += Value("\n") + string_get("tooltip_phoenix_monuments") + " [#2bdf90]+" + string(f[phoenix_monuments]) +
           "[c_white]";
    out += Value("\n") + string_get("tooltip_phoenix_threat") + " [#dd404a]-" + string(f[phoenix_threat]) + "[c_white]";
    out += Value("\n") + string_get("tooltip_phoenix_enemies") + " [#dd404a]-" + string(f[phoenix_enemies]) +
           "[c_white]";
    out += Value("\n\n") + string_get("tooltip_phoenix_positive") + "\n\n" + string_get("tooltip_phoenix_negative");
    return out;
}

} // namespace

// function text_box_draw(): one frame of the current box. It may destroy the box and still runs
// to its end.
KNL_SCRIPT(text_box_draw)
{
    const Value kind = f[object_index];
    const bool tutorial = kind == object::oTextBoxTutorial;
    if (instance_exists(object::oOpening).truthy()) instance_destroy();

    const Value element = folio(string(f[text]));
    lay_out(f, element);

    Value flavour = "";
    bool has_flavour = false;
    if (variable_instance_exists(f[id], "flavor_text").truthy()) {
        const Value candidate = variable_instance_get(f[id], "flavor_text");
        if (TypeOf(candidate) == "string" && string_length(candidate) > 0) {
            has_flavour = true;
            flavour = candidate;
        }
    }
    Value flavour_element = folio(has_flavour ? flavour : Value(""));

    // The countdown of a crafting card: its craft, quest or haste time, or a temple's rite or
    // cooldown, in seconds with one decimal.
    const Value card = f[craftingCard];
    if (Value(f[craftingTimer]).truthy() && instance_exists(card).truthy() &&
        variable_instance_exists(card, "timer").truthy()) {
        Value t = card[timer];
        if (card[questTimer] > 0 && card[timer] == -1) t = card[questTimer];
        if (card[hasteTimer] > 0 && card[timer] == -1) t = card[hasteTimer];
        if (card[templeActiveTimer] > 0) t = card[templeActiveTimer];
        else if (card[templeCooldownTimer] > 0) t = card[templeCooldownTimer];
        flavour_element = folio(has_flavour ? flavour + string_format(t / 60, -1, 1) + "s" : Value(""));
    }
    const Value phoenix = f[phoenixCard];
    if (phoenix != -1 && instance_exists(phoenix).truthy()) {
        const Value tail = phoenix_breakdown(f, phoenix);
        flavour_element = folio(has_flavour ? flavour + tail : Value(""));
    }
    lay_out(f, flavour_element);

    // The frame reaches 1.2 margins below the text's box, plus the video band of a tutorial box.
    const Value bx = f[x];
    const Value bounds = element[m_get_bbox](bx, f[bottomY], 5, 3, 5, 3);
    f[box_bottom] = bounds[m_bottom] + f[textSpacing] * 1.2;
    if (tutorial && Value(f[videoFile]) != "") f[box_bottom] = f[box_bottom] + (k_video_band + f[textSpacing]);
    // The frame's top edge lies a text spacing above the box's anchor; a text centred on its
    // anchor (a prompt's question) of more lines than two would reach above that, over the
    // frame's border and out of it, so the frame grows upward to keep the room above the text
    // that a question of two lines has.
    Value top = f[y] - f[textSpacing];
    const Value text_top = bounds[m_top] - k_room_above_text;
    if (text_top < top) top = text_top;
    Value height = f[box_bottom] - top;
    if (has_flavour) height += flavour_element[m_get_height]();
    // The frame's bottom edge, under which a prompt lays its answers: below the flavour line too.
    f[frameBottom] = top + height;

    Value frame_sprite = sprite::sTextBoxFrame;
    draw_set_alpha(f[alpha] * 0.3);
    if (instance_exists(object::oVictoryScreen).truthy()) frame_sprite = sprite::sTextBoxFrameVictory;
    draw_sprite_stretched(frame_sprite, 0, f[x] - f[width], top, f[width] * 2, height + 6);
    draw_set_alpha(f[alpha]);

    // A tutorial box offers to be closed once it has been open 91 steps: pointed at, it shows its
    // border, and the interact verb closes it.
    if (tutorial) {
        const bool hovered = point_in_rectangle(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), f[x] - f[width],
                                                top, f[x] + f[width], f[box_bottom])
                                 .truthy();
        if (hovered && f[destroyTimer] < 0) {
            draw_set_colour(c_white);
            draw_sprite_stretched(sprite::sTutorialHoverBorder, 0, f[x] - f[width] - 6, top - 6, f[width] * 2 + 12,
                                  f[box_bottom] - top + 12);
            if (input_check_pressed(game::verb::INTERACT).truthy()) {
                sound_limiter(knl_asset::sound::sndCursor);
                instance_destroy();
            }
        }
    }

    draw_set_colour(merge_color(k_frame_base, 0, 0.4));
    draw_sprite_stretched(frame_sprite, 0, f[x] - f[width], top, f[width] * 2, height);

    // The header: the name's measure decides where the divider goes; the name itself is the start
    // of the text.
    draw_set_font(set_font(knl_asset::font::fMedium));
    Value header = string_height("A") * 2.5;
    if (Value(f[textName]) != -1) {
        header = string_height("A") * 2.6;
        const Value name = folio(string(f[textName]));
        name[m_wrap](f[wrap], -1, false);
        if (name[m_get_height]() * 2.5 > header) header = name[m_get_height]() * 1.75;
    }

    // The divider separates the header from a body that runs below it.
    Value offset = 0;
    const Value opener = f[origin];
    const bool plain_screen = is_instance_of(opener, object::oGameOver) || is_instance_of(opener, object::oSaveSelect);
    // A prompt's text is one question with no header, so no divider runs under a first line of it.
    if (element[m_get_height]() > header && !tutorial && !plain_screen && !Value(f[credits]).truthy() &&
        !Value(f[leftAligned]).truthy() && !Value(f[prompt]).truthy()) {
        draw_set_colour(k_divider_colour);
        const Value divider_top = top + f[textSpacing] * 0.2 + header;
        draw_sprite_stretched(sprite::sTextBoxDivider, 0, f[x] - f[width] + 34, divider_top, f[width] * 2 - 68,
                              f[box_bottom] - 34 - divider_top);
    } else {
        offset += 8;
    }
    if (instance_exists(object::oSaveSelect).truthy()) offset += 10;
    if (Value(f[stackList]).truthy()) offset -= 8;

    const Value tx = Value(f[leftAligned]).truthy() ? bx - 150 : bx;
    element[m_draw](tx, f[bottomY] + offset);
    // The flavour line's bottom 29 pixels above the frame's bottom edge.
    if (has_flavour) flavour_element[m_draw](bx, top + f[textSpacing] + height - 79);

    if (tutorial && f[destroyTimer] < 0) {
        const Value mark = folio(Value("[") + set_font_string(knl_asset::font::fSmall) + "][fa_center][fa_middle]x");
        mark[m_draw](f[x] + f[width] - 38, top + 32);
    }
    if (tutorial && Value(f[videoFile]) != "" && Value(f[videoOpened]).truthy()) {
        const Value frame = video_draw();
        if (frame.at(0) == 0) {
            video_enable_loop(true);
            draw_surface(frame.at(1), bx - f[width] + f[textSpacing], f[box_bottom] - k_video_band - f[textSpacing]);
        }
    }
    draw_set_alpha(1);

    if (Value(f[scale]) != f[scaleFinal]) f[scale] = approach(f[scale], f[scaleFinal], f[scaleRate]);
    if (Value(f[alpha]) != f[alphaFinal]) f[alpha] = approach(f[alpha], f[alphaFinal], f[alphaRate]);
    if (kind == object::oTextBoxDestroy && f[alpha] == 0) instance_destroy();

    if (Value(f[createBlueprintBoxID]) != -1) {
        text_box(f[createBlueprintBoxID], -1, false, height - 20);
        f[createBlueprintBoxID] = -1;
    }
    if (opener != -1 && !instance_exists(opener).truthy()) instance_destroy();
    return f.ret();
}
