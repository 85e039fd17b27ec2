// Script file __input_binding_get_source: the source a binding record belongs to, by its type.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

KNL_SCRIPT(__input_binding_get_source)
{
    const Value type = f.arg(0)[m_type];
    const std::string text = type.is_string() ? type.text() : std::string();
    if (type.is_string()) {
        if (text == "key" || text == "mouse button" || text == "mouse wheel up" || text == "mouse wheel down")
            return f.ret(SourceKeyboardAndMouse());
        if (text == "gamepad button" || text == "gamepad axis") return f.ret(SourceGamepad());
    }
    Fail({"Binding type \"", type, "\" unrecognised"});
}

KNL_GLOBAL_SCRIPT(__input_binding_get_source) { Publish(f, binding_get_source); }
