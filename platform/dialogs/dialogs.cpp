// The installed dialogs back end, and the input dialogs a back end cannot show itself.
#include "platform/dialogs/dialogs.h"

#include <atomic>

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

IDialogs& Dialogs()
{
    IDialogs* d = g_dialogs.load(std::memory_order_acquire);
    return d != nullptr ? *d : HeadlessDialogs();
}

void SetDialogs(IDialogs* dialogs) { g_dialogs.store(dialogs, std::memory_order_release); }

}  // namespace platform
