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
const KeyName k_first[] = {{38, "Arrow Up"}, {40, "Arrow Down"}, {37, "Arrow Left"}, {39, "Arrow Right"},
                           {27, "ESC"},      {8, "Backspace"},   {32, "Space"},      {9, "Tab"},
                           {13, "Enter"}};

// Punctuation, modifiers, the numeric pad and the navigation keys.
const KeyName k_second[] = {
    {186, ";"},           {188, ","},           {190, "."},          {191, "/"},
    {219, "["},           {220, "\\"},          {221, "]"},          {93, "Menu"},
    {144, "Num Lock"},    {145, "ScrLk"},       {161, "Right Shift"}, {160, "Left Shift"},
    {16, "Shift"},        {163, "Right Ctrl"},  {162, "Left Ctrl"},  {17, "Ctrl"},
    {96, "numpad 0"},     {97, "numpad 1"},     {98, "numpad 2"},    {99, "numpad 3"},
    {100, "numpad 4"},    {101, "numpad 5"},    {102, "numpad 6"},   {103, "numpad 7"},
    {104, "numpad 8"},    {105, "numpad 9"},    {111, "numpad /"},   {110, "numpad ."},
    {106, "numpad *"},    {165, "Right Alt"},   {164, "Left Alt"},   {18, "Alt"},
    {107, "numpad +"},    {109, "numpad -"},    {20, "Caps Lock"},   {36, "Home"},
    {35, "End"},          {45, "Insert"},       {46, "Delete"},      {34, "PgDn"},
    {33, "PdUp"},         {44, "PrtSc"},        {19, "Pause Break"}};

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

Value function_key(const Value& key) { return Value("F") + to_string(key - 111); }

Value name_of(const Value& key)
{
    if (in_range(key, 65, 90) || in_range(key, 48, 57)) return chr(key);
    if (const char* name = find(key, k_first, std::size(k_first))) return name;
    if (in_range(key, 112, 121)) return function_key(key);
    if (const char* name = find(key, k_second, std::size(k_second))) return name;
    if (in_range(key, 122, 143)) return function_key(key);
    if (const char* name = find(key, k_third, std::size(k_third))) return name;
    return chr(key);
}

} // namespace

KNL_SCRIPT(__input_key_get_name) { return f.ret(name_of(f.arg(0))); }

KNL_GLOBAL_SCRIPT(__input_key_get_name) { Publish(f, key_get_name); }
