// The error display: headings by context, the console line and last text, the dialog and its
// layout, the abort that asks the game to end, and the flags of "-noerrors" and "-headless".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/errors_display.h"
#include "platform/dialogs/dialogs.h"

namespace {

class RecordingDialogs : public platform::IDialogs {
public:
    platform::MessageBoxButton ShowMessage(const char* title, const char* text) override {
        shown.push_back(std::string(title) + "|" + text);
        return platform::MessageBoxButton::Ok;
    }
    platform::MessageBoxButton AskYesNo(const char* title, const char* text) override {
        asked.push_back(std::string(title) + "|" + text);
        return answer;
    }
    const char* Name() const override { return "recording"; }
    std::vector<std::string> shown, asked;
    platform::MessageBoxButton answer = platform::MessageBoxButton::No;
};

int g_end_requests = 0;
int g_input_clears = 0;

class ErrorDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        Error_ResetState();
        g_end_requests = 0;
        g_input_clears = 0;
        ErrorDisplayHooks hooks{};
        hooks.room_name = [](int32_t room) { return room == 4 ? "rm_shop" : static_cast<const char*>(nullptr); };
        hooks.timeline_name = [](int32_t) { return "tl_intro"; };
        hooks.object_name = [](int32_t object) { return object == 7 ? "oCard" : static_cast<const char*>(nullptr); };
        hooks.event_name = [](int32_t type, int32_t subtype) {
            return type == 3 && subtype == 0 ? "Step Event" : static_cast<const char*>(nullptr);
        };
        hooks.clear_input = [] { ++g_input_clears; };
        hooks.request_end_game = [] { ++g_end_requests; };
        Error_SetHooks(hooks);
        platform::SetDialogs(&m_dialogs);
        MainConsole().SetCapture(&m_console);
        MainConsole().SetEcho(false);
    }
    void TearDown() override {
        MainConsole().SetCapture(nullptr);
        MainConsole().SetEcho(true);
        platform::SetDialogs(nullptr);
        Error_SetHooks(ErrorDisplayHooks{});
        Error_ResetState();
    }
    RecordingDialogs m_dialogs;
    std::string m_console;
};

}  // namespace

TEST_F(ErrorDisplay, HeadingsByContext) {
    struct Case {
        const char* name;
        ErrorContext context;
        const char* text;
    };
    const Case cases[] = {
        {"object event", {3, 0, 7, 0, nullptr, false},
         "ERROR in\naction number 1\nof Step Event\nfor object oCard:\n\n\nboom\n"},
        {"unknown names", {8, 64, 99, 0, nullptr, false},
         "ERROR in\naction number 1\nof <undefined>\nfor object <undefined>:\n\n\nboom\n"},
        {"timeline", {k_ErrorContextTimeline, 30, 2, 0, nullptr, false},
         "ERROR in\naction number 1\nat time step30\nof time line tl_intro:\n\n\nboom\n"},
        {"room creation", {k_ErrorContextRoomCreation, 0, 0, 4, nullptr, false},
         "FATAL ERROR in Room Creation Code for room rm_shop\n\n\nboom\n\n"},
        {"vertex shader", {k_ErrorContextShader, 0, 0, 0, "sh_glow", false},
         "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\nboom\n\n"},
        {"fragment shader", {k_ErrorContextShader, 0, 0, 0, "sh_glow", true},
         "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nboom\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Error_ResetState();
        Error_Context() = c.context;
        Error_Raise("boom", true, false);
        EXPECT_STREQ(Error_LastText(), c.text);
    }
}

// What the running bytecode reported to the display in the test below; no script: none runs.
ErrorCodePosition g_running;

TEST_F(ErrorDisplay, RunningBytecodeGivesTheActionAndTheScriptLine) {
    ErrorDisplayHooks hooks = Error_Hooks();
    hooks.running_code = [](ErrorCodePosition* out) {
        if (g_running.script == nullptr) return false;
        *out = g_running;
        return true;
    };
    Error_SetHooks(hooks);
    struct Case {
        const char* name;
        ErrorCodePosition running;
        const char* text;
    };
    const Case cases[] = {
        {"compiled code", {}, "ERROR in\naction number 1\nof Step Event\nfor object oCard:\n\n\nboom\n"},
        {"line map", {"knl_Object_oCard_Step_2", 14, "x = y / 0;", true},
         "ERROR in\naction number 2\nof Step Event\nfor object oCard:\n\n\nboom\n"
         " at knl_Object_oCard_Step_2 (line 14) - x = y / 0;\n"},
        {"no line map entry", {"knl_Object_oCard_Step_12", -1, "<unknown source line>", true},
         "ERROR in\naction number 12\nof Step Event\nfor object oCard:\n\n\nboom\n"
         " at knl_Object_oCard_Step_12 (line -1) - <unknown source line>\n"},
        {"no debug information", {"knl_Object_oCard_Step_3", -1, "", false},
         "ERROR in\naction number 3\nof Step Event\nfor object oCard:\n\n\nboom\nat knl_Object_oCard_Step_3\n"},
        {"a script keeps the action", {"knl_Script_scr_deal", 5, "deal();", true},
         "ERROR in\naction number 1\nof Step Event\nfor object oCard:\n\n\nboom\n"
         " at knl_Script_scr_deal (line 5) - deal();\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Error_ResetState();
        g_running = c.running;
        Error_Context() = ErrorContext{3, 0, 7, 0, nullptr, false};
        Error_Raise("boom", true, false);
        EXPECT_STREQ(Error_LastText(), c.text);
    }
    g_running = ErrorCodePosition{};
}

TEST_F(ErrorDisplay, BeforeTheVariablesExistAnErrorIsShownAndEndsTheGame) {
    Error_Context() = ErrorContext{3, 0, 7, 0, nullptr, false};
    RaiseError("bad %s %d", "value", 5);
    EXPECT_TRUE(Error_Occurred());
    EXPECT_TRUE(Error_AbortInProgress());
    EXPECT_EQ(g_end_requests, 1);
    EXPECT_EQ(g_input_clears, 1);
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].substr(0, 11), "Code Error|");
    EXPECT_NE(m_dialogs.shown[0].find("bad value 5"), std::string::npos);
    EXPECT_EQ(m_console, "ERROR!!! :: ERROR in\naction number 1\nof Step Event\nfor object oCard:\n\n\nbad value 5\n\n");
    // A second fatal error after the first shows nothing.
    RaiseError("second");
    EXPECT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(g_end_requests, 1);
    EXPECT_EQ(m_console.find("second"), std::string::npos);
}

TEST_F(ErrorDisplay, NoErrorsAndHeadlessSkipOnlyTheDialog) {
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode == 0 ? "-noerrors" : "-headless");
        Error_ResetState();
        m_console.clear();
        if (mode == 0) Error_SetDialogsEnabled(false);
        if (mode == 1) Error_SetDialogsSuppressed(true);
        Error_Show("shown text", true);
        EXPECT_TRUE(m_dialogs.shown.empty());
        EXPECT_EQ(m_console, "ERROR!!! :: shown text\n");
        EXPECT_STREQ(Error_LastText(), "shown text");
        EXPECT_TRUE(Error_AbortInProgress());
    }
    EXPECT_EQ(g_end_requests, 2);
}

TEST_F(ErrorDisplay, ShowWithoutAbortLetsThePlayerChoose) {
    m_dialogs.answer = platform::MessageBoxButton::No;
    Error_Show("ignorable", false);
    ASSERT_EQ(m_dialogs.asked.size(), 1u);
    EXPECT_FALSE(Error_AbortInProgress()) << "No stands for Ignore";
    EXPECT_TRUE(Error_Occurred());
    m_dialogs.answer = platform::MessageBoxButton::Yes;
    Error_Show("ignorable", false);
    EXPECT_TRUE(Error_AbortInProgress());
    EXPECT_EQ(g_end_requests, 1);
}

TEST_F(ErrorDisplay, IgnoredErrorsSkipTheConsoleLine) {
    Error_SetIgnoreErrors(true);
    Error_Show("quiet", true);
    Error_SetIgnoreErrors(false);
    EXPECT_TRUE(m_console.empty());
    EXPECT_STREQ(Error_LastText(), "quiet");
}

TEST_F(ErrorDisplay, DialogLayout) {
    const std::string rule = "\r\n" + std::string(43, '_') + "\r\n";
    EXPECT_EQ(Error_LayoutDialogText("a\tb\r\nc\nd"), rule + "a       b\r\nc\r\nd");
    EXPECT_EQ(Error_LayoutDialogText("x\n\n\ny"), rule + "x\r\n\r\ny") << "a pair of breaks is one break";
    EXPECT_EQ(Error_LayoutDialogText(""), rule);
    ErrorDisplayHooks hooks{};
    static std::string held;
    hooks.debugger_connected = [] { return true; };
    hooks.debugger_hold_error = [](const char* text) { held = text; };
    Error_SetHooks(hooks);
    EXPECT_FALSE(ShowErrorDialog("t", false)) << "a connected debugger holds the error instead";
    EXPECT_EQ(held, rule + "t");
    EXPECT_TRUE(m_dialogs.shown.empty());
}
