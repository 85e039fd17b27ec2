// Script file input_consume: makes a verb (or, with -3, every verb of the player) answer false
// to every check until it is pressed anew.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_consume)
{
    const Value verb = f.arg(0);
    Value index = f.arg(1);
    if (index.is_undefined()) index = 0;
    const Value player = CheckedPlayer(index);
    if (verb == Value(k_all)) {
        const Value names = variable_struct_get_names(player[m_verbs]);
        const int count = array_length(names).to_int();
        for (int i = 0; i < count; ++i) fn_input_consume(names.at(i), index);
        return f.ret(Value());
    }
    Value state = CheckedVerb(player, verb);
    state[m_consumed] = true;
    state[m_previous_held] = true;
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_consume) { Publish(f, fn_input_consume); }
