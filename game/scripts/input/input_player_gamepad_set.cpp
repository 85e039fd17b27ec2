// Script file input_player_gamepad_set: stores a player's gamepad slot, unchecked.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_player_gamepad_set"};
} // namespace

KNL_SCRIPT(input_player_gamepad_set)
{
    Value player = CheckedPlayer(f.arg(1));
    player[m_gamepad] = f.arg(0);
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_player_gamepad_set) { Publish(f, self_fn); }
