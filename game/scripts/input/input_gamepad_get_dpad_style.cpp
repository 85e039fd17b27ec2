// Script file input_gamepad_get_dpad_style: the shape of the d-pad of the pad in a slot, by its
// type word.
#include <string>

#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

struct Style {
    const char* type;
    const char* style;
};
const Style k_styles[] = {{"unknown", "unknown"},
                          {"steam", "disc"},
                          {"xbox 360", "disc"},
                          {"saturn", "disc"},
                          {"ouya", "disc"},
                          {"psx", "segments"},
                          {"ps4", "segments"},
                          {"ps5", "segments"},
                          {"switch", "arrows"},
                          {"switch joycon left", "none"},
                          {"switch joycon right", "none"}};

} // namespace

KNL_SCRIPT(input_gamepad_get_dpad_style)
{
    const Value type = fn_input_gamepad_get_type(f.arg(0));
    if (type.is_string()) {
        const std::string text = type.text();
        for (const Style& row : k_styles)
            if (text == row.type) return f.ret(Value(row.style));
    }
    return f.ret(Value("cross"));
}

KNL_GLOBAL_SCRIPT(input_gamepad_get_dpad_style) { Publish(f, fn_input_gamepad_get_dpad_style); }
