// Framed and raw TCP over 127.0.0.1: packets cut out of a stream however it arrives, the
// handshake and its failures, servers' clients coming and going, asynchronous connects; and a
// hand-made peer (a plain socket driven by the test) where the test must send exact bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "engine/core/engine_limits.h"
#include "engine/net/net_handshake.h"
#include "engine/net/network.h"
#include "engine/net/qj_socket.h"
#include "platform/sockets/posix/posix_sockets.h"
#include "tests/net/net_fixture.h"

namespace {

namespace ps = platform::sockets;
using nettest::NetTest;
using nettest::Val;

std::vector<uint8_t> framed(const std::vector<uint8_t>& payload, uint32_t claimed = 0xffffffff)
{
    std::vector<uint8_t> out(12);
    Net_WriteU32(out.data(), k_NetPacketTag);
    Net_WriteU32(out.data() + 4, 12);
    Net_WriteU32(out.data() + 8, claimed == 0xffffffff ? uint32_t(payload.size()) : claimed);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Runs UnpackKNZ over each piece in turn: the packets it gives, in order.
std::vector<std::vector<uint8_t>> unpack(qjSocket& s, const std::vector<std::vector<uint8_t>>& pieces)
{
    std::vector<std::vector<uint8_t>> packets;
    for (const auto& piece : pieces) {
        const uint8_t* start = piece.data();
        const uint8_t* end = start + piece.size();
        const uint8_t* packet = nullptr;
        int64_t length = 0;
        while (s.UnpackKNZ(start, end, &packet, &length)) packets.emplace_back(packet, packet + length);
    }
    return packets;
}

TEST_F(NetTest, UnpackCutsStreamsIntoPacketsAndKeepsRests)
{
    std::vector<uint8_t> hundred(100);
    for (int i = 0; i < 100; ++i) hundred[i] = uint8_t(i);
    const std::vector<uint8_t> whole = framed(hundred);
    {
        SCOPED_TRACE("5 bytes, then 107");
        qjSocket s(0);
        const auto packets = unpack(s, {{whole.begin(), whole.begin() + 5}, {whole.begin() + 5, whole.end()}});
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0], hundred);
    }
    {
        SCOPED_TRACE("two packets in one read, then an empty one");
        qjSocket s(0);
        std::vector<uint8_t> two = framed({1, 2});
        const auto b = framed({3});
        const auto empty = framed({});
        two.insert(two.end(), b.begin(), b.end());
        two.insert(two.end(), empty.begin(), empty.end());
        const auto packets = unpack(s, {two});
        ASSERT_EQ(packets.size(), 3u);
        EXPECT_EQ(packets[1], std::vector<uint8_t>{3});
        EXPECT_TRUE(packets[2].empty());
    }
    {
        SCOPED_TRACE("30 bytes of something else are dropped; fewer than 12 are kept");
        qjSocket s(0);
        s.m_id = 4;
        capture.console.clear();
        EXPECT_TRUE(unpack(s, {std::vector<uint8_t>(30, 7)}).empty());
        EXPECT_NE(capture.console.find("WARNING: Discarding malformed data on socket 4"), std::string::npos);
        EXPECT_EQ(s.m_rest_length, 0);
        EXPECT_TRUE(unpack(s, {std::vector<uint8_t>(8, 7)}).empty());
        EXPECT_EQ(s.m_rest_length, 8);
    }
    {
        SCOPED_TRACE("a header claiming 0xFFFFFFF8 bytes is dropped, not waited for");
        qjSocket s(0);
        capture.console.clear();
        EXPECT_TRUE(unpack(s, {framed({1, 2, 3}, 0xFFFFFFF8u)}).empty());
        EXPECT_EQ(s.m_rest_length, 0);
        EXPECT_NE(capture.console.find("Discarding malformed data"), std::string::npos);
        // The stream starts afresh: the next packet arrives.
        EXPECT_EQ(unpack(s, {framed({9})}).size(), 1u);
    }
    {
        SCOPED_TRACE("a debugger header totalling less than 16 bytes is dropped");
        qjSocket s(0);
        std::vector<uint8_t> d(12);
        Net_WriteU32(d.data(), k_DebugPacketTag);
        Net_WriteU32(d.data() + 4, 44);
        Net_WriteU32(d.data() + 8, 4);
        EXPECT_TRUE(unpack(s, {d}).empty());
        EXPECT_EQ(s.m_rest_length, 0);
    }
    {
        SCOPED_TRACE("a framed datagram claiming more than it holds is delivered whole");
        qjSocket s(1);
        const auto d = framed({1, 2, 3}, 50);
        const auto packets = unpack(s, {d});
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0], d);
    }
}

class TcpTest : public NetTest {
protected:
    // A server of kind 0 and a client socket connected to it (handshake unless raw).
    void Connect(bool raw, int max_clients = 4)
    {
        port = nettest::FreePort();
        server = Num(raw ? "network_create_server_raw" : "network_create_server", {0, port, max_clients});
        ASSERT_GE(server, 0);
        client = Num("network_create_socket", {0});
        ASSERT_EQ(Num(raw ? "network_connect_raw" : "network_connect", {client, "127.0.0.1", port}), 0);
        ASSERT_TRUE(PumpUntil([&] { return !OfType(1).empty(); }));
    }
    int port = 0;
    double server = -1, client = -1;
};

TEST_F(TcpTest, AFramedPacketReachesTheServerAsOneDataEvent)
{
    Connect(false);
    const auto joined = OfType(1);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].id, server);
    EXPECT_EQ(joined[0].port, port);
    EXPECT_EQ(joined[0].ip, "127.0.0.1");
    const double peer = joined[0].socket;

    std::vector<uint8_t> payload(100);
    for (int i = 0; i < 100; ++i) payload[i] = uint8_t(200 - i);
    const Val b = Buffer(payload);
    EXPECT_EQ(Num("network_send_packet", {client, b, 100}), 112);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(3).empty(); }));
    const auto data = OfType(3);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].id, peer);
    EXPECT_EQ(data[0].size, 100);
    EXPECT_EQ(data[0].bytes, payload);
    EXPECT_EQ(data[0].ip, "127.0.0.1");
    EXPECT_EQ(data[0].message_type, -1000);

    // The server's client answers on its own id; the client socket gets the data.
    EXPECT_EQ(Num("network_send_packet", {peer, Buffer("pong"), 4}), 16);
    ASSERT_TRUE(PumpUntil([&] { return OfType(3).size() == 2; }));
    EXPECT_EQ(OfType(3)[1].id, client);
    EXPECT_EQ(OfType(3)[1].bytes, (std::vector<uint8_t>{'p', 'o', 'n', 'g'}));

    // The client goes: the server reports the disconnect with the freed id.
    Call("network_destroy", {client});
    ASSERT_TRUE(PumpUntil([&] { return !OfType(2).empty(); }));
    EXPECT_EQ(OfType(2)[0].socket, peer);
    EXPECT_EQ(SocketTable_Socket(int32_t(peer)), nullptr);
}

TEST_F(TcpTest, RawServersConnectAtOnceAndPassBytesAsTheyCome)
{
    Connect(true);
    EXPECT_EQ(Num("network_send_raw", {client, Buffer("plain bytes"), 11}), 11);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(3).empty(); }));
    EXPECT_EQ(OfType(3)[0].bytes, std::vector<uint8_t>({'p', 'l', 'a', 'i', 'n', ' ', 'b', 'y', 't', 'e', 's'}));
}

int count_of(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// The frame's bounds: three queued data events and 1 KiB read per socket.
void set_small_bounds()
{
    EngineLimits limits;
    limits.net_queued_events = 3;
    limits.net_read_per_frame = 1024;
    Limits_Set(limits);
}

TEST_F(TcpTest, EachFrameTakesNoMoreThanItsBoundsAndTheRestFollowsInOrder)
{
    set_small_bounds();
    Connect(false);
    // Twenty packets sent at once: no frame queues more than three, and all come in order.
    for (int i = 0; i < 20; ++i) Num("network_send_packet", {client, Buffer(std::vector<uint8_t>(100, uint8_t(i))), 100});
    size_t before = 0;
    ASSERT_TRUE(PumpUntil([&] {
        EXPECT_LE(OfType(3).size() - before, 3u);
        before = OfType(3).size();
        return before >= 20;
    }));
    const auto data = OfType(3);
    ASSERT_EQ(data.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(data[size_t(i)].bytes, std::vector<uint8_t>(100, uint8_t(i))) << i;
    EXPECT_EQ(count_of(capture.console, "data arrives faster than the game takes it"), 1) << capture.console;
}

TEST_F(TcpTest, ARawServerReadsAtMostTheFrameBoundAndLosesNothing)
{
    set_small_bounds();
    Connect(true);
    std::vector<uint8_t> sent(5000);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = uint8_t(i * 7);
    EXPECT_EQ(Num("network_send_raw", {client, Buffer(sent), 5000}), 5000);
    std::vector<uint8_t> got;
    ASSERT_TRUE(PumpUntil([&] {
        got.clear();
        for (const auto& e : OfType(3)) got.insert(got.end(), e.bytes.begin(), e.bytes.end());
        return got.size() >= sent.size();
    }));
    EXPECT_EQ(got, sent);
    for (const auto& e : OfType(3)) EXPECT_LE(e.bytes.size(), 1024u);
    EXPECT_GE(OfType(3).size(), 5u);
}

TEST_F(TcpTest, OneFrameReadsAtMostItsTotalFromAllClientsAndTheNextStartsWithTheOnesLeft)
{
    // 4 KiB a frame for every socket together, and as much for one: each frame reads one client.
    EngineLimits limits;
    limits.net_read_per_frame = 4096;
    limits.net_read_per_frame_total = 4096;
    Limits_Set(limits);
    port = nettest::FreePort();
    server = Num("network_create_server_raw", {0, port, 4});
    ASSERT_GE(server, 0);
    std::vector<double> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(Num("network_create_socket", {0}));
        ASSERT_EQ(Num("network_connect_raw", {clients.back(), "127.0.0.1", port}), 0);
    }
    ASSERT_TRUE(PumpUntil([&] { return OfType(1).size() == 3; }));
    std::vector<std::vector<uint8_t>> sent(3, std::vector<uint8_t>(20000));
    for (int c = 0; c < 3; ++c) {
        for (size_t i = 0; i < sent[c].size(); ++i) sent[c][i] = uint8_t(i * 7 + c * 85);
        EXPECT_EQ(Num("network_send_raw", {clients[size_t(c)], Buffer(sent[c]), 20000}), 20000);
    }
    std::vector<std::set<double>> readers;  // the clients read in each frame that read any
    size_t seen = 0, total = 0;
    ASSERT_TRUE(PumpUntil([&] {
        const auto data = OfType(3);
        size_t frame_bytes = 0;
        std::set<double> ids;
        for (size_t i = seen; i < data.size(); ++i) {
            frame_bytes += data[i].bytes.size();
            ids.insert(data[i].id);
        }
        EXPECT_LE(frame_bytes, 4096u);
        if (!ids.empty()) readers.push_back(ids);
        seen = data.size();
        total += frame_bytes;
        return total >= 60000;
    }));
    // Every byte came, each client's in order; the first three frames read three clients in turn.
    std::map<double, std::vector<uint8_t>> got;
    for (const auto& e : OfType(3)) got[e.id].insert(got[e.id].end(), e.bytes.begin(), e.bytes.end());
    ASSERT_EQ(got.size(), 3u);
    std::vector<std::vector<uint8_t>> streams;
    for (const auto& [id, bytes] : got) streams.push_back(bytes);
    std::sort(streams.begin(), streams.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_TRUE(streams == sent);
    ASSERT_GE(readers.size(), 3u);
    std::set<double> first_three;
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(readers[size_t(f)].size(), 1u) << f;
        first_three.insert(readers[size_t(f)].begin(), readers[size_t(f)].end());
    }
    EXPECT_EQ(first_three.size(), 3u);
}

// A peer driven by hand over the POSIX back end.
struct HandPeer {
    ps::ISockets& s = ps::PosixSockets();
    ps::Handle h = ps::k_invalid_handle;
    explicit HandPeer(int port)
    {
        h = s.Create(true);
        s.SetV6Only(h, false);
        s.Connect(h, ps::Address::V4(127, 0, 0, 1, uint16_t(port)));
        s.SetReceiveTimeout(h, 2000);
    }
    ~HandPeer() { s.Close(h); }
    std::vector<uint8_t> Read(size_t n)
    {
        std::vector<uint8_t> out(n);
        size_t got = 0;
        while (got < n) {
            const int64_t r = s.Receive(h, out.data() + got, n - got);
            if (r <= 0) break;
            got += size_t(r);
        }
        out.resize(got);
        return out;
    }
    void Write(const std::vector<uint8_t>& bytes) { s.Send(h, bytes.data(), bytes.size()); }
};

TEST_F(TcpTest, AWrongAnswerFailsTheLoginWithoutAnEvent)
{
    port = nettest::FreePort();
    server = Num("network_create_server", {0, port, 4});
    HandPeer peer(port);
    ASSERT_TRUE(PumpUntil([&] { return capture.console.find("Connected") != std::string::npos; }));
    const auto greeting = peer.Read(18);
    ASSERT_EQ(greeting.size(), 18u);
    EXPECT_EQ(std::memcmp(greeting.data(), k_NetGreeting, 18), 0);
    std::vector<uint8_t> answer(16, 0);
    Net_WriteU32(answer.data(), k_NetAnswerWord1);
    Net_WriteU32(answer.data() + 4, 0x12345678);
    Net_WriteU32(answer.data() + 8, 16);
    peer.Write(answer);
    ASSERT_TRUE(PumpUntil([&] { return capture.console.find("ERROR: login failed\n") != std::string::npos; }));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(peer.Read(1).empty());  // the server closed it
}

TEST_F(TcpTest, AServerFullUpSaysByeToTheNextClientAndTakesOneAfterALeaves)
{
    Connect(false, 1);
    HandPeer second(port);
    ASSERT_TRUE(PumpUntil([&] { return capture.console.find("Client Refused: 127.0.0.1") != std::string::npos; }));
    EXPECT_EQ(second.Read(6), std::vector<uint8_t>({'K', 'N', ':', 'B', 'Y', 'E'}));
    Call("network_destroy", {client});
    ASSERT_TRUE(PumpUntil([&] { return !OfType(2).empty(); }));
    const double again = Num("network_create_socket", {0});
    ASSERT_EQ(Num("network_connect", {again, "127.0.0.1", port}), 0);
    ASSERT_TRUE(PumpUntil([&] { return OfType(1).size() == 2; }));
}

TEST_F(TcpTest, AnAsyncConnectToAClosedPortEndsInOneFailedResult)
{
    const int closed = nettest::FreePort();
    const double s = Num("network_create_socket", {0});
    EXPECT_EQ(Num("network_connect_async", {s, "127.0.0.1", closed}), s);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(4).empty(); }));
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 4);
    EXPECT_EQ(events[0].id, s);
    EXPECT_EQ(events[0].socket, s);
    EXPECT_EQ(events[0].succeeded, 0);
    EXPECT_EQ(events[0].port, closed);
    EXPECT_EQ(events[0].ip, "127.0.0.1");
}

TEST_F(TcpTest, AnAsyncConnectReportsSuccessOnlyAfterTheHandshake)
{
    port = nettest::FreePort();
    server = Num("network_create_server", {0, port, 4});
    Call("network_set_config", {1, Val(1)});
    const double s = Num("network_create_socket", {0});
    EXPECT_EQ(Num("network_connect", {s, "localhost", port}), 0);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(4).empty(); }));
    EXPECT_EQ(OfType(4)[0].succeeded, 1);
    // The server counted its client in before the connecting side finished.
    EXPECT_EQ(OfType(1).size(), 1u);
}

TEST_F(TcpTest, AHandshakeThatNeverGetsAGreetingTimesOut)
{
    // A raw server never greets; a framed client waits for the greeting until the time-out.
    port = nettest::FreePort();
    server = Num("network_create_server_raw", {0, port, 4});
    Call("network_set_config", {0, 200});
    const double s = Num("network_create_socket", {0});
    EXPECT_EQ(Num("network_connect_async", {s, "127.0.0.1", port}), s);
    ASSERT_TRUE(PumpUntil([&] { return capture.console.find("Starting KNZ handshake") != std::string::npos; }));
    Advance(0.5);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(4).empty(); }));
    EXPECT_EQ(OfType(4)[0].succeeded, 0);
    EXPECT_NE(capture.console.find("Handshake step 1 timed out"), std::string::npos);
}

TEST_F(TcpTest, ClientsThatNeverAnswerAreDroppedAfterTheConnectTimeOut)
{
    port = nettest::FreePort();
    server = Num("network_create_server", {0, port, 1});
    Call("network_set_config", {0, 500});
    HandPeer idle(port);
    ASSERT_TRUE(PumpUntil([&] { return capture.console.find("Connected") != std::string::npos; }));
    Advance(1.0);
    Frame();
    EXPECT_NE(capture.console.find("did not complete in time"), std::string::npos);
    // Its place is free again: a real client gets in.
    const double s = Num("network_create_socket", {0});
    ASSERT_EQ(Num("network_connect", {s, "127.0.0.1", port}), 0);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(1).empty(); }));
}

TEST_F(TcpTest, DestroyingAServerFreesItsClientsWithoutEvents)
{
    Connect(false);
    const double peer = OfType(1)[0].socket;
    ASSERT_NE(SocketTable_Socket(int32_t(peer)), nullptr);
    Call("network_destroy", {server});
    EXPECT_EQ(SocketTable_Socket(int32_t(peer)), nullptr);
    EXPECT_FALSE(SocketTable()[int32_t(peer)].in_use);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(OfType(2).empty());
}

}  // namespace
