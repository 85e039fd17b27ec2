// Real keyboard and mouse input on a display (the tests run under xvfb-run): the typer fixture
// game runs in its own process, xdotool types into its window and clicks it, and the game's
// console shows what its events saw. Skipped without a display or xdotool.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/app/game_process.h"

namespace {

using namespace game_process;

// The first line an xdotool command prints, without its line break; empty on failure.
std::string xdotool(const std::string& args)
{
    const std::string command = "xdotool " + args + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    char line[256] = {};
    const bool got = std::fgets(line, sizeof(line), pipe) != nullptr;
    const int status = ::pclose(pipe);
    if (status != 0 && !got) return "";
    std::string out = got ? line : "ok";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Waits until the main console holds text, at most `ms` milliseconds.
bool wait_for_ms(const GameProcess& game, const std::string& text, int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (game.out().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return game.out().find(text) != std::string::npos;
}

bool wait_for(const GameProcess& game, const std::string& text) { return wait_for_ms(game, text, 10000); }

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(InputOnADisplay, KeysTextAndClicksReachTheGamesEvents)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
    if (std::system("xdotool version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";

    GameProcess game(KILNARY_TYPER_EXE, {});
    ASSERT_TRUE(wait_for(game, "typer ready")) << game.stdio();
    // The window by its class, the runner's name (the game sets no caption).
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
        window = xdotool("search --onlyvisible --classname fixture_typer");
        if (window.empty()) pause_ms(50);
    }
    ASSERT_FALSE(window.empty()) << game.stdio();
    ASSERT_FALSE(xdotool("windowfocus " + window).empty());
    pause_ms(200);

    // Each key goes down and up; the game sees A pressed and B released, and the text.
    xdotool("type --delay 120 ab");
    // A left click held long enough to be seen pressed, on the instance at (40, 40)-(56, 56).
    xdotool("mousemove --window " + window + " 45 45");
    pause_ms(100);
    xdotool("mousedown 1");
    pause_ms(150);
    xdotool("mouseup 1");
    // A right click anywhere, still held when the game looks.
    xdotool("mousemove --window " + window + " 100 90");
    pause_ms(100);
    xdotool("mousedown 3");
    pause_ms(150);
    xdotool("mouseup 3");
    pause_ms(100);
    // Escape held across a few frames, sent again while the game still runs (a loaded machine
    // can be slow to deliver it).
    for (int i = 0; i < 5 && game.out().find("typer text:") == std::string::npos; ++i) {
        xdotool("keydown Escape");
        pause_ms(100);
        xdotool("keyup Escape");
        if (wait_for_ms(game, "typer text:", 2000)) break;
    }

    ASSERT_TRUE(game.wait()) << game.stdio();
    EXPECT_EQ(game.exit_code(), 0) << game.stdio();
    const std::string out = game.out();
    EXPECT_TRUE(in_order(out, {"typer ready", "typer key press A", "typer key release B",
                               "typer left click on it at 45 45", "typer right click at 100 90 held 1",
                               "typer text: [ab] last key 27"}))
        << out;
    EXPECT_EQ(out.find("typer timed out"), std::string::npos) << out;
}

}  // namespace
