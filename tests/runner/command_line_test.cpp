// Arguments as given, the option table, the token list and the relaunch decision.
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

    // The table's command lines hold no blanks inside an argument, so a split on blanks gives
    // the arguments a shell would pass.
    static std::vector<std::string> words(const std::string& text) {
        std::vector<std::string> out;
        size_t at = 0;
        while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
            size_t end = text.find(' ', at);
            out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end;
        }
        return out;
    }
    static void parse(const std::string& text) {
        std::vector<std::string> args = words(text);
        ParseCommandLine(&args);
    }

    static std::vector<std::string> tokens() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < CommandLine_Count(); ++i) out.push_back(CommandLine_Get(i));
        return out;
    }
};

TEST_F(CommandLineTest, EachArgumentIsOneValueWhatEverItHolds) {
    struct Case {
        std::vector<std::string> args;
        std::string game;
    };
    const Case cases[] = {
        {{"kilnary", "-game", "my game/data.win", "-noaudio"}, "my game/data.win"},
        // A quote inside a name neither ends it nor starts options of its own.
        {{"kilnary", "-game", "g\" -output \"victim.txt"}, "g\" -output \"victim.txt"},
        {{"kilnary", "-game", "we\"ird.win"}, "we\"ird.win"},
        {{"kilnary", "-game", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        Launch_ResetProcessState();
        ParseCommandLine(&c.args);
        EXPECT_EQ(tokens(), c.args);
        ASSERT_TRUE(Launch_GameFile().has_value());
        EXPECT_EQ(*Launch_GameFile(), c.game);
        EXPECT_EQ(Launch_Options().output_file, "");
    }
    // Quotes are not taken out of an option's name either.
    std::vector<std::string> quoted = {"k", "-no\"audio\""};
    ParseCommandLine(&quoted);
    EXPECT_FALSE(Launch_Options().no_audio);
}

TEST_F(CommandLineTest, TheTokenListKeepsOneHundredArgumentsAndOptionsPastThemStillWork) {
    std::vector<std::string> args = {std::string(5000, 'a')};
    for (int i = 0; i < 149; ++i) args.push_back("x");
    args.push_back("-noaudio");
    ParseCommandLine(&args);
    ASSERT_EQ(CommandLine_Count(), int32_t(k_MaxCommandLineTokens));
    EXPECT_EQ(std::strlen(CommandLine_Get(0)), 5000u);
    EXPECT_EQ(CommandLine_Get(100), nullptr);
    EXPECT_EQ(CommandLine_Get(-1), nullptr);
    EXPECT_TRUE(Launch_Options().no_audio);
}

// The parser and the table that lists the options (for --help and the unknown-argument
// check) agree on how many values each option reads.
TEST_F(CommandLineTest, ParserAndOptionListReadTheSameNumberOfValues) {
    const std::pair<const char*, int> options[] = {
        {"-game", 1}, {"-exit", 1}, {"-output", 1}, {"-debugoutput", 1}, {"-minidumpdir", 1},
        {"-record", 1}, {"-playback", 1}, {"-sleepmargin", 1}, {"-monitor", 1}, {"-dir", 1},
        {"-qjdebugpath", 1}, {"-profiledump", 2}, {"-headless", 0}, {"-debug", 0}, {"-steam", 0},
    };
    for (const auto& [name, values] : options) {
        SCOPED_TRACE(name);
        std::vector<std::string> args = {"k", name};
        for (int i = 0; i < values; ++i) args.push_back("7");
        args.push_back("-noaudio");
        Launch_ResetProcessState();
        ParseCommandLine(&args);
        EXPECT_TRUE(Launch_Options().no_audio);
        EXPECT_TRUE(CommandLine_Unknown(args).empty());
    }
}

TEST_F(CommandLineTest, UnknownArgumentsAndHelpAreFoundOutsideOptionValues) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(CommandLine_Unknown({"/usr/bin/kilnary", "-nosound", "-game", "-x", "game.win", "-NOAUDIO"}),
              (Args{"-nosound", "game.win", "-NOAUDIO"}));
    EXPECT_TRUE(CommandLine_Unknown({"kilnary", "-profiledump", "p.txt", "30", "--help"}).empty());
    EXPECT_TRUE(CommandLine_AsksForHelp({"kilnary", "-noaudio", "--help"}));
    EXPECT_TRUE(CommandLine_AsksForHelp({"kilnary", "-h"}));
    // A value that reads like "-h" is a file name, and the program path is no option.
    EXPECT_FALSE(CommandLine_AsksForHelp({"kilnary", "-game", "-h"}));
    EXPECT_FALSE(CommandLine_AsksForHelp({"--help"}));
    std::string usage = CommandLine_Usage();
    for (const char* line : {"  -game FILE", "  -profiledump FILE N", "  -headless", "  --help"})
        EXPECT_NE(usage.find(line), std::string::npos) << line;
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
             EXPECT_EQ(o.profile_dump_interval, 30);
         }},
        {"k -profiledump prof.txt", [](const LaunchOptions& o) {
             EXPECT_EQ(o.profile_dump_file, "prof.txt");
             EXPECT_EQ(o.profile_dump_interval, 0);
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
        {"k -NOAUDIO --noaudio noaudio -no\"audio\" -software -intel -vanillaGFX -compresstextures -runTest",
         [](const LaunchOptions& o) { EXPECT_FALSE(o.no_audio); }},
        {"k -output", [](const LaunchOptions& o) { EXPECT_EQ(o.output_file, ""); }},
        {"k -output first.txt -output second.txt",
         [](const LaunchOptions& o) { EXPECT_EQ(o.output_file, "second.txt"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Launch_ResetProcessState();
        std::vector<std::string> args = words(c.text);
        ParseCommandLine(&args);
        c.check(Launch_Options());
    }
}

TEST_F(CommandLineTest, GameAsTheLastTokenGivesAnEmptyPath) {
    parse("k -game");
    ASSERT_TRUE(Launch_GameFile().has_value());
    EXPECT_EQ(*Launch_GameFile(), "");
    parse("k -game a.win -game b.win");
    EXPECT_EQ(*Launch_GameFile(), "b.win");
}

TEST_F(CommandLineTest, DebugOnlyTakesEffectWhileNoGameFileIsKnown) {
    parse("k -debug -game g.win");
    EXPECT_TRUE(Launch_Options().debug);
    EXPECT_EQ(Launch_Options().overlay_flags, k_OverlayDefaultWindows);
    EXPECT_TRUE(Launch_Options().physics_assert_handler);

    Launch_ResetProcessState();
    parse("k -game g.win -debug");
    EXPECT_FALSE(Launch_Options().debug);
    EXPECT_EQ(Launch_Options().overlay_flags, 0u);

    // A data.win beside the executable is known before the command line is read.
    Launch_ResetProcessState();
    Launch_GameFile() = "/opt/game/data.win";
    parse("k -debug");
    EXPECT_FALSE(Launch_Options().debug);
}

TEST_F(CommandLineTest, EachParseResetsItsOwnFlagsAndKeepsTheRest) {
    parse("k -noaudio -inawindow -oldexec -ext -debug -trace -headless -output o.txt");
    parse("-game next.win");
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
    parse("k -noaudio");
    ParseCommandLine(nullptr);
    EXPECT_FALSE(o.no_audio);
    EXPECT_EQ(tokens(), (std::vector<std::string>{"k", "-noaudio"}));
}

TEST_F(CommandLineTest, NoErrorsClearsTheErrorDialogsUntilTheOptionsAreReset) {
    parse("k -noerrors");
    EXPECT_FALSE(Game_Options().show_error_dialogs);
    Options_Reset();
    EXPECT_TRUE(Game_Options().show_error_dialogs);
}

TEST_F(CommandLineTest, RelaunchAfterGameChangeBuildsTheNextCommandLine) {
    Runner_RequestGameChange("/games/b.win", "");
    Runner_Relaunch();
    EXPECT_TRUE(Launch_RestartRequested());
    EXPECT_EQ(Launch_CommandLine(), (std::vector<std::string>{"-game", "/games/b.win"}));
    EXPECT_FALSE(Runner_GameChangePending());

    Launch_ClearRestart();
    Runner_RequestGameChange("b.win", "a.win");
    Runner_Relaunch();
    EXPECT_EQ(Launch_CommandLine(), (std::vector<std::string>{"-game", "b.win", "-exit", "a.win"}));

    // Without a change or an exit target, the process ends after this pass.
    Launch_ClearRestart();
    Runner_Relaunch();
    EXPECT_FALSE(Launch_RestartRequested());
}

TEST_F(CommandLineTest, RelaunchToTheExitGameUsesItOnce) {
    std::vector<std::string> args = {"k", "-game", "a.win", "-exit", "launcher dir/menu\".win"};
    ParseCommandLine(&args);
    Runner_Relaunch();
    EXPECT_TRUE(Launch_RestartRequested());
    EXPECT_EQ(Launch_CommandLine(), (std::vector<std::string>{"-game", "launcher dir/menu\".win"}));
    EXPECT_EQ(Launch_Options().exit_file, "");
    ParseCommandLine(&Launch_CommandLine());
    EXPECT_EQ(*Launch_GameFile(), "launcher dir/menu\".win");

    Launch_ClearRestart();
    Runner_Relaunch();
    EXPECT_FALSE(Launch_RestartRequested());
}

} // namespace
