// The movement controller that use_tdmc makes, as other game code calls it.
#pragma once

#include "engine/script/knl/knl.h"

class SweepProbe;

namespace game {

// controller.spdDir(speed, direction), run as a call of the member runs it (the controller as
// self, the current frame's self as other): straight into the controller's own method while
// the member still holds it, through the member's value otherwise. A caller pushing many cards
// while no wall or haze moves may hand in one probe of walls and haze for all of them
// (SweepProbe(oWall, oHaze)); it answers the step's question of what lies within reach. The
// controller may be a view of the cell that holds it: it is held wherever game code may run.
void controller_spd_dir(const knl::Value& controller, const knl::Value& speed, const knl::Value& direction,
                        SweepProbe* walls = nullptr);

} // namespace game
