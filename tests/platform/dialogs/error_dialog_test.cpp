// The "Code Error" dialog's loop over a back end that presses scripted buttons: Copy puts the
// text on the clipboard, Clear forgets it (so a later Copy puts nothing there), the box comes
// back after either, and Ignore ends it only where it is offered.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"

namespace {

using platform::ErrorDialogButton;

class ScriptedDialogs final : public platform::IDialogs {
public:
    explicit ScriptedDialogs(std::deque<ErrorDialogButton> presses) : m_presses(std::move(presses)) {}
    platform::MessageBoxButton ShowMessage(const char*, const char*) override { return platform::MessageBoxButton::Ok; }
    platform::MessageBoxButton AskYesNo(const char*, const char*) override { return platform::MessageBoxButton::Yes; }
    ErrorDialogButton ShowErrorBox(const char* text, bool allow_ignore) override
    {
        shown.push_back(text != nullptr ? text : "(none)");
        offered_ignore.push_back(allow_ignore);
        if (m_presses.empty()) return ErrorDialogButton::Abort;
        const ErrorDialogButton b = m_presses.front();
        m_presses.pop_front();
        return b;
    }
    bool SetClipboardText(const char* text) override
    {
        clipboard.push_back(text);
        return true;
    }
    const char* Name() const override { return "scripted"; }

    std::vector<std::string> shown, clipboard;
    std::vector<bool> offered_ignore;

private:
    std::deque<ErrorDialogButton> m_presses;
};

TEST(ErrorDialog, CopyAndClearKeepTheBoxUpAndActOnTheText)
{
    struct Case {
        const char* name;
        std::deque<ErrorDialogButton> presses;
        bool allow_ignore;
        bool aborted;
        std::vector<std::string> shown, clipboard;
    } cases[] = {
        {"clear then copy", {ErrorDialogButton::Clear, ErrorDialogButton::Copy, ErrorDialogButton::Abort}, false, true,
         {"boom", "(none)", "(none)"}, {}},
        {"copy then abort", {ErrorDialogButton::Copy, ErrorDialogButton::Abort}, false, true, {"boom", "boom"}, {"boom"}},
        {"ignore offered", {ErrorDialogButton::Ignore}, true, false, {"boom"}, {}},
        {"ignore not offered", {ErrorDialogButton::Ignore, ErrorDialogButton::Abort}, false, true, {"boom", "boom"}, {}},
        {"copy then ignore", {ErrorDialogButton::Copy, ErrorDialogButton::Ignore}, true, false, {"boom", "boom"}, {"boom"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs dialogs(c.presses);
        EXPECT_EQ(platform::ErrorDialog_Run(dialogs, "boom", c.allow_ignore), c.aborted);
        EXPECT_EQ(dialogs.shown, c.shown);
        EXPECT_EQ(dialogs.clipboard, c.clipboard);
        for (bool offered : dialogs.offered_ignore) EXPECT_EQ(offered, c.allow_ignore);
    }
}

// A back end without its own box keeps the question form: Yes aborts, No ignores.
TEST(ErrorDialog, TheDefaultBoxAsksYesOrNo)
{
    struct Answering final : platform::IDialogs {
        platform::MessageBoxButton answer;
        explicit Answering(platform::MessageBoxButton a) : answer(a) {}
        platform::MessageBoxButton ShowMessage(const char*, const char*) override { return platform::MessageBoxButton::Ok; }
        platform::MessageBoxButton AskYesNo(const char*, const char*) override { return answer; }
        const char* Name() const override { return "answering"; }
    };
    Answering yes(platform::MessageBoxButton::Yes), no(platform::MessageBoxButton::No);
    EXPECT_TRUE(platform::ErrorDialog_Run(yes, "x", true));
    EXPECT_FALSE(platform::ErrorDialog_Run(no, "x", true));
    EXPECT_TRUE(platform::ErrorDialog_Run(no, "x", false));
}

}  // namespace
