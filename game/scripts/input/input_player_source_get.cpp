// Script file input_player_source_get: the player's current source.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_player_source_get)
{
    return f.ret(CheckedPlayer(f.arg(0))[m_source]);
}

KNL_GLOBAL_SCRIPT(input_player_source_get) { Publish(f, fn_input_player_source_get); }
