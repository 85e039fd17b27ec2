// On-screen virtual keys: up to 128 rectangles in GUI coordinates that act as keyboard keys
// while a touch point (the mouse included) is on them, drawn as plain quads when shown.
#pragma once

#include <cstdint>

struct VirtualKey {
    uint16_t flags = 0;  // bit 0 in use, bit 1 shown
    uint16_t slot = 0;   // fixed at start-up; a script handle is slot + 1
    int32_t x = 0, y = 0;
    int32_t right = 0, bottom = 0;  // x + width, y + height
    int32_t width = 0, height = 0;
    int32_t reserved[2] = {};
    int32_t key = 0;
    // Meant for a key code of 0, to stand for a mouse button; nothing sets it, so such a key
    // synthesises nothing.
    int32_t mouse_button = 0;
};
constexpr int k_VirtualKeyCount = 128;
constexpr uint16_t k_VirtualKeyInUse = 0x1;
constexpr uint16_t k_VirtualKeyShown = 0x2;

// The 128 slots cleared, each knowing its index; the touch snapshot cleared.
void VirtualKeys_Init();
void VirtualKeys_Free();
// The slot of an index 0..127, or null.
VirtualKey* VirtualKey_At(int32_t slot);
// The first slot whose flags are 0, or null.
VirtualKey* VirtualKey_FindFree();
// Frees a slot in range.
void VirtualKey_Delete(int32_t slot);
// Every slot free (each room end).
void VirtualKeys_Clear();
// Touches of the frame's snapshot against the keys in use, into the frame's key states.
void VirtualKeys_Update();
// The shown keys as white quads over the whole window.
void VirtualKeys_Draw();

// Window pixels to GUI coordinates through the display's GUI transform, unrounded.
void GuiTransform_Apply(float x, float y, float* gui_x, float* gui_y);
