// The tokenizer, the option table, the token list and the relaunch decision.
#include <cstring>
#include <functional>

#include "engine/runner/entry.h"
#include "engine/runner/game_options.h"
#include "engine/runner/launch.h"
#include "runner_test_support.h"

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Launch_ResetProcessState();
        Options_ResetProcessValues();
    }
    void TearDown() override { Launch_ResetProcessState(); }

    static std::vector<std::string> tokens() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < CommandLine_Count(); ++i) out.push_back(CommandLine_Get(i));
        return out;
    }
};

TEST_F(CommandLineTest, TokenizerSplitsOnBlanksAndDropsQuotes) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"kilnary -game \"my game/data.win\" -noaudio", {"kilnary", "-game", "my game/data.win", "-noaudio"}},
        {"-no\"audio\"", {"-noaudio"}},
        {"  \t a\n\rb  ", {"a", "b"}},
        {"-game \"\"", {"-game", ""}},
        {"x\"y z\"w", {"xy zw"}},
        {"", {}},
        {"     ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParseCommandLine(c.text);
        EXPECT_EQ(tokens(), c.tokens);
    }
}

TEST_F(CommandLineTest, NextTokenReturnsThePositionAfterTheToken) {
    std::string token;
    const char* text = "ab  \"c d\"e";
    size_t pos = NextToken(text, 0, &token);
    EXPECT_EQ(token, "ab");
    EXPECT_EQ(pos, 2u);
    pos = NextToken(text, pos, &token);
    EXPECT_EQ(token, "c de");
    EXPECT_EQ(pos, std::strlen(text));
    EXPECT_EQ(NextToken(text, pos, &token), pos);
    EXPECT_EQ(token, "");
    EXPECT_EQ(NextToken(nullptr, 3, &token), 3u);
}

TEST_F(CommandLineTest, LimitsCutLongTokensAndStopKeepingPastOneHundred) {
    std::string line(5000, 'a');
    for (int i = 0; i < 149; ++i) line += " x";
    line += " -noaudio";
    ParseCommandLine(line.c_str());
    ASSERT_EQ(CommandLine_Count(), int32_t(k_MaxCommandLineTokens));
    EXPECT_EQ(std::strlen(CommandLine_Get(0)), k_MaxTokenLength);
    EXPECT_EQ(CommandLine_Get(100), nullptr);
    EXPECT_EQ(CommandLine_Get(-1), nullptr);
    // Options past the kept tokens still take effect.
    EXPECT_TRUE(Launch_Options().no_audio);
}

TEST_F(CommandLineTest, OptionTable) {
    using Check = std::function<void(const LaunchOptions&)>;
    struct Case {
        const char* text;
        Check check;
    };
    const Case cases[] = {
        {"k -trace -vmtrace -ext -oldexec -noaudio -inawindow", [](const LaunchOptions& o) {
             EXPECT_TRUE(o.trace && o.vm_trace && o.ext_calls_blocked && o.old_exec && o.no_audio && o.in_a_window);
         }},
        {"k -minidump", [](const LaunchOptions& o) { EXPECT_TRUE(o.minidump && !o.full_minidump); }},
        {"k -fullminidump", [](const LaunchOptions& o) { EXPECT_TRUE(o.minidump && o.full_minidump); }},
        {"k -headless", [](const LaunchOptions& o) { EXPECT_TRUE(o.headless && o.minidump); }},
        {"k -minidumpdir /tmp/d -record in.rec -playback out.rec", [](const LaunchOptions& o) {
             EXPECT_EQ(o.minidump_dir, "/tmp/d");
             EXPECT_EQ(o.record_file, "in.rec");
             EXPECT_EQ(o.playback_file, "out.rec");
             EXPECT_TRUE(o.input_recording && o.input_playback);
         }},
        {"k -output a.txt -debugoutput b.txt -exit next.win", [](const LaunchOptions& o) {
             EXPECT_EQ(o.output_file, "a.txt");
             EXPECT_EQ(o.debug_output_file, "b.txt");
             EXPECT_EQ(o.exit_file, "next.win");
         }},
        {"k -audiodebug", [](const LaunchOptions& o) { EXPECT_EQ(o.overlay_flags, k_OverlayAudioWindow); }},
        {"k -debug -audiodebug", [](const LaunchOptions& o) {
             EXPECT_EQ(o.overlay_flags, k_OverlayDefaultWindows | k_OverlayAudioWindow);
         }},
        {"k -steam -networkdebug -nodirectinput -wallpaper", [](const LaunchOptions& o) {
             EXPECT_TRUE(o.steam && o.network_debug && o.no_direct_input && o.wallpaper);
         }},
        {"k -multivb -manualvsync", [](const LaunchOptions& o) {
             EXPECT_TRUE(o.vb_method_from_command_line && o.manual_vsync_from_command_line);
             EXPECT_TRUE(o.multi_vb && !o.no_vb);
         }},
        {"k -novb", [](const LaunchOptions& o) { EXPECT_TRUE(o.vb_method_from_command_line && o.no_vb && !o.multi_vb); }},
        {"k -sleepmargin 7", [](const LaunchOptions& o) {
             EXPECT_TRUE(o.sleep_margin_given);
             EXPECT_EQ(o.sleep_margin, 7);
         }},
        {"k -sleepmargin 3ms", [](const LaunchOptions& o) { EXPECT_EQ(o.sleep_margin, 3); }},
        {"k -sleepmargin", [](const LaunchOptions& o) {
             EXPECT_TRUE(o.sleep_margin_given);
             EXPECT_EQ(o.sleep_margin, 0);
         }},
        {"k -profiledump prof.txt 30", [](const LaunchOptions& o) {
             EXPECT_EQ(o.profile_dump_file, "prof.txt");
             EXPECT_EQ(o.profile_dump_frames, 30);
         }},
        {"k -profiledump prof.txt", [](const LaunchOptions& o) {
             EXPECT_EQ(o.profile_dump_file, "prof.txt");
             EXPECT_EQ(o.profile_dump_frames, 0);
         }},
        {"k -monitor 2", [](const LaunchOptions& o) {
             EXPECT_EQ(o.monitor_mode, 1);
             EXPECT_EQ(o.monitor_index, 2);
         }},
        {"k -monitor span", [](const LaunchOptions& o) { EXPECT_EQ(o.monitor_mode, 2); }},
        {"k -monitor main", [](const LaunchOptions& o) { EXPECT_EQ(o.monitor_mode, 0); }},
        {"k -monitor", [](const LaunchOptions& o) {
             EXPECT_EQ(o.monitor_mode, 1);
             EXPECT_EQ(o.monitor_index, 0);
         }},
        // A value is the next token whatever it looks like, so this one eats "-noaudio".
        {"k -dir -noaudio", [](const LaunchOptions& o) { EXPECT_FALSE(o.no_audio); }},
        {"k -qjdebugpath p -noaudio", [](const LaunchOptions& o) { EXPECT_TRUE(o.no_audio); }},
        // Exact, case-sensitive names; unknown tokens are passed over.
        {"k -NOAUDIO --noaudio noaudio -software -intel -vanillaGFX -compresstextures -runTest",
         [](const LaunchOptions& o) { EXPECT_FALSE(o.no_audio); }},
        {"k -output", [](const LaunchOptions& o) { EXPECT_EQ(o.output_file, ""); }},
        {"k -output first.txt -output second.txt",
         [](const LaunchOptions& o) { EXPECT_EQ(o.output_file, "second.txt"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Launch_ResetProcessState();
        ParseCommandLine(c.text);
        c.check(Launch_Options());
    }
}

TEST_F(CommandLineTest, GameAsTheLastTokenGivesAnEmptyPath) {
    ParseCommandLine("k -game");
    ASSERT_TRUE(Launch_GameFile().has_value());
    EXPECT_EQ(*Launch_GameFile(), "");
    ParseCommandLine("k -game a.win -game b.win");
    EXPECT_EQ(*Launch_GameFile(), "b.win");
}

TEST_F(CommandLineTest, DebugOnlyTakesEffectWhileNoGameFileIsKnown) {
    ParseCommandLine("k -debug -game g.win");
    EXPECT_TRUE(Launch_Options().debug);
    EXPECT_EQ(Launch_Options().overlay_flags, k_OverlayDefaultWindows);
    EXPECT_TRUE(Launch_Options().physics_assert_handler);

    Launch_ResetProcessState();
    ParseCommandLine("k -game g.win -debug");
    EXPECT_FALSE(Launch_Options().debug);
    EXPECT_EQ(Launch_Options().overlay_flags, 0u);

    // A data.win beside the executable is known before the command line is read.
    Launch_ResetProcessState();
    Launch_GameFile() = "/opt/game/data.win";
    ParseCommandLine("k -debug");
    EXPECT_FALSE(Launch_Options().debug);
}

TEST_F(CommandLineTest, EachParseResetsItsOwnFlagsAndKeepsTheRest) {
    ParseCommandLine("k -noaudio -inawindow -oldexec -ext -debug -trace -headless -output o.txt");
    ParseCommandLine("-game \"next.win\"");
    const LaunchOptions& o = Launch_Options();
    EXPECT_FALSE(o.no_audio);
    EXPECT_FALSE(o.in_a_window);
    EXPECT_FALSE(o.old_exec);
    EXPECT_FALSE(o.ext_calls_blocked);
    EXPECT_FALSE(o.debug);
    EXPECT_EQ(o.overlay_flags, 0u);
    EXPECT_TRUE(o.trace);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.output_file, "o.txt");
    EXPECT_EQ(tokens(), (std::vector<std::string>{"-game", "next.win"}));

    // A null text resets the same flags and leaves the token list alone.
    ParseCommandLine("k -noaudio");
    ParseCommandLine(nullptr);
    EXPECT_FALSE(o.no_audio);
    EXPECT_EQ(tokens(), (std::vector<std::string>{"k", "-noaudio"}));
}

TEST_F(CommandLineTest, NoErrorsClearsTheErrorDialogsUntilTheOptionsAreReset) {
    ParseCommandLine("k -noerrors");
    EXPECT_FALSE(Game_Options().show_error_dialogs);
    Options_Reset();
    EXPECT_TRUE(Game_Options().show_error_dialogs);
}

TEST_F(CommandLineTest, RelaunchAfterGameChangeBuildsTheNextCommandLine) {
    Runner_RequestGameChange("/games/b.win", "");
    Runner_Relaunch();
    EXPECT_TRUE(Launch_RestartRequested());
    EXPECT_EQ(Launch_CommandLine(), "-game \"/games/b.win\"");
    EXPECT_FALSE(Runner_GameChangePending());

    Launch_ClearRestart();
    Runner_RequestGameChange("b.win", "a.win");
    Runner_Relaunch();
    EXPECT_EQ(Launch_CommandLine(), "-game \"b.win\" -exit \"a.win\"");

    // Without a change or an exit target, the process ends after this pass.
    Launch_ClearRestart();
    Runner_Relaunch();
    EXPECT_FALSE(Launch_RestartRequested());
}

TEST_F(CommandLineTest, RelaunchToTheExitGameUsesItOnce) {
    ParseCommandLine("k -game a.win -exit \"launcher dir/menu.win\"");
    Runner_Relaunch();
    EXPECT_TRUE(Launch_RestartRequested());
    EXPECT_EQ(Launch_CommandLine(), "-game \"launcher dir/menu.win\"");
    EXPECT_EQ(Launch_Options().exit_file, "");
    ParseCommandLine(Launch_CommandLine().c_str());
    EXPECT_EQ(*Launch_GameFile(), "launcher dir/menu.win");

    Launch_ClearRestart();
    Runner_Relaunch();
    EXPECT_FALSE(Launch_RestartRequested());
}

TEST_F(CommandLineTest, ArgumentsJoinIntoACommandLineThatParsesBack) {
    const char* argv[] = {"/usr/bin/kilnary", "-game", "my games/a.win", "", "-noaudio"};
    std::string line = Runner_JoinArguments(5, argv);
    EXPECT_EQ(line, "/usr/bin/kilnary -game \"my games/a.win\" \"\" -noaudio");
    ParseCommandLine(line.c_str());
    EXPECT_EQ(tokens(), (std::vector<std::string>{"/usr/bin/kilnary", "-game", "my games/a.win", "", "-noaudio"}));
    EXPECT_EQ(*Launch_GameFile(), "my games/a.win");
    EXPECT_TRUE(Launch_Options().no_audio);
}

} // namespace
