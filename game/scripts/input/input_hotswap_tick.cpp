// Script file input_hotswap_tick: switches a player to the device touched last, once its own
// has been idle for 33 ms; and __input_hotswap_tick_input, the search for that device.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn self_fn{"input_hotswap_tick"};
Fn tick_input{"__input_hotswap_tick_input"};
Var current_time{"current_time"};

constexpr int k_idle_ms = 33;
// The gamepad buttons tried (guide and misc 1 are switched off), then the sticks.
const int k_buttons[] = {gp_face1, gp_face2, gp_face3, gp_face4, gp_padu, gp_padd, gp_padl, gp_padr,
                         gp_shoulderl, gp_shoulderr, gp_shoulderlb, gp_shoulderrb, gp_start, gp_select,
                         gp_stickl, gp_stickr};

Value found(const Value& source, const Value& gamepad) { return Struct({{m_source, source}, {m_gamepad, gamepad}}); }

bool pad_has_input(int g, const Value& index)
{
    for (int button : k_buttons)
        if (fn_input_gamepad_check(g, button).truthy()) return true;
    if (k_sdl2_allow_guide && fn_input_gamepad_check(g, k_gp_guide).truthy()) return true;
    if (k_sdl2_allow_misc1 && fn_input_gamepad_check(g, k_gp_misc1).truthy()) return true;
    for (int axis = gp_axislh; axis <= gp_axisrv; ++axis) {
        const Value mini = fn_input_axis_threshold_get(axis, index)[m_mini];
        if (abs_fn(fn_input_gamepad_value(g, axis)) - mini > Value(0)) return true;
    }
    return false;
}

} // namespace

// __input_hotswap_tick_input(player index): a new {source, gamepad} of the first free device
// with input now (the player index only picks the axis thresholds).
KNL_SCRIPT(__input_hotswap_tick_input)
{
    const Value index = f.arg(0);
    if (Value(global[g_gamepad_valid]).truthy()) {
        const int count = gamepad_get_device_count().to_int();
        for (int g = 0; g < count; ++g) {
            if (!gamepad_is_connected(g).truthy() || !fn_input_source_is_available(SourceGamepad(), g).truthy()) continue;
            if (pad_has_input(g, index)) return f.ret(found(SourceGamepad(), g));
        }
    }
    const Value keyboard_and_mouse = SourceKeyboardAndMouse();
    if (Value(global[g_keyboard_valid]).truthy() && fn_input_source_is_available(keyboard_and_mouse).truthy() &&
        keyboard_check(vk_anykey).truthy() && !key_is_ignored(keyboard_key_fn()).truthy())
        return f.ret(found(keyboard_and_mouse, Value()));
    if (Value(global[g_mouse_valid]).truthy() && fn_input_source_is_available(keyboard_and_mouse).truthy() &&
        (Value(global[g_mouse_moved]).truthy() || fn_input_mouse_check(mb_any).truthy() || mouse_wheel_up().truthy() ||
         mouse_wheel_down().truthy()))
        return f.ret(found(keyboard_and_mouse, Value()));
    return f.ret(found(SourceNone(), k_no_gamepad));
}

// input_hotswap_tick(player index = 0): true when the player's source changed.
KNL_SCRIPT(input_hotswap_tick)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = 0;
    const Value player = CheckedPlayer(index);
    const Value last = player[m_last_input_time];
    if (!(last < Value(0) || Value(global[current_time]) - last > Value(k_idle_ms))) return f.ret(Value(false));
    const Value r = tick_input(index);
    const Value source = r[m_source];
    if (source == SourceNone()) return f.ret(Value(false));
    fn_input_player_source_set(source, index);
    if (source == SourceGamepad()) fn_input_player_gamepad_set(r[m_gamepad], index);
    return f.ret(Value(true));
}

KNL_GLOBAL_SCRIPT(input_hotswap_tick)
{
    Publish(f, self_fn);
    Publish(f, tick_input);
}
