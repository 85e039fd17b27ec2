// Script file input_cursor_y: a player's cursor y, on its camera when it follows one; deprecated.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_cursor_y"};
} // namespace

KNL_SCRIPT(input_cursor_y)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = 0;
    if (k_warning_deprecated) Deprecated();
    return f.ret(OnCamera(CheckedCursor(index), m_y, false));
}

KNL_GLOBAL_SCRIPT(input_cursor_y) { Publish(f, self_fn); }
