// Script file input_keyboard_check: whether a key is held (0 no key, 1 any key); the argument is
// read as a number and truncated, and codes outside 0 to 255 are never held.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_keyboard_check"};
} // namespace

KNL_SCRIPT(input_keyboard_check)
{
    const double key = f.arg(0).real();
    if (!(key > -1.0 && key < 256.0)) return f.ret(Value(false));
    return f.ret(Value(keyboard_check(int(key)).truthy()));
}

KNL_GLOBAL_SCRIPT(input_keyboard_check) { Publish(f, self_fn); }
