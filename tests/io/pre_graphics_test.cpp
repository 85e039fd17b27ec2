// The pre-graphics options of the engine's options.ini: the "Windows" keys, what the command
// line fixes, and which libraries the file may start; and its "Limits" section.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine_limits.h"
#include "engine/core/timing.h"
#include "engine/io/ini_file.h"
#include "engine/io/limit_options.h"
#include "engine/io/pre_graphics.h"
#include "tests/io/file_fixture.h"
#include "tests/io/io_test_support.h"

namespace {

namespace fs = std::filesystem;
using filetest::SandboxTree;

std::vector<std::string> g_started;

class PreGraphics : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_started.clear();
        PreGraphics_Hooks().start_library = [](const std::string& path, const char* entry, const std::string& argument) {
            g_started.push_back(path + " " + entry + " " + argument);
            return true;
        };
        Timing_SetSleepMargin(10);
    }
    void TearDown() override
    {
        PreGraphics_Hooks() = PreGraphicsHooks{};
        Timing_SetSleepMargin(10);
    }
    void Run(const std::string& text, PreGraphicsCommandLine fixed = {})
    {
        IniFile ini;
        ini.LoadFromText(text);
        PreGraphics_Reset(fixed);
        PreGraphicsInit(&ini, fixed, tree.program.string() + "/");
    }
    SandboxTree tree;
    io_test::Capture capture;
};

TEST_F(PreGraphics, WindowsKeysSetTheFlagsAndTheSleepMargin)
{
    struct Case {
        const char* text;
        PreGraphicsCommandLine fixed;
        bool single, none, vsync;
        int32_t margin;
    } cases[] = {
        {"[Windows]\nSleepMargin=-5\n", {}, true, false, false, 0},
        {"[Windows]\nSleepMargin=4\n", {}, true, false, false, 4},
        {"[Windows]\nSleepMargin=4\n", {false, false, false, true}, true, false, false, 10},
        {"[Windows]\nVertexBufferMethod=1\n", {}, false, false, false, 10},
        {"[Windows]\nVertexBufferMethod=2\n", {}, false, true, false, 10},
        {"[Windows]\nVertexBufferMethod=3\n", {}, true, false, false, 10},
        {"[Windows]\nVertexBufferMethod=0\n", {true, false, false, false}, false, false, false, 10},
        {"[Windows]\nAlternateSyncMethod=1\n", {}, true, false, true, 10},
        {"[Windows]\nAlternateSyncMethod=0\n", {false, false, true, false}, true, false, true, 10},
        {"[windows]\nSleepMargin=4\n", {}, true, false, false, 10},
        {"[Windows]\nSleepMargin\n", {}, true, false, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Timing_SetSleepMargin(10);
        Run(c.text, c.fixed);
        EXPECT_EQ(PreGraphics_Settings().single_vertex_buffer, c.single);
        EXPECT_EQ(PreGraphics_Settings().no_vertex_buffer, c.none);
        EXPECT_EQ(PreGraphics_Settings().manual_vsync, c.vsync);
        EXPECT_EQ(Timing_GetSleepMargin(), c.margin);
    }
    PreGraphicsInit(nullptr, {}, "");
}

TEST_F(PreGraphics, LibrariesArePlainNamesFoundInTheProgramDirectoryInSectionOrder)
{
    SandboxTree::Write(tree.program / "libb.so", "x");
    SandboxTree::Write(tree.program / "liba.so", "x");
    SandboxTree::Write(tree.save / "downloaded.so", "x");
    Run("[zeta]\nPreGraphicsInitFile=missing.so|libb.so\n"
        "[alpha]\nPreGraphicsInitFile=liba.so\nPreGraphicsInitArg=fast\n");
    const std::string dir = tree.program.string() + "/";
    EXPECT_EQ(g_started, (std::vector<std::string>{dir + "liba.so PreGraphicsInitialisation fast",
                                                   dir + "libb.so PreGraphicsInitialisation "}));
    EXPECT_EQ(capture.console, "");

    // A library outside the program directory is never started, whatever the name says.
    g_started.clear();
    const std::string list = "../save/downloaded.so|" + (tree.save / "downloaded.so").string() + "|downloaded.so";
    Run("[x]\nPreGraphicsInitFile=" + list + "\n");
    EXPECT_TRUE(g_started.empty());
    EXPECT_EQ(capture.console, "Failed to initialized extension, tried files: " + list + ".\n");
}


// The "Limits" section: each key sets its bound, cut into its range; a value that is no whole
// number is named on the debug console and the default stays; no file means the defaults.
TEST(LimitOptions, KeysSetTheBoundsAndBadValuesKeepTheDefaults)
{
    io_test::Capture capture;
    IniFile ini;
    ini.LoadFromText("[Limits]\nHttpConnectTimeout=1500\nHttpStallTimeout=2000\nHttpMaxBody=99999999999\n"
                     "NetworkReadPerFrame=4096\nNetworkReadPerFrameTotal=1\nNetworkQueuedEvents=lots\nNetworkHeldBytes=-5\n"
                     "ZipMaxEntries=10\n[Windows]\nZipMaxEntryBytes=7\n");
    Limits_ReadOptions(&ini);
    const EngineLimits l = Limits_Get();
    const EngineLimits defaults;
    EXPECT_EQ(l.http_connect_ms, 1500);
    EXPECT_EQ(l.http_stall_ms, 2000);
    EXPECT_EQ(l.http_max_body, int64_t(1) << 30);  // cut to 1 GiB
    EXPECT_EQ(l.net_read_per_frame, 4096);
    EXPECT_EQ(l.net_read_per_frame_total, 1024);  // cut to 1 KiB
    EXPECT_EQ(l.net_queued_events, defaults.net_queued_events);
    EXPECT_EQ(l.net_held_bytes, defaults.net_held_bytes);
    EXPECT_EQ(l.zip_entries, 10);
    EXPECT_EQ(l.zip_entry_bytes, defaults.zip_entry_bytes);  // another section's key
    EXPECT_NE(capture.console.find("options.ini: [Limits] NetworkQueuedEvents=\"lots\" is not a whole number"),
              std::string::npos)
        << capture.console;
    EXPECT_NE(capture.console.find("NetworkHeldBytes=\"-5\""), std::string::npos);
    Limits_ReadOptions(nullptr);
    EXPECT_EQ(Limits_Get().http_connect_ms, defaults.http_connect_ms);
    EXPECT_EQ(Limits_Get().zip_entries, defaults.zip_entries);
}

}  // namespace
