// Script file input_source_get_name: the display name of a source value.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

// "none", "keyboard and mouse", "gamepad", or "unknown" for any other value.
KNL_SCRIPT(input_source_get_name)
{
    const Value source = f.arg(0);
    if (source == SourceNone()) return f.ret(Value("none"));
    if (source == SourceKeyboardAndMouse()) return f.ret(Value("keyboard and mouse"));
    if (source == SourceGamepad()) return f.ret(Value("gamepad"));
    return f.ret(Value("unknown"));
}

KNL_GLOBAL_SCRIPT(input_source_get_name) { Publish(f, fn_input_source_get_name); }
