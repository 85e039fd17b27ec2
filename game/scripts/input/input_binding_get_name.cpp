// Script file input_binding_get_name: the display text of a binding record.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

// The record's label as it stands; "binding unknown" for anything that is no binding.
KNL_SCRIPT(input_binding_get_name)
{
    const Value binding = f.arg(0);
    if (fn_input_value_is_binding(binding).truthy()) return f.ret(binding[m_label]);
    return f.ret(Value("binding unknown"));
}

KNL_GLOBAL_SCRIPT(input_binding_get_name) { Publish(f, fn_input_binding_get_name); }
