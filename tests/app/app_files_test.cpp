// Files in the whole app: a datapack-built game run through the real start-up whose compiled
// Step event calls the file, ini and load_csv built-ins by name against a temporary
// XDG_DATA_HOME. It writes and reads text files in the save area, is refused a name that climbs
// out of it and a link that leads out, keeps its own options.ini beside the engine's, loads a
// table shipped beside the data file, leaves a read-write binary file as it was and a text file
// open at the end; start-up takes its pre-graphics options from the program directory's
// options.ini alone, with the command line first. Started from $HOME without XDG_DATA_HOME, the
// controls file lands once in ~/.local/share/<project>/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/timing.h"
#include "engine/io/file_sandbox.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "tests/app/app_fixture.h"

namespace {

namespace fs = std::filesystem;
using builtintest::Val;
using app_test::CallBuiltin;

constexpr const char* k_manifest = R"({
  "game": {"name": "filesgame", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oFiles", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmFiles", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oFiles", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

// What the Step event saw.
struct FilesRun {
    int frame = 0;
    int32_t sleep_margin = -1;
    double close_written = -1, escape_handle = 0, music = -1, link_written = -1, rename_over = -1;
    double exists_shipped = -1, first_byte = -1;
    std::vector<std::vector<std::string>> cells;
    std::string line1, line2, controls;
    std::vector<std::string> found;
};
FilesRun g_run;

Val call(CInstance* self, const char* name, std::vector<Val> args = {}) { return CallBuiltin(self, name, std::move(args)); }

void files_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    if (g_run.frame == 1) {
        g_run.sleep_margin = Timing_GetSleepMargin();
        const Val f = call(self, "file_text_open_write", {"scores.txt"});
        call(self, "file_text_write_string", {f, "top"});
        call(self, "file_text_writeln", {f});
        call(self, "file_text_write_real", {f, 1234567});
        g_run.close_written = call(self, "file_text_close", {f}).Num();
        g_run.escape_handle = call(self, "file_text_open_write", {"../../escape.txt"}).Num();
        const Val c = call(self, "file_text_open_write", {"controls.json"});
        call(self, "file_text_write_string", {c, "{\"jump\":32}"});
        call(self, "file_text_close", {c});

        call(self, "ini_open", {"options.ini"});
        g_run.music = call(self, "ini_read_real", {"options", "music", 1}).Num();
        call(self, "ini_write_real", {"options", "sound", 0.5});
        call(self, "ini_close");

        const Val grid = call(self, "load_csv", {"cards.csv"});
        const int w = int(call(self, "ds_grid_width", {grid}).Num());
        const int h = int(call(self, "ds_grid_height", {grid}).Num());
        for (int y = 0; y < h; ++y) {
            g_run.cells.emplace_back();
            for (int x = 0; x < w; ++x) g_run.cells.back().push_back(call(self, "ds_grid_get", {grid, x, y}).Text());
        }
        call(self, "ds_grid_destroy", {grid});

        const Val b = call(self, "file_bin_open", {"keep.bin", 2});
        g_run.first_byte = call(self, "file_bin_read_byte", {b}).Num();
        call(self, "file_bin_close", {b});

        const Val l = call(self, "file_text_open_write", {"out/x.txt"});
        call(self, "file_text_write_string", {l, "leak"});
        g_run.link_written = call(self, "file_text_close", {l}).Num();

        const Val open = call(self, "file_text_open_write", {"open_at_end.txt"});
        call(self, "file_text_write_string", {open, "left open"});
        g_run.exists_shipped = call(self, "file_exists", {"cards.csv"}).Num();
        g_run.rename_over = call(self, "file_rename", {"scores.txt", "keep.bin"}).Num();
    } else if (g_run.frame == 2) {
        const Val r = call(self, "file_text_open_read", {"scores.txt"});
        g_run.line1 = call(self, "file_text_read_string", {r}).Text();
        call(self, "file_text_readln", {r});
        g_run.line2 = call(self, "file_text_read_string", {r}).Text();
        call(self, "file_text_close", {r});
        const Val c = call(self, "file_text_open_read", {"controls.json"});
        g_run.controls = call(self, "file_text_read_string", {c}).Text();
        call(self, "file_text_close", {c});
        for (std::string n = call(self, "file_find_first", {"*.txt", 0}).Text(); !n.empty();
             n = call(self, "file_find_next").Text())
            g_run.found.push_back(n);
        call(self, "file_find_close");
        std::sort(g_run.found.begin(), g_run.found.end());
    } else {
        Game_RequestEnd();
    }
}

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class AppFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }

    void SetUp() override
    {
        g_run = FilesRun{};
        m_root = fs::temp_directory_path() / ("kilnary_app_files_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        m_game_dir = m_root / "game";
        fs::create_directories(m_game_dir);
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            m_env.push_back({name, value != nullptr ? value : "", value != nullptr});
        }
        m_cwd = fs::current_path();
        setenv("XDG_DATA_HOME", (m_root / "xdg").c_str(), 1);
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest, (m_game_dir / "game.win").string(),
                                 {{"knl_Object_oFiles_Step_0", app_test::Event(files_step)}}, &error))
            << error;
        // Shipped beside the data file: the engine's options and the game's table.
        write(m_game_dir / "options.ini", "[Windows]\r\nSleepMargin=-5\r\n");
        write(m_game_dir / "cards.csv", "name,text\r\n\r\n\"Wood, oak\",\"say \"\"hi\"\"\"\r\n\r\nStone,\n");
        DebugConsole().SetCapture(&m_console);
    }

    void TearDown() override
    {
        DebugConsole().SetCapture(nullptr);
        fs::current_path(m_cwd);
        FileSandbox_SetCurrentDirectory("");
        for (const Env& e : m_env) {
            if (e.was_set) setenv(e.name, e.value.c_str(), 1);
            else unsetenv(e.name);
        }
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    struct Env {
        const char* name;
        std::string value;
        bool was_set;
    };
    fs::path m_root, m_game_dir, m_cwd;
    std::vector<Env> m_env;
    std::string m_console;
    app_test::FixtureGame m_game;
};

TEST_F(AppFilesTest, ScriptsUseTheSandboxedFilesThroughTheRealStartUp)
{
    const fs::path area = m_root / "xdg" / "filesgame";
    // The save area already holds the game's own options (which name a library and a sleep
    // margin that the engine must not take from there), a binary file and a link that leads out.
    write(area / "options.ini", "[Windows]\r\nSleepMargin=99\r\nPreGraphicsInitFile=evil.so\r\n[options]\r\nmusic=0.25\r\n");
    write(area / "evil.so", "not a library");
    write(area / "keep.bin", std::string("\x01\x02\x03", 3));
    fs::create_directories(m_root / "outside");
    fs::create_directory_symlink(m_root / "outside", area / "out");

    ASSERT_EQ(m_game.Run(), 0);
    ASSERT_GE(g_run.frame, 3);

    // The engine's options came from beside the data file: -5 became 0.
    EXPECT_EQ(g_run.sleep_margin, 0);
    EXPECT_EQ(m_console.find("evil.so"), std::string::npos) << m_console;

    EXPECT_EQ(g_run.close_written, 1);
    EXPECT_EQ(read(area / "scores.txt"), "top\r\n1.23457e+06 ");
    EXPECT_EQ(g_run.line1, "top");
    EXPECT_EQ(g_run.line2, "1.23457e+06 ");
    EXPECT_EQ(g_run.escape_handle, -1);
    EXPECT_FALSE(fs::exists(m_root / "escape.txt"));
    EXPECT_NE(m_console.find("Error! not allowing file operation with filename '" + (m_root / "escape.txt").string() +
                             "'.\n"),
              std::string::npos);

    EXPECT_EQ(g_run.music, 0.25);
    EXPECT_EQ(read(area / "options.ini"), "[Windows]\r\nSleepMargin=\"99\"\r\nPreGraphicsInitFile=\"evil.so\"\r\n"
                                          "[options]\r\nmusic=\"0.25\"\r\nsound=\"0.500000\"\r\n");

    const std::vector<std::vector<std::string>> cells = {{"name", "text"}, {"Wood, oak", "say \"hi\""}, {"Stone", ""}};
    EXPECT_EQ(g_run.cells, cells);
    EXPECT_EQ(g_run.exists_shipped, 1);

    EXPECT_EQ(g_run.first_byte, 1);
    EXPECT_EQ(read(area / "keep.bin"), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(g_run.rename_over, 0);
    EXPECT_EQ(g_run.link_written, 0);
    EXPECT_TRUE(fs::is_empty(m_root / "outside"));
    // The text file the game left open was written back when it ended.
    EXPECT_EQ(read(area / "open_at_end.txt"), "left open");
    EXPECT_EQ(g_run.found, (std::vector<std::string>{"scores.txt"}));
}

TEST_F(AppFilesTest, TheCommandLinesSleepMarginWinsOverTheOptionsFile)
{
    m_game.Install();
    ASSERT_EQ(Runner_RunPasses({"kilnary", "-noerrors", "-sleepmargin", "3", "-game", m_game.path()}), 0);
    EXPECT_EQ(g_run.sleep_margin, 3);
}

TEST_F(AppFilesTest, StartedFromHomeWithoutXdgDataHomeTheFilesLandOnce)
{
    const fs::path home = m_root / "home";
    fs::create_directories(home);
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", home.c_str(), 1);
    fs::current_path(home);
    FileSandbox_SetCurrentDirectory("");  // the process's directory is read afresh: $HOME

    ASSERT_EQ(m_game.Run(), 0);
    const fs::path area = home / ".local" / "share" / "filesgame";
    EXPECT_EQ(read(area / "controls.json"), "{\"jump\":32}");
    EXPECT_EQ(g_run.controls, "{\"jump\":32}");
    EXPECT_EQ(read(area / "scores.txt"), "top\r\n1.23457e+06 ");
    EXPECT_FALSE(fs::exists(area / ".local"));
    // A name that climbs out of the save area is refused here too, not moved into it.
    EXPECT_EQ(g_run.escape_handle, -1);
    EXPECT_FALSE(fs::exists(home / ".local" / "escape.txt"));
    EXPECT_EQ(g_run.found, (std::vector<std::string>{"scores.txt"}));
}

}  // namespace
