// Headless dialogs: message boxes become lines on stderr.
#include <cstdio>

#include "platform/dialogs/dialogs.h"

namespace platform {

namespace {
class HeadlessDialogsImpl final : public IDialogs {
public:
    MessageBoxButton ShowMessage(const char* title, const char* text) override {
        std::fprintf(stderr, "[%s] %s\n", title ? title : "", text ? text : "");
        return MessageBoxButton::Ok;
    }
    MessageBoxButton AskYesNo(const char* title, const char* text) override {
        std::fprintf(stderr, "[%s] %s (yes)\n", title ? title : "", text ? text : "");
        return MessageBoxButton::Yes;
    }
    const char* Name() const override { return "headless"; }
};
}  // namespace

IDialogs& HeadlessDialogs() {
    static HeadlessDialogsImpl dialogs;
    return dialogs;
}

}  // namespace platform
