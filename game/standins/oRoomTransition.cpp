// Stand-in for the room transition's create event until the front end is written: the phase
// values the pointer compares and `loadSave`, false unless the creator sets it, which the board
// room reads to know whether a new game's card pack is to be laid out. The fade, the room change
// and the pause it holds while it runs come with the real object.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var transitionSpd{"transitionSpd"}, OUT{"OUT"}, IN{"IN"}, percent{"percent"}, leading{"leading"};
Var loadSave{"loadSave"}, loadTimer{"loadTimer"};
} // namespace

KNL_EVENT(oRoomTransition, Create, 0)
{
    f[transitionSpd] = 0.01;
    f[OUT] = 0;
    f[IN] = 1;
    f[percent] = 0;
    f[leading] = f[OUT];
    f[loadSave] = false;
    f[loadTimer] = -1;
}
