// Script file input_ignore_key_remove: takes a key off the ignored keys.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_ignore_key_remove"};
} // namespace

KNL_SCRIPT(input_ignore_key_remove)
{
    const Value key = KeyCode(f.arg(0));
    const Value ignored = global[g_ignore_key_dict];
    if (variable_struct_exists(ignored, key).truthy())
        variable_struct_remove(ignored, key);
    else
        input_trace("Could not un-ignore keycode ", key, ", it is already permitted");
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_ignore_key_remove) { Publish(f, self_fn); }
