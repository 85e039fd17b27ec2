// Script file __input_mouse_button: the engine's current mouse button, or the tap-to-click flag
// itself when no button is down (true compares equal to the left button, false to none).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn input_mouse_button{"__input_mouse_button"};
Var mouse_button{"mouse_button"};
} // namespace

KNL_SCRIPT(__input_mouse_button)
{
    const Value button = global[mouse_button];
    if (button != Value(0)) return f.ret(button);
    return f.ret(global[g_tap_click]);
}

KNL_GLOBAL_SCRIPT(__input_mouse_button) { Publish(f, input_mouse_button); }
