// Hostile peers and files against games run through the real start-up: an HTTP server that cuts
// a download short or never answers (Python peers), a Python client that floods a game's
// server or sends a partial packet larger than the game lets all peers hold, a script that
// recurses without end, and archives with more entries than the game accepts. The bounds come
// from the engine's options.ini beside each game, as a player's would.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_limits.h"
#include "engine/core/conversion.h"
#include "engine/core/exception.h"
#include "engine/core/value_text.h"
#include "engine/object/room_commands.h"
#include "engine/script/builtin_variables.h"
#include "engine/core/memory_manager.h"
#include "engine/net/network.h"
#include "engine/script/knl/knl.h"
#include "tests/app/app_fixture.h"
#include "tests/app/game_process.h"
#include "tests/support/free_port.h"
#include "tests/support/process_memory.h"
#include "tests/support/python_peer.h"

namespace {

namespace fs = std::filesystem;
using app_test::CallBuiltin;
using builtintest::Val;
using Clock = std::chrono::steady_clock;
using process_memory::heap_in_use;
using process_memory::resident_bytes;

Val call(CInstance* self, const char* name, std::vector<Val> args = {}) { return CallBuiltin(self, name, std::move(args)); }

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The async_load map's value under key (undefined when absent).
Val loaded(CInstance* self, const char* key)
{
    Val map;
    BuiltinVar_Get(self, BuiltinVar_Find("async_load"), -1, &map.v);
    return call(self, "ds_map_find_value", {map, key});
}


#if defined(__SANITIZE_ADDRESS__)
constexpr bool k_asan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool k_asan = true;
#else
constexpr bool k_asan = false;
#endif
#else
constexpr bool k_asan = false;
#endif

// A game of one object with the given events in a folder of its own, with the engine's
// options.ini beside it when limits are given.
class HostileGame {
public:
    HostileGame(const std::string& folder, const std::string& events, const std::string& limits = "")
        : m_dir(fs::temp_directory_path() / ("kilnary_hostile_" + std::to_string(::getpid()) + "_" + folder))
    {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        if (!limits.empty()) std::ofstream(m_dir / "options.ini") << "[Limits]\n" << limits;
        m_manifest = app_test::FixtureManifest(
            60, "", R"({"index": 0, "name": "oHostile", "events": [)" + events + "]}",
            R"({"object": "oHostile", "x": 0, "y": 0, "layer": "Instances"})", m_scripts);
    }
    ~HostileGame()
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        Limits_Reset();
    }
    void SetScripts(const std::string& scripts, const std::string& events)
    {
        m_scripts = scripts;
        m_manifest = app_test::FixtureManifest(
            60, "", R"({"index": 0, "name": "oHostile", "events": [)" + events + "]}",
            R"({"object": "oHostile", "x": 0, "y": 0, "layer": "Instances"})", m_scripts);
    }
    fs::path Dir() const { return m_dir; }
    std::string DebugFile() const { return (m_dir / "debug.txt").string(); }
    int Run(const std::map<std::string, KnlFunction>& functions)
    {
        std::string error;
        EXPECT_TRUE(m_game.Build(m_manifest.c_str(), (m_dir / "game.win").string(), functions, &error)) << error;
        return m_game.Run({"-noerrors", "-debugoutput", DebugFile()});
    }
    std::string Debug() const { return app_test::ReadFile(DebugFile()); }

private:
    fs::path m_dir;
    std::string m_scripts;
    std::string m_manifest;
    app_test::FixtureGame m_game;
};

class AppHostileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
};

// ---- HTTP ----

// A game of one object whose Step and async HTTP events are given, with an HTTP peer of its own
// (http_peer.py) whose address is known before the game runs.
class HttpPeerGame {
public:
    explicit HttpPeerGame(const std::string& folder, const std::string& limits = "")
        : m_port(m_server.Port()),
          m_game(folder, R"({"event": "Step", "number": 0}, {"event": "Other", "number": 62})", limits)
    {
    }
    int Port() const { return m_port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int Run(void (*step)(CInstance*, CInstance*), void (*event)(CInstance*, CInstance*))
    {
        return m_game.Run({{"knl_Object_oHostile_Step_0", app_test::Event(step)},
                           {"knl_Object_oHostile_Other_62", app_test::Event(event)}});
    }
    std::string Debug() const { return m_game.Debug(); }

private:
    python_peer::Peer m_server{"http_peer.py", {}};
    int m_port;
    HostileGame m_game;
};


struct HttpSeen {
    double id = -1, status = -2, http_status = -1;
    std::string result;
};

struct HttpRun {
    int frame = 0;
    std::string url;
    double file_id = -1, text_id = -1;
    std::vector<double> stalled_ids;
    double good_id = -1;
    std::map<double, HttpSeen> seen;
    std::map<double, double> seconds;  // when each event came, from the first request
    Clock::time_point started;
    std::string saved;  // the save-area file http_get_file names
};
HttpRun g_http;

void http_event(CInstance* self, CInstance*)
{
    if (loaded(self, "status").Num() == 1) return;  // progress
    HttpSeen s;
    s.id = loaded(self, "id").Num();
    s.status = loaded(self, "status").Num();
    s.http_status = loaded(self, "http_status").Num();
    s.result = loaded(self, "result").Text();
    g_http.seen[s.id] = s;
    g_http.seconds[s.id] = seconds_since(g_http.started);
}

// The game's save folder (game_save_id), with its separator.
std::string save_folder(CInstance* self)
{
    Val folder;
    BuiltinVar_Get(self, BuiltinVar_Find("game_save_id"), -1, &folder.v);
    return folder.Text();
}

void cut_step(CInstance* self, CInstance*)
{
    if (++g_http.frame == 1) {
        // A good file first, as a game keeps one it downloaded before.
        // The save folder may not exist yet (a fresh data home): the game makes it when it first
        // writes, the test writes first.
        fs::create_directories(save_folder(self));
        g_http.saved = save_folder(self) + "cards.txt";
        std::ofstream(g_http.saved, std::ios::binary) << "the good file";
        g_http.started = Clock::now();
        g_http.file_id = call(self, "http_get_file", {(g_http.url + "/cut/1").c_str(), "cards.txt"}).Num();
        g_http.text_id = call(self, "http_get", {(g_http.url + "/cut/2").c_str()}).Num();
        return;
    }
    if (g_http.seen.size() >= 2 || seconds_since(g_http.started) > 60) Game_RequestEnd();
}

TEST_F(AppHostileTest, ADownloadCutShortFailsAndLeavesTheOldFileAsItWas)
{
    HttpPeerGame game("cut");
    ASSERT_GT(game.Port(), 0);
    g_http = HttpRun{};
    g_http.url = game.Url();
    ASSERT_EQ(game.Run(cut_step, http_event), 0);
    ASSERT_EQ(g_http.seen.size(), 2u) << game.Debug();
    // The server announced 100 bytes and sent 10: both requests failed.
    const HttpSeen& file = g_http.seen[g_http.file_id];
    EXPECT_EQ(file.status, -1);
    EXPECT_EQ(file.http_status, 200);
    const HttpSeen& text = g_http.seen[g_http.text_id];
    EXPECT_EQ(text.status, -1);
    // The file the game had is byte for byte what it was, and nothing was left beside it.
    EXPECT_EQ(app_test::ReadFile(g_http.saved), "the good file");
    for (const auto& e : fs::directory_iterator(fs::path(g_http.saved).parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    fs::remove(g_http.saved);
    EXPECT_NE(game.Debug().find("HttpError:InternetReadFile: "), std::string::npos) << game.Debug();
}

void stall_step(CInstance* self, CInstance*)
{
    if (++g_http.frame == 1) {
        g_http.started = Clock::now();
        // Eight requests take every worker; the ninth waits for one of them to end.
        for (int i = 0; i < 8; ++i)
            g_http.stalled_ids.push_back(
                call(self, "http_get", {(g_http.url + "/silent/" + std::to_string(i)).c_str()}).Num());
        g_http.good_id = call(self, "http_get", {(g_http.url + "/good/9").c_str()}).Num();
        return;
    }
    if (g_http.seen.size() >= 9 || seconds_since(g_http.started) > 60) Game_RequestEnd();
}

TEST_F(AppHostileTest, StalledRequestsEndAtTheStallTimeOutAndFreeTheirWorkers)
{
    HttpPeerGame game("stall", "HttpStallTimeout=1000\nHttpConnectTimeout=2000\n");
    ASSERT_GT(game.Port(), 0);
    g_http = HttpRun{};
    g_http.url = game.Url();
    ASSERT_EQ(game.Run(stall_step, http_event), 0);
    ASSERT_EQ(g_http.seen.size(), 9u) << game.Debug();
    for (double id : g_http.stalled_ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(g_http.seen[id].status, -1);
        EXPECT_EQ(g_http.seen[id].http_status, 0);
        // A stall of one second is noticed within a few (the default would take a minute).
        EXPECT_LT(g_http.seconds[id], 30.0);
    }
    const HttpSeen& good = g_http.seen[g_http.good_id];
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.http_status, 200);
    EXPECT_EQ(good.result, "fresh body 9");
    EXPECT_NE(game.Debug().find("HttpError:HttpSendRequest: "), std::string::npos) << game.Debug();
}

// ---- what a body costs ----

struct BodyRun {
    int frame = 0;
    std::string url;
    double big_id = -1, endless_id = -1;
    std::map<double, double> status;
    double big_length = -1;
    long before = 0, big_peak = 0, endless_peak = 0;
    bool peak_known = false;
    Clock::time_point started;
};
BodyRun g_body;

void body_event(CInstance* self, CInstance*)
{
    if (loaded(self, "status").Num() == 1) return;  // progress
    const double id = loaded(self, "id").Num();
    g_body.status[id] = loaded(self, "status").Num();
    if (id != g_body.big_id) return;
    // Measured where it lies: a copy here would be counted against the engine (the string
    // built-ins that read characters work on a copy of the text).
    const Val result = loaded(self, "result");
    g_body.big_length = call(self, "string_length", {result}).Num();
    g_body.big_peak = process_memory::resident_peak() - g_body.before;
}

void body_step(CInstance* self, CInstance*)
{
    // The game draws a few frames first, so what its drawing sets up once is not counted.
    if (++g_body.frame < 30) return;
    if (g_body.frame == 30) {
        g_body.started = Clock::now();
        g_body.peak_known = process_memory::restart_resident_peak();
        g_body.before = resident_bytes();
        g_body.big_id = call(self, "http_get", {(g_body.url + "/big/24").c_str()}).Num();
        return;
    }
    if (g_body.status.size() == 1 && g_body.endless_id < 0) {
        // One body at a time, each with its own peak: the first one is freed by now.
        process_memory::restart_resident_peak();
        g_body.before = resident_bytes();
        g_body.endless_id = call(self, "http_get", {(g_body.url + "/endless/0").c_str()}).Num();
        return;
    }
    if (g_body.status.size() >= 2 || seconds_since(g_body.started) > 60) {
        g_body.endless_peak = process_memory::resident_peak() - g_body.before;
        Game_RequestEnd();
    }
}

TEST_F(AppHostileTest, ABodyCostsAboutItsSizeAndAnEndlessOneIsRefusedAtTheCap)
{
    // A cap of 32 MiB: the 24 MiB body is under it, the endless chunked one passes it.
    HttpPeerGame game("body", "HttpMaxBody=33554432\n");
    ASSERT_GT(game.Port(), 0);
    g_body = BodyRun{};
    g_body.url = game.Url();
    ASSERT_EQ(game.Run(body_step, body_event), 0);
    ASSERT_EQ(g_body.status.size(), 2u) << game.Debug();
    EXPECT_EQ(g_body.status[g_body.big_id], 0);
    EXPECT_EQ(g_body.big_length, 24 << 20);
    EXPECT_EQ(g_body.status[g_body.endless_id], -1);
    EXPECT_NE(game.Debug().find("larger than 33554432 bytes"), std::string::npos) << game.Debug();
    // The body is kept once, grown where it lies and handed to the result text as it is; the
    // endless one stops at the cap.
    const double big_mb = double(g_body.big_peak) / (1 << 20), endless_mb = double(g_body.endless_peak) / (1 << 20);
    std::printf("bodies: resident peak %.1f MB above the start for 24 MiB, %.1f MB for the endless one (cap 32 MiB)\n",
                big_mb, endless_mb);
    if (g_body.peak_known && !k_asan) {
        EXPECT_LT(big_mb, 36.0);
        EXPECT_LT(endless_mb, 48.0);
    }
}

// ---- a long body of unknown length ----

struct ChunkedRun {
    int frame = 0;
    std::string url;
    double status = -2, length = -1, first = -1, last = -1;
    Clock::time_point started, last_step;
    double longest_gap = 0;
};
ChunkedRun g_chunked;

void chunked_event(CInstance* self, CInstance*)
{
    if (loaded(self, "status").Num() == 1) return;  // progress
    g_chunked.status = loaded(self, "status").Num();
    const Val result = loaded(self, "result");
    g_chunked.length = call(self, "string_byte_length", {result}).Num();
    g_chunked.first = call(self, "string_byte_at", {result, 1}).Num();
    g_chunked.last = call(self, "string_byte_at", {result, g_chunked.length}).Num();
}

void chunked_step(CInstance* self, CInstance*)
{
    const Clock::time_point now = Clock::now();
    if (++g_chunked.frame > 1)
        g_chunked.longest_gap = std::max(g_chunked.longest_gap, std::chrono::duration<double>(now - g_chunked.last_step).count());
    g_chunked.last_step = now;
    if (g_chunked.frame == 1) {
        g_chunked.started = now;
        call(self, "http_get", {(g_chunked.url + "/chunked/64").c_str()});
        return;
    }
    if (g_chunked.status > -2 || seconds_since(g_chunked.started) > 60) Game_RequestEnd();
}

TEST_F(AppHostileTest, AChunkedBodyArrivesWholeWhileTheFramesGoOn)
{
    HttpPeerGame game("chunked");
    ASSERT_GT(game.Port(), 0);
    g_chunked = ChunkedRun{};
    g_chunked.url = game.Url();
    ASSERT_EQ(game.Run(chunked_step, chunked_event), 0);
    ASSERT_EQ(g_chunked.status, 0) << game.Debug();
    EXPECT_EQ(g_chunked.length, 64 << 20);
    EXPECT_EQ(g_chunked.first, 'x');
    EXPECT_EQ(g_chunked.last, 'x');
    // The body gathers in pieces of its own and is joined once, on the worker, into the block
    // the result text takes (bench_hostile_peers measures the frames meanwhile).
    std::printf("chunked body of 64 MiB: longest frame gap %.3f s\n", g_chunked.longest_gap);
}

// ---- a flooded server ----

struct FloodRun {
    int frame = 0;
    int port = 0;
    double server = -1;
    std::unique_ptr<python_peer::Peer> client;
    Clock::time_point started, last_step;
    double longest_gap = 0;
    long rss_start = 0, rss_peak = 0;
    long expected = 0;  // the next sequence number
    long out_of_order = 0;
    long announced = -1;  // the count the END packet carries
    int steps_during = 0;
    bool connected = false;
};
FloodRun g_flood;

void flood_step(CInstance* self, CInstance*)
{
    const Clock::time_point now = Clock::now();
    if (++g_flood.frame == 1) {
        g_flood.server = call(self, "network_create_server", {0, g_flood.port, 4}).Num();
        g_flood.started = now;
        g_flood.rss_start = resident_bytes();
        const char* seconds = std::getenv("KILNARY_FLOOD_SECONDS");
        g_flood.client = std::make_unique<python_peer::Peer>(
            "flood_client.py", std::vector<std::string>{std::to_string(g_flood.port), seconds ? seconds : "3"});
    } else {
        g_flood.longest_gap = std::max(g_flood.longest_gap, std::chrono::duration<double>(now - g_flood.last_step).count());
        if (g_flood.announced < 0) ++g_flood.steps_during;
    }
    g_flood.last_step = now;
    g_flood.rss_peak = std::max(g_flood.rss_peak, resident_bytes());
    if (g_flood.announced >= 0 || seconds_since(g_flood.started) > 120) Game_RequestEnd();
}

// A byte or word of a buffer as a number (buffer_peek answers numbers of other kinds too).
double peek(CInstance* self, const Val& buffer, int offset, int type)
{
    const Val v = call(self, "buffer_peek", {buffer, offset, type});
    return value_as_real(&v.v);
}

void flood_event(CInstance* self, CInstance*)
{
    const double type = loaded(self, "type").Num();
    if (type == 1) g_flood.connected = true;
    if (type != 3) return;
    const Val b = loaded(self, "buffer");
    const int size = int(loaded(self, "size").Num());
    if (size >= 4 && size < 100 && peek(self, b, 0, 1) == 'E' && peek(self, b, 1, 1) == 'N') {
        std::string count;
        for (int i = 3; i < size; ++i) count += char(peek(self, b, i, 1));
        g_flood.announced = std::stol(count);
        return;
    }
    const long n = long(peek(self, b, 0, 5));  // the sequence number, a u32
    if (n != g_flood.expected || size != 100) ++g_flood.out_of_order;
    g_flood.expected = n + 1;
}

TEST_F(AppHostileTest, AFloodedServerKeepsItsFramesAndMemoryAndTakesEveryPacketInOrder)
{
    g_flood.client.reset();
    g_flood = FloodRun{};
    g_flood.port = testnet::FreePort();
    HostileGame game("flood", R"({"event": "Step", "number": 0}, {"event": "Other", "number": 68})");
    ASSERT_EQ(game.Run({{"knl_Object_oHostile_Step_0", app_test::Event(flood_step)},
                        {"knl_Object_oHostile_Other_68", app_test::Event(flood_event)}}),
              0);
    std::string sent;  // after its "connected" line
    for (int i = 0; i < 2 && g_flood.client != nullptr && sent.rfind("sent", 0) != 0; ++i) sent = g_flood.client->Line(2000);
    g_flood.client.reset();
    ASSERT_GE(g_flood.server, 0);
    ASSERT_TRUE(g_flood.connected) << game.Debug();
    ASSERT_GE(g_flood.announced, 0) << "the flood never ended after " << g_flood.expected << " packets, " << g_flood.steps_during << " steps: " << game.Debug().substr(game.Debug().size() > 3000 ? game.Debug().size() - 3000 : 0);
    // Every packet came, once and in order, after the flood as during it.
    EXPECT_EQ(g_flood.expected, g_flood.announced);
    EXPECT_EQ(g_flood.out_of_order, 0);
    EXPECT_NE(sent.find("sent " + std::to_string(g_flood.announced)), std::string::npos) << sent;
    // The game's frames went on throughout.
    EXPECT_GT(g_flood.steps_during, 10);
    EXPECT_LT(g_flood.longest_gap, 5.0);
    // What the game could not take yet stayed in the system's buffers, said once.
    const std::string debug = game.Debug();
    EXPECT_EQ(game_process::count_of(debug, "data arrives faster than the game takes it"), 1) << debug;
    const double grown_mb = double(g_flood.rss_peak - g_flood.rss_start) / (1 << 20);
    std::printf("flood: %ld packets, resident memory grew %.1f MB, longest frame gap %.3f s, %d steps\n",
                g_flood.announced, grown_mb, g_flood.longest_gap, g_flood.steps_during);
    if (!k_asan) {
        EXPECT_LT(grown_mb, 64.0);
    }
}

// ---- partial packets past the bound ----

struct PartialRun {
    int frame = 0;
    int port = 0;
    double server = -1;
    std::unique_ptr<python_peer::Peer> greedy, honest;
    std::string greedy_says;
    std::vector<std::string> data;
    Clock::time_point started;
};
PartialRun g_partial;

void partial_step(CInstance* self, CInstance*)
{
    if (++g_partial.frame == 1) {
        g_partial.started = Clock::now();
        g_partial.server = call(self, "network_create_server", {0, g_partial.port, 4}).Num();
        // One peer sends 200 KiB of a packet announced as 1 MiB; the other a whole small one.
        g_partial.greedy = std::make_unique<python_peer::Peer>(
            "flood_client.py", std::vector<std::string>{std::to_string(g_partial.port), "partial", "1048576", "204800"});
        g_partial.honest = std::make_unique<python_peer::Peer>(
            "flood_client.py", std::vector<std::string>{std::to_string(g_partial.port), "0"});
        return;
    }
    if (g_partial.greedy_says.empty()) g_partial.greedy_says = g_partial.greedy->Line(0);
    if ((g_partial.greedy_says == "closed" && !g_partial.data.empty()) || seconds_since(g_partial.started) > 60)
        Game_RequestEnd();
}

void partial_event(CInstance* self, CInstance*)
{
    if (loaded(self, "type").Num() == 3) g_partial.data.push_back(std::to_string(int(loaded(self, "size").Num())));
}

TEST_F(AppHostileTest, APeerWhosePartialPacketWouldPassTheBoundIsDropped)
{
    g_partial.greedy.reset();
    g_partial.honest.reset();
    g_partial = PartialRun{};
    g_partial.port = testnet::FreePort();
    HostileGame game("partial", R"({"event": "Step", "number": 0}, {"event": "Other", "number": 68})",
                     "NetworkHeldBytes=131072\n");
    ASSERT_EQ(game.Run({{"knl_Object_oHostile_Step_0", app_test::Event(partial_step)},
                        {"knl_Object_oHostile_Other_68", app_test::Event(partial_event)}}),
              0);
    const std::string greedy = g_partial.greedy_says;
    g_partial.greedy.reset();
    g_partial.honest.reset();
    const std::string debug = game.Debug();
    EXPECT_NE(debug.find("the partial packets of all peers would hold more than 131072 bytes; dropping the peer"),
              std::string::npos)
        << debug;
    // The greedy peer saw its connection closed; the honest one's END packet still came.
    EXPECT_EQ(greedy, "closed");
    ASSERT_FALSE(g_partial.data.empty()) << debug;
    EXPECT_EQ(g_partial.data.front(), "4");  // "END0"
}

// ---- a thousand peers at once ----

struct CrowdRun {
    int frame = 0;
    int port = 0;
    std::unique_ptr<python_peer::Peer> crowd, honest;
    Clock::time_point started, ready_at, closed_at, gone_at;
    int connected = 0, disconnected = 0, open_when_ready = -1;
    int closed = 0;  // the crowd's connections the game has closed
    double all_connected_s = -1;
    long heap_start = 0, heap_peak = 0, heap_waiting = 0, heap_after = 0;
    int64_t held_waiting = 0;
    bool honest_heard = false;
};
CrowdRun g_crowd;

void crowd_step(CInstance* self, CInstance*)
{
    CrowdRun& c = g_crowd;
    const Clock::time_point now = Clock::now();
    if (++c.frame == 1) {
        c.started = now;
        c.heap_start = heap_in_use();
        call(self, "network_create_server", {0, c.port, 1014});
        // Each peer leaves 200 KiB of a packet announced as 1 MiB: 195 MiB in all, three times
        // what the game lets all peers hold.
        c.crowd = std::make_unique<python_peer::Peer>(
            "many_peers.py", std::vector<std::string>{std::to_string(c.port), "1000", "1048576", "204800"});
        return;
    }
    c.heap_peak = std::max(c.heap_peak, heap_in_use());
    for (std::string line = c.crowd ? c.crowd->Line(0) : ""; !line.empty(); line = c.crowd->Line(0)) {
        if (line.rfind("ready ", 0) == 0) {
            c.open_when_ready = std::stoi(line.substr(6));
            c.ready_at = now;
        }
        if (line.rfind("closed ", 0) == 0 && std::stoi(line.substr(7)) != c.closed) {
            c.closed = std::stoi(line.substr(7));
            c.closed_at = now;
        }
    }
    if (c.open_when_ready < 0) {
        // The crowd is still connecting and sending.
    } else if (c.honest == nullptr && seconds_since(c.ready_at) > 1 && seconds_since(c.closed_at) > 1) {
        // The game has read what the peers left (none has been closed for a second): the memory
        // it holds; then one more peer comes.
        c.heap_waiting = heap_in_use();
        c.held_waiting = Network_HeldBytes();
        c.honest = std::make_unique<python_peer::Peer>("flood_client.py", std::vector<std::string>{std::to_string(c.port), "0"});
    } else if (c.honest_heard && c.crowd != nullptr) {
        c.crowd.reset();
        c.gone_at = now;
    } else if (c.crowd == nullptr && c.honest_heard && seconds_since(c.gone_at) > 1) {
        c.heap_after = heap_in_use();
        Game_RequestEnd();
    }
    if (seconds_since(c.started) > 60) Game_RequestEnd();
}

void crowd_event(CInstance* self, CInstance*)
{
    const double type = loaded(self, "type").Num();
    if (type == 1 && ++g_crowd.connected == 1000) g_crowd.all_connected_s = seconds_since(g_crowd.started);
    if (type == 2) ++g_crowd.disconnected;
    if (type == 3 && loaded(self, "size").Num() == 4) g_crowd.honest_heard = true;  // "END0"
}

TEST_F(AppHostileTest, AThousandPeersConnectAtOnceAndTheirPartialPacketsStayWithinTheBound)
{
    // A thousand sockets on each side: more than the usual soft limit of open files allows.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 4096 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min<rlim_t>(4096, files.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 1200) GTEST_SKIP() << "this system lets a process open only " << files.rlim_cur << " files";
    g_crowd.crowd.reset();
    g_crowd.honest.reset();
    g_crowd = CrowdRun{};
    g_crowd.port = testnet::FreePort();
    HostileGame game("crowd", R"({"event": "Step", "number": 0}, {"event": "Other", "number": 68})");
    ASSERT_EQ(game.Run({{"knl_Object_oHostile_Step_0", app_test::Event(crowd_step)},
                        {"knl_Object_oHostile_Other_68", app_test::Event(crowd_event)}}),
              0);
    g_crowd.crowd.reset();
    g_crowd.honest.reset();
    const CrowdRun& c = g_crowd;
    const std::string debug = game.Debug();
    const double mib = 1 << 20;
    std::printf("crowd: %d connected, all 1000 after %.2f s, %d kept; the C heap handed out %.1f MiB more at the peak, %.1f MiB "
                "while they waited (the bound counted %.1f MiB), %.1f MiB once they had gone\n",
                c.connected, c.all_connected_s, 1000 - c.closed, double(c.heap_peak - c.heap_start) / mib,
                double(c.heap_waiting - c.heap_start) / mib, double(c.held_waiting) / mib,
                double(c.heap_after - c.heap_start) / mib);
    // Every peer was taken in and finished its handshake, though all came at once.
    EXPECT_GE(c.all_connected_s, 0) << debug.substr(debug.size() > 3000 ? debug.size() - 3000 : 0);
    ASSERT_GE(c.open_when_ready, 0) << "the peers never got ready";
    // The peers whose partial packets would pass the bound were dropped, saying so; the others
    // stayed, and a peer coming later was still heard.
    EXPECT_GT(c.closed, 0);
    EXPECT_LT(c.closed, 1000);
    EXPECT_EQ(game_process::count_of(debug, "; dropping the peer"), c.closed) << debug.substr(0, 3000);
    EXPECT_TRUE(c.honest_heard);
    EXPECT_LE(c.held_waiting, int64_t(64) << 20);
    if (!k_asan) {
        // The bound is the memory their buffers take (each peer's socket costs a few KiB besides),
        // and what the peers held goes with them.
        EXPECT_LT(double(c.heap_peak - c.heap_start) / mib, 64.0 + 24.0);
        EXPECT_LT(double(c.heap_after - c.heap_start) / mib, 16.0);
    }
}

// ---- endless recursion ----

const knl::Fn* g_dive = nullptr;
const knl::Var g_message{"message"};
struct DiveRun {
    int frame = 0;
    double shallow = -1;
    std::string message;
    int frames_after = 0;
};
DiveRun g_dive_run;

KNL_SCRIPT(hostile_dive)
{
    // Down to the depth asked for, then back up with it.
    if (f.arg(0) >= f.arg(1)) return f.ret(f.arg(0));
    return f.ret((*g_dive)(f.arg(0) + 1, f.arg(1)));
}

KNL_EVENT(oHostile, Step, 0)
{
    ++g_dive_run.frame;
    if (g_dive_run.frame == 1) {
        g_dive_run.shallow = (*g_dive)(0, 1000).real();
        try {
            (*g_dive)(0, 1000000);
        } catch (const knl::Thrown& e) {
            g_dive_run.message = knl::Value(knl::Caught(e)[g_message]).text();
        }
        return;
    }
    ++g_dive_run.frames_after;
    if (g_dive_run.frame == 4) Game_RequestEnd();
}

TEST_F(AppHostileTest, EndlessRecursionRaisesTheStackOverflowErrorTheGameCatches)
{
    g_dive_run = DiveRun{};
    const knl::Fn dive{"hostile_dive"};
    g_dive = &dive;
    HostileGame game("dive", R"({"event": "Step", "number": 0})");
    game.SetScripts(R"({"index": 0, "name": "hostile_dive"})", R"({"event": "Step", "number": 0})");
    ASSERT_EQ(game.Run({{"knl_Object_oHostile_Step_0", app_test::Event(knl_Object_oHostile_Step_0)},
                        {"knl_Script_hostile_dive", reinterpret_cast<KnlFunction>(knl_Script_hostile_dive)}}),
              0);
    // A thousand deep is an ordinary recursion; a million is caught as the stack-overflow
    // error, and the game goes on.
    EXPECT_EQ(g_dive_run.shallow, 1000);
    EXPECT_EQ(g_dive_run.message, "Stack overflow detected - hostile_dive");
    EXPECT_EQ(g_dive_run.frames_after, 3);
}

// ---- archives with too many entries ----

// Writes an archive of count one-byte stored entries "e<i>.txt" to path, with the zip64 end
// records when count needs them (libzip makes such archives too, but slowly).
void write_archive(const fs::path& path, int count)
{
    std::string out, central;
    const auto u16 = [](std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); };
    const auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
    const auto u64 = [&](std::string& s, uint64_t v) { u32(s, uint32_t(v)), u32(s, uint32_t(v >> 32)); };
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>("x"), 1));
    for (int i = 0; i < count; ++i) {
        const std::string name = "e" + std::to_string(i) + ".txt";
        const uint32_t offset = uint32_t(out.size());
        u32(out, 0x04034b50), u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
        u32(out, crc), u32(out, 1), u32(out, 1), u16(out, uint32_t(name.size())), u16(out, 0);
        out += name + "x";
        u32(central, 0x02014b50), u16(central, 45), u16(central, 20), u16(central, 0), u16(central, 0);
        u16(central, 0), u16(central, 0x21), u32(central, crc), u32(central, 1), u32(central, 1);
        u16(central, uint32_t(name.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
        u32(central, 0), u32(central, offset);
        central += name;
    }
    const uint64_t central_at = out.size();
    out += central;
    const uint64_t end64_at = out.size();
    u32(out, 0x06064b50), u64(out, 44), u16(out, 45), u16(out, 45), u32(out, 0), u32(out, 0);
    u64(out, uint64_t(count)), u64(out, uint64_t(count)), u64(out, central.size()), u64(out, central_at);
    u32(out, 0x07064b50), u32(out, 0), u64(out, end64_at), u32(out, 1);
    const uint32_t entries = count > 0xFFFF ? 0xFFFF : uint32_t(count);
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, entries), u16(out, entries);
    u32(out, uint32_t(central.size())), u32(out, uint32_t(central_at)), u16(out, 0);
    std::ofstream(path, std::ios::binary) << out;
}

struct UnzipRun {
    double too_many = -2, many = -2;
    double seconds_too_many = 0, seconds_many = 0;
    double first = 0, last = 0, beyond = 0;
};
UnzipRun g_unzip;

void unzip_step(CInstance* self, CInstance*)
{
    Clock::time_point t = Clock::now();
    g_unzip.too_many = call(self, "zip_unzip", {"huge.zip", "huge"}).Num();
    g_unzip.seconds_too_many = seconds_since(t);
    t = Clock::now();
    g_unzip.many = call(self, "zip_unzip", {"many.zip", "many"}).Num();
    g_unzip.seconds_many = seconds_since(t);
    g_unzip.first = call(self, "file_exists", {"many/e0.txt"}).Num();
    g_unzip.last = call(self, "file_exists", {"many/e9999.txt"}).Num();
    g_unzip.beyond = call(self, "file_exists", {"huge/e0.txt"}).Num();
    Game_RequestEnd();
}

TEST_F(AppHostileTest, AnArchiveWithTooManyEntriesIsRefusedAtOnceAndTenThousandUnpackTogether)
{
    g_unzip = UnzipRun{};
    HostileGame game("unzip", R"({"event": "Step", "number": 0})");
    write_archive(game.Dir() / "huge.zip", 100000);
    write_archive(game.Dir() / "many.zip", 10000);
    // The save area on a memory file system when there is one: removing ten thousand files
    // just flushed to some virtual disks takes longer than the whole test should.
    const char* had = std::getenv("XDG_DATA_HOME");
    const std::string previous = had != nullptr ? had : "";
    const fs::path saves = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : game.Dir()) /
                           ("kilnary_hostile_saves_" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", saves.c_str(), 1);
    const int code = game.Run({{"knl_Object_oHostile_Step_0", app_test::Event(unzip_step)}});
    if (had != nullptr) ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    fs::remove_all(saves, ignored);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(g_unzip.too_many, 0);
    EXPECT_EQ(g_unzip.beyond, 0);
    EXPECT_NE(game.Debug().find("holds 100000 entries, more than the 65536 allowed; nothing was unpacked"),
              std::string::npos)
        << game.Debug();
    EXPECT_EQ(g_unzip.many, 10000);
    EXPECT_EQ(g_unzip.first, 1);
    EXPECT_EQ(g_unzip.last, 1);
    std::printf("unzip: 100000 entries refused in %.3f s; 10000 entries unpacked in %.3f s\n", g_unzip.seconds_too_many,
                g_unzip.seconds_many);
}

// ---- what kilnary is given as its game ----

TEST_F(AppHostileTest, KilnaryRefusesAFifoAsItsGameWithOneEscapedLine)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_fifo_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string fifo = (dir / "game\nfifo.win").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string name, game, shown;
    } cases[] = {
        {"a FIFO", fifo, "Unable to find game!!: " + dir.string() + "/game\\nfifo.win (not a regular file)"},
        {"a directory", dir.string(), "Unable to find game!!: " + dir.string() + " (not a regular file)"},
        {"a missing file", (dir / "none\r.win").string(), "Unable to find game!!: " + dir.string() + "/none\\r.win"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game_process::GameProcess kilnary(KILNARY_EXE, {"-headless", "-game", c.game});
        ASSERT_TRUE(kilnary.wait());
        EXPECT_EQ(kilnary.exit_code(), 1);
        const std::string stdio = kilnary.stdio();
        EXPECT_EQ(stdio, c.shown + "\n");
    }
    fs::remove_all(dir);
}

}  // namespace
