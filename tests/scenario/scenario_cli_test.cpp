// The scenario runners on scenario files: kilnary-scenario (the default game's code) and the
// scenario fixture's runner, run as a user runs them; what they print and their exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/scenario/scenario_manifests.h"
#include "tests/support/source_tree.h"

namespace {

namespace fs = std::filesystem;

struct RunnerOutput {
    int exit_code = -1;
    std::string out;
};

class ScenarioCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kilnary_scenario_cli_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Writes a scenario file and runs it; the runner's output and its exit code.
    RunnerOutput run(const std::string& exe, const std::string& scenario, const std::string& options = "")
    {
        const fs::path file = m_dir / "scenario.json";
        std::ofstream(file) << scenario;
        const std::string command = "'" + exe + "' " + options + " '" + file.string() + "' 2>&1";
        RunnerOutput r;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return r;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
        const int status = ::pclose(pipe);
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    static std::string source(const std::string& relative)
    {
        return kilnary_test::SourceDir() + "/" + relative;
    }

    fs::path m_dir;
};

// A game without code: one empty room.
const std::string k_empty_game =
    R"({"manifest": {"game": {"name": "empty", "window_width": 32, "window_height": 32, "speed": 60},
                     "rooms": [{"index": 0, "name": "rmEmpty", "width": 32, "height": 32}]}})";

TEST_F(ScenarioCli, KilnaryScenarioRunsAFixtureAndReportsEachCheck)
{
    struct Case {
        const char* what;
        std::string timeline;
        int exit_code;
        std::vector<std::string> printed;  // lines the output must hold
    };
    const std::vector<Case> cases = {
        {"every check holds",
         R"([{"frame": 0, "global": "current_time", "expect": 0},
             {"frame": 3, "print": "three frames in"},
             {"frame": 60, "global": "current_time", "expect": 1000},
             {"frame": 60, "call": "string_upper", "args": ["deal"], "expect": "DEAL"},
             {"frame": 60, "set_global": "hits", "value": 4},
             {"frame": 61, "global": "hits", "expect": 4}])",
         0,
         {"frame 0: global current_time = 0: ok", "frame 3: three frames in",
          "frame 60: global current_time = 1000: ok", "frame 60: call string_upper(\"deal\") = \"DEAL\": ok",
          "frame 61: global hits = 4: ok", "scenario passed: 4 checks held"}},
        {"one wrong expect names its frame, what was expected and what came",
         R"([{"frame": 30, "global": "current_time", "expect": 1},
             {"frame": 40, "call": "string_upper", "args": ["x"], "expect": "Y"},
             {"frame": 45, "global": "current_time", "expect": 750}])",
         1,
         {"frame 30: global current_time: expected 1, got 500: FAILED",
          "frame 40: call string_upper(\"x\"): expected \"Y\", got \"X\": FAILED", "frame 45: global current_time = 750: ok",
          "scenario failed at frame 30: global current_time: expected 1, got 500"}},
        {"an unknown script reports its error and the run goes on",
         R"([{"frame": 2, "call": "no_such_script", "args": [1]},
             {"frame": 3, "global": "current_time", "expect": 50}])",
         0,
         {"frame 2: call no_such_script(1) = error: no function or script called no_such_script",
          "frame 3: global current_time = 50: ok", "scenario passed: 1 checks held"}},
        {"virtual pads from the timeline reach the gamepad built-ins",
         R"([{"frame": 1, "pad_attach": "Timeline Pad"},
             {"frame": 1, "joystick_attach": {"name": "Stick", "vendor": 1234, "product": 22, "axes": 2, "buttons": 3}},
             {"frame": 2, "pad_axis": {"pad": 0, "axis": "lefty", "value": 1}},
             {"frame": 2, "pad_button": {"pad": 0, "button": "y"}},
             {"frame": 2, "joystick_button": {"pad": 1, "button": 2, "down": true}},
             {"frame": 2, "call": "gamepad_axis_value", "args": [0, 32786], "expect": -1},
             {"frame": 2, "call": "gamepad_button_check", "args": [0, 32772], "expect": 1},
             {"frame": 2, "call": "gamepad_button_check", "args": [4, 2], "expect": 1},
             {"frame": 3, "pad_detach": 0},
             {"frame": 3, "call": "gamepad_is_connected", "args": [0], "expect": 0},
             {"frame": 4, "pad_button": {"pad": 7, "button": "a"}}])",
         1,
         {"frame 2: call gamepad_axis_value(0,32786) = -1: ok", "frame 2: call gamepad_button_check(0,32772) = 1: ok",
          "frame 2: call gamepad_button_check(4,2) = 1: ok", "frame 3: call gamepad_is_connected(0) = 0: ok",
          "scenario failed at frame 4: pad_button {\"pad\":7,\"button\":\"a\"}: expected a pad, got no such pad or input"}},
        {"an error expected to be a value fails",
         R"([{"frame": 1, "call": "no_such_script", "expect": 1}])",
         1,
         {"scenario failed at frame 1: call no_such_script(): expected 1, got error: no function or script called "
          "no_such_script"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunnerOutput r = run(KILNARY_SCENARIO_EXE, R"({"game": )" + k_empty_game + R"(, "seed": 7, "timeline": )" +
                                                    c.timeline + "}");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        for (const std::string& line : c.printed) EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
    }
}

TEST_F(ScenarioCli, BadScenariosAreRefusedWithTheReason)
{
    struct Case {
        const char* what;
        std::string scenario;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{\"game\": ", "cannot read the scenario"},
        {"no game", R"({"timeline": []})", "the scenario names no game"},
        {"an entry without a frame", R"({"game": )" + k_empty_game + R"(, "timeline": [{"print": "x"}]})",
         "timeline entry 1 needs a \"frame\" and one action"},
        {"an entry with two actions", R"({"game": )" + k_empty_game + R"(, "timeline": [{"frame": 1, "print": "x", "global": "y"}]})",
         "timeline entry 1 needs a \"frame\" and one action"},
        {"code the runner does not have", R"({"game": {"manifest": )" + fixture::k_clock + R"(}, "timeline": []})",
         "no code for: knl_Script_add_numbers knl_Script_fail_loudly knl_Object_oClock_Step_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunnerOutput r = run(KILNARY_SCENARIO_EXE, c.scenario);
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
    }
    const RunnerOutput usage = run(KILNARY_SCENARIO_EXE, "{}", "--no-such-option");
    EXPECT_EQ(usage.exit_code, 2) << usage.out;
    EXPECT_NE(usage.out.find("usage: "), std::string::npos) << usage.out;
}

// A timeline entry puts the pointer over a room point through view 0's camera.
TEST_F(ScenarioCli, ThePointerGoesToARoomPoint)
{
    const RunnerOutput r = run(KILNARY_SCENARIO_EXE, R"({"game": {"manifest": )" + fixture::k_viewed + R"(},
      "timeline": [{"frame": 2, "mouse_move_board": [24, 22]},
                   {"frame": 2, "global": "mouse_x", "expect": 24},
                   {"frame": 2, "global": "mouse_y", "expect": 22}]})");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("scenario passed: 2 checks held"), std::string::npos) << r.out;
}

// The fixture's runner: its game's log, input, audio and a screenshot against a reference.
TEST_F(ScenarioCli, AGameRunnerPrintsItsLogAndChecksItsPixels)
{
    const std::string reference = source("tests/golden/scenario/red_square.png");
    const std::string scenario = R"({"game": {"manifest": )" + fixture::k_square + R"(}, "pixels": true, "seed": 7,
      "timeline": [
        {"frame": 1, "screenshot": true, "reference": ")" + reference + R"(", "tolerance": 0},
        {"frame": 1, "pixel": [12, 10], "expect": "#ff0000"},
        {"frame": 1, "pixel": [2, 2]},
        {"frame": 2, "set_var": {"object": "oSquare", "name": "x"}, "value": 13},
        {"frame": 2, "screenshot": true, "reference": ")" + reference + R"(", "tolerance": 0, "max_pixels": 16},
        {"frame": 3, "screenshot": true, "reference": ")" + reference + R"("}]})";
    const RunnerOutput r = run(KILNARY_FIXTURE_SCENARIO_EXE, scenario, "--output '" + (m_dir / "out").string() + "'");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("frame 1: pixel 12,10 = #ff0000ff: ok\n"), std::string::npos) << r.out;
    // A pixel without an expectation is shown and checks nothing.
    EXPECT_NE(r.out.find("frame 1: pixel 2,2 = #0000ffff\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frame 2: screenshot against " + reference + ": 16 pixels differ by more than 0"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("scenario failed at frame 3: screenshot against " + reference +
                         ": expected at most 0 differing pixels, got 16 pixels differ"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::exists(m_dir / "out" / "red_square" / "diff.png"));
    EXPECT_TRUE(fs::exists(m_dir / "out" / "red_square" / "actual.png"));

    // The clock's log comes through, frame by frame; the audio calls too.
    const RunnerOutput clock = run(KILNARY_FIXTURE_SCENARIO_EXE,
                          R"({"game": {"manifest": )" + fixture::k_clock + R"(}, "seed": 7, "frames": 2})");
    EXPECT_EQ(clock.exit_code, 0) << clock.out;
    EXPECT_NE(clock.out.find("log: clock t=16 dt="), std::string::npos) << clock.out;
    EXPECT_NE(clock.out.find("log: clock t=33 dt="), std::string::npos) << clock.out;
    const RunnerOutput noise = run(KILNARY_FIXTURE_SCENARIO_EXE,
                          R"({"game": {"manifest": )" + fixture::k_noise + R"(}, "frames": 2})");
    EXPECT_NE(noise.out.find("audio: frame 1: audio_play_sound(0, 10, 0) = 400001\n"), std::string::npos) << noise.out;
}

}  // namespace
