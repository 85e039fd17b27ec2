// Stand-in for the end-of-day object's create event until the night is written: the night's step,
// which the heads-up display reads for its day label, set to the last one, so that a day's end
// leaves the board as it was and the display shows the new day.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var step{"step"};
} // namespace

KNL_EVENT(oEndOfDay, Create, 0) { f[step] = "end"; }
