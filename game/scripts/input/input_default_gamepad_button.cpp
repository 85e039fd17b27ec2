// Script file input_default_gamepad_button: declares a gamepad button as the default binding of
// a verb's alternate slot, in the default player and in every player. The guide and misc1
// buttons are refused; with the A/B swap on, the two lower face buttons trade places.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_default_gamepad_button"};
Var setter{"set_gamepad_button"};
} // namespace

KNL_SCRIPT(input_default_gamepad_button)
{
    Value button = f.arg(0);
    const Value verb = f.arg(1);
    Value alternate = f.arg(2);
    if (alternate.is_undefined()) alternate = 0;
    if (button == Value(k_gp_guide))
        Fail({"gp_guide not permitted\nSet INPUT_SDL2_ALLOW_GUIDE to <true> to allow gp_guide"});
    if (button == Value(k_gp_misc1))
        Fail({"gp_misc1 not permitted\nSet INPUT_SDL2_ALLOW_MISC1 to <true> to allow gp_misc1"});
    if (Value(global[g_swap_ab]).truthy()) {
        if (button == Value(gp_face1)) {
            button = gp_face2;
            input_trace("Default binding for \"", verb, "\" swapped from A/O to B/X");
        } else if (button == Value(gp_face2)) {
            button = gp_face1;
            input_trace("Default binding for \"", verb, "\" swapped from B/X to A/O");
        }
    }
    DeclareDefault(SourceGamepad(), g_gamepad_valid, setter, {button}, verb, alternate);
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_default_gamepad_button) { Publish(f, self_fn); }
