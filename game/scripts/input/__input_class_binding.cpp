// Script file __input_class_binding: one binding record {type, value, axis_negative, label}.
// Its setters are shared through the class's statics, so a record holds exactly its four
// members; each setter recomputes the label and answers the record, so calls chain.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Var m_set_label{"set_label"};

RValue* relabelled(Frame& f)
{
    f.self()[m_set_label]();
    return f.ret(f.self());
}

} // namespace

// set_key(key): a string stands for its first character's upper-case code.
KNL_METHOD(binding_set_key)
{
    f[m_type] = "key";
    f[m_value] = KeyCode(f.arg(0));
    return relabelled(f);
}

KNL_METHOD(binding_set_gamepad_axis)
{
    f[m_type] = "gamepad axis";
    f[m_value] = f.arg(0);
    f[m_axis_negative] = f.arg(1);
    return relabelled(f);
}

KNL_METHOD(binding_set_gamepad_button)
{
    f[m_type] = "gamepad button";
    f[m_value] = f.arg(0);
    return relabelled(f);
}

KNL_METHOD(binding_set_mouse_button)
{
    f[m_type] = "mouse button";
    f[m_value] = f.arg(0);
    return relabelled(f);
}

KNL_METHOD(binding_set_mouse_wheel_down)
{
    f[m_type] = "mouse wheel down";
    return relabelled(f);
}

KNL_METHOD(binding_set_mouse_wheel_up)
{
    f[m_type] = "mouse wheel up";
    return relabelled(f);
}

// set_label(label): without a label the record's own label from its type and value.
KNL_METHOD(binding_set_label)
{
    const Value label = f.arg(0);
    f[m_label] = label.is_undefined() ? binding_get_label(f[m_type], f[m_value], f[m_axis_negative]) : label;
    return f.ret(f.self());
}

// function __input_class_binding() constructor
KNL_CONSTRUCTOR(__input_class_binding)
{
    if (f.statics_once()) {
        Value statics = f.statics();
        statics[m_set_key] = Method(binding_set_key);
        statics[m_set_gamepad_axis] = Method(binding_set_gamepad_axis);
        statics[m_set_gamepad_button] = Method(binding_set_gamepad_button);
        statics[m_set_mouse_button] = Method(binding_set_mouse_button);
        statics[m_set_mouse_wheel_down] = Method(binding_set_mouse_wheel_down);
        statics[m_set_mouse_wheel_up] = Method(binding_set_mouse_wheel_up);
        statics[m_set_label] = Method(binding_set_label);
    }
    f[m_type] = Value();
    f[m_value] = Value();
    f[m_axis_negative] = Value();
    f[m_label] = Value();
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__input_class_binding) { Publish(f, class_binding); }
