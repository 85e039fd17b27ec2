// Script file input_cursor_prev_x: a player's cursor x as it was when its last tick began, on its
// camera when it follows one; deprecated.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_cursor_prev_x"};
} // namespace

KNL_SCRIPT(input_cursor_prev_x)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = 0;
    if (k_warning_deprecated) Deprecated();
    return f.ret(OnCamera(CheckedCursor(index), m_prev_x, true));
}

KNL_GLOBAL_SCRIPT(input_cursor_prev_x) { Publish(f, self_fn); }
