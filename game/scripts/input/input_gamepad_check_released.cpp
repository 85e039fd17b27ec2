// Script file input_gamepad_check_released: whether an input of the pad in a slot went up this frame.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_gamepad_check_released"};
} // namespace

KNL_SCRIPT(input_gamepad_check_released)
{
    bool outside = false;
    const Value slot = GamepadSlot(f.arg(0), outside);
    if (outside) return f.ret(Value(0));
    if (slot.is_undefined()) return f.ret(Value(false));
    return f.ret(slot[m_get_released](f.arg(1)));
}

KNL_GLOBAL_SCRIPT(input_gamepad_check_released) { Publish(f, self_fn); }
