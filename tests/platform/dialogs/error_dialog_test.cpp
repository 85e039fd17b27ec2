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

// What a box of a given size shows: a deep stack keeps its first and last lines with a count of
// those between, long lines wrap at characters, and line ends come out as "\n".
TEST(ErrorDialog, FittedTextKeepsTheEndsOfATallTextAndWrapsLongLines)
{
    std::string stack = "heading\r\n";
    for (int i = 1; i <= 4096; ++i) stack += "frame " + std::to_string(i) + "\r\n";
    stack += "last";
    struct Case {
        const char* name;
        std::string text;
        int lines, columns;
        std::string shown;
    } cases[] = {
        {"fits already", "a\r\nb\nc", 10, 80, "a\nb\nc"},
        {"empty", "", 10, 80, ""},
        {"deep stack", stack, 10, 80,
         "heading\nframe 1\nframe 2\nframe 3\nframe 4\nframe 5\n... 4,089 more lines (Copy puts the whole text on the "
         "clipboard) ...\nframe 4095\nframe 4096\nlast"},
        {"long line", std::string(25, 'x'), 10, 10, "xxxxxxxxxx\nxxxxxxxxxx\nxxxxx"},
        {"characters kept whole", "\xC3\xA9\xC3\xA9\xC3\xA9", 10, 2, "\xC3\xA9\xC3\xA9\n\xC3\xA9"},
        {"smallest box", "1\n2\n3\n4", 3, 0, "1\n... 2 more lines (Copy puts the whole text on the clipboard) ...\n4"},
        {"no limits", stack.substr(0, 40), 0, 0, "heading\nframe 1\nframe 2\nframe 3\nfram"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ErrorBox_FitText(c.text.c_str(), c.lines, c.columns), c.shown);
    }
    // A text of one huge line stays within the box too.
    const std::string huge(10'000'000, 'y');
    const std::string shown = platform::ErrorBox_FitText(huge.c_str(), 30, 100);
    EXPECT_LE(shown.size(), 30u * 101u);
    EXPECT_NE(shown.find("99,971 more lines"), std::string::npos);
}

// The box shows what fits, but Copy puts the whole text on the clipboard.
TEST(ErrorDialog, CopyTakesTheWholeTextOfATallError)
{
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "frame " + std::to_string(i) + "\n";
    ScriptedDialogs dialogs({ErrorDialogButton::Copy, ErrorDialogButton::Abort});
    EXPECT_TRUE(platform::ErrorDialog_Run(dialogs, text.c_str(), false));
    ASSERT_EQ(dialogs.clipboard.size(), 1u);
    EXPECT_EQ(dialogs.clipboard[0], text);
}

}  // namespace
