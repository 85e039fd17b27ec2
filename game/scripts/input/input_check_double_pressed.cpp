// Script file input_check_double_pressed: whether a verb was double-pressed in this frame (or within the buffer).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(input_check_double_pressed) { return f.ret(VerbCheck(f, fn_input_check_double_pressed, m_double_press, m_double_press_time)); }

KNL_GLOBAL_SCRIPT(input_check_double_pressed) { Publish(f, fn_input_check_double_pressed); }
