// Dialogs on the game window: message boxes and questions as SDL message boxes, lines of text
// and logins as a modal ImGui form drawn over the window in a loop of its own, and file
// choosers through zenity (or the ImGui form, asking for a path, when zenity is not there).
#pragma once

#include "platform/dialogs/dialogs.h"

namespace platform {
// Without a current SDL OpenGL window each input dialog answers as the headless back end.
IDialogs& ImGuiDialogs();
}  // namespace platform
