// Script file input_value_is_binding: whether a value has the shape of a binding: a struct with
// the members type, value, axis_negative and label and no others.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn input_value_is_binding{"input_value_is_binding"};
} // namespace

KNL_SCRIPT(input_value_is_binding)
{
    const Value v = f.arg(0);
    if (!is_struct(v).truthy()) return f.ret(Value(false));
    for (const char* name : {"type", "value", "axis_negative", "label"})
        if (!variable_struct_exists(v, name).truthy()) return f.ret(Value(false));
    const Value count = variable_struct_names_count(v);
    if (count == Value(4)) return f.ret(Value(true));
    return f.ret(Value(variable_struct_exists(v, "<unknown built-in variable>").truthy() && count == Value(5)));
}

KNL_GLOBAL_SCRIPT(input_value_is_binding) { Publish(f, input_value_is_binding); }
