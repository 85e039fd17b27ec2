// Script file input_gamepad_value: the value of an input of the pad in a slot: an axis from -1 to 1,
// a button from 0 to 1.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_gamepad_value)
{
    bool outside = false;
    const Value slot = GamepadSlot(f.arg(0), outside);
    if (outside) return f.ret(Value(0));
    if (slot.is_undefined()) return f.ret(Value(false));
    return f.ret(slot[m_get_value](f.arg(1)));
}

KNL_GLOBAL_SCRIPT(input_gamepad_value) { Publish(f, fn_input_gamepad_value); }
