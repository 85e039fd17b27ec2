// Script file input_cursor_limit_box: holds a player's cursor inside a box (and drops its circle),
// pulling it inside at once; deprecated.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_cursor_limit_box"};
} // namespace

KNL_SCRIPT(input_cursor_limit_box)
{
    Value index = f.arg(4);
    if (index.is_undefined()) index = 0;
    if (k_warning_deprecated) Deprecated();
    Value cursor = CheckedCursor(index);
    cursor[m_limit_l] = f.arg(0);
    cursor[m_limit_t] = f.arg(1);
    cursor[m_limit_r] = f.arg(2);
    cursor[m_limit_b] = f.arg(3);
    cursor[m_limit_x] = Value();
    cursor[m_limit_y] = Value();
    cursor[m_limit_radius] = Value();
    cursor[m_limit]();
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_cursor_limit_box) { Publish(f, self_fn); }
