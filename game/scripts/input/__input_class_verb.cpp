// Script file __input_class_verb: a player's state of one verb: this frame's value and raw
// reading, and the held, press, release and double-press flags with the frames they last
// happened in (-1 for never).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Var m_time{"time"};
Var current_time{"current_time"};

} // namespace

// clear(): starts the verb's frame: the value moves to previous_value, this frame's values and
// one-frame flags are zeroed.
KNL_METHOD(verb_clear)
{
    f[m_previous_value] = f[m_value].get();
    f[m_value] = 0;
    f[m_raw] = 0;
    f[m_press] = false;
    f[m_held] = false;
    f[m_release] = false;
    f[m_double_press] = false;
    f[m_double_release] = false;
    return f.ret(Value());
}

// tick(history): ends the verb's frame: records a changed value in the history when the verb is
// included, then works out held, press and release and the double press (12 frames, exclusive).
// The caller (the player) gets its last_input_time while the verb is held.
KNL_METHOD(verb_tick)
{
    const Value history = f.arg(0);
    // The library's time (what __input_get_time answers), read here rather than called for
    // every verb of every player each frame.
    const Value now = global[g_frame].get();
    const Value name = f[m_name];
    if (!history.is_undefined() && f[m_previous_value].get() != f[m_value].get()) {
        const Value included = variable_struct_get(global[g_history_include], name);
        if (included.truthy()) array_push(history, Struct({{m_time, now}, {m_verb, name}, {m_value, f[m_value].get()}}));
    }

    if (f[m_value].get() > Value(0)) {
        const Value caller = f.other();
        if (caller.is_struct()) caller[m_last_input_time] = global[current_time].get();
        f[m_held] = true;
        f[m_held_time] = now;
    }

    const Value held = f[m_held];
    if (f[m_previous_held].get() != held) {
        if (held.truthy()) {
            f[m_consumed] = false;
            if (now - f[m_press_time].get() < Value(k_double_press_frames)) {
                f[m_double_press] = true;
                f[m_double_press_time] = now;
                f[m_double_held] = true;
                f[m_double_held_time] = now;
            }
            f[m_press] = true;
            f[m_press_time] = now;
        } else {
            f[m_release] = true;
            f[m_release_time] = now;
            if (f[m_double_held].get().truthy()) {
                f[m_double_held] = false;
                f[m_double_release] = true;
                f[m_double_release_time] = now;
            }
        }
    }
    f[m_previous_held] = held;
    if (f[m_double_held].get().truthy()) f[m_double_held_time] = now;
    return f.ret(Value());
}

const MethodBody input::verb_clear_body = verb_clear;
const MethodBody input::verb_tick_body = verb_tick;

// function __input_class_verb() constructor
KNL_CONSTRUCTOR(__input_class_verb)
{
    if (f.statics_once()) {
        Value statics = f.statics();
        statics[m_clear] = Method(verb_clear);
        statics[m_tick] = Method(verb_tick);
    }
    f[m_name] = Value();
    f[m_consumed] = false;
    f[m_previous_value] = 0;
    f[m_value] = 0;
    f[m_raw] = 0;
    f[m_analogue] = false;
    f[m_raw_analogue] = false;
    f[m_min_threshold] = Value();
    f[m_max_threshold] = Value();
    f[m_previous_held] = false;
    f[m_press] = false;
    f[m_held] = false;
    f[m_release] = false;
    f[m_press_time] = -1;
    f[m_held_time] = -1;
    f[m_release_time] = -1;
    f[m_double_press] = false;
    f[m_double_held] = false;
    f[m_double_release] = false;
    f[m_double_press_time] = -1;
    f[m_double_held_time] = -1;
    f[m_double_release_time] = -1;
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__input_class_verb) { Publish(f, class_verb); }
