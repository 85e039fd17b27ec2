// Script file input_gamepad_check: whether an input of the pad in a slot is held.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_gamepad_check)
{
    bool outside = false;
    const Value slot = GamepadSlot(f.arg(0), outside);
    if (outside) return f.ret(Value(false));
    if (slot.is_undefined()) return f.ret(Value(false));
    return f.ret(slot[m_get_held](f.arg(1)));
}

KNL_GLOBAL_SCRIPT(input_gamepad_check) { Publish(f, fn_input_gamepad_check); }
