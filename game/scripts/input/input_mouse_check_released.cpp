// Script file input_mouse_check_released: whether a mouse button went up this frame (the engine's 0
// or 1, without taps).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_mouse_check_released"};
Fn builtin{"device_mouse_check_button_released"};
} // namespace

KNL_SCRIPT(input_mouse_check_released)
{
    return f.ret(builtin(0, f.arg(0)));
}

KNL_GLOBAL_SCRIPT(input_mouse_check_released) { Publish(f, self_fn); }
