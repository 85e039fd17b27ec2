// Script file input_history_get: a player's history, oldest record first: the array itself, made
// empty first when the player has none.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_history_get"};
Fn history_clear{"input_history_clear"};
} // namespace

KNL_SCRIPT(input_history_get)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = 0;
    const Value player = CheckedPlayer(index);
    if (Value(player[m_history_array]).is_undefined()) history_clear(index);
    return f.ret(player[m_history_array]);
}

KNL_GLOBAL_SCRIPT(input_history_get) { Publish(f, self_fn); }
