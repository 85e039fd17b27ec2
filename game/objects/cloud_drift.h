// The drift both cloud layers share: right by spd a step across one sprite width, then back to
// the start; their images repeat after one width, so the jump does not show.
#pragma once

namespace knl {
class Frame;
} // namespace knl

namespace game::clouds {

// Create: spd = speed; startX = x; endX = x + sprite_width;
void create(knl::Frame& f, double speed);
// Step: one step of drift, or, at the end, back to the start: a cycle lasts one sprite width's
// worth of steps and one more.
void step(knl::Frame& f);
// Draw: draw_self();
void draw(knl::Frame& f);

} // namespace game::clouds
