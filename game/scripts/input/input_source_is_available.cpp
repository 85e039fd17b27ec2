// Script file input_source_is_available: whether a player may take a source (or one gamepad)
// now: it is in use by the game's bindings and no player holds it.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

// input_source_is_available(source, gamepad = INPUT_NO_GAMEPAD): the hardware is not asked; a
// source outside the three is available.
KNL_SCRIPT(input_source_is_available)
{
    const Value source = f.arg(0);
    Value gamepad = f.arg(1);
    if (gamepad.is_undefined()) gamepad = k_no_gamepad;
    const Value players = global[g_players];
    if (source == SourceKeyboardAndMouse()) {
        if (!Value(global[g_keyboard_valid]).truthy() && !Value(global[g_mouse_valid]).truthy()) return f.ret(Value(false));
        for (int p = 0; p < k_max_players; ++p)
            if (Value(players.at(p)[m_source]) == SourceKeyboardAndMouse()) return f.ret(Value(false));
    } else if (source == SourceGamepad()) {
        if (!Value(global[g_gamepad_valid]).truthy()) return f.ret(Value(false));
        if (gamepad == Value(k_no_gamepad)) return f.ret(Value(true));
        for (int p = 0; p < k_max_players; ++p) {
            const Value player = players.at(p);
            if (Value(player[m_source]) == SourceGamepad() && Value(player[m_gamepad]) == gamepad) return f.ret(Value(false));
        }
    }
    return f.ret(Value(true));
}

KNL_GLOBAL_SCRIPT(input_source_is_available) { Publish(f, fn_input_source_is_available); }
