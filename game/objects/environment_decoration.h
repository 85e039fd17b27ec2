// Rules every board decoration shares: where it stands (its foot line) and when it removes itself
// for standing on the playable board, and the leaning quad the swaying ones draw.
#pragma once

namespace knl {
class Frame;
class Value;
} // namespace knl

namespace game::environment {

// The foot-line removal test, run at the end of a decoration's draw event. The left foot point
// is tested every time; the right one only in the board room and on a whole ten milliseconds,
// which keeps the costlier half of the test rare.
void foot_line_removal_test(knl::Frame& f);

// The frame of a sprite drawn as a quad whose top edge is shifted sideways by the instance's
// xSkew while its bottom edge (at bottom_y) stays put; it is centred on x, mirrored for a
// positive xscale, and sized by the instance's own sprite_width and sprite_height.
void draw_skewed_quad(knl::Frame& f, const knl::Value& sprite, const knl::Value& bottom_y);

// The Create steps grass and trees share; default_chance is the chance in the open, far_chance
// beyond 1000 px of the playable board, sway the amplitude.
void create_swaying(knl::Frame& f, double default_chance, double far_chance, double sway);

// The wind: xSkew follows a sine wave of the instance's own period while it animates.
void sway(knl::Frame& f);

// The still decorations (rocks and vines). Create: depth by the foot line, then, as the kind
// asks, a random frame, a random flip and a random height of 70 % to 120 %, in that order.
struct StillLook {
    bool random_frame = false;
    bool random_height = false;
};
void create_still(knl::Frame& f, StillLook look);
// Draw: draw_self(), then the foot-line removal test.
void draw_still(knl::Frame& f);

} // namespace game::environment
