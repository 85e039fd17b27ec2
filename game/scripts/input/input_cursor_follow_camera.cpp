// Script file input_cursor_follow_camera: ties a player's cursor (or, with -3, every player's) to
// a camera whose view position the position getters add; deprecated.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_cursor_follow_camera"};
} // namespace

KNL_SCRIPT(input_cursor_follow_camera)
{
    const Value camera = f.arg(0);
    Value index = f.arg(1);
    if (index.is_undefined()) index = 0;
    if (k_warning_deprecated) Deprecated();
    CheckPlayerIndexOrAll(index);
    if (index == Value(k_all)) {
        for (int p = 0; p < k_max_players; ++p) self_fn(camera, p);
        return f.ret(Value());
    }
    // Stored as given: only a number of 0 or more ties the cursor to a camera.
    CheckedCursor(index)[m_camera] = camera;
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_cursor_follow_camera) { Publish(f, self_fn); }
