// The movement controller that use_tdmc makes, as other game code calls it.
#pragma once

#include "engine/script/knl/knl.h"

namespace game {

// controller.spdDir(speed, direction), run as a call of the member runs it (the controller as
// self, the current frame's self as other): straight into the controller's own method while
// the member still holds it, through the member's value otherwise.
void controller_spd_dir(const knl::Value& controller, const knl::Value& speed, const knl::Value& direction);

} // namespace game
