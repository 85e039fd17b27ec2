// Script file input_source_detect: whether a free source (or gamepad) shows fresh input this
// frame: a new gamepad button press; a key going down that is not ignored, or a mouse button
// held, a tap or a wheel step.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn keyboard_check_pressed{"keyboard_check_pressed"};
const int k_buttons[] = {gp_face1, gp_face2, gp_face3, gp_face4, gp_padu, gp_padd, gp_padl, gp_padr,
                         gp_shoulderl, gp_shoulderr, gp_shoulderlb, gp_shoulderrb, gp_start, gp_select,
                         gp_stickl, gp_stickr};
} // namespace

// input_source_detect(source, gamepad = INPUT_NO_GAMEPAD)
KNL_SCRIPT(input_source_detect)
{
    const Value source = f.arg(0);
    Value gamepad = f.arg(1);
    if (gamepad.is_undefined()) gamepad = k_no_gamepad;
    if (source == SourceGamepad()) {
        if (!Value(global[g_gamepad_valid]).truthy() || !gamepad_is_connected(gamepad).truthy() ||
            !fn_input_source_is_available(SourceGamepad(), gamepad).truthy())
            return f.ret(Value(false));
        for (int button : k_buttons)
            if (fn_input_gamepad_check_pressed(gamepad, button).truthy()) return f.ret(Value(true));
        if (k_sdl2_allow_guide && fn_input_gamepad_check_pressed(gamepad, k_gp_guide).truthy()) return f.ret(Value(true));
        if (k_sdl2_allow_misc1 && fn_input_gamepad_check_pressed(gamepad, k_gp_misc1).truthy()) return f.ret(Value(true));
        return f.ret(Value(false));
    }
    if (source == SourceKeyboardAndMouse()) {
        if (Value(global[g_keyboard_valid]).truthy() && fn_input_source_is_available(source).truthy() &&
            keyboard_check_pressed(vk_anykey).truthy() && !key_is_ignored(keyboard_key_fn()).truthy())
            return f.ret(Value(true));
        if (Value(global[g_mouse_valid]).truthy() && fn_input_source_is_available(source).truthy() &&
            (fn_input_mouse_check(mb_any).truthy() || mouse_wheel_up().truthy() || mouse_wheel_down().truthy()))
            return f.ret(Value(true));
    }
    return f.ret(Value(false));
}

KNL_GLOBAL_SCRIPT(input_source_detect) { Publish(f, fn_input_source_detect); }
