// Script file input_cursor_prev_y: a player's cursor y as it was when its last tick began, on its
// camera when it follows one; deprecated.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_cursor_prev_y"};
} // namespace

KNL_SCRIPT(input_cursor_prev_y)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = 0;
    if (k_warning_deprecated) Deprecated();
    return f.ret(OnCamera(CheckedCursor(index), m_prev_y, false));
}

KNL_GLOBAL_SCRIPT(input_cursor_prev_y) { Publish(f, self_fn); }
