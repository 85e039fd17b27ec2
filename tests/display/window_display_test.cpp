// The game window on a display (the tests run under xvfb-run): the window fixture game runs in
// its own process; a resize from outside reaches window_get_width, and a close request (the
// window manager's WM_DELETE_WINDOW message) ends the game at once, in order, with exit code 0.
// "At once" is counted in the game's frames, so the check holds in sanitizer builds too.
// Skipped without a display, xdotool or the X11 helper.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/app/game_process.h"

namespace {

using namespace game_process;

TEST(WindowOnADisplay, ResizeIsSeenAndACloseRequestEndsTheGame)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
    if (std::system("xdotool version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
#ifndef KILNARY_X11_CLOSE_EXE
    GTEST_SKIP() << "no X11 helper (libx11-dev)";
#else
    GameProcess game(KILNARY_WINDOW_EXE, {}, true);
    ASSERT_TRUE(wait_for(game, "window size 160 120")) << game.stdio() << game.out();
    const std::string window = find_window("fixture_window");
    ASSERT_FALSE(window.empty()) << game.stdio();

    // The size the window manager would give it; the game's next step sees it.
    ASSERT_FALSE(xdotool("windowsize " + window + " 300 200").empty());
    EXPECT_TRUE(wait_for(game, "window size 300 200")) << game.out();

    // Once the helper has sent the request the game ends at once: the request waits in the
    // game's X connection, and the next frame's message pump prints the close line and quits.
    // How soon is counted in the game's own steps, not in wall time, so a slow build (a
    // sanitizer's, a loaded machine's) runs the same check: a close seen late, a frame or more
    // after it arrived, would let many more steps run. The step lines already on the console
    // when the helper returns were run before the request could be seen.
    ASSERT_EQ(std::system((std::string(KILNARY_X11_CLOSE_EXE) + " " + window).c_str()), 0);
    const auto asked = std::chrono::steady_clock::now();
    const size_t before_close = game.out().size();
    ASSERT_TRUE(wait_for(game, "###game_end###", 5000)) << game.out();
    {
        const std::string out = game.out();
        const size_t end = out.find("###game_end###");
        ASSERT_NE(end, std::string::npos) << out;
        // The game may have ended before the console was read: then no step ran after it.
        const size_t from = std::min(before_close, end);
        const int steps_after = count_of(out.substr(from, end - from), "step ");
        EXPECT_LE(steps_after, 3) << "steps run after the close request was sent:\n" << out.substr(from);
    }
    // A hang on the way out is caught here; the libraries' own teardown follows the close line
    // and on a loaded machine may take a few hundred ms (a few seconds under a sanitizer, whose
    // leak check runs at exit).
    ASSERT_TRUE(game.wait()) << game.stdio();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5) * k_sanitizer_slowdown);
    EXPECT_EQ(game.exit_code(), 0) << game.stdio();
    const std::string out = game.out();
    EXPECT_NE(out.find("###game_end###254\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("window timed out"), std::string::npos) << out;
#endif
}

}  // namespace
