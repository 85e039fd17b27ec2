// The platform rows in a game window on a display (the tests run under xvfb-run): the platform
// fixture game runs in its own process with a stand-in desktop opener first on PATH. The
// clipboard goes through the display and keeps characters beyond the basic plane, an empty text
// empties it; url_open hands the opener the URL as one argument and refuses one that would read
// as an option; video_draw without a video gives -1 and no surfaces; the language is the
// desktop's first preferred one. Skipped without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/game_process.h"

namespace {

using namespace game_process;
namespace fs = std::filesystem;

TEST(PlatformOnADisplay, ClipboardOpenerAndVideoAnswerInTheGame)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
    const fs::path bin = fs::temp_directory_path() / ("kilnary_opener_" + std::to_string(::getpid()));
    fs::remove_all(bin);
    fs::create_directories(bin);
    const fs::path opened = bin / "opened";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \""
                                    << opened.string() << "\"\n";
    ::chmod((bin / "xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    const std::string old_path = path != nullptr ? path : "";
    setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    // The desktop's locale list: SDL reads LANG (then LANGUAGE), where the environment alone
    // would be read from LC_ALL first.
    const char* all = std::getenv("LC_ALL");
    const std::string old_all = all != nullptr ? all : "";
    const char* lang = std::getenv("LANG");
    const std::string old_lang = lang != nullptr ? lang : "";
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);

    GameProcess game(KILNARY_PLATFORM_EXE, {}, true);
    setenv("PATH", old_path.c_str(), 1);
    if (all != nullptr) setenv("LC_ALL", old_all.c_str(), 1);
    else unsetenv("LC_ALL");
    if (lang != nullptr) setenv("LANG", old_lang.c_str(), 1);
    else unsetenv("LANG");
    const bool done = wait_for(game, "platform done");
    ASSERT_TRUE(game.wait()) << game.stdio();
    ASSERT_TRUE(done) << game.stdio() << game.out();
    const std::string out = game.out();
    // "a", U+1F600 and U+00E9 in UTF-8.
    EXPECT_NE(out.find("clipboard has 1 bytes 61f09f9880c3a9\n"), std::string::npos) << out;
    EXPECT_NE(out.find("clipboard emptied has 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("url opened 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("url refused 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("video -1 -1 -1\n"), std::string::npos) << out;
    // The desktop's first preferred locale wins over the environment's LC_ALL.
    EXPECT_NE(out.find("locale de DE\n"), std::string::npos) << out;
    // The opener may still be writing when the game has ended: give it a moment.
    for (int i = 0; i < 50 && read_text(opened).empty(); ++i) pause_ms(100);
    EXPECT_EQ(read_text(opened), "http://127.0.0.1/a b'c\n");
    fs::remove_all(bin);
}

}  // namespace
