// The SDL2 window system: real windows on the desktop, their events as engine messages.
#pragma once

#include <memory>
#include <string>

#include "platform/window/window.h"

namespace platform::window {

// Starts SDL's video subsystem; null, with *error set, when there is no display to open.
// A window made with desc.graphics carries an OpenGL surface: set the graphics back end's
// window attributes after this call and before CreateWindow. The window's NativeHandle is
// the SDL_Window the OpenGL device renders into.
std::unique_ptr<IWindowSystem> CreateSdlWindowSystem(std::string* error);

}  // namespace platform::window
