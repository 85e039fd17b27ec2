// The reach of the board camera's view within which the draw managers draw their instances.
#pragma once

#include <cstdint>

#include "engine/script/knl/knl.h"

namespace game {

// The view centre and the reach around it, read from the camera at one moment: 0.15 view
// widths for every whole 70 of the camera's distance (no reach below 70).
struct ViewReach {
    double cx = 0, cy = 0, reach = 0;
    // Which reading this is: every reading from the camera takes a new number, so what a draw
    // pass keeps for itself can tell its own pass from an earlier one.
    uint64_t pass = 0;
};
ViewReach view_reach_now(knl::Frame& f);

// Whether the current instance lies nearer the view centre than the reach given: whether
// draw_within performs its draw event.
bool within_reach(knl::Frame& f, const ViewReach& reach);

// Performs the current instance's draw event when its position lies nearer the view centre
// than the reach given; while it runs, drawing_reach() answers the reach.
void draw_within(knl::Frame& f, const ViewReach& reach);
// The reach of the draw pass running a draw event through draw_within, else null: what the
// drawn instance would read from the camera, which does not move while a manager draws.
const ViewReach* drawing_reach();

// The same with the reach read afresh from the camera now.
void draw_within_view_reach(knl::Frame& f);

} // namespace game
