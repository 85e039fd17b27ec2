// Script file input_async_system_event: a retired function, kept so that old calls fail with a
// clear message.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_async_system_event"};
} // namespace

KNL_SCRIPT(input_async_system_event)
{
    Fail({"Good news! input_async_system_event() is no longer needed\nPlease remove calls to this function from your game"});
}

KNL_GLOBAL_SCRIPT(input_async_system_event) { Publish(f, self_fn); }
