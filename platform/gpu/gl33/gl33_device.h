// Factories of the OpenGL 3.3 core device: headless over EGL without a surface, or on an SDL2 window.
#pragma once

#include <memory>
#include <string>

#include "platform/gpu/gpu.h"

namespace platform::gpu {

// A device on a surfaceless EGL context (Mesa's software renderer where there is no GPU).
// Null, with *error set, when no OpenGL 3.3 core context can be made.
std::unique_ptr<IDevice> CreateGl33HeadlessDevice(std::string* error);

// Sets the SDL GL attributes a window must be created with (core 3.3, double-buffered);
// call before creating the SDL window with SDL_WINDOW_OPENGL.
void Gl33_PrepareWindowAttributes();
// Starts loading the system's OpenGL driver (Mesa's, the vendor library and its driver module)
// on a thread of its own, once a process, so that a context made later (a window's when window
// is true, else a surfaceless one) finds it loaded: loading it is most of the time a first
// context takes. Start-up calls it before it reads the game, which then overlaps the load.
// Nothing changes where the driver is another vendor's or is not found.
void Gl33_PreloadDriver(bool window);
// A device on an SDL_Window (passed as an opaque pointer) made with SDL_WINDOW_OPENGL.
std::unique_ptr<IDevice> CreateGl33WindowDevice(void* sdl_window, std::string* error);
// Test support: whether a gl33 device now keeps the texture's pixels in the window's buffer,
// drawing it there rather than into its own storage.
bool Gl33_TextureIsInWindow(const IDevice& device, TextureHandle texture);

}  // namespace platform::gpu
