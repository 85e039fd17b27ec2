// The command-line input log with real input (the tests run under xvfb-run): the typer fixture
// game records what xdotool types and clicks into its window with "-record", then a second
// run with "-playback" and no display replays it, and its events fire in the same frames.
// Skipped without a display or xdotool.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/game_process.h"

namespace {

using namespace game_process;

std::vector<std::string> typer_lines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("typer ", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(InputRecordOnADisplay, APlaybackRunSeesTheRecordedInputInTheSameFrames)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
    if (std::system("xdotool version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";

    const fs::path dir = fs::temp_directory_path() / ("kilnary_record_display_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string log = (dir / "typer.log").string();

    std::vector<std::string> recorded;
    {
        GameProcess game(KILNARY_TYPER_EXE, {"-record", log}, true);
        ASSERT_TRUE(wait_for(game, "typer ready")) << game.stdio();
        const std::string window = find_window("fixture_typer");
        ASSERT_FALSE(window.empty()) << game.stdio();
        ASSERT_FALSE(xdotool("windowfocus " + window).empty());
        pause_ms(200);
        xdotool("type --delay 120 ab");
        xdotool("mousemove --window " + window + " 45 45");
        pause_ms(100);
        xdotool("mousedown 1");
        pause_ms(150);
        xdotool("mouseup 1");
        pause_ms(100);
        for (int i = 0; i < 5 && game.out().find("typer text:") == std::string::npos; ++i) {
            xdotool("keydown Escape");
            pause_ms(100);
            xdotool("keyup Escape");
            if (wait_for(game, "typer text:", 2000)) break;
        }
        ASSERT_TRUE(game.wait()) << game.stdio();
        EXPECT_EQ(game.exit_code(), 0) << game.stdio();
        recorded = typer_lines(game.out());
        ASSERT_TRUE(in_order(game.out(), {"typer ready", "typer key press A", "typer key release B",
                                          "typer left click on it at 45 45", "typer text: [ab]"}))
            << game.out();
    }
    EXPECT_EQ(fs::file_size(log) % 5146, 0u);

    // No display and no input: everything comes from the log, Escape included.
    GameProcess replay(KILNARY_TYPER_EXE, {"-playback", log});
    ASSERT_TRUE(replay.wait()) << replay.stdio();
    EXPECT_EQ(replay.exit_code(), 0) << replay.stdio();
    EXPECT_EQ(typer_lines(replay.out()), recorded) << replay.out();
    fs::remove_all(dir);
}

}  // namespace
