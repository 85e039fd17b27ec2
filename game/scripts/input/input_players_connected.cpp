// Script file input_players_connected: how many of the four players are connected.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_players_connected"};
} // namespace

KNL_SCRIPT(input_players_connected)
{
    int count = 0;
    for (int p = 0; p < k_max_players; ++p)
        if (fn_input_player_connected(p).truthy()) ++count;
    return f.ret(Value(count));
}

KNL_GLOBAL_SCRIPT(input_players_connected) { Publish(f, self_fn); }
