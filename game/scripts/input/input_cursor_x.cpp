// Script file input_cursor_x: a player's cursor x, on its camera when it follows one; deprecated.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_cursor_x"};
} // namespace

KNL_SCRIPT(input_cursor_x)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = 0;
    if (k_warning_deprecated) Deprecated();
    return f.ret(OnCamera(CheckedCursor(index), m_x, true));
}

KNL_GLOBAL_SCRIPT(input_cursor_x) { Publish(f, self_fn); }
