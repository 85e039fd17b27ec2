// Script file input_keyboard_check_pressed: whether a key went down this frame (the engine's 0 or 1).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_keyboard_check_pressed"};
Fn builtin{"keyboard_check_pressed"};
} // namespace

KNL_SCRIPT(input_keyboard_check_pressed)
{
    return f.ret(builtin(f.arg(0)));
}

KNL_GLOBAL_SCRIPT(input_keyboard_check_pressed) { Publish(f, self_fn); }
