// Script file input_check_repeat: the repeat pulse of a held verb: first `delay` frames after
// its press, then every `interval` frames.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn input_check_repeat{"input_check_repeat"};
} // namespace

KNL_SCRIPT(input_check_repeat)
{
    const Value verb = f.arg(0);
    Value interval = f.arg(2), delay = f.arg(3);
    if (interval.is_undefined()) interval = 10;
    if (delay.is_undefined()) delay = 30;
    const Value state = CheckedVerb(CheckedPlayer(f.arg(1)), verb);
    if (Value(state[m_consumed]).truthy() || !Value(state[m_held]).truthy()) return f.ret(Value(false));
    const Value now = input_get_time();
    const Value press_time = state[m_press_time];
    const Value t = now - press_time - delay;
    if (t < Value(0)) return f.ret(Value(false));
    const Value u = (now - 1) - press_time - delay;
    return f.ret(Value(floor_fn(t / interval) > floor_fn(u / interval)));
}

KNL_GLOBAL_SCRIPT(input_check_repeat) { Publish(f, input_check_repeat); }
