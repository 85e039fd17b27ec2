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

#include "tests/app/game_process.h"

namespace {

namespace fs = std::filesystem;
using game_process::GameProcess;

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

// A debugger over one TCP connection.
class Client {
public:
    ~Client()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool connect_to(int port)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
            ::close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void close_now()
    {
        ::close(m_fd);
        m_fd = -1;
    }
    bool read_exact(void* p, size_t n, int ms = 5000)
    {
        auto* b = static_cast<uint8_t*>(p);
        size_t got = 0;
        while (got < n) {
            pollfd f{m_fd, POLLIN, 0};
            if (::poll(&f, 1, ms) <= 0) return false;
            const ssize_t r = ::recv(m_fd, b + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }
    bool handshake()
    {
        uint8_t greeting[18];
        if (!read_exact(greeting, 18)) return false;
        const uint32_t answer[4] = {0x4b4e4c31u, 0x0ca11ab1u, 16, 0};
        send_raw(answer, 16);
        uint8_t confirm[12];
        return read_exact(confirm, 12);
    }
    void send_raw(const void* p, size_t n) { ASSERT_EQ(::send(m_fd, p, n, 0), ssize_t(n)); }
    // A request: the header {tag, 44, total, command} and the fields.
    void request(uint32_t command, const std::vector<uint8_t>& fields = {})
    {
        std::vector<uint8_t> p(16);
        const uint32_t head[4] = {0xBE11C0DEu, 44, uint32_t(16 + fields.size()), command};
        std::memcpy(p.data(), head, 16);
        p.insert(p.end(), fields.begin(), fields.end());
        send_raw(p.data(), p.size());
    }
    // A reply: the whole of it, header included; empty when none came in time.
    std::vector<uint8_t> reply(int ms = 5000)
    {
        uint32_t head[2];
        if (!read_exact(head, 8, ms)) return {};
        std::vector<uint8_t> r(head[1]);
        if (r.size() < 8) return {};
        std::memcpy(r.data(), head, 8);
        if (!read_exact(r.data() + 8, r.size() - 8)) return {};
        return r;
    }

private:
    int m_fd = -1;
};

struct Fields {
    std::vector<uint8_t> b;
    Fields& u32(uint32_t v) { return put(&v, 4); }
    Fields& u64(uint64_t v) { return put(&v, 8); }
    Fields& put(const void* p, size_t n)
    {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
};

struct Cursor {
    const std::vector<uint8_t>& r;
    size_t at;
    uint32_t u32()
    {
        uint32_t v = 0;
        if (at + 4 <= r.size()) std::memcpy(&v, &r[at], 4);
        at += 4;
        return v;
    }
    uint64_t u64()
    {
        uint64_t v = 0;
        if (at + 8 <= r.size()) std::memcpy(&v, &r[at], 8);
        at += 8;
        return v;
    }
    double f64()
    {
        double v = 0;
        if (at + 8 <= r.size()) std::memcpy(&v, &r[at], 8);
        at += 8;
        return v;
    }
    std::string text()
    {
        const uint32_t n = u32();
        std::string s = at + n <= r.size() && n > 0 ? std::string(reinterpret_cast<const char*>(&r[at]), n - 1) : "";
        at += n;
        return s;
    }
    void value()
    {
        const uint32_t kind = u32();
        switch (kind & 0xFFFFFF) {
        case 0: case 13: case 2: case 3: case 10: case 15: at += 8; break;
        case 1: text(); break;
        case 6: at += 12; break;
        case 7: at += 4; break;
        default: break;
        }
    }
};

// Variable names by id, as the game-data packet lists them.
std::map<int32_t, std::string>& Names()
{
    static std::map<int32_t, std::string> names;
    return names;
}

// The instance record of command 7: 80 fixed fields, sequence_instance, then the variables.
std::map<std::string, double> instance_variables(const std::vector<uint8_t>& reply, uint32_t* id)
{
    std::map<std::string, double> vars;
    Cursor c{reply, 12};
    if (c.u32() != 1) return vars;
    *id = c.u32();
    if (c.u32() != 1) return vars;
    c.at += 4 * 80;  // fields 1-80 (id included), all 4 bytes wide
    c.value();       // sequence_instance
    const uint32_t n = c.u32();
    for (uint32_t i = 0; i < n; ++i) {
        std::string name;
        const int32_t var = int32_t(c.u32());
        if (var == -1) name = c.text();
        else name = Names()[var];
        const uint32_t kind = c.u32() & 0xFFFFFF;
        if (kind == 0 || kind == 13) vars[name] = c.f64();
        else c.at -= 4, c.value();
    }
    return vars;
}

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

int free_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST(AppDebugger, ADebuggerPausesBreaksReadsAndResumesTheGame)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_debugger_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path manifest = dir / "manifest.json", data = dir / "game.win";
    std::ofstream(manifest) << k_manifest;
    const std::string build =
        std::string("\"") + KILNARY_DATAPACK_EXE + "\" build \"" + manifest.string() + "\" \"" + data.string() + "\"";
    ASSERT_EQ(std::system(build.c_str()), 0);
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

}  // namespace
