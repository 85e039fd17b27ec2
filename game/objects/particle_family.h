// The steps the short-lived particles (hit sparks, hearts and smoke) share: each flies by its own
// movement struct, waits, shrinks and destroys itself.
#pragma once

namespace knl {
class Frame;
} // namespace knl

namespace game::particles {

// How a particle turns each step: to face its flight, or spinning by its rotateSpd.
enum class Turn { FaceDirection, Spin };

// One step: move along direction, turn, count down, shrink, and go at a scale of nothing.
void step(knl::Frame& f, Turn turn);

// Shrinks by scaleRate once scale is set, keeping the height equal to the width, and destroys
// the particle once its width is nothing; answers whether it was destroyed.
bool shrink(knl::Frame& f);

} // namespace game::particles
