// Script file input_binding_swap: exchanges the contents of two slots of one player's source.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

// input_binding_swap(verb A, alternate A, verb B, alternate B, source, player index): both
// slots are read before either changes; an empty slot empties the other.
KNL_SCRIPT(input_binding_swap)
{
    const Value verb_a = f.arg(0), alternate_a = f.arg(1), verb_b = f.arg(2), alternate_b = f.arg(3);
    Value source = f.arg(4), index = f.arg(5);
    if (index.is_undefined()) index = 0;
    const Value player = CheckedPlayer(index);
    if (source.is_undefined()) source = player[m_source];
    const Value a = fn_input_binding_get(verb_a, source, index, alternate_a);
    const Value b = fn_input_binding_get(verb_b, source, index, alternate_b);
    if (!b.is_undefined()) fn_input_binding_set(verb_a, b, index, alternate_a);
    else fn_input_binding_remove(verb_a, source, index, alternate_a);
    if (!a.is_undefined()) fn_input_binding_set(verb_b, a, index, alternate_b);
    else fn_input_binding_remove(verb_b, source, index, alternate_b);
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_binding_swap) { Publish(f, fn_input_binding_swap); }
