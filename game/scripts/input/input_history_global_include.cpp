// Script file input_history_global_include: adds verbs to those whose changes every player's
// history records.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_history_global_include"};
} // namespace

// input_history_global_include(verb, ...): no argument adds nothing; nothing takes a verb out.
KNL_SCRIPT(input_history_global_include)
{
    const Value include = global[g_history_include];
    for (int i = 0; i < f.argc(); ++i) variable_struct_set(include, f.arg(i), true);
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_history_global_include) { Publish(f, self_fn); }
