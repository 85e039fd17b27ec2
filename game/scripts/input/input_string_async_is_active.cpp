// Script file input_string_async_is_active: whether a text dialog of the library is pending.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_string_async_is_active) { return f.ret(Value(!Value(global[g_async_id]).is_undefined())); }

KNL_GLOBAL_SCRIPT(input_string_async_is_active) { Publish(f, fn_input_string_async_is_active); }
