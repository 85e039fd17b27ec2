// Script file input_player_gamepad_get: the player's gamepad slot, -1 for none.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_player_gamepad_get)
{
    return f.ret(CheckedPlayer(f.arg(0))[m_gamepad]);
}

KNL_GLOBAL_SCRIPT(input_player_gamepad_get) { Publish(f, fn_input_player_gamepad_get); }
