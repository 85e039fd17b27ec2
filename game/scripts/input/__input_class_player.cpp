// Script file __input_class_player: one player: its source and gamepad, its verb states, its
// bindings store (source name -> verb -> 20 alternate slots) with the axis thresholds, and its
// per-frame update, which reads the bindings of its current source into its verbs.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {


Var m_rebind_source{"rebind_source"};
Var m_rebind_verb{"rebind_verb"};
Var m_rebind_alternate{"rebind_alternate"};
Var m_rebind_backup_val{"rebind_backup_val"};
Var m_axis_threshold_set{"axis_threshold_set"};
Var m_tick_verbs{"tick_verbs"};
Var m_tick_source{"tick_source"};

bool is_type(const Value& type, const char* name) { return type.is_string() && type.text() == name; }

// The struct under a name of a struct, made empty there when the member is not a struct.
Value struct_member(const Value& owner, const Value& name)
{
    Value member = variable_struct_get(owner, name);
    if (!member.is_struct()) {
        member = Struct({});
        variable_struct_set(owner, name, member);
    }
    return member;
}

} // namespace

// axis_threshold_set(axis, min, max): the axis's threshold record, made when missing, set in place.
KNL_METHOD(player_axis_threshold_set)
{
    const Value thresholds = f[m_config].get()[m_axis_thresholds];
    Value record = struct_member(thresholds, f.arg(0));
    record[m_mini] = f.arg(1);
    record[m_maxi] = f.arg(2);
    return f.ret(record);
}

// axis_threshold_get(axis): the axis's record; an axis without one gets the defaults, stored.
KNL_METHOD(player_axis_threshold_get)
{
    const Value axis = f.arg(0);
    const Value record = variable_struct_get(f[m_config].get()[m_axis_thresholds], axis);
    if (record.is_struct()) return f.ret(record);
    return f.ret(f.self()[m_axis_threshold_set](axis, k_axis_default_min_threshold, k_axis_default_max_threshold));
}

// set_verb(verb, value): a verb's value set from code and ticked at once, without history.
KNL_METHOD(player_set_verb)
{
    Value state = variable_struct_get(f[m_verbs], f.arg(0));
    if (!state.is_struct()) return f.ret(Value());
    state[m_value] = f.arg(1);
    state[m_tick]();
    return f.ret(Value());
}

// The gamepad buttons any_input tries, in its order (guide and misc 1 are switched off).
const int k_any_buttons[] = {gp_face1, gp_face2, gp_face3, gp_face4, gp_padu, gp_padd, gp_padl, gp_padr,
                             gp_shoulderl, gp_shoulderr, gp_shoulderlb, gp_shoulderrb, gp_start, gp_select,
                             gp_stickl, gp_stickr};

// any_input(source): whether the source (undefined: the player's own; -3: keyboard and mouse,
// then gamepad) shows activity this frame: a key outside the ignore set, mouse movement, a
// mouse button or the wheel; a gamepad button or a stick pushed beyond 0.3.
KNL_METHOD(player_any_input)
{
    Value source = f.arg(0);
    if (source.is_undefined()) source = f[m_source];
    const Value self = f.self();
    if (source == Value(k_all))
        return f.ret(Value(self[m_any_input](SourceKeyboardAndMouse()).truthy() ||
                           self[m_any_input](SourceGamepad()).truthy()));
    if (source == SourceKeyboardAndMouse()) {
        const bool keyboard = Value(global[g_keyboard_valid]).truthy() && keyboard_check(vk_anykey).truthy() &&
                              !key_is_ignored(keyboard_key_fn()).truthy();
        return f.ret(Value(keyboard || Value(global[g_mouse_moved]).truthy() || fn_input_mouse_check(mb_any).truthy() ||
                           mouse_wheel_up().truthy() || mouse_wheel_down().truthy()));
    }
    if (source == SourceGamepad()) {
        const Value gamepad = f[m_gamepad];
        if (!gamepad_is_connected(gamepad).truthy()) return f.ret(Value(false));
        for (int button : k_any_buttons)
            if (fn_input_gamepad_check(gamepad, button).truthy()) return f.ret(Value(true));
        if (k_sdl2_allow_guide && fn_input_gamepad_check(gamepad, k_gp_guide).truthy()) return f.ret(Value(true));
        if (k_sdl2_allow_misc1 && fn_input_gamepad_check(gamepad, k_gp_misc1).truthy()) return f.ret(Value(true));
        for (int axis = gp_axislh; axis <= gp_axisrv; ++axis)
            if (abs_fn(fn_input_gamepad_value(gamepad, axis)) - 0.3 > Value(0)) return f.ret(Value(true));
    }
    return f.ret(Value(false));
}

// tick(): scan watchdog, clear the verbs, read the source, tick the verbs, cut the history,
// move the cursor.
KNL_METHOD(player_tick)
{
    if (!f[m_rebind_this_frame].get().truthy()) {
        if (f[m_rebind_state].get() > Value(0))
            input_trace("Binding scan failed: input_binding_scan_tick() not called last frame");
        f[m_rebind_state] = 0;
    }
    f[m_rebind_this_frame] = false;

    const Value verbs = f[m_verbs];
    const Value names = variable_struct_get_names(verbs);
    const int count = array_length(names).to_int();
    for (int i = 0; i < count; ++i) variable_struct_get(verbs, names.at(i))[m_clear]();

    // A source outside the three names reads no bindings (it would index past the names).
    const Value source = f[m_source];
    const Value source_names = global[g_source_names];
    Value name;
    if (source >= Value(0) && source < array_length(source_names)) name = source_names.at(source.to_int());
    f.self()[m_tick_source](name);

    const bool history_do = f[m_history_do].get().truthy();
    const Value history = history_do ? f[m_history_array].get() : Value();
    f.self()[m_tick_verbs](history);
    if (history_do) array_delete(history, 0, array_length(history) - k_history_max_entries);

    const Value cursor = f[m_cursor];
    cursor[m_tick](f[m_rebind_state]);
    cursor[m_limit]();
    return f.ret(Value());
}

// tick_verbs(history): every verb state's tick, in the runtime's member order.
KNL_METHOD(player_tick_verbs)
{
    const Value history = f.arg(0);
    const Value verbs = f[m_verbs];
    const Value names = variable_struct_get_names(verbs);
    const int count = array_length(names).to_int();
    for (int i = 0; i < count; ++i) variable_struct_get(verbs, names.at(i))[m_tick](history);
    return f.ret(Value());
}

// tick_source(source name): each bound verb's value, raw value, analogue flags and thresholds
// for this frame, the largest reading over its alternate slots.
KNL_METHOD(player_tick_source)
{
    const Value source_verbs = variable_struct_get(f[m_config], f.arg(0));
    if (!source_verbs.is_struct()) return f.ret(Value());
    const Value gamepad = f[m_gamepad];
    const Value verbs = f[m_verbs];
    const Value names = variable_struct_get_names(source_verbs);
    const int count = array_length(names).to_int();
    for (int v = 0; v < count; ++v) {
        const Value verb = names.at(v);
        Value value = 0, raw = 0, analogue, raw_analogue, min_threshold, max_threshold;
        const Value alternates = variable_struct_get(source_verbs, verb);
        const int slots = alternates.is_array() ? array_length(alternates).to_int() : 0;
        for (int i = 0; i < slots; ++i) {
            const Value binding = alternates.at(i);
            if (!binding.is_struct()) continue;
            const Value type = binding[m_type];
            bool active = false;
            if (is_type(type, "key")) {
                active = keyboard_check(binding[m_value]).truthy();
            } else if (is_type(type, "gamepad button")) {
                active = fn_input_gamepad_check(gamepad, binding[m_value]).truthy();
            } else if (is_type(type, "mouse button")) {
                active = fn_input_mouse_check(binding[m_value]).truthy();
            } else if (is_type(type, "mouse wheel up")) {
                active = mouse_wheel_up().truthy();
            } else if (is_type(type, "mouse wheel down")) {
                active = mouse_wheel_down().truthy();
            } else if (is_type(type, "gamepad axis")) {
                Value r = fn_input_gamepad_value(gamepad, binding[m_value]);
                const Value t = f.self()[m_axis_threshold_get](binding[m_value]);
                if (Value(binding[m_axis_negative]).truthy()) r = -r;
                const Value mini = t[m_mini], maxi = t[m_maxi];
                const Value a = clamp((r - mini) / (maxi - mini), 0, 1);
                if (r > raw) {
                    raw = r;
                    raw_analogue = true;
                    min_threshold = mini;
                    max_threshold = maxi;
                }
                if (a > value) {
                    value = a;
                    analogue = true;
                }
            }
            if (active) {
                value = 1;
                raw = 1;
                analogue = false;
                raw_analogue = false;
            }
        }
        // A verb only bindings read back as text name has no state; it is skipped.
        Value state = variable_struct_get(verbs, verb);
        if (!state.is_struct()) continue;
        state[m_value] = value;
        state[m_raw] = raw;
        if (!raw_analogue.is_undefined()) state[m_raw_analogue] = raw_analogue;
        if (!analogue.is_undefined()) state[m_analogue] = analogue;
        state[m_min_threshold] = min_threshold;
        state[m_max_threshold] = max_threshold;
    }
    return f.ret(Value());
}

// set_binding(source, verb, alternate, binding): stores the binding itself in the slot, making
// the source's verb struct, the verb's 20 slots and the verb's state when missing.
KNL_METHOD(player_set_binding)
{
    const Value source = f.arg(0), verb = f.arg(1), alternate = f.arg(2), binding = f.arg(3);
    if (source < Value(0) || source >= Value(3)) Fail({"Invalid source (", source, ")"});
    CheckAlternate(alternate);

    const Value name = global[g_source_names].get().at(source.to_int());
    const Value source_verbs = struct_member(f[m_config], name);
    Value slots = variable_struct_get(source_verbs, verb);
    if (!slots.is_array()) slots = array_create(k_max_alternate_bindings, Value());
    slots[alternate] = binding;
    // Stored back: a write the runtime had to copy lands in the struct too.
    variable_struct_set(source_verbs, verb, slots);

    const Value verbs = f[m_verbs];
    if (!variable_struct_get(verbs, verb).is_struct()) {
        Value state = New(class_verb);
        state[m_name] = verb;
        variable_struct_set(verbs, verb, state);
    }
    return f.ret(binding);
}

// get_binding(source, verb, alternate): the binding in the slot (source undefined: the
// player's own), undefined when there is none.
KNL_METHOD(player_get_binding)
{
    Value source = f.arg(0);
    if (source.is_undefined()) source = f[m_source];
    const Value source_names = global[g_source_names];
    Value name;
    if (source >= Value(0) && source < array_length(source_names)) name = source_names.at(source.to_int());
    const Value source_verbs = variable_struct_get(f[m_config], name);
    if (!source_verbs.is_struct()) return f.ret(Value());
    const Value slots = variable_struct_get(source_verbs, f.arg(1));
    if (!slots.is_array()) return f.ret(Value());
    const Value binding = slots.at(f.arg(2).to_int());
    return f.ret(binding.is_struct() ? binding : Value());
}

// function __input_class_player() constructor
KNL_CONSTRUCTOR(__input_class_player)
{
    if (f.statics_once()) {
        Value statics = f.statics();
        statics[m_axis_threshold_set] = Method(player_axis_threshold_set);
        statics[m_axis_threshold_get] = Method(player_axis_threshold_get);
        statics[m_set_verb] = Method(player_set_verb);
        statics[m_tick] = Method(player_tick);
        statics[m_tick_verbs] = Method(player_tick_verbs);
        statics[m_tick_source] = Method(player_tick_source);
        statics[m_set_binding] = Method(player_set_binding);
        statics[m_get_binding] = Method(player_get_binding);
        statics[m_any_input] = Method(player_any_input);
    }
    f[m_source] = SourceNone();
    f[m_gamepad] = k_no_gamepad;
    f[m_verbs] = Struct({});
    f[m_last_input_time] = -1;
    f[m_cursor] = New(class_cursor);
    f[m_rebind_state] = 0;
    f[m_rebind_source] = Value();
    f[m_rebind_gamepad] = Value();
    f[m_rebind_verb] = Value();
    f[m_rebind_alternate] = Value();
    f[m_rebind_this_frame] = false;
    f[m_rebind_backup_val] = Value();
    f[m_history_do] = false;
    f[m_history_array] = Value();
    f[m_config] = Struct({{m_axis_thresholds, Struct({})}});
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__input_class_player) { Publish(f, class_player); }
