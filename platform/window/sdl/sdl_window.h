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
//
// When StartSdlVideoAhead was called before, this takes what that start made (waiting for it)
// instead of starting the subsystem again; its answer is the same.
std::unique_ptr<IWindowSystem> CreateSdlWindowSystem(std::string* error, void (*prepare_graphics)() = nullptr);

// Starts SDL's video subsystem on a thread of its own, with prepare_graphics's attributes and
// the OpenGL library that the first OpenGL window loads, while the caller does other work; the
// next CreateSdlWindowSystem takes the result. Until then the caller's thread starts no other
// SDL subsystem and shows no SDL message box without WaitForSdlVideoStartAhead first. A start
// still pending is abandoned first. Start, create and abandon from one thread (start-up's);
// any thread may wait.
void StartSdlVideoAhead(void (*prepare_graphics)());

// Waits until a video start made ahead has left SDL's subsystem start (at once when none is
// pending); the OpenGL library may still be loading.
void WaitForSdlVideoStartAhead();

// Ends a video start made ahead that no CreateSdlWindowSystem took (its pass ended before the
// window): waits for it and stops what it started.
void AbandonSdlVideoStartAhead();

}  // namespace platform::window
