// Script file input_check_pressed: whether a verb was pressed in this frame (or within the
// buffer); the file also holds its short name input_check_p.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn input_check_p{"input_check_p"};
} // namespace

KNL_SCRIPT(input_check_pressed) { return f.ret(VerbCheck(f, fn_input_check_pressed, m_press, m_press_time)); }

KNL_SCRIPT(input_check_p) { return f.ret(VerbCheck(f, fn_input_check_pressed, m_press, m_press_time)); }

KNL_GLOBAL_SCRIPT(input_check_pressed)
{
    Publish(f, fn_input_check_pressed);
    Publish(f, input_check_p);
}
