// Message boxes through the platform dialogs layer, titled with the window caption.
#include "engine/core/message_box.h"

#include <atomic>
#include <mutex>

#include "platform/dialogs/dialogs.h"

namespace {
std::mutex g_caption_lock;
std::string& caption_text() {
    static std::string caption = "Kilnary";
    return caption;
}
std::atomic<PreDialogHook> g_pre_dialog{nullptr};
}  // namespace

void MessageBox_SetCaption(const char* caption) {
    std::lock_guard<std::mutex> guard(g_caption_lock);
    caption_text() = caption != nullptr ? caption : "";
}

std::string MessageBox_GetCaption() {
    std::lock_guard<std::mutex> guard(g_caption_lock);
    return caption_text();
}

void MessageBox_SetPreDialogHook(PreDialogHook hook) { g_pre_dialog.store(hook); }
PreDialogHook MessageBox_PreDialogHook() { return g_pre_dialog.load(); }

int ShowMessageBox(const char* text) {
    PreDialogHook hook = g_pre_dialog.load();
    if (hook != nullptr) hook();
    std::string title = MessageBox_GetCaption();
    return static_cast<int>(platform::Dialogs().ShowMessage(title.c_str(), text != nullptr ? text : ""));
}

bool TryShowMessageBox(const char* text) {
    PreDialogHook hook = g_pre_dialog.load();
    if (hook != nullptr) hook();
    std::string title = MessageBox_GetCaption();
    return platform::Dialogs().TryShowMessage(title.c_str(), text != nullptr ? text : "");
}
