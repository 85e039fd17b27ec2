// Script file input_history_clear: empties a player's history: a window of twenty undefined
// records, which recording fills from the end.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_history_clear"};
} // namespace

KNL_SCRIPT(input_history_clear)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = 0;
    CheckedPlayer(index)[m_history_array] = array_create(k_history_max_entries, Value());
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_history_clear) { Publish(f, self_fn); }
