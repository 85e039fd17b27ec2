// Script file text_input_script: the hook the text entry field calls with each submitted text;
// it only logs it.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var v_ETI_enter_script{"ETI_enter_script"};
Fn ETI_enter_script{"ETI_enter_script"};
Fn show_debug_message{"show_debug_message"};
} // namespace

// function ETI_enter_script(text): writes the text to the debug console.
KNL_SCRIPT(ETI_enter_script)
{
    show_debug_message(f.arg(0));
    return f.ret();
}

KNL_GLOBAL_SCRIPT(text_input_script) { global[v_ETI_enter_script] = Bind(ETI_enter_script.method(), f.self()); }
