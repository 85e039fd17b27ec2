// Script file input_binding_set_safe: stores a binding, first swapping it with a slot of the
// same source that already holds an equal binding, and consumes the verb.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_binding_set_safe"};
} // namespace

// input_binding_set_safe(verb, binding, player index, alternate): false (traced) for a value
// that is no binding, true once applied.
KNL_SCRIPT(input_binding_set_safe)
{
    const Value verb = f.arg(0), binding = f.arg(1);
    Value index = f.arg(2), alternate = f.arg(3);
    if (index.is_undefined()) index = 0;
    if (alternate.is_undefined()) alternate = 0;
    if (!fn_input_value_is_binding(binding).truthy()) {
        input_trace("Value isn't a binding, ignoring");
        return f.ret(Value(false));
    }
    const Value collisions = fn_input_binding_get_collisions(binding, index);
    if (LengthOf(collisions) > 0) {
        if (LengthOf(collisions) > 1)
            input_trace("Warning! More than one binding collision found, resolution may not be desirable");
        const Value source = binding_get_source(binding);
        const Value first = collisions.at(0);
        const Value other_verb = first[m_verb], other_alternate = first[m_alternate];
        if (verb == other_verb && alternate == other_alternate) {
            input_trace("New binding (", fn_input_binding_get_name(binding),
                        ") is the same as existing binding for source=", fn_input_source_get_name(source),
                        ", verb=", verb, ", alternate=", alternate);
        } else {
            input_trace("Collision found with source=", fn_input_source_get_name(source), ", verb=", other_verb,
                        ", alternate=", other_alternate);
            fn_input_binding_swap(verb, alternate, other_verb, other_alternate, source, index);
        }
    } else {
        fn_input_binding_set(verb, binding, index, alternate);
    }
    fn_input_consume(verb, index);
    return f.ret(Value(true));
}

KNL_GLOBAL_SCRIPT(input_binding_set_safe) { Publish(f, self_fn); }
