// The restart loop in one process: start-up runs again for a relaunch and finds nothing of the
// first game left; a missing game ends the loop with exit code 1.
#include "engine/core/errors_display.h"
#include "engine/core/job_manager.h"
#include "engine/core/main_thread.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/gfx/graphics_device.h"
#include "engine/runner/entry.h"
#include "engine/runner/game_options.h"
#include "engine/runner/launch.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/startup.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_registry.h"
#include "runner_test_support.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/general_writer.h"
#include "tools/datapack/lib/optn_writer.h"

namespace {

using runner_test::Capture;
using runner_test::ScratchDir;

// What the probe chunk sees when the second chunk pass reaches it, once per pass.
struct PassView {
    uint32_t game_id;
    std::string game_file;
    std::vector<std::string> tokens;
    uint32_t window_colour;
    bool collision_compatibility;
    uint32_t draw_colour;
    bool show_cursor;
    double score;
    double lives;
    std::string caption_score;
    bool registered;
    int32_t builtin_count;
    JobManager* jobs;
    bool main_thread;
    bool have_error_form;
    bool exceptions_live;
    bool dialogs_suppressed;
};
std::vector<PassView> g_views;
bool g_registered_this_pass = false;

void test_fn(RValue&, CInstance*, CInstance*, int, RValue*) {}

void game_registrar() { g_registered_this_pass = Builtin_Register("restart_probe", test_fn, 0); }

void probe_reader(ChunkContext&) {
    PassView v;
    v.game_id = GameData().header.game_id;
    v.game_file = Launch_GameFile().value_or("");
    for (int32_t i = 0; i < CommandLine_Count(); ++i) v.tokens.push_back(CommandLine_Get(i));
    v.window_colour = Game_Options().window_colour;
    v.collision_compatibility = Game_Options().collision_compatibility;
    v.draw_colour = Game_Options().draw_colour;
    v.show_cursor = Game_Options().show_cursor;
    v.score = Runner_GameState().score;
    v.lives = Runner_GameState().lives;
    v.caption_score = RValue_GetTextOrEmpty(&Runner_GameState().caption_score);
    v.registered = g_registered_this_pass;
    v.builtin_count = Builtin_Count();
    v.jobs = JobManager_Get();
    v.main_thread = Thread_IsMain();
    v.have_error_form = Runner_ErrorDialogState() != nullptr;
    v.exceptions_live = Error_ScriptExceptionsLive();
    v.dialogs_suppressed = Error_DialogsSuppressed();
    g_views.push_back(v);
    Error_SetScriptExceptionsLive(true);
    // The first game leaves marks the next pass must not see.
    Runner_GameState().score = 500;
    Runner_GameState().lives = 3;
}

std::vector<uint8_t> game_file(uint32_t game_id, bool with_options) {
    datapack::DataFileWriter file;
    datapack::GeneralInfo general;
    general.project_name = "restart";
    general.game_id = game_id;
    general.window_width = 320;
    general.window_height = 200;
    datapack::write_general_chunk(file, general);
    file.add_chunk("PRBE").u32(game_id);  // before the options, so it sees the pass's start values
    if (with_options) {
        datapack::OptionsInfo options;
        options.flags = (1ull << 27) | (1ull << 9);  // collision compatibility on, no cursor
        options.window_colour = 0xFF0000;
        options.constants = {{"@@DrawColour", "0x123456"}};
        datapack::write_options_chunk(file, options);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(file.finish(&bytes, &error)) << error;
    return bytes;
}

class RestartLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Launch_ResetProcessState();
        g_views.clear();
        ReplaceChunkReader("PRBE", ChunkPass::Second, probe_reader);
        BuiltinRegistrars_Install(BuiltinRegistrar::Game, game_registrar);
    }
    void TearDown() override {
        BuiltinRegistrars_Install(BuiltinRegistrar::Game, nullptr);
        Launch_ResetProcessState();
    }
};

TEST_F(RestartLoopTest, ExitTargetRunsStartUpAgainWithNothingLeftOver) {
    ScratchDir dir("restart");
    runner_test::write_bytes(dir.file("first.win"), game_file(1111, true));
    runner_test::write_bytes(dir.file("second.win"), game_file(2222, false));

    Capture capture;
    EXPECT_EQ(Runner_RunPasses({"kilnary", "-game", dir.file("first.win"), "-exit", dir.file("second.win"),
                                "-headless", "-noaudio"}),
              0);
    EXPECT_TRUE(Capture::errors().empty()) << Capture::errors().front();

    ASSERT_EQ(g_views.size(), 2u);
    const PassView& a = g_views[0];
    const PassView& b = g_views[1];
    EXPECT_EQ(a.game_id, 1111u);
    EXPECT_EQ(b.game_id, 2222u);
    EXPECT_EQ(a.game_file, dir.file("first.win"));
    EXPECT_EQ(b.game_file, dir.file("second.win"));
    // The second pass parses only the command line the relaunch made.
    EXPECT_EQ(b.tokens, (std::vector<std::string>{"-game", dir.file("second.win")}));
    for (const PassView* v : {&a, &b}) {
        // Every pass starts from the start values, whatever the game before did.
        EXPECT_EQ(v->window_colour, 0xFF000000u);
        EXPECT_FALSE(v->collision_compatibility);
        EXPECT_EQ(v->draw_colour, 0xFF000000u);
        EXPECT_TRUE(v->show_cursor);
        EXPECT_EQ(v->score, 0);
        EXPECT_EQ(v->lives, -1);
        EXPECT_EQ(v->caption_score, "Score: '");
        // The built-ins were freed at shutdown, so registering them again is no clash.
        EXPECT_TRUE(v->registered);
        EXPECT_GE(v->builtin_count, 1);
        EXPECT_TRUE(v->main_thread);
        EXPECT_TRUE(v->have_error_form);
        EXPECT_FALSE(v->exceptions_live);
        EXPECT_TRUE(v->dialogs_suppressed);  // "-headless", kept from the first command line
    }
    // Each pass registers the same built-ins from an empty registry: none is left over.
    EXPECT_EQ(a.builtin_count, b.builtin_count);
    // The job manager is made once and kept.
    ASSERT_NE(a.jobs, nullptr);
    EXPECT_EQ(a.jobs, b.jobs);
    // Options kept from the first command line: still headless in the second pass.
    EXPECT_TRUE(Launch_Options().headless);
    EXPECT_FALSE(Launch_Options().no_audio);  // reset by the second parse

    // Each pass reached the end of start-up.
    EXPECT_TRUE(runner_test::lines_in_order(capture.main, {"Variable_Global_Init()", "PrepareGame()", "Run_Start",
                                                           "Variable_Global_Init()", "PrepareGame()", "Run_Start"}));
    // After the last pass the game data, the path and the built-ins are gone.
    EXPECT_EQ(GameData().data, nullptr);
    EXPECT_FALSE(Launch_GameFile().has_value());
    EXPECT_EQ(Builtin_Count(), 0);
    EXPECT_FALSE(Launch_RestartRequested());
}

TEST_F(RestartLoopTest, GameChangeDuringAPassStartsTheTargetNext) {
    ScratchDir dir("change");
    runner_test::write_bytes(dir.file("a.win"), game_file(1, true));
    runner_test::write_bytes(dir.file("b.win"), game_file(2, false));
    static std::string target;
    target = dir.file("b.win");
    RunnerHooks().run_start = [] {
        if (!Runner_GameChangePending() && g_views.size() == 1) Runner_RequestGameChange(target.c_str(), "");
    };
    Capture capture;
    EXPECT_EQ(Runner_RunPasses({"k", "-headless", "-game", dir.file("a.win")}), 0);
    RunnerHooks().run_start = nullptr;
    ASSERT_EQ(g_views.size(), 2u);
    EXPECT_EQ(g_views[1].game_id, 2u);
    EXPECT_EQ(g_views[1].tokens, (std::vector<std::string>{"-game", target}));
}

TEST_F(RestartLoopTest, NoGraphicsDeviceStopsStartUpAndThePassShutsDown) {
    ScratchDir dir("nodevice");
    runner_test::write_bytes(dir.file("g.win"), game_file(5, false));
    std::vector<std::string> boxes;
    gfx::Graphics_SetErrorBoxHook([&boxes](const std::string& text) { boxes.push_back(text); });
    gfx::Graphics_SetDeviceFactories({{true, [] { return std::unique_ptr<platform::gpu::IDevice>(); }}});
    static int parsed = 0;
    parsed = 0;
    RunnerHooks().launch_options_parsed = [](const LaunchOptions& o) { parsed += o.headless ? 1 : 0; };
    Capture capture;
    EXPECT_EQ(Runner_RunPasses({"k", "-headless", "-game", dir.file("g.win")}), 0);
    RunnerHooks().launch_options_parsed = nullptr;
    gfx::Graphics_SetDeviceFactories({});
    gfx::Graphics_SetErrorBoxHook(nullptr);
    EXPECT_EQ(parsed, 1);
    EXPECT_FALSE(boxes.empty());
    // The game data was never read past the first pass, and shutdown still ran.
    EXPECT_TRUE(g_views.empty());
    EXPECT_EQ(capture.main.find("Variable_Global_Init()"), std::string::npos) << capture.main;
    EXPECT_EQ(GameData().data, nullptr);
    EXPECT_EQ(Builtin_Count(), 0);
}

TEST_F(RestartLoopTest, NoGameFileInHeadlessModeEndsWithExitCodeOne) {
    Capture capture;
    EXPECT_EQ(Runner_RunPasses({"kilnary", "-headless"}), 1);
    EXPECT_TRUE(g_views.empty());
}

TEST_F(RestartLoopTest, UnreadableGameFileEndsWithExitCodeOne) {
    ScratchDir dir("unreadable");
    Capture capture;
    EXPECT_EQ(Runner_RunPasses({"kilnary", "-headless", "-game", dir.file("missing.win")}), 1);
    EXPECT_NE(capture.main.find("FAILED to load File " + dir.file("missing.win")), std::string::npos) << capture.main;
    EXPECT_NE(capture.debug.find("Unable to find game!!: " + dir.file("missing.win")), std::string::npos)
        << capture.debug;
}

TEST_F(RestartLoopTest, RelativeGamePathBecomesAFullPath) {
    ScratchDir dir("relative");
    runner_test::write_bytes(dir.file("g.win"), game_file(7, false));
    std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Capture capture;
    int32_t code = Runner_RunPasses({"k", "-headless", "-game", "./sub/../g.win"});
    std::filesystem::current_path(back);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(g_views.size(), 1u);
    EXPECT_EQ(g_views[0].game_file, dir.file("g.win"));
}

} // namespace
