// The installed dialogs back end, and the input dialogs a back end cannot show itself.
#include "platform/dialogs/dialogs.h"

#include <atomic>
#include <optional>
#include <string>

namespace platform {

namespace {
std::atomic<IDialogs*> g_dialogs{nullptr};
}

TextAnswer IDialogs::AskText(const char* title, const char* prompt, const char* initial)
{
    return HeadlessDialogs().AskText(title, prompt, initial);
}

LoginAnswer IDialogs::AskLogin(const char* title, const char* user, const char* password)
{
    return HeadlessDialogs().AskLogin(title, user, password);
}

TextAnswer IDialogs::ChooseFile(const FileDialogSpec& spec) { return HeadlessDialogs().ChooseFile(spec); }

ErrorDialogButton IDialogs::ShowErrorBox(const char* text, bool allow_ignore)
{
    const char* shown = text != nullptr ? text : " ";
    if (allow_ignore)
        return AskYesNo("Code Error", shown) == MessageBoxButton::Yes ? ErrorDialogButton::Abort : ErrorDialogButton::Ignore;
    ShowMessage("Code Error", shown);
    return ErrorDialogButton::Abort;
}

bool ErrorDialog_Run(IDialogs& dialogs, const char* text, bool allow_ignore)
{
    std::optional<std::string> kept;
    if (text != nullptr) kept = text;
    for (;;) {
        switch (dialogs.ShowErrorBox(kept ? kept->c_str() : nullptr, allow_ignore)) {
        case ErrorDialogButton::Ignore:
            if (allow_ignore) return false;
            break;
        case ErrorDialogButton::Copy:
            if (kept) dialogs.SetClipboardText(kept->c_str());
            break;
        case ErrorDialogButton::Clear: kept.reset(); break;
        case ErrorDialogButton::Abort:
        default: return true;
        }
    }
}

IDialogs& Dialogs()
{
    IDialogs* d = g_dialogs.load(std::memory_order_acquire);
    return d != nullptr ? *d : HeadlessDialogs();
}

void SetDialogs(IDialogs* dialogs) { g_dialogs.store(dialogs, std::memory_order_release); }

}  // namespace platform
