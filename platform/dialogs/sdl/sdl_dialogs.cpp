// SDL2 message boxes, shown without an owner window. Without a display none is tried: SDL would
// start a process of its own to find that out, a copy of this one made while its other threads
// may hold locks the copy then waits on for ever.
#include "platform/dialogs/sdl/sdl_dialogs.h"

#include <SDL.h>

namespace platform {

namespace {
class SdlDialogsImpl final : public IDialogs {
public:
    MessageBoxButton ShowMessage(const char* title, const char* text) override {
        if (!TryShowMessage(title, text)) return HeadlessDialogs().ShowMessage(title, text);
        return MessageBoxButton::Ok;
    }
    bool TryShowMessage(const char* title, const char* text) override {
        if (!Dialogs_HaveDisplay()) return false;
        return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title ? title : "", text ? text : "",
                                        nullptr) == 0;
    }
    MessageBoxButton AskYesNo(const char* title, const char* text) override {
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MessageBoxButton::Yes), "Yes"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(MessageBoxButton::No), "No"},
        };
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.title = title ? title : "";
        data.message = text ? text : "";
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
        data.message = text != nullptr ? text : " ";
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
    bool SetClipboardText(const char* text) override { return text != nullptr && SDL_SetClipboardText(text) == 0; }
    const char* Name() const override { return "sdl"; }
};
}  // namespace

IDialogs& SdlDialogs() {
    static SdlDialogsImpl dialogs;
    return dialogs;
}

}  // namespace platform
