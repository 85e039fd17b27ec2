// The SDL back end's scancode to virtual-key table and the control characters it adds to text.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/window/sdl/sdl_keys.h"
#include "platform/window/window.h"

using namespace platform::window;

namespace {

struct KeyCase {
    SDL_Scancode scancode;
    int32_t key;
    int32_t specific;
    bool extended;
};

void check(const KeyCase& c, bool numlock) {
    SCOPED_TRACE(testing::Message() << SDL_GetScancodeName(c.scancode) << " (" << int(c.scancode) << ")");
    const KeyMapping m = Sdl_KeyFromScancode(c.scancode, numlock);
    EXPECT_EQ(m.key, c.key);
    EXPECT_EQ(m.specific_key, c.specific);
    EXPECT_EQ(m.extended, c.extended);
}

TEST(SdlKeyTable, LettersDigitsAndFunctionKeys) {
    for (int i = 0; i < 26; ++i) check({SDL_Scancode(SDL_SCANCODE_A + i), 'A' + i, 'A' + i, false}, true);
    for (int i = 0; i < 9; ++i) check({SDL_Scancode(SDL_SCANCODE_1 + i), '1' + i, '1' + i, false}, true);
    check({SDL_SCANCODE_0, '0', '0', false}, true);
    for (int i = 0; i < 12; ++i) check({SDL_Scancode(SDL_SCANCODE_F1 + i), 0x70 + i, 0x70 + i, false}, true);
    for (int i = 0; i < 12; ++i) check({SDL_Scancode(SDL_SCANCODE_F13 + i), 0x7C + i, 0x7C + i, false}, true);
}

TEST(SdlKeyTable, NamedKeysArrowsAndNavigation) {
    const KeyCase cases[] = {
        {SDL_SCANCODE_RETURN, 0x0D, 0x0D, false},   {SDL_SCANCODE_ESCAPE, 0x1B, 0x1B, false},
        {SDL_SCANCODE_BACKSPACE, 0x08, 0x08, false}, {SDL_SCANCODE_TAB, 0x09, 0x09, false},
        {SDL_SCANCODE_SPACE, 0x20, 0x20, false},     {SDL_SCANCODE_CAPSLOCK, 0x14, 0x14, false},
        {SDL_SCANCODE_PAUSE, 0x13, 0x13, false},     {SDL_SCANCODE_SCROLLLOCK, 0x91, 0x91, false},
        {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0x2C, true},
        {SDL_SCANCODE_LEFT, 0x25, 0x25, true},       {SDL_SCANCODE_UP, 0x26, 0x26, true},
        {SDL_SCANCODE_RIGHT, 0x27, 0x27, true},      {SDL_SCANCODE_DOWN, 0x28, 0x28, true},
        {SDL_SCANCODE_INSERT, 0x2D, 0x2D, true},     {SDL_SCANCODE_DELETE, 0x2E, 0x2E, true},
        {SDL_SCANCODE_HOME, 0x24, 0x24, true},       {SDL_SCANCODE_END, 0x23, 0x23, true},
        {SDL_SCANCODE_PAGEUP, 0x21, 0x21, true},     {SDL_SCANCODE_PAGEDOWN, 0x22, 0x22, true},
        {SDL_SCANCODE_APPLICATION, 0x5D, 0x5D, true},
    };
    for (const KeyCase& c : cases) check(c, true);
}

TEST(SdlKeyTable, ModifiersReportTheGenericKeyAndTheirSide) {
    const KeyCase cases[] = {
        {SDL_SCANCODE_LSHIFT, 0x10, 0xA0, false}, {SDL_SCANCODE_RSHIFT, 0x10, 0xA1, false},
        {SDL_SCANCODE_LCTRL, 0x11, 0xA2, false},  {SDL_SCANCODE_RCTRL, 0x11, 0xA3, true},
        {SDL_SCANCODE_LALT, 0x12, 0xA4, false},   {SDL_SCANCODE_RALT, 0x12, 0xA5, true},
        {SDL_SCANCODE_LGUI, 0x5B, 0x5B, true},    {SDL_SCANCODE_RGUI, 0x5C, 0x5C, true},
    };
    for (const KeyCase& c : cases) check(c, true);
}

TEST(SdlKeyTable, OemPunctuationKeys) {
    const KeyCase cases[] = {
        {SDL_SCANCODE_SEMICOLON, 0xBA, 0xBA, false},  {SDL_SCANCODE_EQUALS, 0xBB, 0xBB, false},
        {SDL_SCANCODE_COMMA, 0xBC, 0xBC, false},      {SDL_SCANCODE_MINUS, 0xBD, 0xBD, false},
        {SDL_SCANCODE_PERIOD, 0xBE, 0xBE, false},     {SDL_SCANCODE_SLASH, 0xBF, 0xBF, false},
        {SDL_SCANCODE_GRAVE, 0xC0, 0xC0, false},      {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0xDB, false},
        {SDL_SCANCODE_BACKSLASH, 0xDC, 0xDC, false},  {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0xDD, false},
        {SDL_SCANCODE_APOSTROPHE, 0xDE, 0xDE, false}, {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0xE2, false},
    };
    for (const KeyCase& c : cases) check(c, true);
}

TEST(SdlKeyTable, NumericKeypadFollowsNumLock) {
    const KeyCase on[] = {
        {SDL_SCANCODE_KP_0, 0x60, 0x60, false},      {SDL_SCANCODE_KP_1, 0x61, 0x61, false},
        {SDL_SCANCODE_KP_5, 0x65, 0x65, false},      {SDL_SCANCODE_KP_9, 0x69, 0x69, false},
        {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x6E, false}, {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x6A, false},
        {SDL_SCANCODE_KP_PLUS, 0x6B, 0x6B, false},   {SDL_SCANCODE_KP_MINUS, 0x6D, 0x6D, false},
        {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0x6F, true},  {SDL_SCANCODE_KP_ENTER, 0x0D, 0x0D, true},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x90, true},
    };
    for (const KeyCase& c : on) check(c, true);
    // Num Lock off: the navigation keys, told from the separate cluster by not being extended.
    const KeyCase off[] = {
        {SDL_SCANCODE_KP_0, 0x2D, 0x2D, false}, {SDL_SCANCODE_KP_1, 0x23, 0x23, false},
        {SDL_SCANCODE_KP_2, 0x28, 0x28, false}, {SDL_SCANCODE_KP_3, 0x22, 0x22, false},
        {SDL_SCANCODE_KP_4, 0x25, 0x25, false}, {SDL_SCANCODE_KP_5, 0x0C, 0x0C, false},
        {SDL_SCANCODE_KP_6, 0x27, 0x27, false}, {SDL_SCANCODE_KP_7, 0x24, 0x24, false},
        {SDL_SCANCODE_KP_8, 0x26, 0x26, false}, {SDL_SCANCODE_KP_9, 0x21, 0x21, false},
        {SDL_SCANCODE_KP_PERIOD, 0x2E, 0x2E, false},
        {SDL_SCANCODE_KP_ENTER, 0x0D, 0x0D, true},  // unaffected by Num Lock
        {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0x6F, true},
    };
    for (const KeyCase& c : off) check(c, false);
}

TEST(SdlKeyTable, LayoutLettersWinOverThePositionAndUnknownKeysReportNothing) {
    // An AZERTY keyboard: the key in the US "Q" place types "a", the one in the US ";" place "m".
    EXPECT_EQ(Sdl_KeyFromScancode(SDL_SCANCODE_Q, true, 'a').key, 'A');
    EXPECT_EQ(Sdl_KeyFromScancode(SDL_SCANCODE_SEMICOLON, true, 'm').key, 'M');
    // Digits and named keys keep their position's code whatever the layout says.
    EXPECT_EQ(Sdl_KeyFromScancode(SDL_SCANCODE_1, true, '&').key, '1');
    EXPECT_EQ(Sdl_KeyFromScancode(SDL_SCANCODE_F5, true, 'x').key, 0x74);
    EXPECT_EQ(Sdl_KeyFromScancode(SDL_SCANCODE_UNKNOWN, true).key, 0);
    EXPECT_EQ(Sdl_KeyFromScancode(SDL_SCANCODE_KP_00, true).key, 0);
    EXPECT_EQ(Sdl_KeyFromScancode(-1, true).key, 0);
    EXPECT_EQ(Sdl_KeyFromScancode(SDL_NUM_SCANCODES, true).key, 0);
}

TEST(KeyControlCharacters, ForTheKeysTextEventsLeaveOut) {
    struct Case {
        int32_t key;
        uint32_t modifiers;
        uint32_t want;
    };
    const Case cases[] = {
        {vk::k_back, 0, 8},     {vk::k_back, k_mod_control, 0x7F},   {vk::k_back, k_mod_shift, 8},
        {vk::k_return, 0, 13},  {vk::k_return, k_mod_control, 10},   {vk::k_tab, 0, 9},
        {vk::k_tab, k_mod_control, 0}, {vk::k_escape, 0, 27},        {vk::k_return, k_mod_alt, 0},
        {vk::k_back, k_mod_alt, 0},    {'A', 0, 0},                  {vk::k_space, 0, 0},
        // Control with a letter is the letter's control character, Shift or not; not with Alt.
        {'A', k_mod_control, 1},       {'C', k_mod_control, 3},      {'Z', k_mod_control | k_mod_shift, 26},
        {'C', k_mod_control | k_mod_alt, 0}, {'1', k_mod_control, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " mods " << c.modifiers);
        EXPECT_EQ(ControlCharacter(c.key, c.modifiers), c.want);
    }
}

}  // namespace
