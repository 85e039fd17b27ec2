// Script file __input_class_gamepad: one connected device slot. Made when a pad appears, it
// identifies the pad (ids, blacklist, description, controller database row, type, mappings);
// afterwards it answers for the engine's gamepad inputs through its own mappings when it has
// them, else straight from the engine's gamepad built-ins.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn gamepad_get_guid{"gamepad_get_guid"};
Fn gamepad_button_check{"gamepad_button_check"};
Fn gamepad_button_check_pressed{"gamepad_button_check_pressed"};
Fn gamepad_button_check_released{"gamepad_button_check_released"};
Fn gamepad_axis_value{"gamepad_axis_value"};
Fn gamepad_remove_mapping{"gamepad_remove_mapping"};
Fn class_gamepad_mapping{"__input_class_gamepad_mapping"};
Fn set_vid_pid{"__input_gamepad_set_vid_pid"};
Fn set_blacklist{"__input_gamepad_set_blacklist"};
Fn set_description{"__input_gamepad_set_description"};
Fn find_in_sdl2_database{"__input_gamepad_find_in_sdl2_database"};
Fn set_type{"__input_gamepad_set_type"};
Fn set_mapping_fn{"__input_gamepad_set_mapping"};

Var m_custom_mapping{"custom_mapping"};
Var m_mapping_raw_to_kn{"mapping_raw_to_kn"};
Var m_mapping_array{"mapping_array"};
Var m_discover{"discover"};

bool is_stick_axis(const Value& input) { return input >= Value(gp_axislh) && input <= Value(gp_axisrv); }
bool custom(const Frame& f) { return Value(f[m_custom_mapping]).truthy(); }

// The gamepad's mapping of an input, undefined when it has none.
Value mapping_of(const Frame& f, const Value& input) { return variable_struct_get(f[m_mapping_kn_to_raw], input); }

// A mapping's flag for the input, false without a mapping.
Value mapped_flag(const Frame& f, const Value& input, const Var& flag)
{
    const Value mapping = mapping_of(f, input);
    return mapping.is_struct() ? Value(Value(mapping[flag]).truthy()) : Value(false);
}

// Runs one identification step with the gamepad as self.
void step(const Frame& f, const Fn& fn)
{
    With(f.self(), [&] { fn(); });
}

} // namespace

KNL_METHOD(gamepad_get_held)
{
    if (custom(f)) return f.ret(mapped_flag(f, f.arg(0), m_held));
    return f.ret(Value(gamepad_button_check(f[m_index], f.arg(0)).truthy()));
}

KNL_METHOD(gamepad_get_pressed)
{
    if (custom(f)) return f.ret(mapped_flag(f, f.arg(0), m_press));
    return f.ret(Value(gamepad_button_check_pressed(f[m_index], f.arg(0)).truthy()));
}

KNL_METHOD(gamepad_get_released)
{
    if (custom(f)) return f.ret(mapped_flag(f, f.arg(0), m_release));
    return f.ret(Value(gamepad_button_check_released(f[m_index], f.arg(0)).truthy()));
}

// Without mappings the four stick axes from -1 to 1 and every other input 1 or 0; with them the
// mapping's value (0 without a mapping).
KNL_METHOD(gamepad_get_value)
{
    const Value input = f.arg(0);
    if (custom(f)) {
        const Value mapping = mapping_of(f, input);
        return f.ret(mapping.is_struct() ? Value(mapping[m_value]) : Value(0));
    }
    if (is_stick_axis(input)) return f.ret(gamepad_axis_value(f[m_index], input));
    return f.ret(gamepad_button_check(f[m_index], input));
}

// Without mappings the stick axes are analogue, and the triggers where the slot is an XInput
// slot; with them an input is analogue when its mapping reads one axis.
KNL_METHOD(gamepad_is_axis)
{
    const Value input = f.arg(0);
    if (custom(f)) {
        const Value mapping = mapping_of(f, input);
        return f.ret(Value(mapping.is_struct() && Value(mapping[m_type]) == Value(1)));
    }
    if (input == Value(gp_shoulderlb) || input == Value(gp_shoulderrb)) return f.ret(f[m_xinput]);
    return f.ret(Value(is_stick_axis(input)));
}

// set_mapping(kn, raw, type, sdl_name): a new mapping of the input; the first one switches the
// engine's own mapping of the device off.
KNL_METHOD(gamepad_set_mapping)
{
    const Value kn = f.arg(0), raw = f.arg(1);
    if (!custom(f)) {
        f[m_custom_mapping] = true;
        input_trace("Gamepad ", f[m_index], " has a custom mapping, clearing Kilnary's native mapping string");
        gamepad_remove_mapping(f[m_index]);
    }
    const Value mapping = New(class_gamepad_mapping, kn, raw, f.arg(2), f.arg(3));
    variable_struct_set(f[m_mapping_kn_to_raw], kn, mapping);
    if (!raw.is_undefined()) variable_struct_set(f[m_mapping_raw_to_kn], raw, mapping);
    array_push(f[m_mapping_array], mapping);
    return f.ret(mapping);
}

// tick(): every mapping, in the order made, reads the device.
KNL_METHOD(gamepad_tick)
{
    const Value mappings = f[m_mapping_array];
    const int count = LengthOf(mappings);
    for (int i = 0; i < count; ++i) mappings.at(i)[m_tick](f[m_index]);
    return f.ret(Value());
}

// discover(): identifies the device; run again it first throws the old mappings away.
KNL_METHOD(gamepad_discover)
{
    if (custom(f)) {
        f[m_custom_mapping] = false;
        input_trace("Warning! Resetting Input's mapping for gamepad ", f[m_index]);
        f[m_mapping_kn_to_raw] = Struct({});
        f[m_mapping_raw_to_kn] = Struct({});
        f[m_mapping_array] = Array({});
    }
    for (const Fn* fn : {&set_vid_pid, &set_blacklist, &set_description, &find_in_sdl2_database, &set_type,
                         &set_mapping_fn})
        step(f, *fn);
    input_trace("Gamepad ", f[m_index], " discovered, type = \"", f[m_simple_type], "\" (", f[m_raw_type],
                ", guessed=", f[m_guessed_type], "), description = \"", f[m_description], "\" (vendor=", f[m_vendor],
                ", product=", f[m_product], ")");
    return f.ret(Value());
}

// function __input_class_gamepad(index) constructor
KNL_CONSTRUCTOR(__input_class_gamepad)
{
    if (f.statics_once()) {
        Value statics = f.statics();
        statics[m_discover] = Method(gamepad_discover);
        statics[m_get_held] = Method(gamepad_get_held);
        statics[m_get_pressed] = Method(gamepad_get_pressed);
        statics[m_get_released] = Method(gamepad_get_released);
        statics[m_get_value] = Method(gamepad_get_value);
        statics[m_is_axis] = Method(gamepad_is_axis);
        statics[m_set_mapping] = Method(gamepad_set_mapping);
        statics[m_tick] = Method(gamepad_tick);
    }
    const Value index = f.arg(0);
    f[m_index] = index;
    f[m_description] = gamepad_get_description(index);
    f[m_guid] = gamepad_get_guid(index);
    f[m_xinput] = Value();
    f[m_raw_type] = Value();
    f[m_simple_type] = Value();
    f[m_guessed_type] = false;
    f[m_blacklisted] = false;
    f[m_sdl2_definition] = Value();
    f[m_vendor] = Value();
    f[m_product] = Value();
    f[m_custom_mapping] = false;
    f[m_mapping_kn_to_raw] = Struct({});
    f[m_mapping_raw_to_kn] = Struct({});
    f[m_mapping_array] = Array({});
    f.self()[m_discover]();
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__input_class_gamepad) { Publish(f, class_gamepad); }
