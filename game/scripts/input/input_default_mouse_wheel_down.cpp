// Script file input_default_mouse_wheel_down: declares the mouse wheel turning down as the default binding of a verb's
// alternate slot, in the default player and in every player.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_default_mouse_wheel_down"};
Var setter{"set_mouse_wheel_down"};
} // namespace

KNL_SCRIPT(input_default_mouse_wheel_down)
{
    DeclareDefault(SourceKeyboardAndMouse(), g_mouse_valid, setter, {}, f.arg(0), f.arg(1));
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_default_mouse_wheel_down) { Publish(f, self_fn); }
