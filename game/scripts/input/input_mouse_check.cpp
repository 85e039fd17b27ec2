// Script file input_mouse_check: whether a mouse button of the first mouse is held, a tap
// counting as the left button.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn device_mouse_check_button{"device_mouse_check_button"};
} // namespace

KNL_SCRIPT(input_mouse_check)
{
    const Value button = f.arg(0);
    const bool tap = Value(global[g_tap_click]).truthy();
    const Value held = device_mouse_check_button(0, button);
    if (button == Value(-1) || button == Value(1)) return f.ret(Value(held.truthy() || tap));
    if (button == Value(0)) return f.ret(Value(held.truthy() && !tap));
    return f.ret(held);
}

KNL_GLOBAL_SCRIPT(input_mouse_check) { Publish(f, fn_input_mouse_check); }
