// The movement controller that use_tdmc makes, as other game code calls it.
#pragma once

#include <cstdint>

#include "engine/script/builtin_registry.h"
#include "engine/script/knl/knl.h"

class SweepProbe;

namespace game {

// controller.spdDir(speed, direction), run as a call of the member runs it (the controller as
// self, the current frame's self as other): straight into the controller's own method while
// the member still holds it, through the member's value otherwise. A caller pushing many cards
// while no wall or haze moves may hand in one probe of walls and haze for all of them
// (SweepProbe(oWall, oHaze)); it answers the step's question of what lies within reach. The
// controller may be a view of the cell that holds it: it is held wherever game code may run.
void controller_spd_dir(const knl::Value& controller, const knl::Value& speed, const knl::Value& direction,
                        SweepProbe* walls = nullptr);

// How many places the movement controllers' push-outs have tried since the program started, for
// telling how much work a frame makes.
uint64_t push_out_places_tried();

// The places a frame's push-outs try that make it heavy, how many heavy frames in a row make a
// board heavy for long, and the places past which, on such a board, a frame's push-outs go no
// further than their first rings (use_tdmc.cpp says why).
constexpr int64_t k_push_out_heavy_places = 20000;
constexpr int k_push_out_heavy_frames = 120;
constexpr int64_t k_push_out_held_places = 8192;

// The engine's own function of a maths built-in, as its table registers it (null if the table
// has no such name).
BuiltinFn maths_builtin_function(const char* name);
// Whether a call of fn runs the engine's own built-in (own), with nothing around it: the name
// still resolves to a built-in (no script hides it), its entry has not been rebound to other
// code, and the profiler is not timing built-in calls. Looked at on every call, so a rebinding
// made in the middle of a step is honoured from the next call on.
bool runs_own_builtin(const knl::Fn& fn, BuiltinFn own);

} // namespace game
