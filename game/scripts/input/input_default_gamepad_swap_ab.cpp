// Script file input_default_gamepad_swap_ab: switches the A/B swap of later gamepad-button
// defaults; refused once a face-button default exists.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_default_gamepad_swap_ab"};
} // namespace

KNL_SCRIPT(input_default_gamepad_swap_ab)
{
    const Value pad_verbs = variable_struct_get(global[g_default_player].get()[m_config], "gamepad");
    if (pad_verbs.is_struct()) {
        const Value names = variable_struct_get_names(pad_verbs);
        const int count = array_length(names).to_int();
        for (int v = 0; v < count; ++v) {
            const Value slots = variable_struct_get(pad_verbs, names.at(v));
            if (!slots.is_array()) continue;
            const int length = array_length(slots).to_int();
            for (int i = 0; i < length; ++i) {
                const Value binding = slots.at(i);
                if (!binding.is_struct()) continue;
                const Value type = binding[m_type];
                const Value value = binding[m_value];
                if (type.is_string() && type.text() == "gamepad button" &&
                    (value == Value(gp_face1) || value == Value(gp_face2)))
                    Fail({"input_default_gamepad_swap_ab() should be called before input_default_gamepad_button()"});
            }
        }
    }
    global[g_swap_ab] = f.arg(0);
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_default_gamepad_swap_ab) { Publish(f, self_fn); }
