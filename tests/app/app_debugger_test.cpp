// The debugger link, end to end: kilnary runs a game whose Step event is bytecode with
// "-debugserver", and a debugger written here connects over loopback, reads the game's
// description, pauses it, reads an instance's variable, plants a breakpoint that stops the
// Step event, reads a buffer block, sends malformed and forged requests, resumes and quits.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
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
#include "tests/debugger/blob_support.h"

namespace {

namespace fs = std::filesystem;
using game_process::GameProcess;
using namespace debugger_client;

const char* const k_manifest = R"({
  "game": {"name": "debuggee", "window_width": 32, "window_height": 32, "speed": 60},
  "objects": [{"index": 0, "name": "oTicker", "events": [{"event": "Create", "number": 0}, {"event": "Step", "number": 0}]}],
  "scripts": [{"index": 0, "name": "scr_tick"}],
  "timelines": [{"index": 0, "name": "tlTick", "moments": [{"step": 3, "function": "knl_Script_scr_tick"}]}],
  "rooms": [
    {"index": 0, "name": "rmTick", "width": 32, "height": 32,
     "creation_code": ["room_start", "inst_start"], "code": "room_start",
     "instances": [{"object": "oTicker", "x": 0, "y": 0, "layer": "Instances", "creation_code": "inst_start"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ],
  "bytecode": {
    "knl_Script_scr_tick": ["exit.i"],
    "knl_RoomCC_room_start": ["exit.i"],
    "knl_RoomCC_inst_start": ["exit.i"],
    "knl_Object_oTicker_Create_0": [
      "push.i.e 0", "pop.v.i $hits$ ;self",
      "push.i.e 1", "conv.i.v", "push.i.e 1", "conv.i.v", "push.i 2500", "conv.i.v",
      "call.i buffer_create ;argc=3", "pop.v.v $buf$ ;self",
      "exit.i"
    ],
    "knl_Object_oTicker_Step_0": [
      "push.v $hits$ ;self",
      "push.i.e 1",
      "add.i.v",
      "pop.v.v $hits$ ;self",
      "exit.i"
    ]
  }
})";

// The code offset the debug-info file's line map gives for the listing line that reads text,
// in the record of a code entry; -1 when the file has none.
int32_t line_map_offset(const std::vector<uint8_t>& file, uint32_t code_index, const std::string& text)
{
    Cursor c{file, 8};
    while (c.at + 8 <= file.size()) {
        const std::string tag(reinterpret_cast<const char*>(&file[c.at]), 4);
        c.at += 4;
        const uint32_t length = c.u32();
        const size_t next = c.at + length;
        if (tag == "DBGI") {
            const uint32_t a = c.u32();
            if (code_index >= a) return -1;
            c.at += 4 * code_index;
            const uint32_t slot = c.u32();
            c.at += 4 * (a - code_index - 1);
            const uint32_t b = c.u32();
            if (slot >= b) return -1;
            c.at += 4 * slot;
            Cursor r{file, c.u32()};
            const uint32_t words = r.u32();
            std::vector<std::pair<uint32_t, uint32_t>> pairs;
            for (uint32_t i = 0; i < words / 2; ++i) {
                const uint32_t code = r.u32();
                pairs.push_back({code, r.u32()});
            }
            const uint32_t size = r.u32();
            const std::string source(reinterpret_cast<const char*>(&file[r.at]), size);
            const size_t at = source.find(text);
            for (const auto& [code, character] : pairs)
                if (at != std::string::npos && character == at) return int32_t(code);
            return -1;
        }
        c.at = next;
    }
    return -1;
}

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
    uint32_t step_code = 0;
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
                    const uint32_t code = c.u32();
                    const uint64_t address = c.u64();
                    c.text();
                    if (name == "oTicker" && type == 3) step_address = address, step_code = code;
                }
            }
        }
        // The script, its code address and where its function begins.
        EXPECT_EQ(c.u32(), 0x53435254u);
        ASSERT_EQ(c.u32(), 1u);
        EXPECT_NE(c.u32(), 0xFFFFFFFFu);
        const uint64_t script_address = c.u64();
        EXPECT_NE(script_address, 0u);
        EXPECT_EQ(c.u64(), script_address);
        EXPECT_EQ(c.text(), "knl_Script_scr_tick");
        EXPECT_EQ(c.u32(), 0x46554E43u);
        const uint32_t builtins = c.u32();
        for (uint32_t i = 0; i < builtins; ++i) c.text();
        const uint32_t named = c.u32();
        for (uint32_t i = 0; i < named; ++i) {
            const int32_t var = int32_t(c.u32());
            Names()[var] = c.text();
        }
        // The room's creation code and its instance's, named from the debug-info file.
        EXPECT_EQ(c.u32(), 0x43434F44u);
        ASSERT_EQ(c.u32(), 1u);
        EXPECT_EQ(c.text(), "rmTick");
        EXPECT_NE(c.u32(), 0xFFFFFFFFu);
        EXPECT_NE(c.u64(), 0u);
        ASSERT_EQ(c.u32(), 1u);
        c.u32();
        EXPECT_NE(c.u64(), 0u);
        EXPECT_EQ(c.text(), "knl_RoomCC_inst_start");
        EXPECT_EQ(c.u32(), 0u);  // oTicker
        // The timeline's moment at step 3 and its code.
        EXPECT_EQ(c.u32(), 0x544D4C4Eu);
        ASSERT_EQ(c.u32(), 1u);
        EXPECT_EQ(c.text(), "tlTick");
        ASSERT_EQ(c.u32(), 1u);
        EXPECT_EQ(c.u32(), 3u);
        c.u32();
        EXPECT_NE(c.u64(), 0u);
        EXPECT_EQ(c.at, description.size());
    }
    ASSERT_NE(step_address, 0u);

    // Command 21 sends the debug-info file datapack wrote beside the game; its line map gives
    // the Step event's fourth line at byte 16 of its code.
    debugger.request(21);
    const std::vector<uint8_t> debug_info = debugger.reply();
    const std::string on_disk = game_process::read_text(dir / "game.qjdebug");
    ASSERT_GT(on_disk.size(), 8u);
    ASSERT_EQ(debug_info.size(), on_disk.size() + 8);
    EXPECT_EQ(std::string(debug_info.begin() + 8, debug_info.end()), on_disk);
    const std::vector<uint8_t> file(debug_info.begin() + 8, debug_info.end());
    const int32_t pop_offset = line_map_offset(file, step_code, "pop.v.v $hits$ ;self");
    EXPECT_EQ(pop_offset, 16);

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

    // A breakpoint at the line map's address of the Step event's store holds the game inside
    // the event, before the store.
    const uint64_t line_address = step_address + uint64_t(pop_offset);
    debugger.request(9, Fields().u32(1).u64(line_address).u32(1).u32(0).b);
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
    debugger.request(9, Fields().u32(1).u64(line_address).u32(0).u32(0).b);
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


// A game whose Step event counts frames on two lines and shows a message when global.ask is
// 1; the debugger evaluates watches, plants conditional breakpoints and keeps the link alive
// through the message.
const char* const k_eval_manifest = R"({
  "game": {"name": "debuggee2", "window_width": 32, "window_height": 32, "speed": 60},
  "objects": [{"index": 0, "name": "oCounter", "events": [{"event": "Create", "number": 0}, {"event": "Step", "number": 0}]}],
  "rooms": [
    {"index": 0, "name": "rmCount", "width": 32, "height": 32,
     "instances": [{"object": "oCounter", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ],
  "bytecode": {
    "knl_Object_oCounter_Create_0": [
      "push.i.e 0", "pop.v.i $hits$ ;self", "push.i.e 0", "pop.v.i $ask$ ;global", "exit.i"
    ],
    "knl_Object_oCounter_Step_0": [
      "push.v $hits$ ;self", "push.i.e 1", "add.i.v", "pop.v.v $hits$ ;self",
      "push.v $ask$ ;global", "push.i.e 1", "set.i.v ;cmp=3", "bf done",
      "push.i.e 0", "pop.v.i $ask$ ;global",
      "push.s \"hello from the game\"", "conv.s.v", "call.i show_message ;argc=1", "popz.v",
      "done:", "exit.i"
    ]
  }
})";

// The value of a watch reply's only watch: a number as text, or the string.
std::string watch_answer(const std::vector<uint8_t>& reply)
{
    Cursor c{reply, 12};
    if (c.u32() != 1) return "<no watch>";
    c.u32();
    const uint32_t kind = c.u32() & 0xFFFFFF;
    if (kind == 0 || kind == 13) return std::to_string(int64_t(c.f64()));
    if (kind == 1) return c.text();
    return "kind " + std::to_string(kind);
}

std::vector<uint8_t> one_watch(const std::string& listing)
{
    blobtest::Bytes f;
    f.u32(1).u32(7);
    const std::vector<uint8_t> blob = blobtest::Blob(listing, false);
    f.put(blob.data(), blob.size());
    return f.b;
}

// Whether the status reply (command 1) says paused, and the texts of its messages.
bool status_paused(const std::vector<uint8_t>& r, std::vector<std::string>* messages = nullptr)
{
    Cursor c{r, 12};
    const bool paused = c.u32() == 1;
    c.u32();
    const uint32_t samples = c.u32();
    c.at += 4 * samples + 4 + 4 + 8;
    uint16_t count = 0;
    if (c.at + 2 <= r.size()) std::memcpy(&count, &r[c.at], 2);
    c.at += 2;
    for (uint16_t i = 0; i < count && messages != nullptr; ++i) {
        c.at += 2;
        messages->push_back(c.text());
    }
    return paused;
}

TEST(AppDebugger, WatchesConditionsPingsAndAModalDialogUnderTheDebugger)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_debugger_eval_" + std::to_string(::getpid()));
    const fs::path data = build_game(dir, k_eval_manifest), answers = dir / "answers.txt";
    ASSERT_FALSE(data.empty());
    // The player takes four seconds to close the message.
    std::ofstream(answers) << "wait 4000\nok\n";
    ::setenv("KILNARY_DIALOG_ANSWERS", answers.c_str(), 1);

    // Discovery pings arrive before any debugger connects.
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t alen = sizeof a;
    ::getsockname(udp, reinterpret_cast<sockaddr*>(&a), &alen);
    const int port = free_port();
    GameProcess game(KILNARY_EXE, {"-game", data.string(), "-debugserver", "127.0.0.1:" + std::to_string(port),
                                   "-debugping", "127.0.0.1:" + std::to_string(ntohs(a.sin_port))});
    ::unsetenv("KILNARY_DIALOG_ANSWERS");
    {
        pollfd p{udp, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 20000), 0) << game.stdio();
        uint8_t d[64];
        const ssize_t n = ::recv(udp, d, sizeof d, 0);
        const uint8_t expected[20] = {0xde, 0xc0, 0xad, 0xde, 12, 0, 0, 0, 8, 0, 0, 0, 'K', 'N', 'Z', ':', 'P', 'i', 'n', 'g'};
        ASSERT_EQ(n, 20);
        EXPECT_EQ(std::memcmp(d, expected, 20), 0);
    }
    ::close(udp);

    Client debugger;
    ASSERT_TRUE(debugger.connect_to(port)) << game.stdio();
    ASSERT_TRUE(debugger.handshake());
    // The Step event's code address, from the game's description.
    debugger.request(2);
    const std::vector<uint8_t> description = debugger.reply();
    uint64_t step = 0;
    {
        Cursor c{description, 28};
        const uint32_t codes = c.u32();
        for (uint32_t i = 0; i < codes; ++i) c.u32(), c.text();
        c.u32();
        const uint32_t objects = c.u32();
        for (uint32_t o = 0; o < objects; ++o) {
            c.at += 24;
            c.text();
            for (uint32_t type = 0; type < 15; ++type) {
                const uint32_t n = c.u32();
                for (uint32_t e = 0; e < n; ++e) {
                    c.at += 8;
                    const uint64_t address = c.u64();
                    c.text();
                    if (type == 3) step = address;
                }
            }
        }
    }
    ASSERT_NE(step, 0u);
    const auto status = [&](std::vector<std::string>* messages = nullptr) {
        debugger.request(1, Fields().u32(1).u32(0).b);
        const auto r = debugger.reply();
        EXPECT_FALSE(r.empty());
        return status_paused(r, messages);
    };
    const auto watch = [&](const std::string& listing) {
        debugger.request(10, one_watch(listing));
        return watch_answer(debugger.reply());
    };

    // A breakpoint whose condition is 0 does not hold the game.
    const std::vector<uint8_t> never = blobtest::Blob("push.i.e 0\nconv.i.v\nret.v\n", true);
    const std::vector<uint8_t> always = blobtest::Blob("push.i.e 1\nconv.i.v\nret.v\n", true);
    const auto plant = [&](uint32_t set, const std::vector<uint8_t>& condition) {
        Fields f;
        f.u32(1).u64(step).u32(set).u32(uint32_t(condition.size())).put(condition.data(), condition.size());
        debugger.request(9, f.b);
    };
    plant(1, never);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(status());
    const std::string before = watch("push.v $hits$ ;all\nret.v\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(watch("push.v $hits$ ;all\nret.v\n"), before);

    // One whose condition is 1 does: the game stops inside the Step event, and a watch there
    // reads the instance's variable through self.
    plant(0, never);
    plant(1, always);
    bool held = false;
    for (int i = 0; i < 100 && !held; ++i) {
        held = status();
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(held);
    const std::string at_break = watch("push.v $hits$ ;self\nret.v\n");
    EXPECT_EQ(at_break, watch("push.v $hits$ ;all\nret.v\n")) << game.dbg() << "\n---\n" << game.out();
    EXPECT_EQ(at_break.find_first_not_of("0123456789"), std::string::npos) << at_break;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(watch("push.v $hits$ ;self\nret.v\n"), at_break);
    EXPECT_EQ(watch("push.v $no_such_variable$ ;self\nret.v\n"), "Unable to evaluate");

    // A restart releases the game, lifts the breakpoint until the new game starts and plants
    // it again: the new game's first Step holds there with hits back at 0.
    debugger.request(14);
    bool again = false, restarted = false;
    for (int i = 0; i < 250 && !again; ++i) {
        std::vector<std::string> said;
        again = status(&said) && watch("push.v $hits$ ;self\nret.v\n") == "0";
        for (const std::string& m : said) restarted = restarted || m == "Game restarted";
        if (!again) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(again);
    EXPECT_TRUE(restarted);

    // Step into from the breakpoint: each step stops at the next line of the listing (one
    // instruction a line), where the state reply shows the code and the instruction; the
    // store of hits, the fourth line, has run only after the fourth step.
    const auto held_at = [&]() -> int64_t {
        for (int i = 0; i < 250; ++i) {
            debugger.request(11, Fields().u32(0).b);
            const auto r = debugger.reply();
            Cursor c{r, 12};
            if (c.u32() == 1) {
                c.at += 12;
                const uint64_t code = c.u64();
                const uint32_t pc = c.u32();
                return code == step ? int64_t(pc) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -2;
    };
    // push.v and pop.v.v carry an operand: the lines start at 0, 8, 12, 16 and 24.
    const int64_t lines[] = {8, 12, 16, 24};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        debugger.request(6, Fields().u32(0).b);
        EXPECT_EQ(held_at(), lines[k - 1]);
        EXPECT_EQ(watch("push.v $hits$ ;self\nret.v\n"), k < 4 ? "0" : "1");
    }

    // Released, the game runs on; a watch with a side effect asks it for a message box.
    plant(0, always);
    debugger.request(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(watch("push.i.e 1\npop.v.i $ask$ ;global\npush.i.e 1\nconv.i.v\nret.v\n"), "1") << game.stdio();
    // While the message box holds the main thread the link still answers: the status comes
    // back with the dialog's message and the frame counter stands still.
    bool dialog = false;
    std::vector<std::string> messages;
    for (int i = 0; i < 100 && !dialog; ++i) {
        status(&messages);
        for (const std::string& m : messages) dialog = dialog || m == "Show modal dialog";
        if (!dialog) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(dialog);
    const std::string during = watch("push.v $hits$ ;all\nret.v\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(watch("push.v $hits$ ;all\nret.v\n"), during);
    EXPECT_NE(game.stdio().find("hello from the game"), std::string::npos) << game.stdio();
    // Once the player answers, the game goes on.
    bool moved = false;
    for (int i = 0; i < 200 && !moved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        moved = watch("push.v $hits$ ;all\nret.v\n") != during;
    }
    EXPECT_TRUE(moved);

    debugger.request(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    debugger.close_now();
    EXPECT_TRUE(game.wait([](const std::string& out) { return out.find("Killing debug server\n") != std::string::npos; }));
    const std::string out = game.out();
    EXPECT_NE(out.find("PingIP 127.0.0.1 Port:"), std::string::npos) << out;
    EXPECT_NE(out.find("DebuggerDestroyIPSocket"), std::string::npos) << out;
    fs::remove_all(dir);
}

}  // namespace
