// Script file input_gamepad_is_axis: whether an input of the pad in a slot reads as an axis.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_gamepad_is_axis"};
} // namespace

KNL_SCRIPT(input_gamepad_is_axis)
{
    bool outside = false;
    const Value slot = GamepadSlot(f.arg(0), outside);
    if (outside) return f.ret(Value(false));
    if (slot.is_undefined()) return f.ret(Value(false));
    return f.ret(slot[m_is_axis](f.arg(1)));
}

KNL_GLOBAL_SCRIPT(input_gamepad_is_axis) { Publish(f, self_fn); }
