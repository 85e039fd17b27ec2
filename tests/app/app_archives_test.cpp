// Background saves, loads and zip archives in the whole app: a datapack-built game run through
// the real start-up (job workers and all) whose compiled Step event calls the asynchronous
// buffer and zip built-ins by name, and whose Save-Load event (other event 72) reads
// `async_load`. Each request's event arrives with the id the built-in answered; the files land
// in the save area under a temporary XDG_DATA_HOME, an archive the game made reads back with
// libzip, and an archive shipped beside the data file unpacks only its safe entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/object/room_commands.h"
#include "engine/script/builtin_variables.h"
#include "tests/app/app_fixture.h"
#include "tests/io/zip_archives.h"

namespace {

namespace fs = std::filesystem;
using builtintest::Val;
using app_test::CallBuiltin;

constexpr const char* k_manifest = R"({
  "game": {"name": "archivegame", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oArchive",
               "events": [{"event": "Step", "number": 0}, {"event": "Other", "number": 72}]}],
  "rooms": [{"index": 0, "name": "rmArchive", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oArchive", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

struct Seen {
    int frame;
    double status, error;
};

// What the game did and saw.
struct ArchiveRun {
    int frame = 0;
    double save_id = -1, group_id = -1, zip_id = -1, unzip_async_id = -1, load_id = -1, in_group = 0;
    double unzip_count = -1;
    Val load_buffer;
    double loaded_size = -1;
    std::vector<double> loaded_bytes;
    std::map<double, Seen> events;
};
ArchiveRun g_run;

Val call(CInstance* self, const char* name, std::vector<Val> args = {}) { return CallBuiltin(self, name, std::move(args)); }

void archive_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    if (g_run.frame == 1) {
        const Val b = call(self, "buffer_create", {10, 1, 1});
        for (int i = 0; i < 10; ++i) call(self, "buffer_write", {b, 1, 100 + i});
        g_run.save_id = call(self, "buffer_save_async", {b, "progress.bin", 4, -1}).Num();

        call(self, "buffer_async_group_begin", {"save1"});
        g_run.in_group = call(self, "buffer_save_async", {b, "a.bin", 0, 2}).Num();
        call(self, "buffer_save_async", {b, "b.bin", 8, -1});
        g_run.group_id = call(self, "buffer_async_group_end").Num();
        call(self, "buffer_delete", {b});

        const Val zip = call(self, "zip_create", {5});
        call(self, "zip_add_file", {zip, "cards/a.txt", "a.txt"});
        call(self, "zip_add_file", {zip, "b.txt", "b.txt"});
        g_run.zip_id = call(self, "zip_save", {zip, "made/pack.zip"}).Num();

        g_run.unzip_count = call(self, "zip_unzip", {"shipped.zip", "unpacked"}).Num();
        g_run.unzip_async_id = call(self, "zip_unzip_async", {"shipped.zip", "unpacked_async"}).Num();
    }
    const bool all = g_run.events.size() >= 5;
    if (all || g_run.frame > 600) Game_RequestEnd();
}

double map_value(CInstance* self, const Val& map, const char* key)
{
    const Val v = call(self, "ds_map_find_value", {map, key});
    return v.v.Is(RValueKind::Undefined) ? -1000 : v.Num();
}

void archive_save_load(CInstance* self, CInstance*)
{
    Val map;
    BuiltinVar_Get(self, BuiltinVar_Find("async_load"), -1, &map.v);
    const double id = map_value(self, map, "id");
    g_run.events[id] = {g_run.frame, map_value(self, map, "status"), map_value(self, map, "error")};
    if (id == g_run.save_id) {
        // The saved file is there now: load it back at offset 10 of a 20-byte grow buffer.
        const Val b = call(self, "buffer_create", {20, 1, 1});
        g_run.load_buffer = b;
        g_run.load_id = call(self, "buffer_load_async", {b, "progress.bin", 10, -1}).Num();
    } else if (id == g_run.load_id) {
        const Val b = g_run.load_buffer;
        g_run.loaded_size = call(self, "buffer_get_size", {b}).Num();
        for (int i = 10; i < 16; ++i) {
            const Val byte = call(self, "buffer_peek", {b, i, 1});
            g_run.loaded_bytes.push_back(value_as_real(&byte.v));
        }
        call(self, "buffer_delete", {b});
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

std::vector<std::string> files_under(const fs::path& root)
{
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

class AppArchivesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }

    void SetUp() override
    {
        g_run = ArchiveRun{};
        m_root = fs::temp_directory_path() / ("kilnary_app_archives_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "game");
        const char* xdg = std::getenv("XDG_DATA_HOME");
        m_xdg = xdg != nullptr ? xdg : "";
        m_had_xdg = xdg != nullptr;
        setenv("XDG_DATA_HOME", (m_root / "xdg").c_str(), 1);
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest, (m_root / "game" / "game.win").string(),
                                 {{"knl_Object_oArchive_Step_0", app_test::Event(archive_step)},
                                  {"knl_Object_oArchive_Other_72", app_test::Event(archive_save_load)}},
                                 &error))
            << error;
    }

    void TearDown() override
    {
        if (m_had_xdg) setenv("XDG_DATA_HOME", m_xdg.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    fs::path m_root;
    std::string m_xdg;
    bool m_had_xdg = false;
    app_test::FixtureGame m_game;
};

TEST_F(AppArchivesTest, BackgroundSavesLoadsAndArchivesReachTheGamesSaveLoadEvent)
{
    const fs::path area = m_root / "xdg" / "archivegame";
    write(area / "a.txt", "alpha");
    write(area / "b.txt", "beta");
    write(m_root / "game" / "shipped.zip",
          ziptest::MakeArchive({{"../escape", "no"}, {"ok/f", "fine"}, {"link", "/etc/passwd", true}, {"/abs", "no"}}));

    ASSERT_EQ(m_game.Run(), 0);

    // Every request's event arrived with the id its built-in answered, after the frame that
    // asked for it.
    ASSERT_EQ(g_run.events.size(), 5u) << "frames: " << g_run.frame;
    EXPECT_LT(g_run.frame, 60);
    for (double id : {g_run.save_id, g_run.group_id, g_run.zip_id, g_run.unzip_async_id, g_run.load_id}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(g_run.events.count(id), 1u);
        EXPECT_GE(g_run.events[id].frame, 1);
    }
    EXPECT_EQ(g_run.in_group, -1);
    const auto status = [](double id) { return g_run.events[id].status; };
    EXPECT_EQ(status(g_run.save_id), 1);
    EXPECT_EQ(g_run.events[g_run.save_id].error, 0);
    EXPECT_EQ(status(g_run.group_id), 1);
    EXPECT_EQ(status(g_run.load_id), 1);
    EXPECT_EQ(status(g_run.zip_id), 0);
    EXPECT_EQ(status(g_run.unzip_async_id), 0);

    EXPECT_EQ(read(area / "default" / "progress.bin"), "hijklm");
    EXPECT_EQ(read(area / "save1" / "a.bin"), "de");
    EXPECT_EQ(read(area / "save1" / "b.bin"), "lm");

    // The load filled its buffer from offset 10 and gave it back before the event, which
    // deleted it.
    EXPECT_EQ(g_run.loaded_size, 20);
    EXPECT_EQ(g_run.loaded_bytes, (std::vector<double>{104, 105, 106, 107, 108, 109}));

    EXPECT_EQ(ziptest::ReadArchive((area / "made" / "pack.zip").string()),
              (ziptest::Entries{{"cards/a.txt", "alpha"}, {"b.txt", "beta"}}));

    EXPECT_EQ(g_run.unzip_count, 4);
    EXPECT_EQ(files_under(area / "unpacked"), (std::vector<std::string>{"ok/f"}));
    EXPECT_EQ(files_under(area / "unpacked_async"), (std::vector<std::string>{"ok/f"}));
    EXPECT_EQ(read(area / "unpacked_async" / "ok" / "f"), "fine");
    EXPECT_FALSE(fs::exists(area / "escape"));
    EXPECT_FALSE(fs::exists(m_root / "xdg" / "escape"));
}

}  // namespace
