// Script file input_axis_threshold_get: a player's threshold record of one gamepad axis.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

// input_axis_threshold_get(axis, player index): the record {mini, maxi}, made with the default
// thresholds when the axis has none.
KNL_SCRIPT(input_axis_threshold_get)
{
    const Value player = CheckedPlayer(f.arg(1));
    return f.ret(player[m_axis_threshold_get](f.arg(0)));
}

KNL_GLOBAL_SCRIPT(input_axis_threshold_get) { Publish(f, fn_input_axis_threshold_get); }
