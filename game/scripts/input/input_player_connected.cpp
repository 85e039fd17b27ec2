// Script file input_player_connected: whether a player's device is present: never for no source, the
// pad's connection for the gamepad source, always for the keyboard and mouse.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_player_connected)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = 0;
    CheckedPlayer(index);
    const Value source = fn_input_player_source_get(index);
    if (source == SourceNone()) return f.ret(Value(false));
    if (source == SourceGamepad()) return f.ret(gamepad_is_connected(fn_input_player_gamepad_get(index)));
    return f.ret(Value(true));
}

KNL_GLOBAL_SCRIPT(input_player_connected) { Publish(f, fn_input_player_connected); }
