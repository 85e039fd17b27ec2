// Script file input_binding_set: stores a binding record in one slot of a player, under the
// source the binding belongs to.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

// input_binding_set(verb, binding, player index, alternate): the record itself is stored, so
// the caller's binding and the slot are one object afterwards.
KNL_SCRIPT(input_binding_set)
{
    const Value verb = f.arg(0), binding = f.arg(1);
    Value index = f.arg(2), alternate = f.arg(3);
    if (index.is_undefined()) index = 0;
    if (alternate.is_undefined()) alternate = 0;
    const Value player = CheckedPlayer(index);
    CheckAlternate(alternate);
    if (!fn_input_value_is_binding(binding).truthy()) Fail({"Value provided is not a binding"});
    const Value source = binding_get_source(binding);
    input_trace("Setting player ", index, " binding for source=", fn_input_source_get_name(source), ", verb=", verb,
                ", alt=", alternate, " to \"", fn_input_binding_get_name(binding), "\"");
    player[m_set_binding](source, verb, alternate, binding);
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_binding_set) { Publish(f, fn_input_binding_set); }
