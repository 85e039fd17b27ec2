// The full-screen sequences that end or crown a run (the defeat, the void king's fall, the victory
// screen) take the board over in one way, kept here.
#pragma once

namespace knl {
class Frame;
}

namespace game::screens {

// Freezes play and the day clock (the camera may still look around only when camera_free),
// closes the message boxes, the tutorial boxes and a night in progress (and the familiar tracker
// when asked), and returns every card to its base scale.
void take_over(knl::Frame& f, bool camera_free, bool close_tracker);

} // namespace game::screens
