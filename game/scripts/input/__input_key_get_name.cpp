// Script file __input_key_get_name: the name of a key code (a Windows virtual-key code).
#include <string>

#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

struct KeyName {
    int code;
    const char* name;
};

// The arrows, Escape, Backspace, Space, Tab and Enter, looked at before the function keys.
const KeyName k_first[] = {{vk_up, "Arrow Up"}, {vk_down, "Arrow Down"}, {vk_left, "Arrow Left"}, {vk_right, "Arrow Right"},
                           {vk_escape, "ESC"}, {vk_backspace, "Backspace"}, {vk_space, "Space"}, {vk_tab, "Tab"},
                           {vk_enter, "Enter"}};

// Punctuation, modifiers, the numeric pad and the navigation keys.
const KeyName k_second[] = {
    {186, ";"},           {188, ","},           {190, "."},          {191, "/"},
    {219, "["},           {220, "\\"},          {221, "]"},          {93, "Menu"},
    {144, "Num Lock"}, {145, "ScrLk"}, {vk_rshift, "Right Shift"}, {vk_lshift, "Left Shift"},
    {vk_shift, "Shift"}, {vk_rcontrol, "Right Ctrl"}, {vk_lcontrol, "Left Ctrl"}, {vk_control, "Ctrl"},
    {vk_numpad0, "numpad 0"}, {vk_numpad1, "numpad 1"}, {vk_numpad2, "numpad 2"}, {vk_numpad3, "numpad 3"},
    {vk_numpad4, "numpad 4"}, {vk_numpad5, "numpad 5"}, {vk_numpad6, "numpad 6"}, {vk_numpad7, "numpad 7"},
    {vk_numpad8, "numpad 8"}, {vk_numpad9, "numpad 9"}, {vk_divide, "numpad /"}, {vk_decimal, "numpad ."},
    {vk_multiply, "numpad *"}, {vk_ralt, "Right Alt"}, {vk_lalt, "Left Alt"}, {vk_alt, "Alt"},
    {vk_add, "numpad +"}, {vk_subtract, "numpad -"}, {20, "Caps Lock"}, {vk_home, "Home"},
    {vk_end, "End"}, {vk_insert, "Insert"}, {vk_delete, "Delete"}, {vk_pagedown, "PgDn"},
    {vk_pageup, "PdUp"}, {vk_printscreen, "PrtSc"}, {vk_pause, "Pause Break"}};

// The main keyboard's =, - and grave accent, the quote, Clear and the two meta keys.
const KeyName k_third[] = {{187, "="},     {189, "-"},         {192, "`"},         {222, "'"},
                           {12, "clear"}, {91, "left meta"}, {92, "right meta"}};

bool in_range(const Value& key, int low, int high) { return key >= Value(low) && key <= Value(high); }

const char* find(const Value& key, const KeyName* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (key == Value(table[i].code)) return table[i].name;
    return nullptr;
}

Value function_key(const Value& key) { return Value("F") + to_string(key - (vk_f1 - 1)); }

Value name_of(const Value& key)
{
    if (in_range(key, 65, 90) || in_range(key, 48, 57)) return chr(key);
    if (const char* name = find(key, k_first, std::size(k_first))) return name;
    if (in_range(key, vk_f1, vk_f10)) return function_key(key);
    if (const char* name = find(key, k_second, std::size(k_second))) return name;
    if (in_range(key, 122, 143)) return function_key(key);
    if (const char* name = find(key, k_third, std::size(k_third))) return name;
    return chr(key);
}

} // namespace

KNL_SCRIPT(__input_key_get_name) { return f.ret(name_of(f.arg(0))); }

KNL_GLOBAL_SCRIPT(__input_key_get_name) { Publish(f, key_get_name); }
