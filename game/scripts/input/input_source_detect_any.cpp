// Script file input_source_detect_any: the first free source with fresh input this frame, a
// gamepad (the lowest slot) before the keyboard and mouse.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_source_detect_any"};
} // namespace

// A new {source, gamepad}: {GAMEPAD, slot}, {KEYBOARD_AND_MOUSE, undefined} or {NONE, -1}.
KNL_SCRIPT(input_source_detect_any)
{
    if (Value(global[g_gamepad_valid]).truthy()) {
        const int count = gamepad_get_device_count().to_int();
        for (int g = 0; g < count; ++g)
            if (fn_input_source_detect(SourceGamepad(), g).truthy())
                return f.ret(Struct({{m_source, SourceGamepad()}, {m_gamepad, g}}));
    }
    if ((Value(global[g_keyboard_valid]).truthy() || Value(global[g_mouse_valid]).truthy()) &&
        fn_input_source_detect(SourceKeyboardAndMouse()).truthy())
        return f.ret(Struct({{m_source, SourceKeyboardAndMouse()}, {m_gamepad, Value()}}));
    return f.ret(Struct({{m_source, SourceNone()}, {m_gamepad, k_no_gamepad}}));
}

KNL_GLOBAL_SCRIPT(input_source_detect_any) { Publish(f, self_fn); }
