// The game's input verbs, the one list game code names verbs by, and their default keyboard and
// mouse bindings. A verb id is the verb's name in the input library (a 64-bit integer).
#pragma once

#include <cstdint>
#include <initializer_list>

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

// A verb's default keys (virtual-key codes, in alternate order) and its mouse button (0 none),
// which takes alternate 1.
struct DefaultBinding {
    int64_t verb;
    std::initializer_list<int> keys;
    int mouse_button;
};

inline const DefaultBinding k_default_bindings[] = {
    {verb::LEFT, {65, 37}, 0},      {verb::RIGHT, {68, 39}, 0},      {verb::UP, {87, 38}, 0},
    {verb::DOWN, {83, 40}, 0},      {verb::INTERACT, {13}, 1},       {verb::BACK, {27}, 0},
    {verb::PAUSE, {27}, 0},         {verb::ZOOM_IN, {187}, 0},       {verb::ZOOM_OUT, {189}, 0},
    {verb::TIMER_PLAY, {49}, 0},    {verb::TIMER_FAST, {50}, 0},     {verb::TIMER_PAUSE, {51}, 0},
    {verb::TIMER_TOGGLE, {32}, 0},  {verb::SPELLBOOK, {9}, 0},       {verb::SELL, {8}, 0},
    {verb::CARD_LOCK, {76}, 2},     {verb::CAMERA_PAN, {80}, 3},     {verb::TOGGLE_HUD, {72}, 0}};

} // namespace game
