// Script file input_y: the y member of input_xy's vector.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_y"};
} // namespace

KNL_SCRIPT(input_y)
{
    return f.ret(fn_input_xy(f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4))[m_y]);
}

KNL_GLOBAL_SCRIPT(input_y) { Publish(f, self_fn); }
