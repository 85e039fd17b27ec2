// Script file input_check_released: whether a verb was released in this frame (or within the
// buffer); the file also holds its short name input_check_r.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn input_check_r{"input_check_r"};
} // namespace

KNL_SCRIPT(input_check_released) { return f.ret(VerbCheck(f, fn_input_check_released, m_release, m_release_time)); }

KNL_SCRIPT(input_check_r) { return f.ret(VerbCheck(f, fn_input_check_released, m_release, m_release_time)); }

KNL_GLOBAL_SCRIPT(input_check_released)
{
    Publish(f, fn_input_check_released);
    Publish(f, input_check_r);
}
