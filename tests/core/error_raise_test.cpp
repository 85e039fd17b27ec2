// RaiseError and script exceptions: cutting, the ignore and suppress flags, the pending index
// error, errors caught by compiled code with their stack trace, and uncaught exceptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/core/main_thread.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/core/trace.h"

namespace {

std::vector<std::string> g_messages;
void record(const char* message) { g_messages.push_back(message); }

class RaiseErrors : public ::testing::Test {
protected:
    void SetUp() override {
        Thread_MarkMain();
        g_messages.clear();
        Error_ResetState();
        Error_SetDialogsSuppressed(true);
        MainConsole().SetCapture(&m_console);
        MainConsole().SetEcho(false);
    }
    void TearDown() override {
        SetRaiseErrorHandler(nullptr);
        Error_SetIgnoreErrors(false);
        Error_ClearSuppressed();
        MainConsole().SetCapture(nullptr);
        MainConsole().SetEcho(true);
        Error_ResetState();
    }
    std::string m_console;
};

// Compiled functions as the game's scripts are written: a frame each, a line per statement.
void inner_script() {
    ScopedTraceFrame frame("knl_Script_inner");
    frame.SetLine(5);
    RaiseError("value is %d", 42);
    frame.SetLine(6);
}

void outer_script() {
    ScopedTraceFrame frame("knl_Script_outer");
    frame.SetLine(2);
    inner_script();
}

}  // namespace

TEST_F(RaiseErrors, LongMessagesAreCutNotOverflowed) {
    SetRaiseErrorHandler(record);
    std::string big(5000, 'x');
    RaiseError("%s", big.c_str());
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].size(), 1023u);
    RaiseErrorText(big.c_str());
    EXPECT_EQ(g_messages[1].size(), 1023u);
    RaiseErrorText("100% literal %s");
    EXPECT_EQ(g_messages[2], "100% literal %s") << "the text is not a format";
}

TEST_F(RaiseErrors, IgnoredErrorsOnlySetTheSuppressedFlag) {
    SetRaiseErrorHandler(record);
    Error_SetIgnoreErrors(true);
    EXPECT_FALSE(Error_Suppressed());
    RaiseError("after the handler ran");
    EXPECT_TRUE(g_messages.empty());
    EXPECT_TRUE(Error_Suppressed());
    Error_ClearSuppressed();
    EXPECT_FALSE(Error_Suppressed());
}

TEST_F(RaiseErrors, APendingIndexErrorDoesNotOutliveTheNextError) {
    SetRaiseErrorHandler(record);
    PendingIndexErrorRecord() = PendingIndexError{true, -1, 0, 3, -1};
    RaiseError("Unable to find any instance for object index '%d' name '%s'", 5, "oCard");
    EXPECT_FALSE(PendingIndexErrorRecord().set);
}

TEST_F(RaiseErrors, CompiledCodeCatchesTheErrorWithItsStackTrace) {
    Error_SetScriptExceptionsLive(true);
    Error_Context() = ErrorContext{3, 0, 7, 0, nullptr, false};
    bool caught = false;
    {
        ScopedTraceFrame frame("knl_Object_oCard_Step_0");
        frame.SetLine(10);
        try {
            outer_script();
            ADD_FAILURE() << "RaiseError must throw once exceptions are live";
        } catch (const QJKNLException& e) {
            caught = true;
            EXPECT_TRUE(QJKNLException::IsErrorStruct(e.Value()));
            EXPECT_STREQ(e.Message(), "value is 42");
            EXPECT_STREQ(e.Script(), "knl_Script_inner");
            EXPECT_EQ(e.Line(), 0.0);
            ASSERT_EQ(e.StackCount(), 3);
            EXPECT_STREQ(e.StackEntry(0), "knl_Script_inner (line 5)");
            EXPECT_STREQ(e.StackEntry(1), "knl_Script_outer (line 2)");
            EXPECT_STREQ(e.StackEntry(2), "knl_Object_oCard_Step_0 (line 10)");
            EXPECT_STREQ(e.LongMessage(),
                         "ERROR in\naction number 1\nof <undefined>\nfor object <undefined>:\n\n\nvalue is 42\n");
            EXPECT_STREQ(e.Value().obj->m_class_name, "QJKNLException");
            ASSERT_NE(e.Value().obj->m_prototype, nullptr);
            EXPECT_STREQ(e.Value().obj->m_prototype->m_class_name, "[[QJKNLException]]");
            // The frames of the functions the exception left are gone; the catching one stays.
            EXPECT_EQ(Trace_Depth(), 1);
        }
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(Trace_Head(), nullptr);
    EXPECT_FALSE(Error_AbortInProgress()) << "a thrown error is not displayed";
    EXPECT_TRUE(m_console.empty());
}

// Calls nest exactly as deep as the limit; the first call past it raises the stack-overflow
// error before its frame is linked.
TEST_F(RaiseErrors, TheCallPastTheDepthLimitRaisesTheStackOverflow) {
    Error_SetScriptExceptionsLive(true);
    std::vector<TraceFrame> frames(k_TraceMaxDepth + 1);
    for (int32_t i = 0; i < k_TraceMaxDepth; ++i) push_trace_frame(&frames[size_t(i)], "knl_Script_deep", -1);
    EXPECT_EQ(Trace_Depth(), k_TraceMaxDepth);
    bool raised = false;
    try {
        push_trace_frame(&frames.back(), "knl_Script_deeper", -1);
    } catch (const QJKNLException& e) {
        raised = true;
        EXPECT_STREQ(e.Message(), "Stack overflow detected - knl_Script_deeper");
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(Trace_Head(), &frames[size_t(k_TraceMaxDepth - 1)]);
    for (int32_t i = k_TraceMaxDepth - 1; i >= 0; --i) pop_trace_frame(&frames[size_t(i)]);
    EXPECT_EQ(Trace_Head(), nullptr);
}

TEST_F(RaiseErrors, NoFramesNamesTheScriptUnknown) {
    Error_SetScriptExceptionsLive(true);
    try {
        RaiseError("top level");
        ADD_FAILURE();
    } catch (const QJKNLException& e) {
        EXPECT_STREQ(e.Script(), "unknown");
        EXPECT_EQ(e.StackCount(), 0);
    }
}

TEST_F(RaiseErrors, RunningBytecodeNamesTheScriptAndLineOfTheException) {
    ErrorDisplayHooks hooks = Error_Hooks();
    hooks.running_code = [](ErrorCodePosition* out) {
        *out = ErrorCodePosition{"knl_Script_scr_deal", 6, "deal(hand);", true};
        return true;
    };
    Error_SetHooks(hooks);
    Error_SetScriptExceptionsLive(true);
    try {
        RaiseError("bytecode");
        ADD_FAILURE();
    } catch (const QJKNLException& e) {
        EXPECT_STREQ(e.Script(), "knl_Script_scr_deal");
        EXPECT_EQ(e.Line(), 6);
        EXPECT_NE(std::string(e.LongMessage()).find(" at knl_Script_scr_deal (line 6) - deal(hand);\n"),
                  std::string::npos);
    }
    hooks.running_code = nullptr;
    Error_SetHooks(hooks);
}

TEST_F(RaiseErrors, DoNotThrowShowsInstead) {
    Error_SetScriptExceptionsLive(true);
    EXPECT_NO_THROW(Error_Raise("shown", true, true));
    EXPECT_TRUE(Error_AbortInProgress());
}

TEST_F(RaiseErrors, CallstackArrays) {
    RValue out{};
    Trace_GetCallstack(&out, 100);
    ASSERT_TRUE(out.Is(RValueKind::Array));
    ASSERT_EQ(out.arr->m_length, 1);
    EXPECT_TRUE(out.arr->m_items[0].Is(RValueKind::Number));
    EXPECT_EQ(out.arr->m_items[0].real, 0.0);
    RefArray_Destroy(out.arr);

    ScopedTraceFrame caller("knl_Script_caller");
    caller.SetLine(1);
    ScopedTraceFrame callee("knl_Script_callee");
    callee.SetLine(6);
    RValue max{};
    value_from_real(&max, 1);
    RValue result{};
    debug_get_callstack(result, nullptr, nullptr, 1, &max);
    ASSERT_EQ(result.arr->m_length, 2);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&result.arr->m_items[0]), "knl_Script_callee:7");
    EXPECT_EQ(result.arr->m_items[1].real, 0.0);
    RefArray_Destroy(result.arr);

    ScopedTraceFrame no_line("knl_Script_noline");
    Trace_GetCallstack(&result, 100);
    ASSERT_EQ(result.arr->m_length, 4);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&result.arr->m_items[0]), "knl_Script_noline");
    EXPECT_STREQ(RValue_GetTextOrEmpty(&result.arr->m_items[2]), "knl_Script_caller:2");
    RefArray_Destroy(result.arr);
}

TEST_F(RaiseErrors, ReportStreamGrows) {
    TErrStreamConsole stream;
    EXPECT_EQ(stream.Capacity(), 102400);
    std::string chunk(10000, 'a');
    for (int i = 0; i < 12; ++i) stream.Print("%s", chunk.c_str());
    EXPECT_EQ(stream.Length(), 120000);
    EXPECT_GT(stream.Capacity(), 120000);
    std::string huge(20000, 'b');
    const char* appended = stream.Print("%s", huge.c_str());
    EXPECT_EQ(std::string(appended).size(), 16383u) << "one piece is cut at the scratch size";
    EXPECT_EQ(stream.Length(), 120000 + 16383);
}

// ---------------------------------------------------------------------------------------------
// Uncaught exceptions end the process.

namespace {
[[noreturn]] void raise_uncaught() {
    Thread_MarkMain();
    Error_ResetState();
    Error_SetDialogsSuppressed(true);
    Error_SetScriptExceptionsLive(true);
    try {
        outer_script();
    } catch (const QJKNLException& e) {
        HandleUncaughtException(e.Value());
    }
    std::exit(99);
}

[[noreturn]] void throw_plain_value() {
    Error_ResetState();
    Error_SetDialogsSuppressed(true);
    RValue v{};
    RValue_InitString(&v, "thrown text");
    HandleUncaughtException(v);
}

[[noreturn]] void handled_by_the_game() {
    Error_ResetState();
    Exception_SetUnhandledHook([](const RValue&, RValue* result) {
        EXPECT_EQ(result->real, 1.0) << "the result starts as 1";
        value_from_real(result, 3);
        return true;
    });
    RValue v{};
    value_from_real(&v, 1);
    HandleUncaughtException(v);
}
}  // namespace

TEST(UncaughtExceptionDeathTest, PrintsBetweenRowsOfHashesAndExitsWithOne) {
    EXPECT_EXIT(raise_uncaught(), ::testing::ExitedWithCode(1),
                "ERROR!!! :: #{92}\nERROR in\naction number 1\n.*value is 42\n#{92}\n"
                "knl_Script_inner \\(line 5\\)\nknl_Script_outer \\(line 2\\)\n");
}

TEST(UncaughtExceptionDeathTest, AnyOtherValuePrintsItsText) {
    EXPECT_EXIT(throw_plain_value(), ::testing::ExitedWithCode(1), "ERROR!!! :: thrown text\n");
}

TEST(UncaughtExceptionDeathTest, TheGamesHandlerChoosesTheExitCode) {
    EXPECT_EXIT(handled_by_the_game(), ::testing::ExitedWithCode(3), "");
}
