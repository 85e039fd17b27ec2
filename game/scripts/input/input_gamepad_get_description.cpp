// Script file input_gamepad_get_description: the description of the pad in a slot.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_gamepad_get_description)
{
    bool outside = false;
    const Value slot = GamepadSlot(f.arg(0), outside);
    if (slot.is_undefined()) return f.ret(Value("Unknown"));
    return f.ret(slot[m_description]);
}

KNL_GLOBAL_SCRIPT(input_gamepad_get_description) { Publish(f, fn_input_gamepad_get_description); }
