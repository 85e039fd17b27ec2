// The scenario harness on the scenario fixture's code: the fixed clock and seed, binding by
// name, access and calls by name, the environment, the audio output and its tap, and the end of a game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/app/app.h"
#include "engine/runner/frame.h"
#include "engine/runner/save_area.h"
#include "engine/runner/window.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_rows.h"
#include "knl_functions.h"
#include "platform/window/headless/headless_window.h"
#include "tests/scenario/scenario_manifests.h"
#include "tests/scenario/scenario_test_support.h"
#include "tests/support/scenario/scenario.h"

namespace {

namespace fs = std::filesystem;
using scenario::Options;
using scenario::Scenario;

using fixture::game;
using fixture::lines_starting;

TEST(ScenarioClock, SixtyFramesAddOneSecondInExactSteps)
{
    Options o = game(fixture::k_clock);
    o.seed = 7;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    EXPECT_EQ(s.global("current_time").value.real(), 0);
    // 1000/60 ms a frame: 16,667, 16,667, 16,666 microseconds, without sleeping.
    const std::vector<double> deltas = {16667, 16667, 16666, 16667, 16667, 16666};
    for (size_t i = 0; i < deltas.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(s.step(), 1);
        EXPECT_EQ(Frame_Timing().frame_delta, deltas[i]);
    }
    ASSERT_EQ(s.step(54), 54);
    EXPECT_EQ(s.frame(), 60);
    EXPECT_EQ(s.global("current_time").value.real(), 1000);
    // The date is the fixed start, moved on by the clock: one second.
    EXPECT_DOUBLE_EQ(s.call("date_current_datetime").value.real(), (1704067200.0 + 1) / 86400.0 + 25569.0);
    // The Step event read the clock through current_time each frame.
    const std::vector<std::string> clock = lines_starting(s.log(), "clock ");
    ASSERT_EQ(clock.size(), 60u);
    EXPECT_EQ(clock[0].substr(0, 14), "clock t=16 dt=");
    EXPECT_EQ(clock[59].substr(0, 16), "clock t=1000 dt=");
}

// Two runs with one seed log the same numbers and dates; another seed draws others.
TEST(ScenarioClock, RunsWithOneSeedAreTheSame)
{
    struct Run {
        std::vector<std::string> log;
        double date = 0;
        double after_randomize = 0;
    };
    const auto run = [](uint32_t seed) {
        Options o = game(fixture::k_clock);
        o.seed = seed;
        Scenario s(o);
        EXPECT_TRUE(s.started()) << s.error();
        s.step(30);
        Run r{lines_starting(s.log(), "clock "), s.call("date_current_datetime").value.real()};
        // A game that reseeds from the clock still repeats itself under one seed.
        EXPECT_TRUE(s.call("randomize").ok);
        r.after_randomize = s.call("random", {knl::Value(1e9)}).value.real();
        return r;
    };
    const Run a = run(7), b = run(7), c = run(8);
    ASSERT_EQ(a.log.size(), 30u);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.after_randomize, b.after_randomize);
    EXPECT_NE(a.log, c.log);
    EXPECT_NE(a.after_randomize, c.after_randomize);
}

TEST(ScenarioBinding, EveryFunctionTheManifestNamesMustBeBound)
{
    struct Case {
        const char* what;
        std::string manifest;
        bool with_table;
        std::vector<CompiledFunctionRow> rows;
        const char* error;  // a part of the error; null when the game starts
    };
    // A row of the test's own that wins over the table's.
    static int own_steps = 0;
    const KnlFunction own_step = reinterpret_cast<KnlFunction>(+[](CInstance*, CInstance*) { ++own_steps; });
    const std::vector<Case> cases = {
        {"the table binds the clock", fixture::k_clock, true, {}, nullptr},
        {"without the table the scripts and the clock's Step are unbound", fixture::k_clock, false, {},
         "no code for: knl_Script_add_numbers knl_Script_fail_loudly knl_Object_oClock_Step_0"},
        {"rows of the test's own bind them", fixture::k_clock, false,
         {{"knl_Object_oClock_Step_0", own_step}, {"knl_Script_add_numbers", k_knl_functions[0].function},
          {"knl_Script_fail_loudly", k_knl_functions[1].function}},
         nullptr},
        {"a row for a function the game does not name", fixture::k_clock, true, {{"knl_Object_oGhost_Step_0", own_step}},
         "does not name: knl_Object_oGhost_Step_0"},
        {"an event no fixture code defines", fixture::k_unknown_event, true, {}, "no code for: knl_Object_oClock_Draw_0"},
        {"a broken manifest", "{\"game\": ", true, {}, "the manifest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options o = game(c.manifest);
        if (!c.with_table) o.game = nullptr;
        o.rows = c.rows;
        own_steps = 0;
        Scenario s(o);
        if (c.error == nullptr) {
            ASSERT_TRUE(s.started()) << s.error();
            EXPECT_EQ(s.step(3), 3);
        } else {
            EXPECT_FALSE(s.started());
            EXPECT_NE(s.error().find(c.error), std::string::npos) << s.error();
        }
    }
    // The own row ran instead of the table's (which would have logged).
    Options o = game(fixture::k_clock);
    o.rows = {{"knl_Object_oClock_Step_0", own_step}};
    own_steps = 0;
    Scenario s(o);
    s.step(4);
    EXPECT_EQ(own_steps, 4);
    EXPECT_TRUE(lines_starting(s.log(), "clock ").empty());
}

TEST(ScenarioBinding, NoGameOrTwoGamesAreRefused)
{
    Options none;
    Scenario s(none);
    EXPECT_FALSE(s.started());
    EXPECT_NE(s.error().find("name the game once"), std::string::npos);
}

TEST(ScenarioAccess, GlobalsVariablesAndCallsByName)
{
    Scenario s(game(fixture::k_clock));
    ASSERT_TRUE(s.started()) << s.error();
    s.step();

    // Globals, a built-in one included.
    EXPECT_TRUE(s.set_global("hits", knl::Value(3)).ok);
    EXPECT_EQ(s.global("hits").value.real(), 3);
    EXPECT_TRUE(s.set_global("score", knl::Value(250)).ok);
    EXPECT_EQ(s.global("score").value.real(), 250);
    EXPECT_EQ(s.call("variable_global_get", {knl::Value("hits")}).value.real(), 3);

    // An instance's variables, by its object's name and by its id.
    EXPECT_TRUE(s.set_var("oClock", "x", knl::Value(12)).ok);
    EXPECT_EQ(s.var("oClock", "x").value.real(), 12);
    const double id = s.var("oClock", "id").value.real();
    EXPECT_GE(id, 100000);
    EXPECT_TRUE(s.set_var(id, "speed_hint", knl::Value("fast")).ok);
    EXPECT_EQ(s.var(id, "speed_hint").value.text(), "fast");
    EXPECT_EQ(s.var("oClock", "speed_hint").value.text(), "fast");
    EXPECT_FALSE(s.var("oNobody", "x").ok);
    EXPECT_EQ(s.var("oNobody", "x").error, "no object called oNobody");

    // Scripts (plain and compiled names) and built-ins; errors come back as text, the game runs on.
    struct Call {
        std::string name;
        std::vector<knl::Value> args;
        bool ok;
        std::string text;  // the value's text, or a part of the error
    };
    const std::vector<Call> calls = {
        {"add_numbers", {knl::Value(2), knl::Value(3)}, true, "5"},
        {"knl_Script_add_numbers", {knl::Value("a"), knl::Value("b")}, true, "ab"},
        {"string_upper", {knl::Value("deal")}, true, "DEAL"},
        {"fail_loudly", {}, false, "boom"},
        {"no_such_script", {}, false, "no function or script called no_such_script"},
    };
    // Twice over: the second time the names are known.
    for (int round = 0; round < 2; ++round)
        for (const Call& c : calls) {
            SCOPED_TRACE(c.name + " in round " + std::to_string(round));
            const scenario::Answer a = s.call(c.name, c.args);
            EXPECT_EQ(a.ok, c.ok) << a.text();
            if (c.ok) EXPECT_EQ(a.value.text(), c.text);
            else EXPECT_NE(a.error.find(c.text), std::string::npos) << a.error;
        }
    EXPECT_TRUE(s.running());
    EXPECT_EQ(s.step(2), 2);
}

// A script that calls a built-in which raises an error: it catches the first, and the second
// should end it before it counts.
knl::Fn array_get{"array_get"};
int g_went_on = 0;
std::string g_caught;
RValue& raising_script(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv)
{
    knl::Frame f("fail_loudly", self, other, result, argc, argv);
    try {
        array_get(5, 0);
    } catch (const knl::Thrown& e) {
        g_caught = e.Message();
    }
    array_get(5, 0);
    ++g_went_on;
    return f.ret(1);
}

// An error a built-in raises throws in the harness as in a player's game: the script that
// called the built-in goes no further, its catch takes the error, and the call answers it.
TEST(ScenarioAccess, AnErrorABuiltInRaisesStopsTheScriptThatCalledIt)
{
    Options o = game(fixture::k_clock);
    o.rows = {{"knl_Script_fail_loudly", reinterpret_cast<KnlFunction>(&raising_script)}};
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    g_went_on = 0;
    g_caught.clear();
    const scenario::Answer a = s.call("fail_loudly");
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("array_get :: argument 0 is not an array"), std::string::npos) << a.error;
    EXPECT_NE(g_caught.find("array_get :: argument 0 is not an array"), std::string::npos) << g_caught;
    EXPECT_EQ(g_went_on, 0) << "the script went on past the error";
    // The built-in called by name answers the error too, and the game runs on.
    const scenario::Answer direct = s.call("array_get", {knl::Value(5), knl::Value(0)});
    EXPECT_FALSE(direct.ok);
    EXPECT_NE(direct.error.find("is not an array"), std::string::npos) << direct.error;
    EXPECT_EQ(s.step(2), 2);
}

TEST(ScenarioAccess, NothingIsReadOnceTheGameHasEnded)
{
    Scenario s(game(fixture::k_clock));
    ASSERT_TRUE(s.started()) << s.error();
    s.step(2);
    EXPECT_TRUE(s.call("game_end").ok);
    EXPECT_EQ(s.step(5), 1);  // the frame in which the game ends
    EXPECT_FALSE(s.running());
    EXPECT_EQ(s.step(), 0);
    EXPECT_EQ(s.global("score").error, "the game is not running");
    EXPECT_EQ(s.call("add_numbers").error, "the game is not running");
}

// An error no script catches ends the game as it ends the process in a player's run: the pass
// ends, the test goes on, the report is in the log.
TEST(ScenarioAccess, AnUncaughtErrorInAFrameEndsTheGameNotTheTest)
{
    static int steps = 0;
    const KnlFunction throwing = reinterpret_cast<KnlFunction>(+[](CInstance*, CInstance*) {
        if (++steps == 2) knl::Throw(knl::Value("the deck is empty"));
    });
    Options o = game(fixture::k_clock);
    o.rows = {{"knl_Object_oClock_Step_0", throwing}};
    steps = 0;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    EXPECT_EQ(s.step(5), 2);
    EXPECT_FALSE(s.running());
    EXPECT_NE(s.exit_code(), 0);
    bool reported = false;
    for (const std::string& line : s.log()) reported = reported || line.find("the deck is empty") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(ScenarioEnvironment, TheSaveAreaIsATemporaryDataHomeRemovedAfterwards)
{
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string saved = before ? before : "";
    std::string home, area;
    {
        Options o = game(fixture::k_clock);
        o.files = {{"tables/stats.csv", "a,b\n1,2\n"}};
        Scenario s(o);
        ASSERT_TRUE(s.started()) << s.error();
        home = s.data_home();
        ASSERT_TRUE(fs::is_directory(home));
        EXPECT_EQ(std::string(std::getenv("XDG_DATA_HOME")), home);
        // The game's save area lies under it; the game's files lie beside its data file.
        area = SaveArea_Directory("scenario_fixture");
        EXPECT_EQ(area.rfind(home + "/", 0), 0u) << area;
        EXPECT_TRUE(fs::exists(s.game_directory() + "/tables/stats.csv"));
        EXPECT_TRUE(fs::exists(s.game_directory() + "/data.win"));
        const scenario::Answer f = s.call("file_text_open_write", {knl::Value("a.txt")});
        ASSERT_TRUE(f.ok) << f.error;
        ASSERT_TRUE(s.call("file_text_write_string", {f.value, knl::Value("kept")}).ok);
        ASSERT_TRUE(s.call("file_text_close", {f.value}).ok);
        std::string kept;
        std::getline(std::ifstream(area + "a.txt"), kept);
        EXPECT_EQ(kept, "kept") << area;
    }
    EXPECT_FALSE(fs::exists(home));
    const char* after = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(after ? std::string(after) : std::string(), saved);
    if (const char* real_home = std::getenv("HOME")) {
        EXPECT_FALSE(fs::exists(std::string(real_home) + "/.local/share/scenario_fixture/a.txt"));
    }
}

TEST(ScenarioEnvironment, FocusAndTheVirtualDisplay)
{
    Options o = game(fixture::k_clock);
    o.display_width = 1280;
    o.display_height = 720;
    o.focused = false;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    EXPECT_FALSE(Window_Record().display.has_focus);
    EXPECT_EQ(s.call("window_has_focus").value.real(), 0);
    EXPECT_EQ(s.call("display_get_width").value.real(), 1280);
    EXPECT_EQ(s.call("display_get_height").value.real(), 720);
    s.set_focus(true);
    s.step();
    EXPECT_TRUE(Window_Record().display.has_focus);
    EXPECT_EQ(s.call("window_has_focus").value.real(), 1);
}

// The game's sounds play into an output the harness mixes frame by frame: what plays follows
// the scenario's clock, whatever the wall clock does, and the calls that change it are logged.
TEST(ScenarioAudio, SoundsPlayByTheFrameClockAndTheTapLogsWhatChanges)
{
    Scenario s(game(fixture::k_noise));
    ASSERT_TRUE(s.started()) << s.error();
    s.step(20);
    // Frame 1 played the half-second beep, frame 2 the looping hum.
    ASSERT_EQ(s.audio_log().size(), 2u);
    // Voice handles are never reused in a process: an earlier game here took the first ones.
    const std::string first = s.audio_log()[0].text();
    const double beep = std::stod(first.substr(first.rfind("= ") + 2)), hum = beep + 1;
    EXPECT_GT(beep, 400000);
    const auto handle = [](double id) { return std::to_string(int64_t(id)); };
    EXPECT_EQ(first, "frame 1: audio_play_sound(0, 10, 0) = " + handle(beep));
    EXPECT_EQ(s.audio_log()[1].text(), "frame 2: audio_play_sound(1, 5, 1) = " + handle(hum));
    struct Ask {
        int frame;
        double id;
        bool playing;
    };
    // The beep (0.5 s: 30 frames of output from frame 1) ends in frame 30; the hum loops on.
    for (const Ask& a : std::vector<Ask>{{20, beep, true}, {20, 0, true}, {29, beep, true}, {31, beep, false},
                                         {31, 0, false}, {31, hum, true}, {31, 1, true}, {90, hum, true}}) {
        SCOPED_TRACE(std::to_string(a.frame) + " " + std::to_string(a.id));
        s.step(a.frame - s.frame());
        EXPECT_EQ(s.call("audio_is_playing", {knl::Value(a.id)}).value.truthy(), a.playing);
    }
    EXPECT_NEAR(s.call("audio_sound_length", {knl::Value(0)}).value.real(), 0.5, 1e-3);
    EXPECT_TRUE(s.call("audio_stop_sound", {knl::Value(1)}).ok);
    EXPECT_EQ(s.audio_log().back().text(), "frame 90: audio_stop_sound(1)");
    s.step();
    EXPECT_FALSE(s.call("audio_is_playing", {knl::Value(hum)}).value.truthy());
    // Queries are not logged.
    EXPECT_EQ(s.audio_log().size(), 3u);
}

TEST(ScenarioAudio, TheTapIsTakenBackAfterTheRun)
{
    App_Install();
    const BuiltinRegistrarFn registrar = BuiltinRegistrars_Installed(BuiltinRegistrar::Sound);
    ASSERT_NE(registrar, nullptr);
    // A run's start-up has the sound area supply its functions.
    { Scenario s(game(fixture::k_noise)); }
    const BuiltinFn engine = Builtin_Supplied("audio_play_sound");
    ASSERT_NE(engine, nullptr);
    {
        Scenario s(game(fixture::k_noise));
        ASSERT_TRUE(s.started()) << s.error();
        EXPECT_NE(Builtin_Supplied("audio_play_sound"), engine);
    }
    EXPECT_EQ(Builtin_Supplied("audio_play_sound"), engine);
    EXPECT_EQ(BuiltinRegistrars_Installed(BuiltinRegistrar::Sound), registrar);
    // Another run taps the engine's function again, not the last run's tap.
    Scenario s(game(fixture::k_noise));
    ASSERT_TRUE(s.started()) << s.error();
    s.step(2);
    ASSERT_EQ(s.audio_log().size(), 2u);
    EXPECT_EQ(s.audio_log()[0].call, "audio_play_sound");
    const double handle = std::stod(s.audio_log()[0].result);
    EXPECT_TRUE(s.call("audio_is_playing", {knl::Value(handle)}).value.truthy()) << handle;
}

// Wallpaper mode's desktop mouse: once the game's subscriptions ask for "desktop_mouse", the
// pointer's moves on the desktop (no message to the window) reach the game as its mouse, from
// the window's origin; asked no longer, they stop.
TEST(ScenarioWallpaper, TheDesktopMouseSubscriptionHandsTheDesktopPointerToTheGame)
{
    Options o = game(fixture::k_clock);
    o.arguments = {"-wallpaper"};
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    const auto mouse = [&s] {
        return std::to_string(int(s.call("window_mouse_get_x").value.real())) + "," +
               std::to_string(int(s.call("window_mouse_get_y").value.real()));
    };
    const auto subscribe = [&s](std::vector<knl::Value> names) {
        knl::Value list = knl::Array({});
        for (size_t i = 0; i < names.size(); ++i) list[int(i)] = names[i];
        ASSERT_TRUE(s.call("wallpaper_set_subscriptions", {list}).ok);
    };
    // The window covers the display from its origin (0, 0) in wallpaper mode.
    s.window_system().MoveDesktopMouse(40, 30);
    s.step();
    const std::string before = mouse();
    subscribe({knl::Value("clock"), knl::Value("desktop_mouse")});
    s.step();
    EXPECT_EQ(mouse(), "40,30") << "before: " << before;
    s.window_system().MoveDesktopMouse(300, 200);
    s.step();
    EXPECT_EQ(mouse(), "300,200");
    EXPECT_EQ(fixture::lines_starting(s.log(), "#######!!!!!####### Hooking Mouse Input").size(), 1u);
    subscribe({knl::Value("clock")});
    s.window_system().MoveDesktopMouse(5, 6);
    s.step();
    EXPECT_EQ(mouse(), "300,200");
    EXPECT_EQ(before, "0,0");
}

// Without pixels the game draws on the null graphics device, whose programs declare no vertex
// inputs: every draw still goes through, with nothing on the debug console about its layout.
TEST(ScenarioEnvironment, TheNullGraphicsDeviceDrawsWithoutLayoutFailures)
{
    Scenario s(game(fixture::k_square));
    ASSERT_TRUE(s.started()) << s.error();
    EXPECT_EQ(s.step(5), 5);
    for (const std::string& line : s.debug_log()) {
        EXPECT_EQ(line.find("invalid input layout"), std::string::npos) << line;
        EXPECT_EQ(line.find("Could not generate input layout"), std::string::npos) << line;
    }
}

// A start that fails before its window opens ends while the built-in images it asked for may
// still be drawn on their own thread (a fresh process draws them from the first start on); the
// next start in the same process records them again and runs on them.
TEST(ScenarioLifetime, AStartAfterOneThatFailedEarlyRuns)
{
    const fs::path bad = fs::temp_directory_path() / ("kilnary_not_a_game_" + std::to_string(::getpid()) + ".win");
    std::ofstream(bad, std::ios::binary) << "not a data file";
    {
        Options o;
        o.data_file = bad.string();
        Scenario failed(o);
        EXPECT_FALSE(failed.started());
        EXPECT_NE(failed.error().find("Failed to load the game"), std::string::npos) << failed.error();
    }
    fs::remove(bad);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        Scenario s(game(fixture::k_clock));
        ASSERT_TRUE(s.started()) << s.error();
        EXPECT_EQ(s.step(10), 10);
        EXPECT_EQ(lines_starting(s.log(), "clock ").size(), 10u);
    }
}

TEST(ScenarioLifetime, OneScenarioAtATime)
{
    Scenario first(game(fixture::k_clock));
    ASSERT_TRUE(first.started()) << first.error();
    Scenario second(game(fixture::k_clock));
    EXPECT_FALSE(second.started());
    EXPECT_NE(second.error().find("another scenario"), std::string::npos);
    EXPECT_EQ(first.step(2), 2);
}

}  // namespace
