// Stand-in for the pause menu's create event until the pause menu is written: the request
// flag that the camera and the pointer read, false while the menu is closed.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var paused{"paused"};
} // namespace

KNL_EVENT(oPause, Create, 0) { f[paused] = false; }
