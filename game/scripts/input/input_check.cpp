// Script file input_check: whether a verb is held (or was within the buffer).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_check) { return f.ret(VerbCheck(f, fn_input_check, m_held, m_held_time)); }

KNL_GLOBAL_SCRIPT(input_check) { Publish(f, fn_input_check); }
