// Script file input_default_gamepad_axis: declares one direction of a gamepad axis as the default binding of a verb's
// alternate slot, in the default player and in every player.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_default_gamepad_axis"};
Var setter{"set_gamepad_axis"};
} // namespace

KNL_SCRIPT(input_default_gamepad_axis)
{
    DeclareDefault(SourceGamepad(), g_gamepad_valid, setter, {f.arg(0), f.arg(1)}, f.arg(2), f.arg(3));
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_default_gamepad_axis) { Publish(f, self_fn); }
