// The platform group in the running game: a datapack-built game whose Step event asks the
// operating-system built-ins by name, through App_Install and the real start-up: the locale of
// LANG, the information map's machine id, the pixel density without a display, the network
// check's refusal of a bad attempt, url_open handing its URL to the desktop opener, and the
// clipboard and graphics device.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/io/ds_secure.h"
#include "engine/object/room_commands.h"
#include "engine/runner/startup.h"
#include "engine/script/builtin_registry.h"
#include "engine/runner/entry.h"
#include "tests/app/app_fixture.h"

namespace {

namespace fs = std::filesystem;
using builtintest::Val;
using app_test::CallBuiltin;

constexpr const char* k_manifest = R"({
  "game": {"name": "platformgame", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oPlatform", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmPlatform", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oPlatform", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

// What the Step event saw.
struct PlatformRun {
    int frame = 0;
    std::string language, region, config, udid, domain, clip;
    double has_after_set = -1, has_after_empty = -1, window_device_set = -1;
    double dpi_x = -1, dpi_y = -1, is64 = -1, opened = -1, refused = -1, timer_rose = -1;
    double os_type = -2, os_device = -2, os_version = -2, os_browser = -2, browser_w = -2, browser_h = -2;
    std::string md5, sha1, md5_unicode, md5_missing, base64;
    double compiled = -1, stub_minus = 0, stub_zero = -1, app_enabled = -1, app_right = -1;
    bool release_rebinds = false, release_restores = false;
    std::vector<std::string> errors;
};
PlatformRun g_run;

void capture_error(const char* message) { g_run.errors.push_back(message); }

void platform_step(CInstance* self, CInstance*)
{
    if (++g_run.frame != 1) return;
    g_run.language = CallBuiltin(self, "os_get_language").Text();
    g_run.region = CallBuiltin(self, "os_get_region").Text();
    g_run.config = CallBuiltin(self, "os_get_config").Text();
    g_run.dpi_x = CallBuiltin(self, "display_get_dpi_x").Num();
    g_run.dpi_y = CallBuiltin(self, "display_get_dpi_y").Num();
    g_run.domain = CallBuiltin(self, "url_get_domain").Text();
    g_run.os_type = app_test::VarReal(self, "os_type");
    g_run.os_device = app_test::VarReal(self, "os_device");
    g_run.os_version = app_test::VarReal(self, "os_version");
    g_run.os_browser = app_test::VarReal(self, "os_browser");
    g_run.browser_w = app_test::VarReal(self, "browser_width");
    g_run.browser_h = app_test::VarReal(self, "browser_height");
    Val info = CallBuiltin(self, "os_get_info");
    g_run.udid = CallBuiltin(self, "ds_map_find_value", {info, "udid"}).Text();
    g_run.is64 = CallBuiltin(self, "ds_map_find_value", {info, "is64bit"}).Num();
    CallBuiltin(self, "ds_map_destroy", {info});
    const double t0 = CallBuiltin(self, "get_timer").Num();
    usleep(2000);
    g_run.timer_rose = CallBuiltin(self, "get_timer").Num() - t0 >= 2000 ? 1 : 0;
    g_run.opened = CallBuiltin(self, "url_open", {"http://127.0.0.1/a b'c"}).Num();
    g_run.refused = CallBuiltin(self, "url_open", {"-x:y"}).Num();
    CallBuiltin(self, "clipboard_set_text", {"a\xF0\x9F\x98\x80\xC3\xA9"});
    g_run.has_after_set = CallBuiltin(self, "clipboard_has_text").Num();
    g_run.clip = CallBuiltin(self, "clipboard_get_text").Text();
    CallBuiltin(self, "clipboard_set_text", {""});
    g_run.has_after_empty = CallBuiltin(self, "clipboard_has_text").Num();
    Val device = CallBuiltin(self, "window_device");
    g_run.window_device_set = device.v.Is(RValueKind::Ptr) && device.v.ptr != nullptr ? 1 : 0;
    g_run.md5 = CallBuiltin(self, "md5_string_utf8", {"abc"}).Text();
    g_run.sha1 = CallBuiltin(self, "sha1_string_utf8", {"abc"}).Text();
    g_run.md5_unicode = CallBuiltin(self, "md5_string_unicode", {"abc"}).Text();
    g_run.md5_missing = CallBuiltin(self, "md5_file", {"no_such_file.txt"}).Text();
    g_run.base64 = CallBuiltin(self, "base64_encode", {"hello"}).Text();
    g_run.compiled = CallBuiltin(self, "code_is_compiled").Num();
    g_run.stub_minus = CallBuiltin(self, "xboxlive_get_user", {1, "a"}).Num();
    g_run.stub_zero = CallBuiltin(self, "achievement_login").Num();
    g_run.app_enabled = CallBuiltin(self, "application_surface_is_enabled").Num();
    Val position = CallBuiltin(self, "application_get_position");
    g_run.app_right = position.Length() == 4 ? position.At(2).Num() : -1;
    // Release mode binds the unchecked vertex writers; leaving it binds the checked ones again.
    const int32_t writer = Builtin_IndexOf("vertex_position");
    const BuiltinFn checked = Builtin_Entry(writer)->function;
    CallBuiltin(self, "knl_release_mode", {1});
    g_run.release_rebinds = Builtin_Entry(writer)->function != checked && Runner_GameState().release_mode;
    CallBuiltin(self, "knl_release_mode", {0});
    g_run.release_restores = Builtin_Entry(writer)->function == checked && !Runner_GameState().release_mode;
    SetRaiseErrorHandler(capture_error);
    CallBuiltin(self, "os_is_network_connected", {7});
    CallBuiltin(self, "cloud_string_save", {1, 2});
    SetRaiseErrorHandler(nullptr);
    Game_RequestEnd();
}

class AppPlatformTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }

    void SetUp() override
    {
        g_run = PlatformRun{};
        m_root = fs::temp_directory_path() / ("kilnary_app_platform_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "bin");
        // A stand-in desktop opener that records its arguments, one a line.
        const fs::path opener = m_root / "bin" / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \""
                              << (m_root / "opened").string() << "\"\n";
        ::chmod(opener.c_str(), 0755);
        for (const char* name : {"PATH", "LANG", "LC_ALL", "LC_MESSAGES", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            m_env.push_back({name, value != nullptr ? value : "", value != nullptr});
        }
        setenv("PATH", ((m_root / "bin").string() + ":" + m_env[0].value).c_str(), 1);
        setenv("LANG", "de_DE.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("XDG_DATA_HOME", (m_root / "xdg").c_str(), 1);
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest, (m_root / "game.win").string(),
                                 {{"knl_Object_oPlatform_Step_0", app_test::Event(platform_step)}}, &error))
            << error;
    }
    void TearDown() override
    {
        for (const Env& e : m_env) {
            if (e.set)
                setenv(e.name, e.value.c_str(), 1);
            else
                unsetenv(e.name);
        }
        fs::remove_all(m_root);
    }
    std::string opened() const
    {
        std::ifstream in(m_root / "opened");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    struct Env {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Env> m_env;
    fs::path m_root;
    app_test::FixtureGame m_game;
};

TEST_F(AppPlatformTest, TheGameAsksTheOperatingSystemByName)
{
    m_game.Install();
    ASSERT_EQ(Runner_RunPasses({"kilnary", "-noerrors", "-game", m_game.path()}), 0);
    ASSERT_EQ(g_run.frame, 1);
    EXPECT_EQ(g_run.language, "de");
    EXPECT_EQ(g_run.region, "DE");
    EXPECT_EQ(g_run.config, "Default");
    EXPECT_EQ(g_run.dpi_x, 96);
    EXPECT_EQ(g_run.dpi_y, 96);
    EXPECT_EQ(g_run.domain, "localhost");
    // The platform variables: a desktop, no device or browser, the kernel's version and the
    // back buffer's size.
    utsname name{};
    ASSERT_EQ(::uname(&name), 0);
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(name.release, "%d.%d", &major, &minor), 2);
    EXPECT_EQ(g_run.os_version, major * 65536.0 + minor);
    EXPECT_EQ(g_run.os_type, 0);
    EXPECT_EQ(g_run.os_device, -1);
    EXPECT_EQ(g_run.os_browser, -1);
    EXPECT_EQ(g_run.browser_w, 64);
    EXPECT_EQ(g_run.browser_h, 48);
    const std::string id = OS_GetMachineId();
    if (id != "NOT SUPPORTED") {
        EXPECT_EQ(g_run.udid, id);
    }
    EXPECT_EQ(g_run.is64, 1);
    EXPECT_EQ(g_run.timer_rose, 1);
    EXPECT_EQ(g_run.opened, 0);
    EXPECT_EQ(g_run.refused, 1);
    // The URL reached the opener whole, as one argument; the refused one never did.
    EXPECT_EQ(opened(), "http://127.0.0.1/a b'c\n");
    // The headless clipboard keeps the text's bytes, characters beyond the basic plane too.
    EXPECT_EQ(g_run.has_after_set, 1);
    EXPECT_EQ(g_run.clip, "a\xF0\x9F\x98\x80\xC3\xA9");
    EXPECT_EQ(g_run.has_after_empty, 0);
    EXPECT_EQ(g_run.window_device_set, 1);
    // The group's own rows.
    EXPECT_EQ(g_run.md5, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(g_run.sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(g_run.md5_unicode, "ce1473cf80c6b3fda8e3dfc006adc315");  // of 61 00 62 00 63 00
    EXPECT_EQ(g_run.md5_missing, "");
    EXPECT_EQ(g_run.base64, "aGVsbG8=");
    EXPECT_EQ(g_run.compiled, 1);
    EXPECT_EQ(g_run.stub_minus, -1);
    EXPECT_EQ(g_run.stub_zero, 0);
    EXPECT_EQ(g_run.app_enabled, 1);
    EXPECT_EQ(g_run.app_right, 64);
    EXPECT_TRUE(g_run.release_rebinds);
    EXPECT_TRUE(g_run.release_restores);
    ASSERT_EQ(g_run.errors.size(), 2u);
    EXPECT_EQ(g_run.errors[0], "os_is_network_connected called with unsupported attempt_connection parameter (7)\n");
    EXPECT_EQ(g_run.errors[1], "Illegal argument type");
}

}  // namespace
