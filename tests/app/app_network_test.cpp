// Networking in the whole app: a datapack-built game run through the real start-up whose Step
// event calls the network built-ins by name and whose Networking event (other event 68) reads
// async_load. On 127.0.0.1 it runs a framed TCP server and a client that connects without
// blocking and sends a buffer once connected, and a WebSocket server with a WebSocket client of
// the same game; every connect, arrival and byte is checked as the events delivered them.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/value_text.h"
#include "engine/object/room_commands.h"
#include "engine/script/builtin_variables.h"
#include "tests/app/app_fixture.h"
#include "tests/support/free_port.h"

namespace {

using builtintest::Val;
using app_test::CallBuiltin;

constexpr const char* k_manifest = R"({
  "game": {"name": "netgame", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oNet",
               "events": [{"event": "Step", "number": 0}, {"event": "Other", "number": 68}]}],
  "rooms": [{"index": 0, "name": "rmNet", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oNet", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

struct Seen {
    double type = -1, id = -1, socket = -1, size = -1, port = -1, succeeded = -1, message_type = -1;
    std::string ip, bytes;
};

struct NetRun {
    int frame = 0;
    int tcp_port = 0, ws_port = 0;
    double tcp_server = -1, tcp_client = -1, ws_server = -1, ws_client = -1;
    double tcp_connect = -1, ws_connect = -1;
    double sent_tcp = -1, sent_ws = -1;
    std::vector<Seen> events;
};
NetRun g_run;

Val call(CInstance* self, const char* name, std::vector<Val> args = {}) { return CallBuiltin(self, name, std::move(args)); }

bool have(double type, double id)
{
    for (const Seen& e : g_run.events)
        if (e.type == type && e.id == id) return true;
    return false;
}

void net_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    if (g_run.frame == 1) {
        g_run.tcp_server = call(self, "network_create_server", {0, g_run.tcp_port, 4}).Num();
        g_run.tcp_client = call(self, "network_create_socket", {0}).Num();
        g_run.tcp_connect = call(self, "network_connect_async", {g_run.tcp_client, "127.0.0.1", g_run.tcp_port}).Num();
        g_run.ws_server = call(self, "network_create_server", {6, g_run.ws_port, 4}).Num();
        g_run.ws_client = call(self, "network_create_socket", {6}).Num();
        const std::string url = "ws://127.0.0.1:" + std::to_string(g_run.ws_port) + "/play";
        g_run.ws_connect = call(self, "network_connect_async", {g_run.ws_client, url.c_str(), 0}).Num();
    }
    const bool done = have(3, -2) && have(3, -3);
    if (done || g_run.frame > 900) Game_RequestEnd();
}

double number(CInstance* self, const Val& map, const char* key)
{
    const Val v = call(self, "ds_map_find_value", {map, key});
    return v.v.Is(RValueKind::Undefined) ? -1000 : v.Num();
}

void net_event(CInstance* self, CInstance*)
{
    Val map;
    BuiltinVar_Get(self, BuiltinVar_Find("async_load"), -1, &map.v);
    Seen e;
    e.type = number(self, map, "type");
    e.id = number(self, map, "id");
    e.socket = number(self, map, "socket");
    e.size = number(self, map, "size");
    e.port = number(self, map, "port");
    e.succeeded = number(self, map, "succeeded");
    e.message_type = number(self, map, "message_type");
    const Val ip = call(self, "ds_map_find_value", {map, "ip"});
    e.ip = RValue_TextOf(&ip.v);
    if (e.type == 3) {
        const Val b = call(self, "ds_map_find_value", {map, "buffer"});
        const int n = int(call(self, "buffer_get_size", {b}).Num());
        for (int i = 0; i < n; ++i) {
            const Val byte = call(self, "buffer_peek", {b, i, 1});
            e.bytes += char(value_as_real(&byte.v));
        }
    }
    if (e.type == 4 && e.succeeded == 1) {
        // Connected: send a buffer the game fills now.
        const bool tcp = e.id == g_run.tcp_client;
        const std::string text = tcp ? "cards over tcp" : "cards over websocket";
        const Val b = call(self, "buffer_create", {int(text.size()) + 1, 0, 1});
        call(self, "buffer_write", {b, 11, text.c_str()});
        const double sent = call(self, "network_send_packet", {e.id, b, int(text.size())}).Num();
        (tcp ? g_run.sent_tcp : g_run.sent_ws) = sent;
        call(self, "buffer_delete", {b});
    }
    // Data reaching a server's client is marked for the step's end test.
    if (e.type == 3) {
        Seen marker;
        marker.type = 3;
        marker.id = e.bytes == "cards over tcp" ? -2.0 : -3.0;
        g_run.events.push_back(marker);
    }
    g_run.events.push_back(e);
}

class AppNetworkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
};

TEST_F(AppNetworkTest, AGameConnectsToItsOwnServersAndReceivesWhatItSent)
{
    g_run = NetRun{};
    g_run.tcp_port = testnet::FreePort();
    g_run.ws_port = testnet::FreePort();
    app_test::FixtureGame game;
    std::string error;
    ASSERT_TRUE(game.Build(k_manifest,
                           {{"knl_Object_oNet_Step_0", app_test::Event(net_step)},
                            {"knl_Object_oNet_Other_68", app_test::Event(net_event)}},
                           &error))
        << error;
    ASSERT_EQ(game.Run(), 0);
    std::string seen;
    for (const Seen& e : g_run.events)
        seen += " {" + std::to_string(int(e.type)) + " id " + std::to_string(int(e.id)) + " " + e.bytes + "}";
    ASSERT_LT(g_run.frame, 900) << "the data never arrived:" << seen;
    EXPECT_GE(g_run.tcp_server, 0);
    EXPECT_EQ(g_run.tcp_connect, g_run.tcp_client);
    EXPECT_EQ(g_run.ws_connect, g_run.ws_client);
    EXPECT_EQ(g_run.sent_tcp, 12 + 14);
    EXPECT_EQ(g_run.sent_ws, 20);

    std::map<double, std::vector<Seen>> by_type;
    for (const Seen& e : g_run.events)
        if (e.id >= 0) by_type[e.type].push_back(e);
    // Both servers announced their client, both clients their connect.
    ASSERT_EQ(by_type[1].size(), 2u);
    ASSERT_EQ(by_type[4].size(), 2u);
    for (const Seen& e : by_type[4]) {
        EXPECT_EQ(e.succeeded, 1);
        EXPECT_EQ(e.socket, e.id);
    }
    double tcp_peer = -1, ws_peer = -1;
    for (const Seen& e : by_type[1]) {
        EXPECT_EQ(e.ip, "127.0.0.1");
        if (e.id == g_run.tcp_server) tcp_peer = e.socket;
        if (e.id == g_run.ws_server) ws_peer = e.socket;
    }
    ASSERT_GE(tcp_peer, 0);
    ASSERT_GE(ws_peer, 0);
    // The data: type, id (the server's client), buffer, size.
    ASSERT_EQ(by_type[3].size(), 2u);
    for (const Seen& e : by_type[3]) {
        if (e.id == tcp_peer) {
            EXPECT_EQ(e.bytes, "cards over tcp");
            EXPECT_EQ(e.size, 14);
            EXPECT_EQ(e.message_type, -1000);
            EXPECT_EQ(e.ip, "127.0.0.1");
        } else {
            EXPECT_EQ(e.id, ws_peer);
            EXPECT_EQ(e.bytes, "cards over websocket");
            EXPECT_EQ(e.size, 20);
            EXPECT_EQ(e.message_type, 1);
        }
    }
}

// A client of the game's raw WebSocket server that breaks the protocol: it upgrades, is
// announced (type 1), then sends a frame the server answers by dropping it (an unmasked frame,
// a length past any message, an unknown opcode, a continuation of no message, a fragmented
// control frame). The game hears of the drop once (type 2, the same id), and a client that
// comes afterwards is announced after that, so the game never holds an id that another client
// has been given. The peers are plain sockets, as any program's would be.
struct Peer {
    int fd = -1;
    std::string got;
    ~Peer()
    {
        if (fd >= 0) ::close(fd);
    }
    bool open(int port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        const std::string upgrade = "GET /play HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                    "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                    "Sec-WebSocket-Version: 13\r\n\r\n";
        return ::send(fd, upgrade.data(), upgrade.size(), MSG_NOSIGNAL) == ssize_t(upgrade.size());
    }
    // Reads what waits; false once the server has closed the connection.
    bool read()
    {
        char chunk[512];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n == 0) return false;
            if (n < 0) return true;
            got.append(chunk, size_t(n));
        }
    }
    bool upgraded() const { return got.find("HTTP/1.1 101") == 0 && got.find("\r\n\r\n") != std::string::npos; }
};

struct DropRun {
    std::vector<uint8_t> fault;  // the frame that breaks the protocol
    int frame = 0, port = 0, stage = 0, end_at = -1;
    double server = -1;
    bool a_closed = false;
    Peer a, b;
    std::vector<std::pair<double, double>> events;  // type, socket
};
DropRun* g_drop = nullptr;

int events_of_type(double type)
{
    int n = 0;
    for (const auto& e : g_drop->events) n += e.first == type ? 1 : 0;
    return n;
}

void drop_step(CInstance* self, CInstance*)
{
    DropRun& r = *g_drop;
    ++r.frame;
    if (r.frame == 1) {
        r.server = call(self, "network_create_server_raw", {6, r.port, 4}).Num();
        r.stage = r.server >= 0 && r.a.open(r.port) ? 1 : -1;
    }
    if (r.stage == 1 && r.a.read() && r.a.upgraded() && events_of_type(1) == 1) {
        ::send(r.a.fd, r.fault.data(), r.fault.size(), MSG_NOSIGNAL);
        r.stage = 2;
    }
    if (r.stage == 2 && events_of_type(2) >= 1) r.stage = r.b.open(r.port) ? 3 : -1;
    if (r.stage >= 2 && !r.a_closed) r.a_closed = !r.a.read();
    if (r.stage == 3 && events_of_type(1) == 2) {
        r.stage = 4;
        r.end_at = r.frame + 20;  // time for a second drop event, were there one
    }
    if (r.frame == r.end_at || r.frame > 900 || r.stage < 0) Game_RequestEnd();
}

void drop_event(CInstance* self, CInstance*)
{
    Val map;
    BuiltinVar_Get(self, BuiltinVar_Find("async_load"), -1, &map.v);
    g_drop->events.emplace_back(number(self, map, "type"), number(self, map, "socket"));
}

TEST_F(AppNetworkTest, AClientDroppedForAProtocolFaultIsReportedGoneOnce)
{
    // Masked frames carry the mask 0 so their payload reads as written.
    const struct {
        const char* what;
        std::vector<uint8_t> fault;
    } cases[] = {
        {"unmasked frame", {0x82, 0x03, 'a', 'b', 'c'}},
        {"length past any message", {0x82, 0xff, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}},
        {"unknown opcode", {0x83, 0x81, 0, 0, 0, 0, 'a'}},
        {"continuation of no message", {0x80, 0x81, 0, 0, 0, 0, 'a'}},
        {"fragmented control frame", {0x09, 0x80, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DropRun run;
        run.fault = c.fault;
        run.port = testnet::FreePort();
        g_drop = &run;
        app_test::FixtureGame game;
        std::string error;
        ASSERT_TRUE(game.Build(k_manifest,
                               {{"knl_Object_oNet_Step_0", app_test::Event(drop_step)},
                                {"knl_Object_oNet_Other_68", app_test::Event(drop_event)}},
                               &error))
            << error;
        ASSERT_EQ(game.Run(), 0);
        g_drop = nullptr;
        std::string seen;
        for (const auto& e : run.events)
            seen += " {" + std::to_string(int(e.first)) + " " + std::to_string(int(e.second)) + "}";
        ASSERT_EQ(run.stage, 4) << "at frame " << run.frame << ":" << seen;
        EXPECT_TRUE(run.a_closed);
        // Connect A, A gone, connect B: in that order, one each, B announced after A's end.
        ASSERT_EQ(run.events.size(), 3u) << seen;
        EXPECT_EQ(run.events[0].first, 1);
        EXPECT_EQ(run.events[1].first, 2);
        EXPECT_EQ(run.events[1].second, run.events[0].second) << seen;
        EXPECT_EQ(run.events[2].first, 1);
        EXPECT_GE(run.events[2].second, 0);
    }
}

}  // namespace
