// Script file input_string_async_get: opens the engine's text dialog for the library's line of
// text; the answer arrives in the Dialog event, where input_string_dialog_async_event takes it.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_string_async_get"};
Fn text_source{"input_platform_text_source"};
Fn get_string_async{"get_string_async"};
} // namespace

// input_string_async_get(prompt, default text = the current text, allow empty = false): false
// while another request of the library is pending.
KNL_SCRIPT(input_string_async_get)
{
    const Value prompt = f.arg(0);
    Value text = f.arg(1), allow_empty = f.arg(2);
    if (text.is_undefined()) text = global[g_string];
    if (allow_empty.is_undefined()) allow_empty = false;
    const Value source = text_source();
    if (source != Value("async")) input_trace("Async dialog is not suitable for use on the current platform");
    if (source == Value("virtual")) input_trace("Consider showing the virtual keyboard for non-modal text input instead");
    const Value pending = global[g_async_id];
    if (!pending.is_undefined()) {
        input_trace("Async string get prompt refused: waiting for callback ID \"", pending, "\"");
        return f.ret(Value(false));
    }
    global[g_async_id] = get_string_async(prompt, text);
    global[g_string_predialogue] = fn_input_string_get();
    global[g_async_allow_empty] = allow_empty;
    return f.ret(Value(true));
}

KNL_GLOBAL_SCRIPT(input_string_async_get) { Publish(f, self_fn); }
