// Script file input_string_get: the library's line of entered text.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_string_get) { return f.ret(global[g_string]); }

KNL_GLOBAL_SCRIPT(input_string_get) { Publish(f, fn_input_string_get); }
