// Networking in the whole app: a datapack-built game run through the real start-up whose Step
// event calls the network built-ins by name and whose Networking event (other event 68) reads
// async_load. On 127.0.0.1 it runs a framed TCP server and a client that connects without
// blocking and sends a buffer once connected, and a WebSocket server with a WebSocket client of
// the same game; every connect, arrival and byte is checked as the events delivered them.
#include <gtest/gtest.h>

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

}  // namespace
