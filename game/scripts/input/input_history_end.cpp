// Script file input_history_end: switches a player's recording of verb changes off; the records
// stay.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_history_end"};
} // namespace

KNL_SCRIPT(input_history_end)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = 0;
    CheckedPlayer(index)[m_history_do] = false;
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_history_end) { Publish(f, self_fn); }
