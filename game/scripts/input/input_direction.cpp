// Script file input_direction: the direction of input_xy's vector in degrees (0 right, 90 up),
// undefined for the zero vector.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_direction"};
Fn point_direction{"point_direction"};
} // namespace

KNL_SCRIPT(input_direction)
{
    const Value v = fn_input_xy(f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4));
    const Value x = v[m_x], y = v[m_y];
    if (x == Value(0) && y == Value(0)) return f.ret(Value());
    return f.ret(point_direction(0, 0, x, y));
}

KNL_GLOBAL_SCRIPT(input_direction) { Publish(f, self_fn); }
