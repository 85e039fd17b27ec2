// A server shut down with clients still connected closes and frees them: the peer sees its
// connection end (the debugger's server is shut down this way while a debugger is attached).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/net/qj_server.h"
#include "tests/net/net_fixture.h"

namespace {

using nettest::NetTest;
using ServerShutdown = NetTest;

int connect_to(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

constexpr ssize_t k_nothing = -2;

// Reads what arrives within ms: k_nothing when nothing did, 0 at the end of the stream, -1 when
// the peer reset the connection.
ssize_t read_some(int fd, uint8_t* bytes, size_t n, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return k_nothing;
    return ::recv(fd, bytes, n, 0);
}

TEST_F(ServerShutdown, ClientsStillConnectedAreClosedWithTheServer)
{
    for (bool debugger : {true, false}) {
        SCOPED_TRACE(debugger ? "debugger server" : "script server");
        const int port = nettest::FreePort();
        qjServer server(false);
        ASSERT_EQ(server.Start(0, port, 4, debugger), 0);
        const int fd = connect_to(port);
        ASSERT_GE(fd, 0);
        // Accepted, the client is greeted.
        uint8_t bytes[64];
        ssize_t got = -1;
        for (int i = 0; i < 200 && got <= 0; ++i) {
            server.Process();
            got = read_some(fd, bytes, sizeof bytes, 10);
        }
        ASSERT_GT(got, 0);
        EXPECT_EQ(server.m_client_count, 1);
        server.Shutdown();
        EXPECT_EQ(server.m_client_count, 0);
        // The connection ends (closed, or reset by a close that drops what was unsent).
        const ssize_t after = read_some(fd, bytes, sizeof bytes, 2000);
        EXPECT_TRUE(after == 0 || after == -1) << after;
        ::close(fd);
    }
}

}  // namespace
