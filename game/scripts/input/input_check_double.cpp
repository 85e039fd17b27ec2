// Script file input_check_double: whether a verb is held since a double press (or was within the buffer).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_check_double) { return f.ret(VerbCheck(f, fn_input_check_double, m_double_held, m_double_held_time)); }

KNL_GLOBAL_SCRIPT(input_check_double) { Publish(f, fn_input_check_double); }
