// Script file input_bindings_reset: puts a player's bindings of a source back to duplicates of
// the default player's, optionally dropping its axis thresholds.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_bindings_reset"};
} // namespace

// input_bindings_reset(source, player index = -3, reset thresholds = true): -3 stands for all
// players, and for the keyboard-and-mouse and gamepad sources.
KNL_SCRIPT(input_bindings_reset)
{
    const Value source = f.arg(0);
    Value index = f.arg(1), thresholds = f.arg(2);
    if (index.is_undefined()) index = k_all;
    if (thresholds.is_undefined()) thresholds = true;
    CheckPlayerIndexOrAll(index);
    if ((source < Value(0) || source >= Value(3)) && source != Value(k_all))
        Fail({"Source (", source, ") not recognised\nPlease use the INPUT_SOURCE enum"});
    if (source == SourceNone()) {
        input_trace("Warning! Cannot reset bindings for INPUT_SOURCE.NONE");
        return f.ret(Value());
    }
    if (index == Value(k_all)) {
        for (int p = 0; p < k_max_players; ++p) self_fn(source, p, thresholds);
        return f.ret(Value());
    }
    if (source == Value(k_all)) {
        self_fn(SourceKeyboardAndMouse(), index, thresholds);
        self_fn(SourceGamepad(), index, thresholds);
        return f.ret(Value());
    }
    input_trace("Resetting ", fn_input_source_get_name(source), " bindings for player ", index);
    const Value player = global[g_players].get().at(index.to_int());
    const Value name = global[g_source_names].get().at(source.to_int());
    variable_struct_set(player[m_config], name, Struct({}));
    const Value defaults = variable_struct_get(global[g_default_player].get()[m_config], name);
    DuplicateInto(defaults, player, source);
    if (thresholds.truthy()) player[m_config].get()[m_axis_thresholds] = Struct({});
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_bindings_reset) { Publish(f, self_fn); }
