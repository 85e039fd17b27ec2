// Script file general_helpers: the easing toward a target, for compiled callers.
#pragma once

#include "engine/script/knl/knl.h"

namespace game {

// approach(value, target, step), the script's body: the value moved by the step toward the target
// and not past it. A compiled caller gets the script's answer without the call's frame and the
// copies of its arguments; the card steps ease two variables of every card each frame.
knl::Value approach(knl::Value value, const knl::Value& target, const knl::Value& step);

} // namespace game
