// Script file input_cursor_move: moves a player's cursor (or, with -3, every player's) to a point,
// at once or at most a given distance towards it, then applies its limit; deprecated.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_cursor_move"};
Fn is_numeric{"is_numeric"};
} // namespace

KNL_SCRIPT(input_cursor_move)
{
    const Value tx = f.arg(0), ty = f.arg(1);
    Value speed = f.arg(2), index = f.arg(3);
    if (index.is_undefined()) index = 0;
    if (speed.is_undefined()) speed = -1;
    if (k_warning_deprecated) Deprecated();
    CheckPlayerIndexOrAll(index);
    if (index == Value(k_all)) {
        for (int p = 0; p < k_max_players; ++p) self_fn(tx, ty, speed, p);
        return f.ret(Value());
    }
    Value cursor = CheckedCursor(index);
    if (is_numeric(speed).truthy() && !(speed < Value(0))) {
        const Value dx = tx - cursor[m_x], dy = ty - cursor[m_y];
        const Value d = sqrt_fn(dx * dx + dy * dy);
        if (d > Value(0)) {
            const Value step = (speed < d ? speed : d) / d;
            cursor[m_x] = cursor[m_x].get() + step * dx;
            cursor[m_y] = cursor[m_y].get() + step * dy;
        }
    } else {
        cursor[m_x] = tx;
        cursor[m_y] = ty;
    }
    // The tick's starting point and the moved frame stay: the next tick starts from here.
    cursor[m_limit]();
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_cursor_move) { Publish(f, self_fn); }
