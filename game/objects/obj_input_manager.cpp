// obj_input_manager: the game's input set-up object, placed by the first room and kept across
// rooms. Its begin-step event runs the input library's per-frame update before any step event
// asks for input; its step event lets player 0 follow the device touched last.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn input_tick{"input_tick"};
Fn input_hotswap_tick{"input_hotswap_tick"};
} // namespace

// Begin step: input_tick();
KNL_EVENT(obj_input_manager, Step, 1) { input_tick(); }

// Step: input_hotswap_tick(0); player 0 follows the device used last.
KNL_EVENT(obj_input_manager, Step, 0) { input_hotswap_tick(0); }
