// Script file __input_class_gamepad_mapping: one gamepad input of the engine made from one raw
// input of a device (a button, an axis, a hat direction, or two hat directions or half axes
// forming one axis), read and brought into range once a frame.
#include "engine/core/conversion.h"
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn self_fn{"__input_class_gamepad_mapping"};
Fn gamepad_button_check{"gamepad_button_check"};
Fn gamepad_axis_value{"gamepad_axis_value"};
Fn gamepad_hat_value{"gamepad_hat_value"};

Var m_kn{"kn"};
Var m_sdl_name{"sdl_name"};
Var m_invert{"invert"};
Var m_clamp_negative{"clamp_negative"};
Var m_clamp_positive{"clamp_positive"};
Var m_reverse{"reverse"};
Var m_limit_range{"limit_range"};
Var m_extend_range{"extend_range"};
Var m_hat_mask{"hat_mask"};
Var m_raw_negative{"raw_negative"};
Var m_raw_positive{"raw_positive"};
Var m_hat_mask_negative{"hat_mask_negative"};
Var m_hat_mask_positive{"hat_mask_positive"};
Var m_positive_clamp_negative{"positive_clamp_negative"};
Var m_positive_clamp_positive{"positive_clamp_positive"};
Var m_negative_clamp_negative{"negative_clamp_negative"};
Var m_negative_clamp_positive{"negative_clamp_positive"};
Var m_held_previous{"held_previous"};

bool flag(const Frame& f, const Var& v) { return Value(f[v]).truthy(); }

// A half or a mask the set-up left unset (a database row naming only one half of an axis, such
// as "+righttrigger:a5") reads 0 instead of handing undefined to the built-ins, whose error would
// then end the game in every frame.

// 1 when a hat's state has a bit of the mask, else 0; both taken as 64-bit integers.
Value hat_bit(const Value& device, const Value& hat, const Value& mask)
{
    if (hat.is_undefined() || mask.is_undefined()) return Value(0);
    const Value state = gamepad_hat_value(device, hat);
    return Value((RValue_ToInt64(&state.raw()) & RValue_ToInt64(&mask.raw())) > 0 ? 1 : 0);
}

Value axis(const Value& device, const Value& raw)
{
    return raw.is_undefined() ? Value(0) : gamepad_axis_value(device, raw);
}

} // namespace

// tick(device): this frame's value, then held (a magnitude beyond 0.2), press and release.
KNL_METHOD(mapping_tick)
{
    const Value device = f.arg(0);
    f[m_held_previous] = f[m_held];
    Value value = 0;
    f[m_held] = false;
    f[m_press] = false;
    f[m_release] = false;
    const Value type = f[m_type];
    if (type == Value(0)) {
        value = gamepad_button_check(device, f[m_raw]);
    } else if (type == Value(1)) {
        value = gamepad_axis_value(device, f[m_raw]);
    } else if (type == Value(2)) {
        value = hat_bit(device, f[m_raw], f[m_hat_mask]);
    } else if (type == Value(3)) {
        const Value positive = hat_bit(device, f[m_raw_positive], f[m_hat_mask_positive]);
        const Value negative = hat_bit(device, f[m_raw_negative], f[m_hat_mask_negative]);
        value = positive - negative;
    } else if (type == Value(4)) {
        Value positive = axis(device, f[m_raw_positive]);
        Value negative = axis(device, f[m_raw_negative]);
        if (flag(f, m_positive_clamp_negative)) positive = clamp(positive, -1, 0);
        if (flag(f, m_positive_clamp_positive)) positive = clamp(positive, 0, 1);
        if (flag(f, m_negative_clamp_negative)) negative = clamp(negative, -1, 0);
        if (flag(f, m_negative_clamp_positive)) negative = clamp(negative, 0, 1);
        value = positive - negative;
    }
    if (flag(f, m_limit_range)) value = Value(2) * value - 1;
    if (flag(f, m_extend_range)) value = Value(0.5) * value + 0.5;
    if (flag(f, m_clamp_negative)) value = clamp(value, -1, 0);
    if (flag(f, m_clamp_positive)) value = clamp(value, 0, 1);
    if (flag(f, m_invert)) value = Value(1) - value;
    if (flag(f, m_reverse)) value = -value;
    f[m_value] = value;
    const bool held = abs_fn(value) - 0.2 > Value(0);
    f[m_held] = held;
    if (Value(f[m_held_previous]).truthy() != held) f[held ? m_press : m_release] = true;
    return f.ret(Value());
}

// function __input_class_gamepad_mapping(kn, raw, type, sdl_name) constructor
KNL_CONSTRUCTOR(__input_class_gamepad_mapping)
{
    if (f.statics_once()) f.statics()[m_tick] = Method(mapping_tick);
    f[m_kn] = f.arg(0);
    f[m_raw] = f.arg(1);
    f[m_type] = f.arg(2);
    f[m_sdl_name] = f.arg(3);
    for (const Var* v : {&m_invert, &m_clamp_negative, &m_clamp_positive, &m_reverse, &m_limit_range, &m_extend_range})
        f[*v] = false;
    for (const Var* v : {&m_hat_mask, &m_raw_negative, &m_raw_positive, &m_hat_mask_negative, &m_hat_mask_positive})
        f[*v] = Value();
    for (const Var* v : {&m_positive_clamp_negative, &m_positive_clamp_positive, &m_negative_clamp_negative,
                         &m_negative_clamp_positive, &m_held_previous})
        f[*v] = false;
    f[m_value] = 0;
    f[m_held] = false;
    f[m_press] = false;
    f[m_release] = false;
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__input_class_gamepad_mapping) { Publish(f, self_fn); }
