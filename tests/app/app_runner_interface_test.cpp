// The runner interface as a library uses it: a datapack-built game whose extension package
// declares the test library's tl_slots, which runs one named case over the table of engine
// services its registration entry copied. The game checks each case's effects with its own
// built-ins: data structures and structs the library made, buffers it read and wrote, paths
// and allow-lists, events it queued arriving as async events, HTTP requests it started
// (against a server on 127.0.0.1) and a sprite it filled from a web answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/qj_object.h"
#include "engine/io/async_requests.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/calls.h"
#include "tests/app/app_fixture.h"
#include "tests/support/local_http_server.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

namespace fs = std::filesystem;
using app_test::CallBuiltin;
using builtintest::Val;

// info_flags 0x10000: the byte the table points at in slot 97 reads 1.
constexpr const char* k_manifest = R"({
  "game": {"name": "slotsgame", "speed": 60, "window_width": 64, "window_height": 48, "info_flags": 65536},
  "objects": [{"index": 0, "name": "oSlots", "events": [{"event": "Step", "number": 0},
              {"event": "Other", "number": 60}, {"event": "Other", "number": 62}, {"event": "Other", "number": 70}]}],
  "rooms": [{"index": 0, "name": "rmSlots", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oSlots", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}],
  "extensions": [
    {"name": "SlotsExt", "version": "4.5",
     "files": [{"name": "testlib.dll", "functions": [{"name": "ext_slots", "external": "tl_slots", "id": 0}]}]}
  ]
})";

struct SlotsRun {
    fs::path root, outside;  // the game's directory; one beside it, outside both areas
    std::string image_url, get_url;
    int frame = 0;
    std::vector<std::string> errors;
    // What the game saw, by case.
    std::map<std::string, std::string> seen;
    std::vector<double> buffer_case, struct_read_case, sandbox_case, misc_case, async_ids, http_ids;
    double next_id_before = -1, own_function_id = -2;
    double async_buffer = -1, async_buffer_gone = -1, cleanups = -1;
    std::string async_buffer_byte;
    std::multiset<std::string> async_from, http_lib;
    double image_id = -1, image_status = -9, image_http = -1, image_width = -1, image_xoffset = -1;
    bool done = false;
};
SlotsRun g_run;

void capture_error(const char* message) { g_run.errors.push_back(message); }

Val call_by_name(CInstance* self, const char* name, std::vector<Val> args)
{
    int32_t id = -1;
    Val result;
    if (!Code_FindFunctionId(name, &id)) return result;
    std::vector<RValue*> pointers;
    for (Val& a : args) pointers.push_back(&a.v);
    Code_CallFunctionId(self, self, result.v, int(pointers.size()), id, pointers.data());
    return result;
}
Val slots(CInstance* self, std::vector<Val> args) { return call_by_name(self, "ext_slots", std::move(args)); }

Val find(CInstance* self, const Val& map, const char* key) { return CallBuiltin(self, "ds_map_find_value", {map, key}); }
Val member(CInstance* self, const Val& s, const char* name) { return CallBuiltin(self, "variable_struct_get", {s, name}); }
void see(const std::string& key, const Val& value) { g_run.seen[key] = value.Text(); }

Val async_load(CInstance* self)
{
    Val map;
    BuiltinVar_Get(self, BuiltinVar_Find("async_load"), -1, &map.v);
    return map;
}

void structures(CInstance* self)
{
    // A map the library made from pairs and added to by every map slot.
    const Val made = slots(self, {"map", "copied text"});
    const Val map = member(self, made, "map");
    for (const char* key : {"a", "b", "real", "text", "i64", "byindex", "copied"}) see(key, find(self, map, key));
    see("i64 is int64", CallBuiltin(self, "is_int64", {find(self, map, "i64")}));
    see("bad map index", member(self, made, "bad_index"));
    // A list with an int64 and a nested map, itself nested in a map.
    const Val listed = slots(self, {"list"});
    const Val list = member(self, listed, "list"), outer = member(self, listed, "outer");
    see("list size", CallBuiltin(self, "ds_list_size", {list}));
    see("list 0", CallBuiltin(self, "ds_list_find_value", {list, 0}));
    see("list 1 is map", CallBuiltin(self, "ds_list_is_map", {list, 1}));
    see("nested k", find(self, CallBuiltin(self, "ds_list_find_value", {list, 1}), "k"));
    see("items is list", CallBuiltin(self, "ds_map_is_list", {outer, "items"}));
    // Clearing and destroying structures the game made.
    const Val m1 = CallBuiltin(self, "ds_map_create"), l1 = CallBuiltin(self, "ds_list_create"),
              m2 = CallBuiltin(self, "ds_map_create");
    CallBuiltin(self, "ds_map_add", {m1, "x", 1});
    CallBuiltin(self, "ds_list_add", {l1, 1, 2});
    slots(self, {"clear", m1, l1, m2});
    see("cleared map", CallBuiltin(self, "ds_map_size", {m1}));
    see("cleared list", CallBuiltin(self, "ds_list_size", {l1}));
    see("destroyed map exists", CallBuiltin(self, "ds_exists", {m2, 1}));
}

void buffers_and_structs(CInstance* self)
{
    const Val buffer = CallBuiltin(self, "buffer_create", {16, 1, 1});
    for (int byte : {10, 20, 30, 40, 50}) CallBuiltin(self, "buffer_write", {buffer, 1, byte});
    g_run.buffer_case = slots(self, {"buffer", buffer}).Nums();
    see("peek 1", CallBuiltin(self, "buffer_peek", {buffer, 1, 1}));
    see("peek 2", CallBuiltin(self, "buffer_peek", {buffer, 2, 1}));
    if (g_run.buffer_case.size() > 5) see("fresh exists", CallBuiltin(self, "buffer_exists", {g_run.buffer_case[5]}));

    const Val made = slots(self, {"struct", "passed"});
    for (const char* name : {"flag", "real", "int", "text", "value", "int2", "big"})
        see(std::string("struct ") + name, member(self, made, name));
    see("struct big is int64", CallBuiltin(self, "is_int64", {member(self, made, "big")}));

    Val given;
    RValue_NewStruct(&given.v);
    CallBuiltin(self, "variable_struct_set", {given, "alpha", 1.5});
    CallBuiltin(self, "variable_struct_set", {given, "beta", "two"});
    SetRaiseErrorHandler(capture_error);
    g_run.struct_read_case = slots(self, {"struct_read", given, 4}).Nums();
    SetRaiseErrorHandler(nullptr);
}

void files(CInstance* self)
{
    const Val paths = slots(self, {"paths", "game.win", g_run.root.c_str()});
    for (const char* name : {"save_prefix", "bundle", "save", "escape", "short", "bundle_exists", "save_exists", "dir",
                             "no_dir", "base64", "base64_small"})
        see(name, member(self, paths, name));
    Val save_id;
    BuiltinVar_Get(self, BuiltinVar_Find("game_save_id"), -1, &save_id.v);
    see("game_save_id", save_id);

    const std::string outside = (g_run.outside / "read").string(), outside_file = outside + "/seen.txt";
    const std::string written = (g_run.outside / "written.txt").string();
    see("outside before", CallBuiltin(self, "file_exists", {outside_file.c_str()}));
    g_run.sandbox_case =
        slots(self, {"sandbox", outside.c_str(), written.c_str(), (g_run.outside / "stored.txt").string().c_str()}).Nums();
    see("outside after", CallBuiltin(self, "file_exists", {outside_file.c_str()}));
    const Val file = CallBuiltin(self, "file_text_open_write", {written.c_str()});
    CallBuiltin(self, "file_text_write_string", {file, "allowed by the library"});
    CallBuiltin(self, "file_text_close", {file});
}

void start_background(CInstance* self)
{
    int32_t id = -1;
    Code_FindFunctionId("show_debug_message", &id);
    g_run.own_function_id = id;
    g_run.next_id_before = Async_NextRequestId();
    g_run.misc_case = slots(self, {"misc", "show_debug_message", Val::Array({1, 2, 3})}).Nums();
    g_run.async_ids = slots(self, {"async"}).Nums();
    g_run.http_ids = slots(self, {"http", g_run.get_url.c_str(), g_run.image_url.c_str()}).Nums();
}

void slots_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    if (g_run.frame == 1) {
        structures(self);
        buffers_and_structs(self);
        files(self);
        start_background(self);
        return;
    }
    const bool all_arrived = g_run.async_from.size() == 2 && g_run.http_lib.size() == 2 && g_run.image_id >= 0;
    if (all_arrived && g_run.async_buffer_gone < 0) {
        g_run.async_buffer_gone = CallBuiltin(self, "buffer_exists", {g_run.async_buffer}).Num();
        g_run.cleanups = slots(self, {"cleanups"}).Num();
        g_run.done = true;
    }
    if (g_run.done || g_run.frame > 600) Game_RequestEnd();
}

void async_event(CInstance* self, CInstance*)
{
    const Val map = async_load(self);
    const std::string from = find(self, map, "from").Text();
    g_run.async_from.insert(from + " " + find(self, map, "n").Text());
    if (from == "library with buffer") {
        g_run.async_buffer = find(self, map, "buffer").Num();
        g_run.async_buffer_byte = CallBuiltin(self, "buffer_peek", {g_run.async_buffer, 0, 1}).Text();
    }
}

// Progress events of the requests carry no "lib".
void http_event(CInstance* self, CInstance*)
{
    const Val lib = find(self, async_load(self), "lib");
    if (!lib.IsUndefined()) g_run.http_lib.insert(lib.Text());
}

void image_event(CInstance* self, CInstance*)
{
    const Val map = async_load(self);
    g_run.image_id = find(self, map, "id").Num();
    g_run.image_status = find(self, map, "status").Num();
    g_run.image_http = find(self, map, "http_status").Num();
    see("image filename", find(self, map, "filename"));
    g_run.image_width = CallBuiltin(self, "sprite_get_width", {g_run.image_id}).Num();
    g_run.image_xoffset = CallBuiltin(self, "sprite_get_xoffset", {g_run.image_id}).Num();
}

class AppRunnerInterfaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }

    void SetUp() override
    {
        g_run = SlotsRun{};
        m_root = fs::temp_directory_path() / ("kilnary_app_slots_" + std::to_string(::getpid()));
        m_outside = m_root.string() + "_outside";
        fs::remove_all(m_root);
        fs::remove_all(m_outside);
        fs::create_directories(m_root);
        fs::create_directories(m_outside / "read");
        std::ofstream(m_outside / "read" / "seen.txt") << "x";
        g_run.root = m_root;
        g_run.outside = m_outside;
        const char* xdg = std::getenv("XDG_DATA_HOME");
        m_had_xdg = xdg != nullptr;
        if (xdg) m_xdg = xdg;
        setenv("XDG_DATA_HOME", (m_root / "xdg").c_str(), 1);
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest, (m_root / "game.win").string(),
                                 {{"knl_Object_oSlots_Step_0", app_test::Event(slots_step)},
                                  {"knl_Object_oSlots_Other_60", app_test::Event(image_event)},
                                  {"knl_Object_oSlots_Other_62", app_test::Event(http_event)},
                                  {"knl_Object_oSlots_Other_70", app_test::Event(async_event)}},
                                 &error))
            << error;
    }
    void TearDown() override
    {
        if (m_had_xdg)
            setenv("XDG_DATA_HOME", m_xdg.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_root);
        fs::remove_all(m_outside);
    }

    fs::path m_root, m_outside;
    bool m_had_xdg = false;
    std::string m_xdg;
    app_test::FixtureGame m_game;
};

TEST_F(AppRunnerInterfaceTest, ALibraryReachesTheEngineThroughEverySlot)
{
    std::vector<uint8_t> rgba(10 * 6 * 4, 0xFF), png;
    ASSERT_TRUE(datapack::encode_png(rgba.data(), 10, 6, &png));
    testhttp::LocalServer server([&](const testhttp::Received& r) {
        if (r.path == "/image.png") return testhttp::Response(200, std::string(png.begin(), png.end()));
        return testhttp::Response(200, "answer");
    });
    ASSERT_TRUE(server.ok());
    g_run.get_url = server.Url("/answer");
    g_run.image_url = server.Url("/image.png");

    m_game.Install();
    ASSERT_EQ(Runner_RunPasses({"kilnary", "-noerrors", "-game", m_game.path()}), 0);
    ASSERT_TRUE(g_run.done) << "frames: " << g_run.frame << ", queued events seen: " << g_run.async_from.size()
                            << ", HTTP events seen: " << g_run.http_lib.size() << ", image: " << g_run.image_id;
    const fs::path save = m_root / "xdg" / "slotsgame";

    // What the game read back, by case: maps, lists, clears, structs, paths.
    const std::map<std::string, std::string> expected = {
        {"a", "1"}, {"b", "bee"}, {"real", "2.50"}, {"text", "abc"}, {"i64", "1099511627779"}, {"i64 is int64", "1"},
        {"byindex", "idx"}, {"copied", "copied text"}, {"bad map index", "0"},
        {"list size", "2"}, {"list 0", "7"}, {"list 1 is map", "1"}, {"nested k", "5"}, {"items is list", "1"},
        {"cleared map", "0"}, {"cleared list", "0"}, {"destroyed map exists", "0"},
        {"peek 1", "88"}, {"peek 2", "89"}, {"fresh exists", "1"},
        {"struct flag", "1"}, {"struct real", "1.25"}, {"struct int", "-3"}, {"struct text", "made by the library"},
        {"struct value", "passed"}, {"struct int2", "12"}, {"struct big", "1099511627777"}, {"struct big is int64", "1"},
        {"save_prefix", save.string() + "/"}, {"game_save_id", save.string() + "/"},
        {"bundle", (m_root / "game.win").string()}, {"save", (save / "notes" / "a.txt").string()},
        {"escape", "0"}, {"short", "0"}, {"bundle_exists", "1"}, {"save_exists", "0"}, {"dir", "1"}, {"no_dir", "0"},
        {"base64", "a2lsbg=="}, {"base64_small", "0"},
        {"outside before", "0"}, {"outside after", "1"},
        {"image filename", g_run.image_url},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        const auto it = g_run.seen.find(key);
        ASSERT_NE(it, g_run.seen.end());
        EXPECT_EQ(it->second, value);
    }

    // Buffers: {used size, byte sum, position, first byte, offset after writing "XY" at 1, a
    // new buffer, found, a bad index copied, its out pointer null, its size 0, a bad write}.
    ASSERT_EQ(g_run.buffer_case.size(), 11u);
    EXPECT_EQ(g_run.buffer_case[0], 5);
    EXPECT_EQ(g_run.buffer_case[1], 150);
    EXPECT_EQ(g_run.buffer_case[2], 5);
    EXPECT_EQ(g_run.buffer_case[3], 10);
    EXPECT_EQ(g_run.buffer_case[4], 3);
    EXPECT_GE(g_run.buffer_case[5], 0);
    EXPECT_EQ((std::vector<double>(g_run.buffer_case.begin() + 6, g_run.buffer_case.end())),
              (std::vector<double>{1, 0, 1, 0, -1}));

    // Struct reading: {alpha, beta is "two", no gamma, 2 members, 1 name fits in 1, 2 in 8,
    // both names, a number refused}, with the refusal's runtime error.
    EXPECT_EQ(g_run.struct_read_case, (std::vector<double>{1.5, 1, 1, 2, 1, 2, 1, 1}));
    ASSERT_EQ(g_run.errors.size(), 1u);
    EXPECT_NE(g_run.errors[0].find("argument 3 incorrect type (number) expecting a struct (object)"), std::string::npos)
        << g_run.errors[0];

    // Allow-lists: the read directory and the write file were absent, then present; the stored
    // text is the path. The game then wrote the allowed file outside its save area.
    EXPECT_EQ(g_run.sandbox_case, (std::vector<double>{0, 1, 0, 1, 1}));
    EXPECT_EQ(app_test::ReadFile((m_outside / "written.txt").string()), "allowed by the library");

    // {function found, its id, the engine zero, the next request id, the extension flag,
    // length of [1, 2, 3], of a text, slot 31 empty, the slots filled: all but 31}.
    ASSERT_EQ(g_run.misc_case.size(), 9u);
    EXPECT_EQ(g_run.misc_case[0], 1);
    EXPECT_EQ(g_run.misc_case[1], g_run.own_function_id);
    EXPECT_EQ(g_run.misc_case[2], 0);
    EXPECT_EQ(g_run.misc_case[3], g_run.next_id_before);
    EXPECT_EQ(g_run.misc_case[4], 1);
    EXPECT_EQ(g_run.misc_case[5], 3);
    EXPECT_EQ(g_run.misc_case[6], -1);
    EXPECT_EQ(g_run.misc_case[7], 1);
    EXPECT_EQ(g_run.misc_case[8], 99);

    // Queued events arrived as async events; the buffer was readable in its event and deleted after.
    EXPECT_EQ(g_run.async_from, (std::multiset<std::string>{"library 7", "library with buffer undefined"}));
    ASSERT_EQ(g_run.async_ids.size(), 3u);
    EXPECT_NE(g_run.async_ids[0], g_run.async_ids[1]);
    EXPECT_EQ(g_run.async_buffer, g_run.async_ids[2]);
    EXPECT_EQ(g_run.async_buffer_byte, "65");
    EXPECT_EQ(g_run.async_buffer_gone, 0);

    // HTTP: the library's GET and POST reached the server and came back through its own process
    // callback; its clean-up ran once each.
    EXPECT_EQ(g_run.http_lib, (std::multiset<std::string>{"get", "post"}));
    EXPECT_EQ(g_run.cleanups, 2);
    bool posted = false;
    for (const testhttp::Received& r : server.Requests()) posted = posted || (r.method == "POST" && r.body == "a=1&b=2");
    EXPECT_TRUE(posted);
    // The sprite the library asked for was filled from the PNG answer: 10 x 6, origin (3, 4).
    ASSERT_EQ(g_run.http_ids.size(), 4u);
    EXPECT_EQ(g_run.image_id, g_run.http_ids[3]);
    EXPECT_EQ(g_run.image_status, 0);
    EXPECT_EQ(g_run.image_http, 200);
    EXPECT_EQ(g_run.image_width, 10);
    EXPECT_EQ(g_run.image_xoffset, 3);
}

}  // namespace
