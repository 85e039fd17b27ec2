// Script file input_tick: the library's once-per-frame update, run by the input manager's
// begin-step event before any step event asks for input.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn input_tick{"input_tick"};
Fn device_mouse_x{"device_mouse_x"};
Fn device_mouse_y{"device_mouse_y"};
Fn point_distance{"point_distance"};
Fn device_mouse_check_button_pressed{"device_mouse_check_button_pressed"};
Fn device_mouse_check_button_released{"device_mouse_check_button_released"};
Fn keyboard_check_pressed{"keyboard_check_pressed"};
Fn keyboard_key_release{"keyboard_key_release"};
Fn gamepad_get_guid{"gamepad_get_guid"};
Var keyboard_string{"keyboard_string"};

// The mouse position, and whether it moved more than 2 since the last tick.
void read_mouse()
{
    const Value x = device_mouse_x(0);
    const Value y = device_mouse_y(0);
    global[g_mouse_moved] = Value(point_distance(x, y, global[g_mouse_x], global[g_mouse_y]) > Value(2));
    global[g_mouse_x] = x;
    global[g_mouse_y] = y;
}

// A release of the left button whose press was never counted is a tap, a click for one frame.
void read_tap()
{
    global[g_tap_click] = false;
    global[g_tap_presses] += device_mouse_check_button_pressed(0, mb_left);
    global[g_tap_releases] += device_mouse_check_button_released(0, mb_left);
    const Value presses = global[g_tap_presses];
    const Value releases = global[g_tap_releases];
    if (releases >= presses) {
        global[g_tap_click] = Value(releases > presses);
        global[g_tap_presses] = 0;
        global[g_tap_releases] = 0;
    }
}

// Alt+Space opens the window menu, which swallows the key-ups: release the keys by hand.
void release_alt_space()
{
    if (keyboard_check(vk_anykey).truthy() && keyboard_check(vk_alt).truthy() && keyboard_check_pressed(vk_space).truthy())
        for (int key : {vk_alt, vk_space, vk_lalt, vk_ralt}) keyboard_key_release(key);
}

// Grows the slot array to the engine's count, ticks connected pads, drops departed ones (and
// takes them from their players) and makes a gamepad for every new arrival. Answers whether a
// player lost its gamepad.
bool update_gamepads()
{
    const Value slots = global[g_gamepads];
    const int have = slots.is_array() ? array_length(slots).to_int() : 0;
    for (int n = gamepad_get_device_count().to_int() - have; n > 0; --n) array_push(global[g_gamepads], Value());

    bool lost = false;
    const int count = array_length(global[g_gamepads]).to_int();
    for (int g = 0; g < count; ++g) {
        const Value slot = global[g_gamepads].get().at(g);
        const bool connected = gamepad_is_connected(g).truthy();
        if (slot.is_struct()) {
            if (connected) {
                slot[m_tick]();
                continue;
            }
            input_trace("Gamepad ", g, " disconnected");
            global[g_gamepads][g] = Value();
            for (int p = 0; p < k_max_players; ++p) {
                Value player = global[g_players].get().at(p);
                if (player[m_gamepad].get() == Value(g) && player[m_source].get() == SourceGamepad()) {
                    input_trace("Player ", p, " gamepad disconnected");
                    player[m_source] = SourceNone();
                    lost = true;
                }
            }
        } else if (connected) {
            input_trace("Gamepad ", g, " connected");
            input_trace("New gamepad = \"", gamepad_get_description(g), "\", GUID=\"", gamepad_get_guid(g), "\"");
            global[g_gamepads][g] = New(class_gamepad, g);
        }
    }
    return lost;
}

} // namespace

KNL_SCRIPT(input_tick)
{
    global[g_frame] += 1;
    read_mouse();
    read_tap();
    if (!fn_input_string_async_is_active().truthy()) fn_input_string_set(global[keyboard_string]);
    release_alt_space();
    const bool lost = update_gamepads();
    for (int p = 0; p < k_max_players; ++p) global[g_players].get().at(p)[m_tick]();
    return f.ret(Value(lost));
}

KNL_GLOBAL_SCRIPT(input_tick) { Publish(f, input_tick); }
