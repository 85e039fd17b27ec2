// The consoles: files that are emptied or appended to, the silent start-up trace console and
// its switch to the debug console, long texts.
#include <unistd.h>

#include "runner_test_support.h"

namespace {

using runner_test::ScratchDir;

TEST(ConsoleTest, FileIsEmptiedOrAppendedTo) {
    ScratchDir dir("console");
    std::string path = dir.file("out.txt");
    runner_test::write_file(path, "old\n");
    TConsole console("test");
    console.SetEcho(false);
    ASSERT_TRUE(console.SetFile(path.c_str(), true));
    EXPECT_EQ(console.FilePath(), path);
    console.Output("%s %d\n", "line", 1);
    EXPECT_EQ(runner_test::read_text(path), "old\nline 1\n");
    ASSERT_TRUE(console.SetFile(path.c_str()));
    console.Print("fresh\n");
    EXPECT_EQ(runner_test::read_text(path), "fresh\n");
    EXPECT_TRUE(console.SetFile(nullptr));
    EXPECT_EQ(console.FilePath(), "");
    console.Print("nowhere\n");
    EXPECT_EQ(runner_test::read_text(path), "fresh\n");
    EXPECT_FALSE(console.SetFile(dir.file("no/such/dir/x.txt").c_str()));
    EXPECT_EQ(console.FilePath(), "");
}

TEST(ConsoleTest, LongTextIsNotCut) {
    TConsole console("long");
    console.SetEcho(false);
    std::string sink;
    console.SetCapture(&sink);
    std::string text(5000, 'x');
    console.Output("<%s>", text.c_str());
    EXPECT_EQ(sink, "<" + text + ">");
}

TEST(ConsoleTest, TraceConsoleIsSilentUntilTurnedIntoTheDebugConsole) {
    runner_test::Capture capture;
    Console_SetTraceToDebug(false);
    StartupTraceConsole().Print("hidden\n");
    StartupTraceConsole().Output("%s\n", "hidden too");
    EXPECT_EQ(capture.debug, "");
    Console_SetTraceToDebug(true);
    EXPECT_TRUE(Console_TraceToDebug());
    EXPECT_EQ(&StartupTraceConsole(), static_cast<DummyConsole*>(&DebugConsole()));
    StartupTraceConsole().Output("Create %s\n", "Error Form");
    EXPECT_EQ(capture.debug, "Create Error Form\n");
    Console_SetTraceToDebug(false);
}

TEST(ConsoleTest, EchoFollowsWhetherStderrIsATerminal) {
    Console_EchoWhenTerminal();
    bool terminal = isatty(STDERR_FILENO) == 1;
    EXPECT_EQ(DebugConsole().Echo(), terminal);
    EXPECT_EQ(MainConsole().Echo(), terminal);
    DebugConsole().SetEcho(true);
    MainConsole().SetEcho(true);
}

} // namespace
