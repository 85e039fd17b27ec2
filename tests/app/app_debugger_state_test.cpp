// The debugger's reading and editing replies, end to end: kilnary runs a game with
// "-debugserver" whose instance keeps a queue, a map and a 16 x 16 surface cleared red every
// frame, and prints its queue's front each step. A debugger over loopback switches profiling
// on and reads the profiler's report, reads the state while the game runs and while it is held,
// reads the surface's pixels, pages the map and edits the queue; the game prints the edit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/app/debugger_client.h"
#include "tests/app/game_process.h"

namespace {

namespace fs = std::filesystem;
using game_process::GameProcess;
using namespace debugger_client;

const char* const k_manifest = R"({
  "game": {"name": "debuggee", "window_width": 32, "window_height": 32, "speed": 60},
  "objects": [{"index": 0, "name": "oProbe", "events": [
    {"event": "Create", "number": 0}, {"event": "Step", "number": 0}, {"event": "Draw", "number": 0}]}],
  "rooms": [
    {"index": 0, "name": "rmProbe", "width": 32, "height": 32,
     "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ],
  "bytecode": {
    "knl_Object_oProbe_Create_0": [
      "call.i ds_queue_create ;argc=0", "pop.v.v $q$ ;self",
      "push.i.e 5", "conv.i.v", "push.v $q$ ;self", "call.i ds_queue_enqueue ;argc=2", "popz.v",
      "push.i.e 6", "conv.i.v", "push.v $q$ ;self", "call.i ds_queue_enqueue ;argc=2", "popz.v",
      "push.i.e 7", "conv.i.v", "push.v $q$ ;self", "call.i ds_queue_enqueue ;argc=2", "popz.v",
      "call.i ds_map_create ;argc=0", "pop.v.v $m$ ;self",
      "push.i.e 1", "conv.i.v", "push.s \"a\"", "conv.s.v", "push.v $m$ ;self", "call.i ds_map_add ;argc=3", "popz.v",
      "push.i.e 2", "conv.i.v", "push.s \"b\"", "conv.s.v", "push.v $m$ ;self", "call.i ds_map_add ;argc=3", "popz.v",
      "push.i.e 16", "conv.i.v", "push.i.e 16", "conv.i.v", "call.i surface_create ;argc=2", "pop.v.v $s$ ;self",
      "call.i draw_texture_flush ;argc=0", "popz.v",
      "exit.i"
    ],
    "knl_Object_oProbe_Step_0": [
      "push.s \"head \"", "push.v $q$ ;self", "call.i ds_queue_head ;argc=1", "conv.v.s", "add.s.s", "conv.s.v",
      "call.i show_debug_message ;argc=1", "popz.v",
      "exit.i"
    ],
    "knl_Object_oProbe_Draw_0": [
      "push.v $s$ ;self", "call.i surface_set_target ;argc=1", "popz.v",
      "push.i 255", "conv.i.v", "call.i draw_clear ;argc=1", "popz.v",
      "call.i surface_reset_target ;argc=0", "popz.v",
      "exit.i"
    ]
  }
})";

// The status reply up to the profiler's report; answers the report's frame count. The queued
// messages go to `messages` as "kind:text" when it is given.
int32_t status_report_frames(Client& debugger, uint32_t flags, uint32_t* in_use,
                             std::vector<std::string>* messages = nullptr)
{
    debugger.request(1, Fields().u32(0x5EED).u32(flags).b);
    const std::vector<uint8_t> r = debugger.reply();
    Cursor c{r, 8};
    EXPECT_EQ(c.u32(), 1u);
    c.u32();                      // paused
    EXPECT_EQ(c.u32(), 0x5EEDu);  // the echo
    const uint32_t samples = c.u32();
    c.at += 4 * samples;
    c.s32();  // frames in the last second
    *in_use = c.u32();
    c.u64();
    const uint16_t count = c.get<uint16_t>();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t kind = c.get<uint16_t>();
        const std::string text = c.text();
        if (messages != nullptr) messages->push_back(std::to_string(kind) + ":" + text);
    }
    c.text();  // captured console
    return c.s32();
}

// The instance list of a state reply: {id, object index} pairs.
std::vector<std::pair<uint32_t, uint32_t>> instance_list(Cursor& c)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    const uint32_t n = c.u32();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t id = c.u32();
        out.emplace_back(id, c.u32());
    }
    return out;
}

void skip_globals(Cursor& c)
{
    const uint32_t n = c.u32();
    for (uint32_t i = 0; i < n; ++i) {
        if (c.s32() == -1) c.text();
        c.value();
    }
}

TEST(AppDebuggerState, StatusStatePixelsPagesAndEditsOfARunningGame)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_debugger_state_" + std::to_string(::getpid()));
    const fs::path data = build_game(dir, k_manifest);
    ASSERT_FALSE(data.empty());
    const int port = free_port();
    GameProcess game(KILNARY_EXE, {"-game", data.string(), "-debugserver", "127.0.0.1:" + std::to_string(port)});
    Client debugger;
    ASSERT_TRUE(debugger.connect_to(port)) << game.stdio();
    ASSERT_TRUE(debugger.handshake());
    ASSERT_TRUE(game_process::wait_for(game, "head 5\n")) << game.out();

    // Running: the globals, the data-structure counts and the one instance.
    debugger.request(11, Fields().u32(0x9).b);
    uint32_t instance = 0;
    {
        const std::vector<uint8_t> r = debugger.reply();
        Cursor c{r, 12};
        EXPECT_EQ(c.u32(), 0u);
        skip_globals(c);
        const uint32_t lists = c.u32(), stacks = c.u32(), maps = c.u32(), queues = c.u32();
        EXPECT_EQ(lists, 0u);
        EXPECT_EQ(stacks, 0u);
        EXPECT_GE(maps, 1u);
        EXPECT_GE(queues, 1u);
        c.at += 8;
        const auto instances = instance_list(c);
        ASSERT_EQ(instances.size(), 1u);
        EXPECT_EQ(instances[0].second, 0u);
        instance = instances[0].first;
        EXPECT_EQ(c.at, r.size());
    }
    debugger.request(7, Fields().u32(1).u32(instance).b);
    uint32_t id = 0;
    std::map<std::string, double> vars = instance_variables(debugger.reply(), &id);
    ASSERT_EQ(vars.count("q"), 1u);
    ASSERT_EQ(vars.count("m"), 1u);
    ASSERT_EQ(vars.count("s"), 1u);
    const uint32_t queue = uint32_t(vars["q"]), map = uint32_t(vars["m"]), surface = uint32_t(vars["s"]);

    // Profiling on; a little later the report holds the frames profiled since. The first reply
    // also carries what the Create event queued: the surface made and the textures flushed.
    uint32_t in_use = 0;
    std::vector<std::string> messages;
    EXPECT_EQ(status_report_frames(debugger, 1, &in_use, &messages), 0);
    EXPECT_GT(in_use, 0u);
    const std::string created = "4:Create 16x16 surface (id " + std::to_string(surface) + ")";
    const auto created_at = std::find(messages.begin(), messages.end(), created);
    ASSERT_NE(created_at, messages.end()) << ::testing::PrintToString(messages);
    EXPECT_EQ(std::find(created_at, messages.end(), std::string("4:Flushed all textures")) - created_at, 1)
        << ::testing::PrintToString(messages);
    game_process::pause_ms(300);
    EXPECT_GT(status_report_frames(debugger, 1, &in_use), 0);
    status_report_frames(debugger, 0, &in_use);

    // The surface's pixels: 16 x 16, red from the Draw event; then the same read through the
    // surface's texture page.
    int32_t page = -1;
    const auto read_red = [&](uint32_t id, uint32_t is_page, int32_t surface_sent) {
        debugger.request(18, Fields().u32(1).u32(id).u32(is_page).b);
        const std::vector<uint8_t> r = debugger.reply();
        Cursor c{r, 12};
        EXPECT_EQ(c.u32(), 1u);
        page = c.s32();
        EXPECT_GE(page, 0);
        EXPECT_EQ(c.s32(), surface_sent);
        EXPECT_EQ(c.u32(), 16u);
        EXPECT_EQ(c.u32(), 16u);
        ASSERT_EQ(c.u32(), 1024u);
        ASSERT_EQ(c.at + 1024, r.size());
        for (size_t p = 0; p < 1024; p += 4) {
            SCOPED_TRACE(p / 4);
            ASSERT_EQ(r[c.at + p], 255);
            ASSERT_EQ(r[c.at + p + 1], 0);
            ASSERT_EQ(r[c.at + p + 2], 0);
            ASSERT_EQ(r[c.at + p + 3], 255);
        }
    };
    read_red(surface, 0, int32_t(surface));
    read_red(uint32_t(page), 1, -1);
    // A surface that does not exist answers -1 alone.
    debugger.request(18, Fields().u32(1).u32(9999).u32(0).b);
    {
        const std::vector<uint8_t> r = debugger.reply();
        Cursor c{r, 12};
        EXPECT_EQ(c.u32(), 1u);
        EXPECT_EQ(c.s32(), -1);
        EXPECT_EQ(c.at, r.size());
    }

    // The map's page: both entries, in whatever order the map keeps them.
    debugger.request(13, Fields().u32(1).u32(1).u32(map).u32(0xFFFFFFFFu).b);
    {
        const std::vector<uint8_t> r = debugger.reply();
        Cursor c{r, 12};
        EXPECT_EQ(c.u32(), 1u);
        c.at += 12;
        EXPECT_EQ(c.u32(), 2u);
        ASSERT_EQ(c.u32(), 2u);
        std::set<std::pair<std::string, double>> entries;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(c.u32() & 0xFFFFFF, 1u);
            const std::string key = c.text();
            EXPECT_EQ(c.u32() & 0xFFFFFF, 0u);
            entries.emplace(key, c.f64());
        }
        EXPECT_EQ(entries, (std::set<std::pair<std::string, double>>{{"a", 1}, {"b", 2}}));
        EXPECT_EQ(c.at, r.size());
    }

    // Held between frames: the state carries every block; no bytecode runs there.
    debugger.request(3);
    debugger.request(11, Fields().u32(0x7F).b);
    {
        const std::vector<uint8_t> r = debugger.reply();
        Cursor c{r, 12};
        EXPECT_EQ(c.u32(), 1u);
        EXPECT_GT(c.u32(), 0u);
        c.u64();
        EXPECT_EQ(c.u64(), ~uint64_t(0));
        skip_globals(c);
        c.text();
        c.at += 24;
        const auto instances = instance_list(c);
        ASSERT_EQ(instances.size(), 1u);
        EXPECT_EQ(instances[0].first, instance);
        EXPECT_EQ(c.u32(), 40u);
        c.at += 160;
        const uint32_t pages = c.u32(), surfaces = c.u32();
        EXPECT_GE(pages, 1u);
        c.at += 4 * pages;
        bool listed = false;
        for (uint32_t i = 0; i < surfaces; ++i) {
            const int32_t sid = c.s32();
            const int32_t page = c.s32();
            if (sid == int32_t(surface)) listed = page >= 0;
        }
        EXPECT_TRUE(listed);
        EXPECT_EQ(c.text(), "");
        EXPECT_EQ(c.at, r.size());
    }

    // The queue of three: positions 0 to 2 edited, 3 refused; resumed, the game prints the edit.
    const double edits[4] = {31337, 41, 42, 43};
    for (uint32_t position = 0; position < 4; ++position) {
        SCOPED_TRACE(position);
        Fields edit;
        edit.u32(3).u32(queue).u32(position).u32(0).u32(0).put(&edits[position], 8);
        debugger.request(17, edit.b);
        const std::vector<uint8_t> r = debugger.reply();
        Cursor c{r, 8};
        EXPECT_EQ(c.u32(), 17u);
        EXPECT_EQ(c.u32(), position < 3 ? 1u : 0u);
    }
    debugger.request(4);
    EXPECT_TRUE(game_process::wait_for(game, "head 31337\n")) << game.out();

    debugger.request(20);
    game_process::pause_ms(100);
    debugger.close_now();
    EXPECT_TRUE(game.wait([](const std::string& out) { return out.find("Killing debug server\n") != std::string::npos; }));
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A Step event that reads a variable nobody set once the head of its queue is no longer 0:
// the debugger sets it when it is connected, so the error comes while it listens, however
// long the start took.
const char* const k_failing_manifest = R"({
  "game": {"name": "debuggee", "window_width": 32, "window_height": 32, "speed": 60},
  "objects": [{"index": 0, "name": "oFail", "events": [{"event": "Create", "number": 0}, {"event": "Step", "number": 0}]}],
  "rooms": [
    {"index": 0, "name": "rmFail", "width": 32, "height": 32,
     "instances": [{"object": "oFail", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ],
  "bytecode": {
    "knl_Object_oFail_Create_0": [
      "call.i ds_queue_create ;argc=0", "pop.v.v $q$ ;self",
      "push.i.e 0", "conv.i.v", "push.v $q$ ;self", "call.i ds_queue_enqueue ;argc=2", "popz.v",
      "push.s \"armed\"", "conv.s.v", "call.i show_debug_message ;argc=1", "popz.v",
      "exit.i"
    ],
    "knl_Object_oFail_Step_0": [
      "push.v $q$ ;self", "call.i ds_queue_head ;argc=1", "push.i 0", "set.i.v ;cmp=3", "bt wait",
      "push.i.e 9", "pop.v.i $inner$ ;local",
      "push.v $nosuch$ ;self", "popz.v",
      "wait:",
      "exit.i"
    ]
  }
})";

// An error while a debugger is connected holds the game inside the failing code: the state
// names that code, its locals, self, its call stack and the error.
TEST(AppDebuggerState, AnErrorHoldsTheGameInsideItsCodeAndTheStateShowsIt)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_debugger_error_" + std::to_string(::getpid()));
    const fs::path data = build_game(dir, k_failing_manifest);
    ASSERT_FALSE(data.empty());
    const int port = free_port();
    GameProcess game(KILNARY_EXE, {"-game", data.string(), "-debugserver", "127.0.0.1:" + std::to_string(port)});
    Client debugger;
    ASSERT_TRUE(debugger.connect_to(port)) << game.stdio();
    ASSERT_TRUE(debugger.handshake());

    ASSERT_TRUE(game_process::wait_for(game, "armed\n")) << game.out();

    // The queue is the game's only one: its head set to 1 lets the error happen.
    const double one = 1;
    Fields edit;
    edit.u32(3).u32(0).u32(0).u32(0).u32(0).put(&one, 8);
    debugger.request(17, edit.b);
    {
        const std::vector<uint8_t> r = debugger.reply();
        Cursor c{r, 8};
        EXPECT_EQ(c.u32(), 17u);
        ASSERT_EQ(c.u32(), 1u);
    }
    // The game is held from the failing frame on; the wait ends when the state says so.
    std::vector<uint8_t> r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        debugger.request(11, Fields().u32(0x7F).b);
        r = debugger.reply();
        Cursor c{r, 12};
        if (c.u32() == 1) break;
        game_process::pause_ms(20);
    }
    Cursor c{r, 12};
    ASSERT_EQ(c.u32(), 1u) << game.out();
    c.u32();
    c.u64();
    EXPECT_NE(c.u64(), ~uint64_t(0));  // the Step event's code
    EXPECT_GT(c.u32(), 0u);  // where it stands
    const uint32_t self = c.u32();
    EXPECT_EQ(c.u32(), self);  // other
    EXPECT_EQ(c.u32(), 1u);    // the event's one local
    c.s32();
    c.value();
    ASSERT_EQ(c.u32(), 1u);  // self's record
    EXPECT_EQ(c.u32(), self);
    c.at += 4 * 79;
    c.value();
    const uint32_t variables = c.u32();
    for (uint32_t i = 0; i < variables; ++i) {
        if (c.s32() == -1) c.text();
        c.value();
    }
    // The call stack: the event has no arguments and no open calls.
    EXPECT_EQ(c.u32(), 0u);
    EXPECT_EQ(c.u32(), 0u);
    skip_globals(c);
    c.text();
    c.at += 24;
    EXPECT_EQ(instance_list(c).size(), 1u);
    EXPECT_EQ(c.u32(), 40u);
    c.at += 160;
    const uint32_t pages = c.u32(), surfaces = c.u32();
    c.at += 4 * pages + 8 * surfaces;
    EXPECT_NE(c.text().find("nosuch"), std::string::npos);
    EXPECT_EQ(c.at, r.size());

    debugger.request(20);
    game_process::pause_ms(100);
    debugger.close_now();
    game.wait([](const std::string& out) { return out.find("Killing debug server\n") != std::string::npos; });
    fs::remove_all(dir);
}

}  // namespace
