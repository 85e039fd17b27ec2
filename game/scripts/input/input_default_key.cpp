// Script file input_default_key: declares a keyboard key as the default binding of a verb's
// alternate slot, in the default player and in every player.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_default_key"};
Var setter{"set_key"};
} // namespace

KNL_SCRIPT(input_default_key)
{
    DeclareDefault(SourceKeyboardAndMouse(), g_keyboard_valid, setter, {f.arg(0)}, f.arg(1), f.arg(2));
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_default_key) { Publish(f, self_fn); }
