// Script file input_ignore_key_add: adds a key to the keys binding scans and input detection
// pass over; a letter may be given as a string.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_ignore_key_add)
{
    const Value key = KeyCode(f.arg(0));
    if (key == Value(1)) Fail({"Cannot ignore vk_anykey (=", 1, ")"});
    const Value ignored = global[g_ignore_key_dict];
    if (variable_struct_exists(ignored, key).truthy())
        input_trace("Could not ignore keycode ", key, ", it is already ignored");
    else
        variable_struct_set(ignored, key, true);
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_ignore_key_add) { Publish(f, fn_input_ignore_key_add); }
