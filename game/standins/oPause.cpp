// Stand-in for the pause menu's create event until the settings and pause screens are written:
// the menu starts closed, which is all the placement rules read of it.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var paused{"paused"};

} // namespace

KNL_EVENT(oPause, Create, 0) { f[paused] = false; }
