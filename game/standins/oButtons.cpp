// Stand-in for the board button's pre-create event until the heads-up display is written: every
// button starts as the "Sell" button, which the board room's code renames for two of them.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var text{"text"};
} // namespace

KNL_EVENT(oButtons, PreCreate, 0) { f[text] = "Sell"; }
