// Script file input_cursor_moved: whether a player's cursor moved within the last given number of
// frames (0: in this frame's tick); deprecated.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_cursor_moved"};
} // namespace

KNL_SCRIPT(input_cursor_moved)
{
    Value index = f.arg(0), frames = f.arg(1);
    if (index.is_undefined()) index = 0;
    if (k_warning_deprecated) Deprecated();
    const Value cursor = CheckedCursor(index);
    if (frames.is_undefined()) frames = 0;
    const Value moved = cursor[m_moved_time];
    return f.ret(Value(moved >= Value(0) && input_get_time() - moved <= frames));
}

KNL_GLOBAL_SCRIPT(input_cursor_moved) { Publish(f, self_fn); }
