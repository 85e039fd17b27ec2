// Script file input_cursor_verbs: the four verbs that steer every player's cursor and the distance
// a cursor moves per frame at full deflection; deprecated.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_cursor_verbs"};
} // namespace

// input_cursor_verbs(up, down, left, right, speed): stored untested; one undefined verb switches
// the verb steering of every cursor off.
KNL_SCRIPT(input_cursor_verbs)
{
    if (k_warning_deprecated) Deprecated();
    global[g_cursor_verb_u] = f.arg(0);
    global[g_cursor_verb_d] = f.arg(1);
    global[g_cursor_verb_l] = f.arg(2);
    global[g_cursor_verb_r] = f.arg(3);
    global[g_cursor_speed] = f.arg(4);
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_cursor_verbs) { Publish(f, self_fn); }
