// The game window on a display (the tests run under xvfb-run): the window fixture game runs in
// its own process; a resize from outside reaches window_get_width, and a close request (the
// window manager's WM_DELETE_WINDOW message) ends the game at once, in order, with exit code 0.
// Skipped without a display, xdotool or the X11 helper.
#include <gtest/gtest.h>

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

    // Once the helper has sent the request the game ends at once: its close line is on the
    // console within a second, and the process exits with code 0.
    ASSERT_EQ(std::system((std::string(KILNARY_X11_CLOSE_EXE) + " " + window).c_str()), 0);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_for(game, "###game_end###", 5000)) << game.out();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_LT(took.count(), 1000);
    ASSERT_TRUE(game.wait()) << game.stdio();
    // The libraries' own teardown follows; on a loaded machine it may take a few hundred ms.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    EXPECT_EQ(game.exit_code(), 0) << game.stdio();
    const std::string out = game.out();
    EXPECT_NE(out.find("###game_end###254\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("window timed out"), std::string::npos) << out;
#endif
}

}  // namespace
