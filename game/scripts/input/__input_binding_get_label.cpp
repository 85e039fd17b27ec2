// Script file __input_binding_get_label: the text a binding shows the player, by its type and
// value ("Space", "LMB", "gamepad face south").
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

const char* const k_mouse_buttons[] = {"LMB", "RMB", "MMB", "MB Back", "MB Forward"};

// The gamepad inputs from 32769 on; the four stick axes have a negative and a positive text.
struct PadLabel {
    const char* text;
    const char* positive;
};
const PadLabel k_pad_labels[] = {
    {"gamepad face south", nullptr},
    {"gamepad face east", nullptr},
    {"gamepad face west", nullptr},
    {"gamepad face north", nullptr},
    {"gamepad shoulder l", nullptr},
    {"gamepad shoulder r", nullptr},
    {"gamepad trigger l", nullptr},
    {"gamepad trigger r", nullptr},
    {"gamepad select", nullptr},
    {"gamepad start", nullptr},
    {"gamepad thumbstick l click", nullptr},
    {"gamepad thumbstick r click", nullptr},
    {"gamepad dpad up", nullptr},
    {"gamepad dpad down", nullptr},
    {"gamepad dpad left", nullptr},
    {"gamepad dpad right", nullptr},
    {"gamepad thumbstick l left", "gamepad thumbstick l right"},
    {"gamepad thumbstick l up", "gamepad thumbstick l down"},
    {"gamepad thumbstick r left", "gamepad thumbstick r right"},
    {"gamepad thumbstick r up", "gamepad thumbstick r down"},
    {"gamepad guide", nullptr},
    {"gamepad misc 1", nullptr},
};

// The row a number matches within the comparison epsilon, counting from first; -1 for none.
int row_of(const Value& value, int first, int count)
{
    if (!value.is_number() && value.kind() != RValueKind::Int32 && value.kind() != RValueKind::Int64 &&
        value.kind() != RValueKind::Bool)
        return -1;
    for (int i = 0; i < count; ++i)
        if (value == Value(first + i)) return i;
    return -1;
}

Value label_of(const Value& type, const Value& value, const Value& axis_negative)
{
    const std::string t = type.is_string() ? type.text() : std::string();
    if (t == "key") return key_get_name(value);
    if (t == "mouse button") {
        const int row = row_of(value, 1, 5);
        return row < 0 ? Value("MB ??") : Value(k_mouse_buttons[row]);
    }
    if (t == "mouse wheel up") return "Wheel up";
    if (t == "mouse wheel down") return "Wheel down";
    if (t == "gamepad button" || t == "gamepad axis") {
        const int row = row_of(value, gp_face1, int(std::size(k_pad_labels)));
        if (row < 0) return "gamepad input unknown";
        const PadLabel& label = k_pad_labels[row];
        if (label.positive == nullptr || axis_negative.truthy()) return label.text;
        return label.positive;
    }
    return "binding unknown";
}

} // namespace

KNL_SCRIPT(__input_binding_get_label) { return f.ret(label_of(f.arg(0), f.arg(1), f.arg(2))); }

KNL_GLOBAL_SCRIPT(__input_binding_get_label) { Publish(f, binding_get_label); }
