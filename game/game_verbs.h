// The game's input verbs, the one list game code names verbs by, and their default keyboard and
// mouse bindings. A verb id is the verb's name in the input library (a 64-bit integer).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/script/knl/knl_constants.h"

namespace game {

namespace verb {
inline constexpr int64_t LEFT = 0;
inline constexpr int64_t RIGHT = 1;
inline constexpr int64_t UP = 2;
inline constexpr int64_t DOWN = 3;
inline constexpr int64_t INTERACT = 4;
inline constexpr int64_t BACK = 5;
inline constexpr int64_t PAUSE = 6;
inline constexpr int64_t ZOOM_IN = 7;
inline constexpr int64_t ZOOM_OUT = 8;
inline constexpr int64_t TIMER_PLAY = 9;
inline constexpr int64_t TIMER_FAST = 10;
inline constexpr int64_t TIMER_PAUSE = 11;
inline constexpr int64_t TIMER_TOGGLE = 12;
inline constexpr int64_t SPELLBOOK = 13;
inline constexpr int64_t SELL = 14;
inline constexpr int64_t CARD_LOCK = 15;
inline constexpr int64_t CAMERA_PAN = 16;
inline constexpr int64_t TOGGLE_HUD = 17;
} // namespace verb

// The input library's sources (INPUT_SOURCE), as the game names them: keys and mouse buttons are
// bindings of KEYBOARD_AND_MOUSE.
namespace input_source {
inline constexpr int64_t NONE = 0;
inline constexpr int64_t KEYBOARD_AND_MOUSE = 1;
inline constexpr int64_t GAMEPAD = 2;
} // namespace input_source

inline constexpr int64_t k_game_verbs[] = {
    verb::LEFT,       verb::RIGHT,       verb::UP,        verb::DOWN,       verb::INTERACT,    verb::BACK,
    verb::PAUSE,      verb::ZOOM_IN,     verb::ZOOM_OUT,  verb::TIMER_PLAY, verb::TIMER_FAST,  verb::TIMER_PAUSE,
    verb::TIMER_TOGGLE, verb::SPELLBOOK, verb::SELL,      verb::CARD_LOCK,  verb::CAMERA_PAN,  verb::TOGGLE_HUD};

// A verb's default keys (virtual-key codes, in alternate order) and its mouse button (mb_none for none),
// which continues the count after the keys.
struct DefaultBinding {
    int64_t verb;
    std::initializer_list<int> keys;
    int mouse_button;
};

// The plus and minus keys of the main keyboard (the key that carries = and + on a US layout,
// and the one that carries - and _), which have no constant of the language's own.
inline constexpr int k_key_plus = 187;
inline constexpr int k_key_minus = 189;

inline const DefaultBinding k_default_bindings[] = {
    {verb::LEFT, {'A', knl::vk_left}, knl::mb_none},
    {verb::RIGHT, {'D', knl::vk_right}, knl::mb_none},
    {verb::UP, {'W', knl::vk_up}, knl::mb_none},
    {verb::DOWN, {'S', knl::vk_down}, knl::mb_none},
    {verb::INTERACT, {knl::vk_enter}, knl::mb_left},
    {verb::BACK, {knl::vk_escape}, knl::mb_none},
    {verb::PAUSE, {knl::vk_escape}, knl::mb_none},
    {verb::ZOOM_IN, {k_key_plus}, knl::mb_none},
    {verb::ZOOM_OUT, {k_key_minus}, knl::mb_none},
    {verb::TIMER_PLAY, {'1'}, knl::mb_none},
    {verb::TIMER_FAST, {'2'}, knl::mb_none},
    {verb::TIMER_PAUSE, {'3'}, knl::mb_none},
    {verb::TIMER_TOGGLE, {knl::vk_space}, knl::mb_none},
    {verb::SPELLBOOK, {knl::vk_tab}, knl::mb_none},
    {verb::SELL, {knl::vk_backspace}, knl::mb_none},
    {verb::CARD_LOCK, {'L'}, knl::mb_right},
    {verb::CAMERA_PAN, {'P'}, knl::mb_middle},
    {verb::TOGGLE_HUD, {'H'}, knl::mb_none}};

} // namespace game
