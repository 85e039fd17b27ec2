// Script file input_cursor_limit_circle: holds a player's cursor inside a circle (and drops its
// box), pulling it inside at once; deprecated.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_cursor_limit_circle"};
} // namespace

KNL_SCRIPT(input_cursor_limit_circle)
{
    Value index = f.arg(3);
    if (index.is_undefined()) index = 0;
    if (k_warning_deprecated) Deprecated();
    Value cursor = CheckedCursor(index);
    cursor[m_limit_l] = Value();
    cursor[m_limit_t] = Value();
    cursor[m_limit_r] = Value();
    cursor[m_limit_b] = Value();
    cursor[m_limit_x] = f.arg(0);
    cursor[m_limit_y] = f.arg(1);
    cursor[m_limit_radius] = f.arg(2);
    cursor[m_limit]();
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_cursor_limit_circle) { Publish(f, self_fn); }
