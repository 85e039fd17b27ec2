// The reach of the board camera's view within which the draw managers draw their instances.
#pragma once

#include "engine/script/knl/knl.h"

namespace game {

// Performs the current instance's draw event when its position lies nearer the view centre than
// 0.15 view widths for every whole 70 of the camera's distance, read afresh from the camera now
// (no reach, and nothing drawn, below 70).
void draw_within_view_reach(knl::Frame& f);

} // namespace game
