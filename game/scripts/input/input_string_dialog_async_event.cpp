// Script file input_string_dialog_async_event: called from an instance's Dialog event, takes the
// answer to the library's pending text dialog into its line of text and ends the request.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_string_dialog_async_event"};
Fn object_get_name{"object_get_name"};
Fn ds_map_find_value{"ds_map_find_value"};
Var event_number{"event_number"};
Var event_type{"event_type"};
Var object_index{"object_index"};
Var async_load{"async_load"};
} // namespace

// An empty answer (a cancel among them) puts the text from before the dialog back, unless the
// request allowed empty answers. An answer to another request is passed over.
KNL_SCRIPT(input_string_dialog_async_event)
{
    const Value number = global[event_number];
    if (number != Value(ev_dialog_async)) {
        Fail({"Async dialogue used in invalid event (", object_get_name(f[object_index]), ", ", global[event_type].get(),
              ", ", number, ")"});
    }
    const Value map = f[async_load];
    if (!fn_input_string_async_is_active().truthy() || map.is_undefined()) return f.ret(Value());
    if (ds_map_find_value(map, "id") != Value(global[g_async_id])) return f.ret(Value());
    if (ds_map_find_value(map, "status").is_undefined()) return f.ret(Value());
    Value text = to_string(ds_map_find_value(map, "result"));
    if (!Value(global[g_async_allow_empty]).truthy() && text == Value("")) text = global[g_string_predialogue];
    fn_input_string_set(text);
    global[g_async_id] = Value();
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_string_dialog_async_event) { Publish(f, self_fn); }
