// The full SDL scancode to virtual-key table, laid out by scancode group.
#include "platform/window/sdl/sdl_keys.h"

#include <SDL2/SDL.h>

#include <array>

#include "platform/window/window.h"

namespace platform::window {
namespace {

struct Entry {
    SDL_Scancode scancode;
    uint8_t key;
    uint8_t specific;  // 0: the same as key
    bool extended;
};

// Positions follow a US keyboard; letters are taken from the layout instead (see the header).
constexpr Entry k_entries[] = {
    // Row of punctuation and the main block's named keys.
    {SDL_SCANCODE_RETURN, 0x0D, 0, false},       {SDL_SCANCODE_ESCAPE, 0x1B, 0, false},
    {SDL_SCANCODE_BACKSPACE, 0x08, 0, false},    {SDL_SCANCODE_TAB, 0x09, 0, false},
    {SDL_SCANCODE_SPACE, 0x20, 0, false},        {SDL_SCANCODE_MINUS, 0xBD, 0, false},
    {SDL_SCANCODE_EQUALS, 0xBB, 0, false},       {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0, false}, {SDL_SCANCODE_BACKSLASH, 0xDC, 0, false},
    {SDL_SCANCODE_NONUSHASH, 0xDC, 0, false},    {SDL_SCANCODE_SEMICOLON, 0xBA, 0, false},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0, false},   {SDL_SCANCODE_GRAVE, 0xC0, 0, false},
    {SDL_SCANCODE_COMMA, 0xBC, 0, false},        {SDL_SCANCODE_PERIOD, 0xBE, 0, false},
    {SDL_SCANCODE_SLASH, 0xBF, 0, false},        {SDL_SCANCODE_CAPSLOCK, 0x14, 0, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0, false},
    // Function keys.
    {SDL_SCANCODE_F1, 0x70, 0, false},  {SDL_SCANCODE_F2, 0x71, 0, false},  {SDL_SCANCODE_F3, 0x72, 0, false},
    {SDL_SCANCODE_F4, 0x73, 0, false},  {SDL_SCANCODE_F5, 0x74, 0, false},  {SDL_SCANCODE_F6, 0x75, 0, false},
    {SDL_SCANCODE_F7, 0x76, 0, false},  {SDL_SCANCODE_F8, 0x77, 0, false},  {SDL_SCANCODE_F9, 0x78, 0, false},
    {SDL_SCANCODE_F10, 0x79, 0, false}, {SDL_SCANCODE_F11, 0x7A, 0, false}, {SDL_SCANCODE_F12, 0x7B, 0, false},
    {SDL_SCANCODE_F13, 0x7C, 0, false}, {SDL_SCANCODE_F14, 0x7D, 0, false}, {SDL_SCANCODE_F15, 0x7E, 0, false},
    {SDL_SCANCODE_F16, 0x7F, 0, false}, {SDL_SCANCODE_F17, 0x80, 0, false}, {SDL_SCANCODE_F18, 0x81, 0, false},
    {SDL_SCANCODE_F19, 0x82, 0, false}, {SDL_SCANCODE_F20, 0x83, 0, false}, {SDL_SCANCODE_F21, 0x84, 0, false},
    {SDL_SCANCODE_F22, 0x85, 0, false}, {SDL_SCANCODE_F23, 0x86, 0, false}, {SDL_SCANCODE_F24, 0x87, 0, false},
    // Print Screen, Scroll Lock, Pause and the navigation cluster.
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0, true}, {SDL_SCANCODE_SYSREQ, 0x2C, 0, true},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, 0, false}, {SDL_SCANCODE_PAUSE, 0x13, 0, false},
    {SDL_SCANCODE_INSERT, 0x2D, 0, true},      {SDL_SCANCODE_HOME, 0x24, 0, true},
    {SDL_SCANCODE_PAGEUP, 0x21, 0, true},      {SDL_SCANCODE_DELETE, 0x2E, 0, true},
    {SDL_SCANCODE_END, 0x23, 0, true},         {SDL_SCANCODE_PAGEDOWN, 0x22, 0, true},
    {SDL_SCANCODE_RIGHT, 0x27, 0, true},       {SDL_SCANCODE_LEFT, 0x25, 0, true},
    {SDL_SCANCODE_DOWN, 0x28, 0, true},        {SDL_SCANCODE_UP, 0x26, 0, true},
    // Numeric keypad (digits and the decimal point also have Num Lock off forms, below).
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0, true}, {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0, true},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0, false}, {SDL_SCANCODE_KP_MINUS, 0x6D, 0, false},
    {SDL_SCANCODE_KP_PLUS, 0x6B, 0, false},     {SDL_SCANCODE_KP_ENTER, 0x0D, 0, true},
    {SDL_SCANCODE_KP_1, 0x61, 0, false}, {SDL_SCANCODE_KP_2, 0x62, 0, false}, {SDL_SCANCODE_KP_3, 0x63, 0, false},
    {SDL_SCANCODE_KP_4, 0x64, 0, false}, {SDL_SCANCODE_KP_5, 0x65, 0, false}, {SDL_SCANCODE_KP_6, 0x66, 0, false},
    {SDL_SCANCODE_KP_7, 0x67, 0, false}, {SDL_SCANCODE_KP_8, 0x68, 0, false}, {SDL_SCANCODE_KP_9, 0x69, 0, false},
    {SDL_SCANCODE_KP_0, 0x60, 0, false}, {SDL_SCANCODE_KP_PERIOD, 0x6E, 0, false},
    {SDL_SCANCODE_KP_EQUALS, 0x92, 0, false},   {SDL_SCANCODE_KP_COMMA, 0xC2, 0, false},
    {SDL_SCANCODE_SEPARATOR, 0x6C, 0, false},
    // Modifiers: a key-down message reports the generic code; the side is in the specific one.
    {SDL_SCANCODE_LCTRL, 0x11, 0xA2, false},  {SDL_SCANCODE_RCTRL, 0x11, 0xA3, true},
    {SDL_SCANCODE_LSHIFT, 0x10, 0xA0, false}, {SDL_SCANCODE_RSHIFT, 0x10, 0xA1, false},
    {SDL_SCANCODE_LALT, 0x12, 0xA4, false},   {SDL_SCANCODE_RALT, 0x12, 0xA5, true},
    {SDL_SCANCODE_MODE, 0x12, 0xA5, true},    {SDL_SCANCODE_LGUI, 0x5B, 0, true},
    {SDL_SCANCODE_RGUI, 0x5C, 0, true},       {SDL_SCANCODE_APPLICATION, 0x5D, 0, true},
    {SDL_SCANCODE_MENU, 0x5D, 0, true},
    // Keys of other keyboards: Japanese, Korean and Brazilian ones, and the old system keys.
    {SDL_SCANCODE_INTERNATIONAL1, 0xC1, 0, false}, {SDL_SCANCODE_INTERNATIONAL2, 0x15, 0, false},
    {SDL_SCANCODE_INTERNATIONAL3, 0xDC, 0, false}, {SDL_SCANCODE_INTERNATIONAL4, 0x1C, 0, false},
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D, 0, false}, {SDL_SCANCODE_LANG1, 0x15, 0, true},
    {SDL_SCANCODE_LANG2, 0x19, 0, true},           {SDL_SCANCODE_CANCEL, 0x03, 0, true},
    {SDL_SCANCODE_CLEAR, 0x0C, 0, false},          {SDL_SCANCODE_PRIOR, 0x21, 0, true},
    {SDL_SCANCODE_RETURN2, 0x0D, 0, false},        {SDL_SCANCODE_EXECUTE, 0x2B, 0, false},
    {SDL_SCANCODE_HELP, 0x2F, 0, false},           {SDL_SCANCODE_SELECT, 0x29, 0, false},
    {SDL_SCANCODE_CRSEL, 0xF7, 0, false},          {SDL_SCANCODE_EXSEL, 0xF8, 0, false},
    {SDL_SCANCODE_SLEEP, 0x5F, 0, true},
    // Media and browser keys.
    {SDL_SCANCODE_MUTE, 0xAD, 0, true},        {SDL_SCANCODE_AUDIOMUTE, 0xAD, 0, true},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE, 0, true},  {SDL_SCANCODE_VOLUMEUP, 0xAF, 0, true},
    {SDL_SCANCODE_AUDIONEXT, 0xB0, 0, true},   {SDL_SCANCODE_AUDIOPREV, 0xB1, 0, true},
    {SDL_SCANCODE_AUDIOSTOP, 0xB2, 0, true},   {SDL_SCANCODE_AUDIOPLAY, 0xB3, 0, true},
    {SDL_SCANCODE_MAIL, 0xB4, 0, true},        {SDL_SCANCODE_MEDIASELECT, 0xB5, 0, true},
    {SDL_SCANCODE_COMPUTER, 0xB6, 0, true},    {SDL_SCANCODE_CALCULATOR, 0xB7, 0, true},
    {SDL_SCANCODE_AC_BACK, 0xA6, 0, true},     {SDL_SCANCODE_AC_FORWARD, 0xA7, 0, true},
    {SDL_SCANCODE_AC_REFRESH, 0xA8, 0, true},  {SDL_SCANCODE_AC_STOP, 0xA9, 0, true},
    {SDL_SCANCODE_STOP, 0xA9, 0, true},        {SDL_SCANCODE_AC_SEARCH, 0xAA, 0, true},
    {SDL_SCANCODE_FIND, 0xAA, 0, true},        {SDL_SCANCODE_AC_BOOKMARKS, 0xAB, 0, true},
    {SDL_SCANCODE_AC_HOME, 0xAC, 0, true},     {SDL_SCANCODE_WWW, 0xAC, 0, true},
};

// The table indexed by scancode, built once from the entries, the letters and the digits.
struct Table {
    std::array<KeyMapping, SDL_NUM_SCANCODES> map{};
    Table() {
        for (int i = 0; i < 26; ++i) map[SDL_SCANCODE_A + i] = {int32_t('A' + i), int32_t('A' + i), false};
        for (int i = 0; i < 9; ++i) map[SDL_SCANCODE_1 + i] = {int32_t('1' + i), int32_t('1' + i), false};
        map[SDL_SCANCODE_0] = {'0', '0', false};
        for (const Entry& e : k_entries)
            map[e.scancode] = {e.key, e.specific != 0 ? e.specific : e.key, e.extended};
    }
};

const Table& table() {
    static const Table t;
    return t;
}

// The keypad with Num Lock off: the navigation keys, not extended (that is how a Windows
// keyboard tells them from the separate navigation cluster).
int32_t keypad_navigation(int scancode) {
    switch (scancode) {
        case SDL_SCANCODE_KP_1: return vk::k_end;
        case SDL_SCANCODE_KP_2: return vk::k_down;
        case SDL_SCANCODE_KP_3: return vk::k_next;
        case SDL_SCANCODE_KP_4: return vk::k_left;
        case SDL_SCANCODE_KP_5: return vk::k_clear;
        case SDL_SCANCODE_KP_6: return vk::k_right;
        case SDL_SCANCODE_KP_7: return vk::k_home;
        case SDL_SCANCODE_KP_8: return vk::k_up;
        case SDL_SCANCODE_KP_9: return vk::k_prior;
        case SDL_SCANCODE_KP_0: return vk::k_insert;
        case SDL_SCANCODE_KP_PERIOD: return vk::k_delete;
        default: return 0;
    }
}

bool letter_or_punctuation_position(int scancode) {
    return (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) ||
           (scancode >= SDL_SCANCODE_MINUS && scancode <= SDL_SCANCODE_SLASH) ||
           scancode == SDL_SCANCODE_NONUSBACKSLASH;
}

}  // namespace

KeyMapping Sdl_KeyFromScancode(int scancode, bool numlock_on, int32_t keycode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
    if (!numlock_on) {
        if (const int32_t nav = keypad_navigation(scancode)) return {nav, nav, false};
    }
    if (keycode >= 'a' && keycode <= 'z' && letter_or_punctuation_position(scancode)) {
        const int32_t letter = keycode - 'a' + 'A';
        return {letter, letter, false};
    }
    return table().map[size_t(scancode)];
}

}  // namespace platform::window
