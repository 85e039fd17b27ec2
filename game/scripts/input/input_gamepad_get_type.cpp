// Script file input_gamepad_get_type: the type word of the pad in a slot.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_gamepad_get_type)
{
    bool outside = false;
    const Value slot = GamepadSlot(f.arg(0), outside);
    if (slot.is_undefined()) return f.ret(Value("unknown"));
    return f.ret(slot[m_simple_type]);
}

KNL_GLOBAL_SCRIPT(input_gamepad_get_type) { Publish(f, fn_input_gamepad_get_type); }
