// oTextBox, the message and prompt box: its prompt variables, and a prompt's dimming, answers,
// input, sounds and the answer it hands back to the instance that opened it.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

Var x{"x"}, y{"y"}, depth{"depth"}, object_index{"object_index"}, image_angle{"image_angle"};
Var prompt{"prompt"}, purchase{"purchase"}, yesX{"yesX"}, noX{"noX"}, menuOption{"menuOption"};
Var menuOptionSelected{"menuOptionSelected"}, waitToInteract{"waitToInteract"};
Var cursorSoundTrigger{"cursorSoundTrigger"}, lastMenuItem{"lastMenuItem"}, selectWidth{"selectWidth"};
Var selectHeight{"selectHeight"}, selectX{"selectX"}, realign{"realign"}, selectRealign{"selectRealign"};
Var textInput{"textInput"}, keyLeft{"keyLeft"}, keyRight{"keyRight"}, credits{"credits"}, origin{"origin"};
Var bottomY{"bottomY"}, wrap{"wrap"}, width{"width"}, textSpacing{"textSpacing"}, frameBottom{"frameBottom"};
Var scale{"scale"}, currency{"currency"}, cost{"cost"}, promptAnswer{"promptAnswer"}, prompting{"prompting"};
Var target{"target"}, play_music{"play_music"}, m_transform{"transform"}, m_draw{"draw"};
Var playerPaused{"playerPaused"}, text_input_output{"text_input_output"};

Fn text_box_create{"text_box_create"};
Fn text_box_draw{"text_box_draw"};
Fn text_box_destroy{"text_box_destroy"};
Fn display_get_gui_width{"display_get_gui_width"};
Fn display_get_gui_height{"display_get_gui_height"};
Fn draw_set_alpha{"draw_set_alpha"};
Fn draw_set_colour{"draw_set_colour"};
Fn draw_set_valign{"draw_set_valign"};
Fn draw_rectangle{"draw_rectangle"};
Fn merge_colour{"merge_colour"};
Fn instance_exists{"instance_exists"};
Fn instance_create_layer{"instance_create_layer"};
Fn instance_destroy{"instance_destroy"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn point_in_rectangle{"point_in_rectangle"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"};
Fn device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn mouse_check_button_pressed{"mouse_check_button_pressed"};
Fn keyboard_check_pressed{"keyboard_check_pressed"};
Fn input_check_pressed{"input_check_pressed"};
Fn input_player_source_get{"input_player_source_get"};
Fn array_length{"array_length"};
Fn event_user{"event_user"};
Fn choose{"choose"};
Fn string_get{"string_get"};
Fn set_font_string{"set_font_string"};
Fn folio{"folio"};
Fn sound_limiter{"sound_limiter"};
Fn audio_play_sound{"audio_play_sound"};

const Value k_entry = object::ctrl_text_input;

// Whether the box's opener is an existing instance of the object. A box without an opener (-1)
// asks about itself, which is never a game-over or victory screen; an opener that has gone is no
// screen either, and the drawing then ends the box.
bool opener_is(const Frame& f, const Value& kind)
{
    const Value opener = f[origin];
    if (opener == -1) return f[object_index] == kind;
    return instance_exists(opener).truthy() && opener[object_index] == kind;
}

// Writes the answer into the opener, if it is still there.
void answer(const Frame& f, bool yes)
{
    const Value opener = f[origin];
    if (opener == -1 || !instance_exists(opener).truthy()) return;
    opener[promptAnswer] = yes;
    opener[prompting] = false;
}

// A text prompt closing: the entry hands its text over and ends; a No or a cancel discards it.
void close_entry(const Frame& f, bool keep_text)
{
    if (!Value(f[textInput]).truthy()) return;
    With(k_entry, [] { event_user(0); });
    if (!keep_text) global[text_input_output] = "";
}

// The defeat screen's answers start a room transition instead of closing the box. Presses while
// one is already under way start no second one.
void start_transition(const Frame& f, const Value& room, bool new_run)
{
    if (instance_exists(object::oRoomTransition).truthy()) return;
    const Value transition = instance_create_layer(f[x], f[y], "Instances", object::oRoomTransition);
    transition[target] = room;
    if (!new_run) return;
    // The new run's music; the music object may not carry its player yet.
    const Value music = object::oMusic;
    const Value track = choose(sound::musCuriousCoven, sound::musHeartfeltIncantation, sound::musCelestial,
                               sound::musChef, sound::musChaos);
    if (instance_exists(music).truthy() && variable_instance_exists(music, "play_music").truthy())
        With(transition, [&] { music[play_music](track); });
}

// An answer's colour in two shades: the deep one under the white selection box, the light one on
// the dimmed screen around it. One shade cannot serve both (a red that reads on white is lost on
// the dark, and the other way round); each here reads 5:1 on its ground.
struct Shades {
    const char* on_box;
    const char* on_dim;
};
constexpr Shades k_yes_shades{"[#03803E]", "[#05DB6A]"};
constexpr Shades k_short_of_cost_shades{"[#6F6F6F]", "[#A3A3A3]"};
constexpr Shades k_no_shades{"[#E00000]", "[#FF7373]"};
constexpr Shades k_lone_answer_shades{"[c_black]", "[c_white]"};

// One answer label: centred on its point in the small font, at the box's pop-in scale, in the
// shade of its colour for the ground under it.
void draw_label(const Frame& f, const Shades& shades, const Value& label, const Value& at_x, const Value& row_y)
{
    const char* colour = f[selectX] == at_x ? shades.on_box : shades.on_dim;
    const Value element = folio(Value("[fa_center][fa_middle][") + set_font_string(knl_asset::font::fSmall) + "]" +
                                colour + label);
    element[m_transform](f[scale], f[scale], f[image_angle]);
    element[m_draw](at_x, row_y);
}

} // namespace

KNL_EVENT(oTextBox, Create, 0)
{
    f[prompt] = false;
    f[purchase] = false;
    f[yesX] = f[x] - 52;
    f[noX] = f[x] + 55;
    f[menuOption] = Array({"Yes", "No"});
    f[menuOptionSelected] = 1;
    f[waitToInteract] = 10;
    f[cursorSoundTrigger] = true;
    f[lastMenuItem] = 0;
    f[selectWidth] = 40;
    f[selectHeight] = 16;
    f[selectX] = f[noX];
    f[realign] = true;
    f[selectRealign] = true;
    f[textInput] = false;
    text_box_create();
}

KNL_EVENT(oTextBox, Destroy, 0)
{
    if (!Value(f[credits]).truthy()) text_box_destroy();
}

KNL_EVENT(oTextBox, Draw, 64)
{
    f[depth] = -f[y] - f[y] - f[y] - f[y];
    const bool is_credits = Value(f[credits]).truthy();
    const bool entry = Value(f[textInput]).truthy();

    if (Value(f[prompt]).truthy()) {
        const Value gui_w = display_get_gui_width(), gui_h = display_get_gui_height();
        draw_set_alpha(0.85);
        draw_set_colour(merge_colour(6435918, 0, 0.5));
        draw_rectangle(-10, -10, gui_w * 2, gui_h * 2, false);
        draw_set_alpha(1);

        f[x] = display_get_gui_width() * 0.5;
        f[y] = display_get_gui_height() * 0.4;
        if (is_credits)
            f[y] = display_get_gui_height() * (instance_exists(object::oVictoryScreen).truthy() ? 0.25 : 0.18);
        f[bottomY] = f[y];
        f[yesX] = f[x] - 52;
        f[noX] = f[x] + 55;
        if (Value(f[selectRealign]).truthy()) {
            f[selectX] = f[noX];
            f[selectRealign] = false;
        }
        if (Value(f[realign]).truthy() && (opener_is(f, object::oGameOver) || is_credits)) {
            f[wrap] = is_credits ? 500 : 450;
            f[width] = f[wrap] * 0.5 + f[textSpacing];
            if (!opener_is(f, object::oGameOver)) {
                f[menuOption] = Array({"Restart"});
                f[yesX] = f[x];
                f[selectX] = f[yesX];
            }
            f[selectWidth] = 60;
            if (opener_is(f, object::oVictoryScreen)) draw_set_valign(2);
        }
        if (entry && !instance_exists(k_entry).truthy()) instance_create_layer(f[x], f[y], "Instances", k_entry);
    }

    text_box_draw();

    if (!(Value(f[prompt]) == true)) return;
    global[playerPaused] = true;
    if (f[waitToInteract] > 0) f[waitToInteract] -= 1;
    // The answers sit under the frame, below its flavour line when it has one (the drawing's
    // frame bottom; the text's own bottom edge would put them over that line).
    const Value row_y = f[frameBottom] + 30;
    const bool game_over = opener_is(f, object::oGameOver);
    const bool victory = opener_is(f, object::oVictoryScreen);
    const Value previous = f[lastMenuItem];
    bool highlighted = false;

    if (!(f[waitToInteract] > 0 && victory)) {
        draw_set_colour(c_white);
        draw_rectangle(f[selectX] - f[selectWidth] - 1, row_y - f[selectHeight], f[selectX] + f[selectWidth],
                       row_y + f[selectHeight], false);
        const bool short_of_cost = Value(f[purchase]) == true && f[currency] < f[cost];
        Value yes_key = "prompt_yes";
        const Shades* yes_colour = short_of_cost ? &k_short_of_cost_shades : &k_yes_shades;
        if (game_over) yes_key = "prompt_restart";
        if (is_credits) {
            yes_key = "ui_back";
            if (victory) yes_key = "prompt_continue";
            if (entry) yes_key = "prompt_confirm";
            yes_colour = &k_lone_answer_shades;
        }
        draw_label(f, *yes_colour, string_get(yes_key), f[yesX], row_y);
        if (!is_credits) {
            Value no_key = "prompt_no";
            if (entry) no_key = "prompt_cancel";
            if (game_over) no_key = "ui_exit";
            draw_label(f, k_no_shades, string_get(no_key), f[noX], row_y);
        }
    }

    if (f[waitToInteract] == 0) {
        bool mouse_over = false;
        if (!entry) {
            f[keyLeft] = input_check_pressed(game::verb::LEFT);
            f[keyRight] = input_check_pressed(game::verb::RIGHT);
            f[menuOptionSelected] += (Value(f[keyRight]).truthy() ? 1 : 0) - (Value(f[keyLeft]).truthy() ? 1 : 0);
            const Value options = array_length(f[menuOption]);
            if (f[menuOptionSelected] >= options) f[menuOptionSelected] = 0;
            if (f[menuOptionSelected] < 0) f[menuOptionSelected] = options - 1;
        }
        if (input_player_source_get() != game::input_source::GAMEPAD) {
            const Value mx = device_mouse_x_to_gui(0), my = device_mouse_y_to_gui(0);
            const auto over = [&](const Value& at) {
                return point_in_rectangle(mx, my, at - f[selectWidth] - 1, row_y - f[selectHeight],
                                          at + f[selectWidth], row_y + f[selectHeight])
                    .truthy();
            };
            if (over(f[yesX])) {
                f[menuOptionSelected] = 0;
                mouse_over = true;
            }
            if (!is_credits && over(f[noX])) {
                f[menuOptionSelected] = 1;
                mouse_over = true;
            }
        }
        const bool click = mouse_check_button_pressed(mb_left).truthy();
        const bool interact = input_check_pressed(game::verb::INTERACT).truthy();

        if (f[menuOptionSelected] == 0 || (entry && keyboard_check_pressed(vk_enter).truthy())) {
            f[lastMenuItem] = f[menuOptionSelected];
            highlighted = true;
            f[selectX] = f[yesX];
            const bool confirmed = (interact && !click) || (click && mouse_over);
            const bool payable = Value(f[purchase]) == false || (Value(f[purchase]) == true && f[currency] >= f[cost]);
            if (confirmed && payable) {
                answer(f, true);
                audio_play_sound(sound::sndSelect, 0, false);
                if (!game_over) {
                    instance_destroy();
                    close_entry(f, true);
                } else {
                    start_transition(f, knl_asset::room::Main, true);
                }
            } else if (confirmed) {
                audio_play_sound(sound::sndBack, 0, false);
                f[scale] = 1.2;
            }
        }
        if (f[menuOptionSelected] == 1) {
            f[lastMenuItem] = f[menuOptionSelected];
            highlighted = true;
            f[selectX] = f[noX];
            const bool confirmed = (!entry && interact && !click) || (click && mouse_over);
            if (confirmed) {
                answer(f, false);
                audio_play_sound(sound::sndBack, 0, false);
                if (!game_over) {
                    instance_destroy();
                    close_entry(f, false);
                } else {
                    start_transition(f, knl_asset::room::Title, false);
                }
            }
        }
        if ((input_check_pressed(game::verb::BACK).truthy() || input_check_pressed(game::verb::PAUSE).truthy()) &&
            !instance_exists(object::oGameOver).truthy()) {
            answer(f, false);
            audio_play_sound(sound::sndBack, 0, false);
            instance_destroy();
            close_entry(f, false);
        }
        if (highlighted) {
            if (!Value(f[cursorSoundTrigger]).truthy() || Value(f[lastMenuItem]) != previous) {
                f[cursorSoundTrigger] = true;
                sound_limiter(sound::sndCursor);
            }
        } else {
            f[cursorSoundTrigger] = false;
        }
    }
}
