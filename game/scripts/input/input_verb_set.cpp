// Script file input_verb_set: sets a verb's value from code as if a device had produced it; an
// unknown verb is passed over.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn input_verb_set{"input_verb_set"};
} // namespace

KNL_SCRIPT(input_verb_set)
{
    const Value player = CheckedPlayer(f.arg(2));
    player[m_set_verb](f.arg(0), f.arg(1));
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_verb_set) { Publish(f, input_verb_set); }
