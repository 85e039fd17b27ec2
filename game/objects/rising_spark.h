// The white spark that rises from the button bar when the explore level climbs or the first
// explore card is bought: a heart spark drawn with the spark sprite, flying straight up at one
// of two speeds and sizes and fading at one of two rates.
#pragma once

#include "engine/script/knl/knl.h"

namespace game {

// Makes one such spark at the GUI point (x, y) on the layer "Instances".
void RisingSpark(const knl::Value& x, const knl::Value& y);

} // namespace game
