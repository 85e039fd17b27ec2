// Script file input_axis_threshold_set: sets a player's thresholds of one gamepad axis.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_axis_threshold_set"};
Var m_axis_threshold_set{"axis_threshold_set"};
} // namespace

// input_axis_threshold_set(axis, min, max, player index): the axis's record, as set.
KNL_SCRIPT(input_axis_threshold_set)
{
    const Value player = CheckedPlayer(f.arg(3));
    return f.ret(player[m_axis_threshold_set](f.arg(0), f.arg(1), f.arg(2)));
}

KNL_GLOBAL_SCRIPT(input_axis_threshold_set) { Publish(f, self_fn); }
