// Script file input_is_analogue: whether a verb's value comes from an analogue input, or
// whether any verb of an array's does.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn input_is_analogue{"input_is_analogue"};
} // namespace

KNL_SCRIPT(input_is_analogue)
{
    const Value verb = f.arg(0);
    Value index = f.arg(1);
    if (index.is_undefined()) index = 0;
    const Value player = CheckedPlayer(index);
    if (verb.is_array()) {
        const int count = array_length(verb).to_int();
        for (int i = 0; i < count; ++i)
            if (input_is_analogue(verb.at(i), index).truthy()) return f.ret(Value(true));
        return f.ret(Value(false));
    }
    return f.ret(CheckedVerb(player, verb)[m_analogue]);
}

KNL_GLOBAL_SCRIPT(input_is_analogue) { Publish(f, input_is_analogue); }
