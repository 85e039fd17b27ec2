// Script file input_player_gamepad_get_description: the description of the player's gamepad.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_player_gamepad_get_description"};
} // namespace

KNL_SCRIPT(input_player_gamepad_get_description)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = 0;
    CheckedPlayer(index);
    return f.ret(fn_input_gamepad_get_description(fn_input_player_gamepad_get(index)));
}

KNL_GLOBAL_SCRIPT(input_player_gamepad_get_description) { Publish(f, self_fn); }
