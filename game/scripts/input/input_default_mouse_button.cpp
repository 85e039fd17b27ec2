// Script file input_default_mouse_button: declares a mouse button as the default binding of a verb's
// alternate slot, in the default player and in every player.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_default_mouse_button"};
Var setter{"set_mouse_button"};
} // namespace

KNL_SCRIPT(input_default_mouse_button)
{
    DeclareDefault(SourceKeyboardAndMouse(), g_mouse_valid, setter, {f.arg(0)}, f.arg(1), f.arg(2));
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_default_mouse_button) { Publish(f, self_fn); }
