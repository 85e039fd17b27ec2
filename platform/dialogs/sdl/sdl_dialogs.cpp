// SDL2 message boxes, shown without an owner window.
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
        if (SDL_ShowMessageBox(&data, &pressed) != 0) return HeadlessDialogs().AskYesNo(title, text);
        return pressed == static_cast<int>(MessageBoxButton::Yes) ? MessageBoxButton::Yes : MessageBoxButton::No;
    }
    const char* Name() const override { return "sdl"; }
};
}  // namespace

IDialogs& SdlDialogs() {
    static SdlDialogsImpl dialogs;
    return dialogs;
}

}  // namespace platform
