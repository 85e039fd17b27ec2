// obj_input_manager: the game's input set-up object, placed by the first room and kept across
// rooms. Its begin-step event runs the input library's per-frame update before any step event
// asks for input.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn input_tick{"input_tick"};
} // namespace

// Begin step: input_tick();
KNL_EVENT(obj_input_manager, Step, 1) { input_tick(); }
