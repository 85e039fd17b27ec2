// Script file __input_gamepad_set_mapping: a gamepad's own mappings: inert ones for a
// blacklisted pad, the fixed table of an XInput slot, the entries of its controller database
// row, or none (the engine's own mapping stays). Runs with the gamepad as self.
#include <cstdlib>

#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn self_fn{"__input_gamepad_set_mapping"};
Fn gamepad_get_mapping{"gamepad_get_mapping"};

Var m_invert{"invert"};
Var m_clamp_negative{"clamp_negative"};
Var m_clamp_positive{"clamp_positive"};
Var m_reverse{"reverse"};
Var m_extend_range{"extend_range"};
Var m_hat_mask{"hat_mask"};
Var m_raw_negative{"raw_negative"};
Var m_raw_positive{"raw_positive"};
Var m_hat_mask_negative{"hat_mask_negative"};
Var m_hat_mask_positive{"hat_mask_positive"};
Var m_positive_clamp_negative{"positive_clamp_negative"};
Var m_positive_clamp_positive{"positive_clamp_positive"};
Var m_negative_clamp_negative{"negative_clamp_negative"};
Var m_negative_clamp_positive{"negative_clamp_positive"};

enum Type { k_button = 0, k_axis = 1, k_hat = 2, k_hat_pair = 3, k_axis_pair = 4 };

struct Fixed {
    const char* name;
    int input, raw, type;
    bool reverse;
};
// An XInput slot's buttons by their bit, its sticks and its triggers (read as axes).
const Fixed k_xinput[] = {
    {"dpup", gp_padu, 0, k_button, false}, {"dpdown", gp_padd, 1, k_button, false},
    {"dpleft", gp_padl, 2, k_button, false}, {"dpright", gp_padr, 3, k_button, false},
    {"start", gp_start, 4, k_button, false}, {"back", gp_select, 5, k_button, false},
    {"leftstick", gp_stickl, 6, k_button, false}, {"rightstick", gp_stickr, 7, k_button, false},
    {"leftshoulder", gp_shoulderl, 8, k_button, false}, {"rightshoulder", gp_shoulderr, 9, k_button, false},
    {"a", gp_face1, 12, k_button, false}, {"b", gp_face2, 13, k_button, false},
    {"x", gp_face3, 14, k_button, false}, {"y", gp_face4, 15, k_button, false},
    {"leftx", gp_axislh, 0, k_axis, false}, {"lefty", gp_axislv, 1, k_axis, true},
    {"rightx", gp_axisrh, 2, k_axis, false}, {"righty", gp_axisrv, 3, k_axis, true},
    {"lefttrigger", gp_shoulderlb, 4106, k_axis, false}, {"righttrigger", gp_shoulderrb, 4107, k_axis, false},
};

Value set_mapping(const Frame& f, const Value& input, const Value& raw, const Value& type, const Value& name)
{
    return f.self()[m_set_mapping](input, raw, type, name);
}

// The raw number after the type letter: a whole number, or for a hat "N.M" (hat N, mask M).
// False when the rest is no such number.
bool parse_raw(const std::string& rest, bool hat, int& raw, int& mask)
{
    if (rest.empty()) return false;
    char* end = nullptr;
    const long number = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str() || number < 0) return false;
    raw = int(number);
    mask = 0;
    if (*end == '\0') return true;
    if (!hat || *end != '.') return false;
    const char* after = end + 1;
    const long bits = std::strtol(after, &end, 10);
    if (end == after || *end != '\0' || bits < 0) return false;
    mask = int(bits);
    return true;
}

// One entry cell of a definition: "[+|-]name:[modifiers]letter number[~]".
void apply_entry(const Frame& f, const Value& cell)
{
    const std::string text = cell.text();
    const size_t colon = text.find(':');
    std::string name = colon == std::string::npos ? std::string() : text.substr(0, colon);
    std::string value = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    int half = 0;  // -1 the output's negative half, 1 its positive half
    if (!name.empty() && (name[0] == '-' || name[0] == '+')) {
        half = name[0] == '-' ? -1 : 1;
        name.erase(0, 1);
    }
    const Value table = global[g_sdl2_look_up_table];
    if (name.empty() || !variable_struct_exists(table, name).truthy()) {
        input_trace("Warning! Entry name \"", name, "\" not recognised (full string was \"", cell, "\")");
        return;
    }
    const Value input = variable_struct_get(table, name);
    bool inverted = false, input_negative = false, input_positive = false;
    if (!value.empty() && value.back() == '~') {
        inverted = true;
        value.pop_back();
    }
    int type = -1;
    while (type < 0 && !value.empty()) {
        const char c = value[0];
        value.erase(0, 1);
        if (c == '~') inverted = true;
        else if (c == '-') input_negative = true;
        else if (c == '+') input_positive = true;
        else if (c == 'b') type = k_button;
        else if (c == 'a') type = half != 0 ? k_axis_pair : k_axis;
        else if (c == 'h') type = half != 0 ? k_hat_pair : k_hat;
        else input_trace("Warning! Mapping entry could not be parsed (full string was \"", cell, "\")");
    }
    int raw = 0, mask = 0;
    // No type letter, or no number after it: the entry makes no mapping.
    if (type < 0 || !parse_raw(value, type == k_hat || type == k_hat_pair, raw, mask)) {
        if (type >= 0) input_trace("Warning! Mapping entry could not be parsed (full string was \"", cell, "\")");
        return;
    }
    Value mapping = variable_struct_get(f[m_mapping_kn_to_raw], input);
    if (type == k_hat_pair || type == k_axis_pair) {
        if (!mapping.is_struct()) mapping = set_mapping(f, input, Value(), type, name);
        if (half < 0) mapping[m_raw_negative] = raw;
        else mapping[m_raw_positive] = raw;
        if (type == k_axis_pair) {
            if (input_negative) mapping[half < 0 ? m_negative_clamp_negative : m_positive_clamp_negative] = true;
            if (input_positive) mapping[half < 0 ? m_negative_clamp_positive : m_positive_clamp_positive] = true;
        } else {
            mapping[half < 0 ? m_hat_mask_negative : m_hat_mask_positive] = mask;
        }
    } else {
        if (!mapping.is_struct()) {
            mapping = set_mapping(f, input, raw, type, name);
        } else {
            input_trace("Warning! Mapping for \"", cell, "\" is a redefinition of entry name \"", name, "\"");
        }
        if (inverted) mapping[m_invert] = true;
        if (input_negative) mapping[m_clamp_negative] = true;
        if (input_positive) mapping[m_clamp_positive] = true;
        if (type == k_hat) mapping[m_hat_mask] = mask;
    }
    // A raw axis driving anything but the d-pad or a stick reads 0..1.
    if ((type == k_axis || type == k_axis_pair) && !(input >= Value(gp_padu) && input <= Value(gp_axisrv)))
        mapping[m_extend_range] = true;
}

} // namespace

KNL_SCRIPT(__input_gamepad_set_mapping)
{
    if (Value(f[m_blacklisted]).truthy()) {
        const Value table = global[g_sdl2_look_up_table];
        const Value names = variable_struct_get_names(table);
        const int count = LengthOf(names);
        for (int i = 0; i < count; ++i) set_mapping(f, variable_struct_get(table, names.at(i)), 0, Value(), names.at(i));
        return f.ret(Value());
    }
    if (Value(f[m_xinput]).truthy()) {
        for (const Fixed& m : k_xinput) {
            Value mapping = set_mapping(f, m.input, m.raw, m.type, m.name);
            if (m.reverse) mapping[m_reverse] = true;
        }
        return f.ret(Value());
    }
    const Value definition = f[m_sdl2_definition];
    if (!definition.is_array()) {
        input_trace("No SDL2 remapping available, falling back to Kilnary's mapping (", gamepad_get_mapping(f[m_index]), ")");
        return f.ret(Value());
    }
    const int cells = LengthOf(definition);
    for (int c = 2; c <= cells - 2; ++c) apply_entry(f, definition.at(c));
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(__input_gamepad_set_mapping) { Publish(f, self_fn); }
