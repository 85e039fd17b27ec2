// Script file __input_key_is_ignored: whether binding scans and input detection pass over a key.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(__input_key_is_ignored)
{
    return f.ret(Value(variable_struct_exists(global[g_ignore_key_dict], f.arg(0)).truthy()));
}

KNL_GLOBAL_SCRIPT(__input_key_is_ignored) { Publish(f, key_is_ignored); }
