// Stand-in for the ping marker's create event until the board's pings are written: the colour and
// the growth and fade rates a new ping starts with, which the heads-up display's white pings
// halve and double right after making one.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var image_blend{"image_blend"}, scaleRate{"scaleRate"}, fadeRate{"fadeRate"};
} // namespace

KNL_EVENT(oPing, Create, 0)
{
    f[image_blend] = 4667864;
    f[scaleRate] = 0.12;
    f[fadeRate] = 0.012;
}
