// Script file input_value: a verb's value for a player (false while consumed), or the sum over
// an array of verbs (nested arrays summed too).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn input_value{"input_value"};
} // namespace

KNL_SCRIPT(input_value)
{
    const Value verb = f.arg(0);
    Value index = f.arg(1);
    if (index.is_undefined()) index = 0;
    const Value player = CheckedPlayer(index);
    if (verb.is_array()) {
        Value sum = 0.0;
        const int count = array_length(verb).to_int();
        for (int i = 0; i < count; ++i) sum += input_value(verb.at(i), index);
        return f.ret(sum);
    }
    const Value state = CheckedVerb(player, verb);
    if (Value(state[m_consumed]).truthy()) return f.ret(Value(false));
    return f.ret(state[m_value]);
}

KNL_GLOBAL_SCRIPT(input_value) { Publish(f, input_value); }
