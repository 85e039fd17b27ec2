// The debugger link, end to end: kilnary runs a game whose Step event is bytecode with
// "-debugserver", and a debugger written here connects over loopback, reads the game's
// description, pauses it, reads an instance's variable, plants a breakpoint that stops the
// Step event, reads a buffer block, sends malformed and forged requests, resumes and quits.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/debugger_client.h"
#include "tests/app/game_process.h"

namespace {

namespace fs = std::filesystem;
using game_process::GameProcess;
using namespace debugger_client;

const char* const k_manifest = R"({
  "game": {"name": "debuggee", "window_width": 32, "window_height": 32, "speed": 60},
  "objects": [{"index": 0, "name": "oTicker", "events": [{"event": "Create", "number": 0}, {"event": "Step", "number": 0}]}],
  "rooms": [
    {"index": 0, "name": "rmTick", "width": 32, "height": 32,
     "instances": [{"object": "oTicker", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ],
  "bytecode": {
    "knl_Object_oTicker_Create_0": [
      "push.i.e 0", "pop.v.i $hits$ ;self",
      "push.i.e 1", "conv.i.v", "push.i.e 1", "conv.i.v", "push.i 2500", "conv.i.v",
      "call.i buffer_create ;argc=3", "pop.v.v $buf$ ;self",
      "exit.i"
    ],
    "knl_Object_oTicker_Step_0": [
      "push.v $hits$ ;self", "push.i.e 1", "add.i.v", "pop.v.v $hits$ ;self",
      "exit.i"
    ]
  }
})";

TEST(AppDebugger, ADebuggerPausesBreaksReadsAndResumesTheGame)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_debugger_" + std::to_string(::getpid()));
    const fs::path data = build_game(dir, k_manifest);
    ASSERT_FALSE(data.empty());
    const int port = free_port();
    GameProcess game(KILNARY_EXE, {"-game", data.string(), "-debugserver", "127.0.0.1:" + std::to_string(port)});
    Client debugger;
    ASSERT_TRUE(debugger.connect_to(port)) << game.stdio();
    ASSERT_TRUE(debugger.handshake());

    // The game's description names the Step event's code and its address.
    debugger.request(2);
    const std::vector<uint8_t> description = debugger.reply();
    ASSERT_GT(description.size(), 12u);
    uint64_t step_address = 0;
    {
        Cursor c{description, 12};
        EXPECT_EQ(c.u32(), 0x5645525Fu);
        c.at += 8;
        EXPECT_EQ(c.u32(), 0x434F4445u);
        const uint32_t codes = c.u32();
        for (uint32_t i = 0; i < codes; ++i) c.u32(), c.text();
        EXPECT_EQ(c.u32(), 0x4F424A5Fu);
        const uint32_t objects = c.u32();
        for (uint32_t o = 0; o < objects; ++o) {
            c.at += 24;
            const std::string name = c.text();
            for (uint32_t type = 0; type < 15; ++type) {
                const uint32_t n = c.u32();
                for (uint32_t e = 0; e < n; ++e) {
                    c.u32();
                    c.u32();
                    const uint64_t address = c.u64();
                    c.text();
                    if (name == "oTicker" && type == 3) step_address = address;
                }
            }
        }
        EXPECT_EQ(c.u32(), 0x53435254u);
        c.u32();
        EXPECT_EQ(c.u32(), 0x46554E43u);
        const uint32_t builtins = c.u32();
        for (uint32_t i = 0; i < builtins; ++i) c.text();
        const uint32_t named = c.u32();
        for (uint32_t i = 0; i < named; ++i) {
            const int32_t var = int32_t(c.u32());
            Names()[var] = c.text();
        }
        EXPECT_EQ(c.u32(), 0x43434F44u);
    }
    ASSERT_NE(step_address, 0u);

    // Paused, the Step event stops running: hits stays where it was.
    debugger.request(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    uint32_t instance = 0;
    const auto hits = [&]() {
        Fields one;
        one.u32(1).u32(instance);
        debugger.request(7, one.b);
        const auto r = debugger.reply();
        uint32_t id = 0;
        return instance_variables(r, &id);
    };
    for (uint32_t id = 100000; id < 100010 && instance == 0; ++id) {
        Fields one;
        one.u32(1).u32(id);
        debugger.request(7, one.b);
        const auto r = debugger.reply();
        uint32_t got = 0;
        if (!instance_variables(r, &got).empty()) instance = got;
    }
    ASSERT_NE(instance, 0u);
    std::string seen;
    for (const auto& [name, value] : hits()) seen += name + "=" + std::to_string(value) + " ";
    ASSERT_EQ(hits().count("hits"), 1u) << seen;
    const double paused_hits = hits()["hits"];
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(hits()["hits"], paused_hits);

    // A 2,500-byte buffer: block 2 and block 7 both give the last block, 452 bytes from 2048.
    const int32_t buffer = int32_t(hits()["buf"]);
    Fields blocks;
    blocks.u32(2).u32(uint32_t(buffer)).u32(2).u32(uint32_t(buffer)).u32(7);
    debugger.request(16, blocks.b);
    {
        const auto r = debugger.reply();
        Cursor c{r, 8};
        EXPECT_EQ(c.u32(), 16u);
        EXPECT_EQ(c.u32(), 2u);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(c.u32(), uint32_t(buffer));
            EXPECT_EQ(c.u32(), 2500u);
            c.at += 12;
            EXPECT_EQ(c.u32(), 2048u);
            EXPECT_EQ(c.u32(), 452u);
            c.at += 452;
        }
        EXPECT_EQ(c.at, r.size());
    }

    // Malformed and forged requests are answered with nothing, or with absent markers.
    debugger.request(22);
    debugger.request(7, Fields().u32(1000).b);                        // a count past the packet
    const uint32_t total8[4] = {0xBE11C0DEu, 44, 8, 1};               // a total below the header
    debugger.send_raw(total8, 16);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    debugger.request(8, Fields().u32(1).u64(0x12345678).b);           // a handle never given
    {
        const auto r = debugger.reply();
        Cursor c{r, 8};
        EXPECT_EQ(c.u32(), 8u);
        EXPECT_EQ(c.u32(), 1u);
        EXPECT_EQ(c.u64(), 0x12345678u);
        EXPECT_EQ(c.u32(), 0u);
    }
    debugger.request(9, Fields().u32(1).u64(step_address + 2).u32(1).u32(0).b);  // not an instruction

    // A breakpoint at the Step event's first instruction holds the game inside it.
    debugger.request(9, Fields().u32(1).u64(step_address).u32(1).u32(0).b);
    debugger.request(4);
    bool stopped = false;
    for (int i = 0; i < 100 && !stopped; ++i) {
        debugger.request(1, Fields().u32(7).u32(0).b);
        const auto r = debugger.reply();
        Cursor c{r, 12};
        stopped = c.u32() == 1;
        if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(stopped);
    const double at_break = hits()["hits"];
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(hits()["hits"], at_break);

    // Removed and resumed, the game runs on.
    debugger.request(9, Fields().u32(1).u64(step_address).u32(0).u32(0).b);
    debugger.request(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(hits()["hits"], at_break);

    // Quit, then disconnect: the server goes.
    debugger.request(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    debugger.close_now();
    EXPECT_TRUE(game.wait([](const std::string& out) { return out.find("Killing debug server\n") != std::string::npos; }));
    const std::string out = game.out();
    EXPECT_NE(out.find("ProcessDebugPacket called with unknown command 22\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Got Debugger quit command\n"), std::string::npos) << out;
    const std::string debug = game.dbg();
    EXPECT_NE(debug.find("dropped: shorter than its fields"), std::string::npos) << debug;
    EXPECT_NE(debug.find("refused: not an instruction of loaded code"), std::string::npos) << debug;
    fs::remove_all(dir);
}

}  // namespace
