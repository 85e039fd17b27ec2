// Script file __input_class_cursor: a player's virtual cursor.
//
// Stand-in: the cursor does not follow the mouse or the cursor verbs yet; it keeps its members
// with their starting values, and its per-frame update and limit leave it where it is.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Var m_prev_x{"prev_x"};
Var m_prev_y{"prev_y"};
Var m_camera{"camera"};
Var m_limit_l{"limit_l"};
Var m_limit_t{"limit_t"};
Var m_limit_r{"limit_r"};
Var m_limit_b{"limit_b"};
Var m_limit_x{"limit_x"};
Var m_limit_y{"limit_y"};
Var m_limit_radius{"limit_radius"};
Var m_moved_time{"moved_time"};
} // namespace

KNL_METHOD(cursor_tick) { return f.ret(Value()); }

KNL_METHOD(cursor_limit) { return f.ret(Value()); }

// function __input_class_cursor() constructor
KNL_CONSTRUCTOR(__input_class_cursor)
{
    f[m_prev_x] = 0;
    f[m_prev_y] = 0;
    f[m_x] = 0;
    f[m_y] = 0;
    f[m_camera] = Value();
    f[m_limit_l] = Value();
    f[m_limit_t] = Value();
    f[m_limit_r] = Value();
    f[m_limit_b] = Value();
    f[m_limit_x] = Value();
    f[m_limit_y] = Value();
    f[m_limit_radius] = Value();
    f[m_moved_time] = -1;
    f[m_tick] = Method(cursor_tick);
    f[m_limit] = Method(cursor_limit);
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__input_class_cursor) { Publish(f, class_cursor); }
