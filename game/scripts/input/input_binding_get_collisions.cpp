// Script file input_binding_get_collisions: every slot of a player, within the binding's own
// source, that holds a binding of the same type, value and direction.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

// input_binding_get_collisions(binding, player index): a new array of {verb, alternate}, in
// the order the player's verbs are enumerated and their slots counted. Labels are not compared.
KNL_SCRIPT(input_binding_get_collisions)
{
    const Value binding = f.arg(0);
    Value index = f.arg(1);
    if (index.is_undefined()) index = 0;
    const Value player = CheckedPlayer(index);
    if (!fn_input_value_is_binding(binding).truthy()) Fail({"Value provided is not a binding"});

    Value result = Array({});
    const Value name = global[g_source_names].get().at(binding_get_source(binding).to_int());
    const Value source_verbs = variable_struct_get(player[m_config], name);
    if (!source_verbs.is_struct()) return f.ret(result);
    const Value type = binding[m_type], value = binding[m_value], negative = binding[m_axis_negative];
    const Value verbs = variable_struct_get_names(source_verbs);
    const int count = LengthOf(verbs);
    for (int v = 0; v < count; ++v) {
        const Value verb = verbs.at(v);
        const Value slots = variable_struct_get(source_verbs, verb);
        const int length = LengthOf(slots);
        for (int a = 0; a < length; ++a) {
            const Value held = slots.at(a);
            if (!held.is_struct()) continue;
            if (Value(held[m_type]) == type && Value(held[m_value]) == value && Value(held[m_axis_negative]) == negative)
                array_push(result, Struct({{m_verb, verb}, {m_alternate, a}}));
        }
    }
    return f.ret(result);
}

KNL_GLOBAL_SCRIPT(input_binding_get_collisions) { Publish(f, fn_input_binding_get_collisions); }
