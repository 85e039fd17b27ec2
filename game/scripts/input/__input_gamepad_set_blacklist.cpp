// Script file __input_gamepad_set_blacklist: whether a gamepad is blacklisted, by the file's
// entries for every platform, then for this one, then by the fixed rules. Runs with the gamepad
// as self.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn self_fn{"__input_gamepad_set_blacklist"};
Fn gamepad_axis_count{"gamepad_axis_count"};
Fn gamepad_button_count{"gamepad_button_count"};

// Whether a kind's set in a section holds the value.
bool in_set(const Value& section, const char* kind, const Value& value)
{
    const Value set = variable_struct_get(section, kind);
    return set.is_struct() && variable_struct_exists(set, value).truthy();
}

// The first word of the section's "description contains" list found in the text, or undefined.
Value banned_word(const Value& section, const Value& text)
{
    const Value words = variable_struct_get(section, "description contains");
    const int count = LengthOf(words);
    for (int i = 0; i < count; ++i)
        if (string_pos(words.at(i), text) > Value(0)) return words.at(i);
    return Value();
}

} // namespace

KNL_SCRIPT(__input_gamepad_set_blacklist)
{
    const Value vendor = f[m_vendor], product = f[m_product], guid = f[m_guid], index = f[m_index];
    const Value vid_pid = vendor + product;
    const Value dictionary = global[g_blacklist_dictionary];
    const auto blacklist = [&] { f[m_blacklisted] = true; };

    const Value all = variable_struct_get(dictionary, "all");
    if (all.is_struct()) {
        if (in_set(all, "vid+pid", vid_pid)) {
            input_trace("Warning! Controller is blacklisted (cross-platform, found by VID+PID ", "\"", vid_pid, "\"", ")");
            blacklist();
        } else if (in_set(all, "guid", guid)) {
            input_trace("Warning! Controller is blacklisted (cross-platform, found by GUID ", "\"", guid, "\"", ")");
            blacklist();
        } else {
            const Value d = string_replace_all(string_lower(gamepad_get_description(index)), " ", "");
            const Value word = banned_word(all, d);
            if (!word.is_undefined()) {
                input_trace("Warning! Controller is blacklisted (cross-platform, banned substring ", "\"", word, "\"",
                            " found in description)");
                blacklist();
            }
        }
    }

    const Value os = variable_struct_get(dictionary, "windows");
    if (os.is_struct()) {
        if (in_set(os, "vid", vendor)) {
            input_trace("Warning! Controller is blacklisted (OS-specific, found by VID ", "\"", vendor, "\"", ")");
            blacklist();
        } else if (in_set(os, "vid+pid", vid_pid)) {
            input_trace("Warning! Controller is blacklisted (OS-specific, found by VID+PID ", "\"", vid_pid, "\"", ")");
            blacklist();
        } else if (in_set(os, "guid", guid)) {
            input_trace("Warning! Controller is blacklisted (OS-specific, found by GUID ", "\"", guid, "\"", ")");
            blacklist();
        } else {
            const Value word = banned_word(os, string_lower(gamepad_get_description(index)));
            if (!word.is_undefined()) {
                input_trace("Warning! Controller is blacklisted (OS-specific, banned substring ", "\"", word, "\"",
                            " found in description)");
                blacklist();
            }
        }
    }

    if (Value(f[m_blacklisted]).truthy()) return f.ret(Value());
    const Value axes = gamepad_axis_count(index), buttons = gamepad_button_count(index);
    const bool wheel = vendor == Value("7e05") && product == Value("0920") && buttons == Value(23);
    const bool motion = vendor == Value("4c05") && product == Value("6802") &&
                        ((axes == Value(4) && buttons == Value(19)) || (axes == Value(8) && buttons == Value(0)));
    if (wheel || motion) {
        blacklist();
        input_trace("Warning! Controller manually blacklisted (VID+PID ", "\"", vid_pid, "\"", ", ", buttons,
                    " buttons and ", axes, " axes)");
    }
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(__input_gamepad_set_blacklist) { Publish(f, self_fn); }
