// The SDL2 window system: real windows on the desktop, their events as engine messages.
#pragma once

#include <memory>
#include <string>

#include "platform/window/window.h"

namespace platform::window {

// Starts SDL's video subsystem; null, with *error set, when there is no display to open.
// A window made with desc.graphics carries an OpenGL surface: prepare_graphics (when given)
// sets the graphics back end's window attributes once the subsystem has started; without it,
// set them after this call and before CreateWindow. The window's NativeHandle is the
// SDL_Window the OpenGL device renders into.
//
// On X11 the OpenGL surface comes through GLX (SDL_VIDEO_X11_FORCE_EGL=1 in the environment
// chooses EGL): through EGL, Mesa's software renderer sends each frame to the X server as a
// plain image and waits for it, which caps a frame rate with vertical sync off.
std::unique_ptr<IWindowSystem> CreateSdlWindowSystem(std::string* error, void (*prepare_graphics)() = nullptr);

}  // namespace platform::window
