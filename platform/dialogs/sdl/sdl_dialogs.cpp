// SDL2 message boxes, shown without an owner window. Without a display none is tried: SDL would
// start a process of its own to find that out, a copy of this one made while its other threads
// may hold locks the copy then waits on for ever.
#include "platform/dialogs/sdl/sdl_dialogs.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dialogs/sdl/x11_clipboard.h"

namespace platform {

namespace {

// SDL's X11 box grows with its text and centres itself whatever its size: a deep stack made it
// tens of thousands of pixels tall, placed far above the screen, with its buttons out of reach.
// Its font draws a line in 23 pixels and a character in about 9; the box adds some 130 pixels
// of frame and buttons. The text is cut to what the display holds, with room to spare for a
// larger font; without a display size a small screen is assumed.
std::string fit_to_display(const char* text)
{
    SDL_Rect bounds{0, 0, 1024, 600};
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) bounds = usable;
    }
    const int lines = (bounds.h - 180) / 26;
    const int columns = (bounds.w - 80) / 10;
    return ErrorBox_FitText(text, lines < 3 ? 3 : lines, columns < 20 ? 20 : columns);
}

class SdlDialogsImpl final : public IDialogs {
public:
    MessageBoxButton ShowMessage(const char* title, const char* text) override {
        if (!TryShowMessage(title, text)) return HeadlessDialogs().ShowMessage(title, text);
        return MessageBoxButton::Ok;
    }
    bool TryShowMessage(const char* title, const char* text) override {
        if (!Dialogs_HaveDisplay()) return false;
        const std::string shown = fit_to_display(text ? text : "");
        return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title ? title : "", shown.c_str(), nullptr) == 0;
    }
    MessageBoxButton AskYesNo(const char* title, const char* text) override {
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MessageBoxButton::Yes), "Yes"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(MessageBoxButton::No), "No"},
        };
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.title = title ? title : "";
        const std::string shown = fit_to_display(text ? text : "");
        data.message = shown.c_str();
        data.numbuttons = 2;
        data.buttons = buttons;
        int pressed = 0;
        if (!Dialogs_HaveDisplay() || SDL_ShowMessageBox(&data, &pressed) != 0)
            return HeadlessDialogs().AskYesNo(title, text);
        return pressed == static_cast<int>(MessageBoxButton::Yes) ? MessageBoxButton::Yes : MessageBoxButton::No;
    }
    ErrorDialogButton ShowErrorBox(const char* text, bool allow_ignore) override {
        SDL_MessageBoxButtonData buttons[4];
        int count = 0;
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(ErrorDialogButton::Abort), "Abort"};
        if (allow_ignore) buttons[count++] = {0, static_cast<int>(ErrorDialogButton::Ignore), "Ignore"};
        buttons[count++] = {0, static_cast<int>(ErrorDialogButton::Copy), "Copy"};
        buttons[count++] = {0, static_cast<int>(ErrorDialogButton::Clear), "Clear"};
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_ERROR;
        data.title = "Code Error";
        const std::string shown = fit_to_display(text != nullptr ? text : " ");
        data.message = shown.c_str();
        data.numbuttons = count;
        data.buttons = buttons;
        int pressed = -1;
        if (!Dialogs_HaveDisplay() || SDL_ShowMessageBox(&data, &pressed) != 0)
            return HeadlessDialogs().ShowErrorBox(text, allow_ignore);
        switch (pressed) {
        case static_cast<int>(ErrorDialogButton::Ignore): return ErrorDialogButton::Ignore;
        case static_cast<int>(ErrorDialogButton::Copy): return ErrorDialogButton::Copy;
        case static_cast<int>(ErrorDialogButton::Clear): return ErrorDialogButton::Clear;
        default: return ErrorDialogButton::Abort;  // Abort, or the box closed
        }
    }
    bool SetClipboardText(const char* text) override {
        if (text == nullptr) return false;
        // On X the clipboard is served from a thread of its own: SDL's answers pasting programs
        // from the event loop, which stands still while the box that copied is up.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool x11 = driver != nullptr ? std::strcmp(driver, "x11") == 0 : std::getenv("DISPLAY") != nullptr;
        if (x11 && X11Clipboard_Serve(text)) return true;
        return SDL_SetClipboardText(text) == 0;
    }
    const char* Name() const override { return "sdl"; }
};
}  // namespace

IDialogs& SdlDialogs() {
    static SdlDialogsImpl dialogs;
    return dialogs;
}

}  // namespace platform
