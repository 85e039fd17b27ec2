// Script file input_history_start: switches a player's recording of verb changes on, making its
// window of records first when it has none.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_history_start"};
Fn history_clear{"input_history_clear"};
} // namespace

KNL_SCRIPT(input_history_start)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = 0;
    Value player = CheckedPlayer(index);
    if (Value(player[m_history_array]).is_undefined()) history_clear(index);
    player[m_history_do] = true;
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_history_start) { Publish(f, self_fn); }
