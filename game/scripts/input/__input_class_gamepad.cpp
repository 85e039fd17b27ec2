// Script file __input_class_gamepad: one connected device slot.
//
// Stand-in: this build does not identify devices or read the controller files yet, so every pad
// keeps the engine's own mapping: the queries answer straight from the engine's gamepad
// built-ins, the type is "unknown", and there are no mappings to tick.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn gamepad_get_guid{"gamepad_get_guid"};
Fn gamepad_button_check{"gamepad_button_check"};
Fn gamepad_button_check_pressed{"gamepad_button_check_pressed"};
Fn gamepad_button_check_released{"gamepad_button_check_released"};
Fn gamepad_axis_value{"gamepad_axis_value"};

Var m_custom_mapping{"custom_mapping"};
Var m_mapping_raw_to_kn{"mapping_raw_to_kn"};
Var m_mapping_array{"mapping_array"};

bool is_stick_axis(const Value& input) { return input >= Value(k_gp_axislh) && input <= Value(k_gp_axisrv); }

} // namespace

KNL_METHOD(gamepad_get_held) { return f.ret(Value(gamepad_button_check(f[m_index], f.arg(0)).truthy())); }

KNL_METHOD(gamepad_get_pressed)
{
    return f.ret(Value(gamepad_button_check_pressed(f[m_index], f.arg(0)).truthy()));
}

KNL_METHOD(gamepad_get_released)
{
    return f.ret(Value(gamepad_button_check_released(f[m_index], f.arg(0)).truthy()));
}

// The four stick axes from -1 to 1; every other input 1 or 0.
KNL_METHOD(gamepad_get_value)
{
    const Value input = f.arg(0);
    if (is_stick_axis(input)) return f.ret(gamepad_axis_value(f[m_index], input));
    return f.ret(gamepad_button_check(f[m_index], input));
}

// The stick axes are analogue; the triggers are where the slot is an XInput slot.
KNL_METHOD(gamepad_is_axis)
{
    const Value input = f.arg(0);
    if (input == Value(k_gp_shoulderlb) || input == Value(k_gp_shoulderrb)) return f.ret(f[m_xinput]);
    return f.ret(Value(is_stick_axis(input)));
}

KNL_METHOD(gamepad_tick) { return f.ret(Value()); }

// function __input_class_gamepad(index) constructor
KNL_CONSTRUCTOR(__input_class_gamepad)
{
    if (f.statics_once()) {
        Value statics = f.statics();
        statics[m_get_held] = Method(gamepad_get_held);
        statics[m_get_pressed] = Method(gamepad_get_pressed);
        statics[m_get_released] = Method(gamepad_get_released);
        statics[m_get_value] = Method(gamepad_get_value);
        statics[m_is_axis] = Method(gamepad_is_axis);
        statics[m_tick] = Method(gamepad_tick);
    }
    const Value index = f.arg(0);
    f[m_index] = index;
    f[m_description] = gamepad_get_description(index);
    f[m_guid] = gamepad_get_guid(index);
    f[m_xinput] = Value();
    f[m_raw_type] = Value();
    f[m_simple_type] = "unknown";
    f[m_guessed_type] = false;
    f[m_blacklisted] = false;
    f[m_sdl2_definition] = Value();
    f[m_vendor] = Value();
    f[m_product] = Value();
    f[m_custom_mapping] = false;
    f[m_mapping_kn_to_raw] = Struct({});
    f[m_mapping_raw_to_kn] = Struct({});
    f[m_mapping_array] = Array({});
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__input_class_gamepad) { Publish(f, class_gamepad); }
