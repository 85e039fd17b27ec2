// Script file input_distance: the length of input_xy's vector, 0 to 1.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_distance"};
Fn point_distance{"point_distance"};
} // namespace

KNL_SCRIPT(input_distance)
{
    const Value v = fn_input_xy(f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4));
    return f.ret(point_distance(0, 0, Value(v[m_x]), Value(v[m_y])));
}

KNL_GLOBAL_SCRIPT(input_distance) { Publish(f, self_fn); }
