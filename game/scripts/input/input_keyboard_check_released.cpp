// Script file input_keyboard_check_released: whether a key went up this frame (the engine's 0 or 1).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_keyboard_check_released"};
Fn builtin{"keyboard_check_released"};
} // namespace

KNL_SCRIPT(input_keyboard_check_released)
{
    return f.ret(builtin(f.arg(0)));
}

KNL_GLOBAL_SCRIPT(input_keyboard_check_released) { Publish(f, self_fn); }
