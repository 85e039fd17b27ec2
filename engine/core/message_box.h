// The engine's message box for fatal start-up messages and show_message.
#pragma once

#include <string>

// Shows a topmost message box with text and the window caption as its title, with no owner
// window; returns the button pressed (1 OK, as the dialogs layer numbers them). The
// pre-dialog hook, when set, runs first.
int ShowMessageBox(const char* text);

// The same box where the platform can show one; false, with nothing printed, where it cannot
// (no display). For messages the caller also prints itself.
bool TryShowMessageBox(const char* text);

// The caption the message box uses until the window sets its own (default "Kilnary").
void MessageBox_SetCaption(const char* caption);
std::string MessageBox_GetCaption();

// Runs before every message box: the graphics back end's chance to leave full screen.
using PreDialogHook = void (*)();
void MessageBox_SetPreDialogHook(PreDialogHook hook);
PreDialogHook MessageBox_PreDialogHook();
