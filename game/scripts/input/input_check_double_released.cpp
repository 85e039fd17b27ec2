// Script file input_check_double_released: whether a double press ended in this frame (or within the buffer).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_check_double_released) { return f.ret(VerbCheck(f, fn_input_check_double_released, m_double_release, m_double_release_time)); }

KNL_GLOBAL_SCRIPT(input_check_double_released) { Publish(f, fn_input_check_double_released); }
