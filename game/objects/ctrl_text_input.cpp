// ctrl_text_input, the one-line text entry field: its state and caret blink, its own key repeat
// (the engine does not count the system's repeated key-downs as presses), the key commands with
// their Shift and Control tables, the drawing of the text and caret, and the submission that
// leaves the text in text_input_output. The text stays raw: whoever puts it into markup escapes it.
#include <algorithm>

#include "engine/script/knl/knl.h"
#include "game/markup_text.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var text_input_enabled{"text_input_enabled"}, input_text{"input_text"}, last_text{"last_text"};
Var input_text_location{"input_text_location"}, input_string_color{"input_string_color"};
Var input_string_start_char_color{"input_string_start_char_color"}, input_line_blink{"input_line_blink"};
Var input_line_blink_speed{"input_line_blink_speed"}, input_new_key_timer_time{"input_new_key_timer_time"};
Var clipboard_text{"clipboard_text"};
Var x{"x"}, y{"y"}, depth{"depth"}, alarm{"alarm"};
Var keyboard_key{"keyboard_key"}, keyboard_lastchar{"keyboard_lastchar"};
Var text_input_output{"text_input_output"}, cameraCanPan{"cameraCanPan"}, playerPaused{"playerPaused"};

Fn game_get_speed{"game_get_speed"};
Fn display_get_gui_width{"display_get_gui_width"};
Fn display_get_gui_height{"display_get_gui_height"};
Fn keyboard_check{"keyboard_check"};
Fn keyboard_check_released{"keyboard_check_released"};
Fn clipboard_get_text{"clipboard_get_text"};
Fn clamp{"clamp"};
Fn string_length{"string_length"};
Fn string_copy{"string_copy"};
Fn string_delete{"string_delete"};
Fn string_insert{"string_insert"};
Fn string_count{"string_count"};
Fn string_replace{"string_replace"};
Fn string_pos{"string_pos"};
Fn string_width{"string_width"};
Fn string_height{"string_height"};
Fn set_font{"set_font"};
Fn draw_set_font{"draw_set_font"};
Fn draw_set_halign{"draw_set_halign"};
Fn draw_set_valign{"draw_set_valign"};
Fn draw_set_colour{"draw_set_colour"};
Fn draw_text_colour{"draw_text_colour"};
Fn draw_line{"draw_line"};
Fn event_user{"event_user"};
Fn instance_destroy{"instance_destroy"};
Fn ETI_enter_script{"ETI_enter_script"};

// The most characters typing adds; pasting and the repeat may go past it.
constexpr int k_typing_limit = 20;
// A paste is cut to what is left of the name's limit, so that a huge clipboard cannot flood the
// card name and the saved game with it.
constexpr int k_paste_limit = game::k_player_name_limit;

constexpr int k_key_v = 86;

Value text_length(const Frame& f) { return string_length(f[input_text]); }

void show_caret(const Frame& f)
{
    f[input_line_blink] = true;
    f[alarm][0] = f[input_line_blink_speed];
}

void arm_repeat(const Frame& f) { f[alarm][1] = f[input_new_key_timer_time]; }

void cancel_repeat(const Frame& f)
{
    f[alarm][1] = -1;
    global[keyboard_key] = 0;
}

void caret_left(const Frame& f)
{
    if (Value(f[input_text_location]) != 0) f[input_text_location] -= 1;
}

void caret_right(const Frame& f)
{
    const Value n = text_length(f);
    if (Value(f[input_text_location]) != n) f[input_text_location] += 1;
    else f[input_text_location] = n;
}

void delete_forward(const Frame& f)
{
    if (Value(f[input_text_location]) != text_length(f))
        f[input_text] = string_delete(f[input_text], f[input_text_location] + 1, 1);
}

void backspace(const Frame& f)
{
    const Value n = text_length(f);
    const Value at = f[input_text_location];
    if (at == n) {
        f[input_text] = string_copy(f[input_text], 0, n - 1);
        f[input_text_location] = text_length(f);
    } else if (at != 0) {
        f[input_text] = string_delete(f[input_text], at, 1);
        f[input_text_location] = at - 1;
    }
}

void insert_typed(const Frame& f)
{
    const Value typed = global[keyboard_lastchar];
    f[input_text] = string_insert(typed, f[input_text], f[input_text_location] + 1);
    if (typed != "") f[input_text_location] += 1;
}

void typed_character(const Frame& f)
{
    if (text_length(f) < k_typing_limit) {
        arm_repeat(f);
        insert_typed(f);
    }
}

// Submits the text; the rest of the key press still runs.
void submit(const Frame& f)
{
    f[input_text_location] = 0;
    event_user(0);
}

// To just before the last space before the caret, or to the start.
void word_left(const Frame& f)
{
    const Value n = text_length(f);
    Value at = f[input_text_location];
    if (at != 0) {
        Value before = string_delete(f[input_text], at + 1, n - at);
        const int spaces = string_count(" ", before).to_int();
        for (int i = 0; i < spaces - 1; ++i) before = string_replace(before, " ", "S");
        at = string_pos(" ", before) - 1;
    }
    if (at < 0) at = 0;
    f[input_text_location] = at;
}

// To just after the next space, or to the end.
void word_right(const Frame& f)
{
    const Value n = text_length(f);
    Value at = f[input_text_location];
    const Value after = string_copy(f[input_text], at + 1, n - at);
    Value p = string_pos(" ", after);
    if (p == 0) p = n;
    if (at != n) at += p;
    if (at > n) at = n;
    f[input_text_location] = at;
}

void paste(const Frame& f)
{
    const int room = std::max(0, k_paste_limit - text_length(f).to_int());
    f[clipboard_text] = string_copy(clipboard_get_text(), 1, room);
    f[input_text] = string_insert(f[clipboard_text], f[input_text], f[input_text_location] + 1);
    f[input_text_location] += string_length(f[clipboard_text]);
}

void delete_to_start(const Frame& f)
{
    const Value n = text_length(f);
    const Value at = f[input_text_location];
    f[input_text] = string_copy(f[input_text], at + 1, n - at);
    f[input_text_location] = 0;
}

bool any_key_released() { return keyboard_check_released(vk_anykey).truthy(); }

} // namespace

KNL_EVENT(ctrl_text_input, Create, 0)
{
    f[text_input_enabled] = true;
    global[text_input_output] = "";
    f[input_text] = "";
    f[last_text] = "";
    f[input_text_location] = 0;
    f[input_string_color] = c_white;
    f[input_string_start_char_color] = c_white;
    f[input_line_blink] = true;
    f[input_line_blink_speed] = 27.35;
    f[alarm][0] = f[input_line_blink_speed];
    const Value speed = game_get_speed(gamespeed_fps);
    f[input_new_key_timer_time] = speed / 4 + speed;
    f[x] = display_get_gui_width() * 0.5 - 154;
    f[y] = display_get_gui_height() * 0.455;
    global[cameraCanPan] = false;
    global[playerPaused] = true;
}

// The caret's blink.
KNL_EVENT(ctrl_text_input, Alarm, 0)
{
    f[input_line_blink] = !Value(f[input_line_blink]).truthy();
    f[alarm][0] = f[input_line_blink_speed];
}

// The repeat tick of a held key, every few frames once the first delay has passed.
KNL_EVENT(ctrl_text_input, Alarm, 1)
{
    show_caret(f);
    if (any_key_released()) global[keyboard_key] = 0;
    const Value period = game_get_speed(gamespeed_fps) / 10 / 2;
    const Value key = global[keyboard_key];
    if (key == vk_left) caret_left(f);
    else if (key == vk_right) caret_right(f);
    else if (key == vk_delete) delete_forward(f);
    else if (key == vk_backspace) backspace(f);
    else if (keyboard_check(vk_anykey).truthy()) insert_typed(f);
    f[alarm][1] = period;
}

KNL_EVENT(ctrl_text_input, Step, 0)
{
    if (any_key_released() && f[alarm][1] != -1) cancel_repeat(f);
    f[depth] = -5 * f[y];
}

KNL_EVENT(ctrl_text_input, KeyPress, 1)
{
    if (!Value(f[text_input_enabled]).truthy()) return;
    f[input_text_location] = clamp(f[input_text_location], 0, k_typing_limit);
    show_caret(f);
    if (any_key_released() && f[alarm][1] != -1) cancel_repeat(f);

    const bool shift = keyboard_check(vk_shift).truthy();
    const bool control = keyboard_check(vk_control).truthy();
    const Value key = global[keyboard_key];
    if (!shift && control) {
        if (key == vk_left) word_left(f);
        else if (key == vk_right) word_right(f);
        else if (key == k_key_v) paste(f);
        else if (key == vk_backspace) delete_to_start(f);
        else if (key == vk_enter) submit(f);
    } else if (!control && shift) {
        if (key == vk_left || key == vk_right || key == vk_backspace) {
        } else if (key == vk_enter) submit(f);
        else typed_character(f);
    } else {
        if (key == vk_enter) submit(f);
        else if (key == vk_backspace) {
            arm_repeat(f);
            backspace(f);
        } else if (key == vk_up) {
            f[input_text] = f[last_text];
            f[input_text_location] = text_length(f);
        } else if (key == vk_down) {
            f[input_text] = "";
            f[input_text_location] = 0;
        } else if (key == vk_left) {
            arm_repeat(f);
            caret_left(f);
        } else if (key == vk_right) {
            arm_repeat(f);
            caret_right(f);
        } else if (key == vk_delete) {
            arm_repeat(f);
            delete_forward(f);
        } else {
            typed_character(f);
        }
    }
    global[keyboard_lastchar] = "";
}

// The typed text and the caret, with no box of their own, in the language's medium font.
KNL_EVENT(ctrl_text_input, Draw, 75)
{
    draw_set_font(set_font(knl_asset::font::fMedium));
    draw_set_halign(fa_left);
    draw_set_valign(fa_top);
    const Value prefix = "";
    const Value start = f[input_string_start_char_color];
    draw_text_colour(f[x], f[y], prefix, start, start, start, start, 1);
    const Value w = string_width(prefix);
    const Value colour = f[input_string_color];
    draw_text_colour(f[x] + w, f[y], f[input_text], colour, colour, colour, colour, 1);
    if (Value(f[input_line_blink]).truthy()) {
        Value c = string_width(f[input_text]), h = 33;
        if (c != 0) {
            c = string_width(string_copy(f[input_text], 1, f[input_text_location]));
            h = string_height(f[input_text]);
        }
        draw_line(f[x] + c + w, f[y], f[x] + c + w, f[y] + h);
    }
    draw_set_colour(c_white);
}

// The submission: the text goes to text_input_output and the submit hook, the field ends, and
// play and the camera go on.
KNL_EVENT(ctrl_text_input, Other, 10)
{
    global[text_input_output] = f[input_text];
    f[last_text] = f[input_text];
    f[input_text] = "";
    f[input_text_location] = 0;
    ETI_enter_script(global[text_input_output]);
    instance_destroy();
    global[cameraCanPan] = true;
    global[playerPaused] = false;
}
