// Script file input_mouse_check_pressed: whether a mouse button of the first mouse went down
// this frame, a tap counting as the left button; buttons outside -1 to 5 are refused.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_mouse_check_pressed"};
Fn pressed{"device_mouse_check_button_pressed"};
} // namespace

KNL_SCRIPT(input_mouse_check_pressed)
{
    const Value button = f.arg(0);
    const bool tap = Value(global[g_tap_click]).truthy();
    const bool left_or_tap = pressed(0, 1).truthy() || tap;
    const bool any_or_tap = left_or_tap || (pressed(0, -1).truthy() && !pressed(0, 1).truthy());
    for (int other : {2, 3, 4, 5})
        if (button == Value(other)) return f.ret(pressed(0, button));
    if (button == Value(-1)) return f.ret(Value(any_or_tap));
    if (button == Value(0)) return f.ret(Value(!any_or_tap));
    if (button == Value(1)) return f.ret(Value(left_or_tap));
    Fail({"Mouse button out of range (", button, ")"});
}

KNL_GLOBAL_SCRIPT(input_mouse_check_pressed) { Publish(f, self_fn); }
