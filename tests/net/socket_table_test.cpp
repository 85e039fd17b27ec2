// The socket table through the built-ins: allocation up to the last slot and the two "full"
// messages, freeing and its message, refused ids for sends and connects, the option checks of
// network_send_raw and network_set_config.
#include <gtest/gtest.h>

#include "engine/net/network.h"
#include "engine/net/qj_socket.h"
#include "tests/net/net_fixture.h"

namespace {

using nettest::NetTest;
using nettest::Val;

TEST_F(NetTest, AFullTableRefusesSocketsAndServersWithTheirOwnMessages)
{
    // Slots are taken lowest first; kind 3 makes no system socket, so 1024 of them are cheap.
    for (int i = 0; i < k_SocketTableSize; ++i) ASSERT_EQ(Num("network_create_socket", {3}), i);
    EXPECT_EQ(Num("network_create_socket", {3}), -1);
    EXPECT_EQ(capture.LastError(), "Cannot allocate any more sockets");
    EXPECT_EQ(Num("network_create_server", {0, nettest::FreePort(), 4}), -1);
    EXPECT_EQ(capture.LastError(), "Cannot allocate anymore sockets");
    // A freed slot is the next one taken.
    Call("network_destroy", {17});
    EXPECT_EQ(Num("network_create_socket", {3}), 17);
}

TEST_F(NetTest, DestroyingOutsideTheTablePrintsAndChangesNothing)
{
    const double id = Num("network_create_socket", {0});
    ASSERT_EQ(id, 0);
    for (int bad : {1024, -1}) {
        SCOPED_TRACE(bad);
        capture.console.clear();
        Call("network_destroy", {bad});
        EXPECT_NE(capture.console.find("FreeSocket: Specified socket " + std::to_string(bad) + " invalid\n"),
                  std::string::npos);
    }
    EXPECT_NE(SocketTable_Socket(0), nullptr);
    Call("network_destroy", {0});
    EXPECT_EQ(SocketTable_Socket(0), nullptr);
    Call("network_destroy", {0});  // a free slot: nothing happens
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(NetTest, SendsAndConnectsRefuseIdsThatNameNoSocket)
{
    const double server = Num("network_create_server", {0, nettest::FreePort(), 2});
    ASSERT_GE(server, 0);
    const Val b = Buffer("hello");
    struct Case {
        const char* what;
        int id;
    };
    for (const Case c : {Case{"beyond the table", 1024}, Case{"a free slot", 500}, Case{"a server", int(server)}}) {
        SCOPED_TRACE(c.what);
        capture.console.clear();
        EXPECT_EQ(Num("network_send_packet", {c.id, b, 5}), -1);
        EXPECT_EQ(Num("network_send_raw", {c.id, b, 5}), -1);
        EXPECT_EQ(Num("network_connect", {c.id, "127.0.0.1", 1}), -1);
        EXPECT_EQ(Num("network_connect_raw", {c.id, "127.0.0.1", 1}), -1);
        EXPECT_EQ(Num("network_connect_async", {c.id, "127.0.0.1", 1}), -1);
        EXPECT_NE(capture.console.find("network_send_packet: socket " + std::to_string(c.id)), std::string::npos);
    }
    EXPECT_TRUE(capture.errors.empty());
    // A negative id is misuse.
    EXPECT_EQ(Num("network_connect", {-3, "127.0.0.1", 1}), 0);
    EXPECT_EQ(capture.LastError(), "Illegal socket index");
}

TEST_F(NetTest, OptionAndCountChecksRaiseTheirMessages)
{
    const double tcp = Num("network_create_socket", {0});
    const Val b = Buffer("x");
    struct Case {
        std::vector<Val> args;
        const char* message;
    };
    const Case cases[] = {
        {{tcp, b, 1, 3}, "network_send_raw() - Invalid combined use of network_send_binary and network_send_text"},
        {{tcp, b, 1, 4}, "network_send_raw() - Invalid 'options' parameter"},
        {{tcp, b, 1, -1}, "network_send_raw() - Invalid 'options' parameter"},
        {{tcp, b, 1, 2}, "network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket"},
        {{tcp, b, 1, 1}, "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        capture.errors.clear();
        Call("network_send_raw", c.args);
        EXPECT_EQ(capture.LastError(), c.message);
    }
    capture.errors.clear();
    EXPECT_EQ(Num("network_set_config", {9}), -1);
    EXPECT_EQ(capture.LastError(), "network_set_config : unknown parameter");
    EXPECT_EQ(Num("network_create_socket", {2}), -1);
    EXPECT_EQ(capture.LastError(), "Error: Bluetooth not yet implemented");
    EXPECT_EQ(Num("network_create_server", {7, 1, 4}), -1);
    EXPECT_EQ(capture.LastError(), "Error: WSS not yet implemented");
    EXPECT_EQ(Num("network_create_server", {0, 1, 1015}), -1);
    EXPECT_EQ(capture.LastError(), "Maximum number of clients for server must be less than 1014 on this platform");
    EXPECT_EQ(Num("network_create_server", {0, 1, 0}), -1);
    EXPECT_EQ(capture.LastError(), "Maximum number of clients for server cannot be less than 1");
    const double server = Num("network_create_server", {0, nettest::FreePort(), 1014});
    ASSERT_GE(server, 0);
    Call("network_set_config", {2, server});
    EXPECT_EQ(capture.LastError(), "unable to enable reliable UDP on a server it must be a socket");
    Call("network_set_config", {5, server, "chat"});
    EXPECT_EQ(capture.LastError(), "unable to set WS Protocol on a server it must be a socket");
    // Settings: the connect time-out and the async switch.
    EXPECT_EQ(Num("network_set_config", {0, 1234}), 0);
    EXPECT_EQ(Network_Config().connect_timeout_ms, 1234);
    Call("network_set_config", {1, Val(1)});
    EXPECT_TRUE(Network_Config().async_connect);
}

TEST_F(NetTest, SizesNeverReachPastTheBuffer)
{
    const int port = nettest::FreePort(true);
    const double receiver = Num("network_create_socket_ext", {1, port});
    const double sender = Num("network_create_socket", {1});
    ASSERT_GE(receiver, 0);
    const Val b = Buffer("abc");
    // Asked for far more than the buffer holds: only its 3 bytes go (12 more for the header).
    EXPECT_EQ(Num("network_send_udp", {sender, "127.0.0.1", port, b, 1000000}), 15);
    EXPECT_EQ(Num("network_send_udp_raw", {sender, "127.0.0.1", port, b, -5}), -1);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(3).empty(); }));
    EXPECT_EQ(OfType(3)[0].bytes, (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST_F(NetTest, AnUnusedBindPortIsRefusedWhenTaken)
{
    const int port = nettest::FreePort(true);
    ASSERT_GE(Num("network_create_socket_ext", {1, port}), 0);
    capture.console.clear();
    EXPECT_EQ(Num("network_create_socket_ext", {1, port}), -1);
    EXPECT_NE(capture.console.find("Setting SO_REUSEADDR and retrying..."), std::string::npos);
    EXPECT_NE(capture.console.find("Can't bind port even with SO_REUSEADDR"), std::string::npos);
    EXPECT_EQ(SocketTable_Socket(1), nullptr);
}

}  // namespace
