// Script file input_platform_text_source: how text is entered on this system: the keyboard.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_platform_text_source"};
} // namespace

KNL_SCRIPT(input_platform_text_source) { return f.ret(Value("keyboard")); }

KNL_GLOBAL_SCRIPT(input_platform_text_source) { Publish(f, self_fn); }
