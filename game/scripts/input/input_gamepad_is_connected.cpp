// Script file input_gamepad_is_connected: whether a pad is present at an index (the engine's answer).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_gamepad_is_connected"};
} // namespace

KNL_SCRIPT(input_gamepad_is_connected)
{
    const Value index = f.arg(0);
    if (index < Value(0)) return f.ret(Value(false));
    return f.ret(gamepad_is_connected(index));
}

KNL_GLOBAL_SCRIPT(input_gamepad_is_connected) { Publish(f, self_fn); }
