// The installed dialogs back end.
#include "platform/dialogs/dialogs.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<IDialogs*> g_dialogs{nullptr};
}

IDialogs& Dialogs() {
    IDialogs* d = g_dialogs.load(std::memory_order_acquire);
    return d != nullptr ? *d : HeadlessDialogs();
}

void SetDialogs(IDialogs* dialogs) { g_dialogs.store(dialogs, std::memory_order_release); }

}  // namespace platform
