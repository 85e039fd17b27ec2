// Script file input_check_press_most_recent: of the given verbs (all of the player's when not
// an array), the held one pressed last; undefined when none is held.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn input_check_press_most_recent{"input_check_press_most_recent"};
} // namespace

KNL_SCRIPT(input_check_press_most_recent)
{
    Value verbs = f.arg(0);
    Value index = f.arg(1);
    if (index.is_undefined()) index = 0;
    const Value states = CheckedPlayer(index)[m_verbs];
    if (!verbs.is_array()) verbs = variable_struct_get_names(states);
    Value best_time = -1;
    Value best;
    const int count = array_length(verbs).to_int();
    for (int i = 0; i < count; ++i) {
        const Value name = verbs.at(i);
        const Value state = variable_struct_get(states, name);
        const Value press_time = state.is_struct() ? Value(state[m_press_time]) : Value();
        if (press_time > best_time && fn_input_check(name, index).truthy()) {
            best_time = press_time;
            best = name;
        }
    }
    return f.ret(best);
}

KNL_GLOBAL_SCRIPT(input_check_press_most_recent) { Publish(f, input_check_press_most_recent); }
