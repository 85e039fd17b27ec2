// The SDL back end's map from SDL scancodes to the Windows virtual-key codes the engine expects.
#pragma once

#include <cstdint>

namespace platform::window {

struct KeyMapping {
    int32_t key = 0;           // what a key-down message reports; 0 for a key the engine has no code for
    int32_t specific_key = 0;  // the left/right-specific code of Shift, Control and Alt; else key
    bool extended = false;     // the extended-key flag of the same key on a Windows keyboard
};

// The mapping of one SDL scancode (an SDL_Scancode value). The numeric keypad reports digits
// while Num Lock is on and the navigation keys (not extended) while it is off. keycode, when
// it is a lower-case letter, is the letter the keyboard layout puts on the key: letter keys
// report it, as Windows reports the layout's letter rather than the key's position.
KeyMapping Sdl_KeyFromScancode(int scancode, bool numlock_on, int32_t keycode = 0);

}  // namespace platform::window
