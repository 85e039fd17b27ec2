// Manifests of the scenario tests: each names some objects and scripts of the scenario
// fixture game (tests/fixtures/games/scenario), whose code the tests bind by name.
#pragma once

#include <string>

namespace fixture {

// One room of 32 x 32 with the given objects and instances, in a game
// with the fixture's name, window, sprite, sounds and scripts.
inline std::string room(const std::string& objects, const std::string& instances)
{
    return R"({"game": {"name": "scenario_fixture", "window_width": 32, "window_height": 32, "speed": 60},
  "textures": {"pages": [{"width": 16, "height": 16, "colour": [0, 255, 0, 255]}],
               "entries": [[0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0]]},
  "sprites": [{"index": 0, "name": "sprButton", "frames": [0]}],
  "sounds": [{"index": 0, "name": "sndBeep", "kind": 101, "tone": {"seconds": 0.5}},
             {"index": 1, "name": "sndHum", "kind": 101, "tone": {"seconds": 0.25}}],
  "scripts": [{"index": 0, "name": "add_numbers"}, {"index": 1, "name": "fail_loudly"}],
  "variables": ["steps"],
  "objects": [)" + objects + R"(],
  "rooms": [{"index": 0, "name": "rmTest", "width": 32, "height": 32,
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}],
             "instances": [)" + instances + "]}]}";
}

// The clock logs current_time, delta_time and irandom(1000) each step.
inline const std::string k_clock = room(R"({"index": 0, "name": "oClock", "events": [{"event": "Step", "number": 0}]})",
                                        R"({"object": "oClock", "x": 0, "y": 0, "layer": "Instances"})");

// The clock with a Draw event that no fixture code defines.
inline const std::string k_unknown_event =
    room(R"({"index": 0, "name": "oClock", "events": [{"event": "Step", "number": 0}, {"event": "Draw", "number": 0}]})",
         R"({"object": "oClock", "x": 0, "y": 0, "layer": "Instances"})");

// The noise maker plays sound 0 in its first step and sound 1, looping, in its second.
inline const std::string k_noise = room(R"({"index": 4, "name": "oNoise", "events": [{"event": "Step", "number": 0}]})",
                                        R"({"object": "oNoise", "x": 0, "y": 0, "layer": "Instances"})");

// The key reader logs keyboard_check_pressed, keyboard_check and keyboard_check_released of Z.
inline const std::string k_keys = room(R"({"index": 1, "name": "oKeys", "events": [{"event": "Step", "number": 0}]})",
                                       R"({"object": "oKeys", "x": 0, "y": 0, "layer": "Instances"})");

// A 16 x 16 button at (8, 8) that logs its Left Released event.
inline const std::string k_button =
    room(R"({"index": 2, "name": "oButton", "sprite": 0, "events": [{"event": "Mouse", "number": 7}]})",
         R"({"object": "oButton", "x": 8, "y": 8, "layer": "Instances"})");

// A red 8 x 8 square at (12, 10) on blue (its Draw event clears to blue).
inline const std::string k_square = room(R"({"index": 3, "name": "oSquare", "events": [{"event": "Draw", "number": 0}]})",
                                         R"({"object": "oSquare", "x": 12, "y": 10, "layer": "Instances"})");

// A 64 x 64 room seen through view 0: the view [16, 8] to [32, 24] fills the 32 x 32 window, so a
// room point (x, y) shows at window (2 (x - 16), 2 (y - 8)).
inline const std::string k_viewed =
    R"({"game": {"name": "viewed", "window_width": 32, "window_height": 32, "speed": 60},
  "rooms": [{"index": 0, "name": "rmViewed", "width": 64, "height": 64, "views_enabled": true,
             "views": [{"visible": true, "view": [16, 8, 16, 16], "port": [0, 0, 32, 32]}]}]})";

}  // namespace fixture
