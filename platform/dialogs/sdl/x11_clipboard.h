// The X clipboard served from a thread of its own, for the text the "Code Error" box copies.
#pragma once

#include <string>

namespace platform {

// Makes text the X display's clipboard (the CLIPBOARD selection) and answers the programs that
// paste it from a thread with its own connection to the display, until another program takes the
// clipboard, the next call replaces the text or the process ends. SDL's clipboard answers them
// from the game's event loop, which stands still while a message box is up: a program pasting
// then waited in vain, and once the box was gone the game and its clipboard went too. False when
// no X display can be opened or the clipboard could not be taken.
bool X11Clipboard_Serve(const std::string& text);

}  // namespace platform
