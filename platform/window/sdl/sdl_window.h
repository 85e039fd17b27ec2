// The SDL2 window system: real windows on the desktop, their events as engine messages.
#pragma once

#include <memory>
#include <string>

#include "platform/window/window.h"

namespace platform::window {

// Starts SDL's video subsystem; null, with *error set, when there is no display to open.
// A window made with desc.graphics carries an OpenGL surface: prepare_graphics (when given)
// sets the graphics back end's window attributes, after the subsystem starts and again
// whenever it starts afresh; without it, set them after this call and before CreateWindow.
// The window's NativeHandle is the SDL_Window the OpenGL device renders into.
//
// On X11 the OpenGL surface comes through EGL, as the headless device's context does: the GLX
// road makes a whole context at the first window only to list extensions and throws it away.
// A window that cannot be made that way is made again through GLX, after the subsystem starts
// afresh. SDL_VIDEO_X11_FORCE_EGL in the environment still chooses either road.
std::unique_ptr<IWindowSystem> CreateSdlWindowSystem(std::string* error, void (*prepare_graphics)() = nullptr);

}  // namespace platform::window
