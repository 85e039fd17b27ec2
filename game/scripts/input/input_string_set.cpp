// Script file input_string_set: replaces the library's line of entered text (at most 1000
// characters) and the engine's typed-text buffer with it, so typing goes on from there.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Var keyboard_string{"keyboard_string"};
} // namespace

KNL_SCRIPT(input_string_set)
{
    Value text = f.arg(0);
    if (text.is_undefined()) text = "";
    text = string_copy(to_string(text), 1, 1000);
    // Written only when it differs, so the engine's buffer is left alone while it matches.
    if (Value(global[keyboard_string]) != text) global[keyboard_string] = text;
    global[g_keyboard_prev_string] = text;
    global[g_string] = text;
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_string_set) { Publish(f, fn_input_string_set); }
