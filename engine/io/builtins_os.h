// What scripts learn about the operating system and the device, and the opening of URLs.
#pragma once

#include <cstdint>
#include <string>

// The user's two-letter language and region codes ("de", "DE"); empty when the locale names none.
std::string OS_GetLanguage();
std::string OS_GetRegion();
// The kernel version as major * 65536 + minor; -1 when unknown.
double OS_GetVersion();
// Whether a network other than the loopback is up.
bool Net_IsConnected();
// The primary screen's pixels per inch; 96 when there is no display to ask.
float Display_DpiX();
float Display_DpiY();
// A new map holding the graphics adapter's description (the renderer text); its bare slot index.
int32_t OS_GetVideoAdapterInfo();
// Backslashes become slashes and every run of slashes one, except the two after a scheme's colon.
std::string Url_Normalise(const std::string& url);
// Opens url in the desktop's browser: 0 when the browser was started, 1 when not.
int32_t OpenURL(const std::string& url);
// url_open's whole path: names of saved or included files become file URLs, which are then
// refused with the runtime error, as "javascript:" is; a text with no protocol that names no
// file raises the protocol-missing error.
int32_t Url_Open(const std::string& url);

// Registers os_type, os_device, os_version, os_browser, browser_width and browser_height, the
// read-only variables that tell scripts the platform and the back buffer's size.
void OS_RegisterBuiltinVariables();

// Supplies the platform group's operating-system rows and the misc group's clipboard and
// window-handle rows.
void OS_SupplyBuiltins();
