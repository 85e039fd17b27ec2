// The "Code Error" box on a display without a window manager (the tests run under xvfb-run):
// an uncaught stack overflow in the overflow fixture game lists a stack thousands of frames
// deep, yet the box must lie inside the screen, its buttons in reach, Copy must put the whole
// text where another program pastes it, and Escape (Abort) ends the game. Skipped without a
// display or xdotool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

#include "tests/app/game_process.h"

namespace {

using namespace game_process;

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
    std::string id;
};

// The place and size of the top-level window with this exact name, read through xwininfo's tree
// of the root window ("0x... "Name": ()  WxH+X+Y  +X+Y"); w is 0 when there is none.
Geometry window_named(const std::string& name)
{
    Geometry g;
    FILE* pipe = ::popen("xwininfo -root -tree 2>/dev/null", "r");
    if (pipe == nullptr) return g;
    char line[1024];
    const std::string key = "\"" + name + "\":";
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        const std::string text = line;
        const size_t at = text.find(key);
        if (at == std::string::npos) continue;
        const size_t paren = text.find(')', at);
        if (paren == std::string::npos) continue;
        if (std::sscanf(text.c_str() + paren + 1, " %dx%d+%d+%d", &g.w, &g.h, &g.x, &g.y) != 4) {
            g = Geometry{};
        } else {
            const size_t first = text.find_first_not_of(' ');
            g.id = text.substr(first, text.find(' ', first) - first);
        }
        break;
    }
    ::pclose(pipe);
    return g;
}

TEST(ErrorBoxOnADisplay, AStackOverflowBoxFitsTheScreenAndEscapeAborts)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
    if (std::system("xdotool version >/dev/null 2>&1") != 0 || std::system("xwininfo -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool or xwininfo";
    std::istringstream screen(xdotool("getdisplaygeometry"));
    int screen_w = 0, screen_h = 0;
    screen >> screen_w >> screen_h;
    ASSERT_GT(screen_w, 0);

    GameProcess game(KILNARY_OVERFLOW_EXE, {}, true);
    ASSERT_TRUE(wait_for(game, "diving")) << game.stdio() << game.out();
    // The box comes after the game has walked thousands of frames deep and formatted them all,
    // which on two busy cores has taken longer than ten seconds: wait by the clock, not by a
    // count of tries, whose own cost grows with the load.
    Geometry box;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60 * k_sanitizer_slowdown);
    while (box.w == 0 && std::chrono::steady_clock::now() < deadline) {
        box = window_named("Code Error");
        if (box.w == 0) pause_ms(50);
    }
    ASSERT_GT(box.w, 0) << "no \"Code Error\" box\n" << game.stdio();
    std::printf("error box: %dx%d at %d,%d on a %dx%d screen\n", box.w, box.h, box.x, box.y, screen_w, screen_h);
    EXPECT_GE(box.x, 0);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.x + box.w, screen_w) << box.w << "x" << box.h << "+" << box.x << "+" << box.y;
    EXPECT_LE(box.y + box.h, screen_h) << box.w << "x" << box.h << "+" << box.x << "+" << box.y;

    // Escape is the box's Abort: the game ends with the error's exit code.
    const std::string id = box.id;
    // For whoever looks at the box: the screen written where KILNARY_ERROR_BOX_SHOT names.
    if (const char* shot = std::getenv("KILNARY_ERROR_BOX_SHOT")) {
        EXPECT_EQ(std::system(("import -window root " + std::string(shot)).c_str()), 0);
    }
    for (int i = 0; i < 20 && window_named("Code Error").w != 0; ++i) {
        xdotool("key --window " + id + " Escape");
        pause_ms(100);
    }
    ASSERT_TRUE(game.wait()) << game.stdio();
    EXPECT_EQ(game.exit_code(), 1) << game.stdio();
    EXPECT_NE(game.out().find("Stack overflow detected - overflow_dive"), std::string::npos);
}

#ifdef KILNARY_X11_PASTE_EXE
// What a program pasting the clipboard gets, with the exit status of the paste helper; the
// helper waits at most `seconds` for the clipboard's owner to answer.
std::pair<int, std::string> paste(double seconds)
{
    const std::string command = std::string(KILNARY_X11_PASTE_EXE) + " " + std::to_string(seconds);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string text;
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) text.append(block, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Copy puts the whole text, every frame of the stack the box leaves out, where another program
// pastes it while the box is up again. The clipboard was SDL's, answered from the game's event
// loop, which stands still under the box: a program pasting waited for an answer that never came.
TEST(ErrorBoxOnADisplay, CopyPutsTheWholeTextWhereAnotherProgramPastesIt)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
    if (std::system("xdotool version >/dev/null 2>&1") != 0 || std::system("xwininfo -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool or xwininfo";
    GameProcess game(KILNARY_OVERFLOW_EXE, {}, true);
    ASSERT_TRUE(wait_for(game, "diving")) << game.stdio() << game.out();
    Geometry box;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60 * k_sanitizer_slowdown);
    while (box.w == 0 && std::chrono::steady_clock::now() < deadline) {
        box = window_named("Code Error");
        if (box.w == 0) pause_ms(50);
    }
    ASSERT_GT(box.w, 0) << "no \"Code Error\" box\n" << game.stdio();
    // The box's three buttons (Abort, Copy, Clear) stand centred in a row along its foot.
    xdotool("mousemove " + std::to_string(box.x + box.w / 2) + " " + std::to_string(box.y + box.h - 26) + " click 1");
    // Until the click has come through, no program owns the clipboard (status 2).
    std::pair<int, std::string> pasted{2, ""};
    for (int i = 0; i < 50 && pasted.first == 2; ++i) {
        pause_ms(100);
        pasted = paste(5.0 * k_sanitizer_slowdown);
    }
    ASSERT_EQ(pasted.first, 0) << "the paste got no text (3: the clipboard's owner never answered)";
    const std::string& text = pasted.second;
    EXPECT_NE(text.find("Stack overflow detected - overflow_dive"), std::string::npos) << text.substr(0, 2000);
    EXPECT_EQ(text.find("more lines (Copy puts"), std::string::npos);
    EXPECT_GT(count_of(text, "overflow_dive"), 4000) << text.size() << " bytes pasted";
    EXPECT_NE(text.find("knl_Object_oDiver_Step_0"), std::string::npos);

    // The box came back after Copy; Escape aborts it.
    for (int i = 0; i < 20 && window_named("Code Error").w != 0; ++i) {
        const Geometry again = window_named("Code Error");
        if (again.w != 0) xdotool("key --window " + again.id + " Escape");
        pause_ms(100);
    }
    ASSERT_TRUE(game.wait()) << game.stdio();
    EXPECT_EQ(game.exit_code(), 1) << game.stdio();
}
#endif

}  // namespace
