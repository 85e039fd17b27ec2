// WebSocket pieces and both sides over 127.0.0.1: URLs, frame headers, the accept value and
// the upgrade checks; a hand-made browser-like peer against a WebSocket server (fragments,
// pings, text, and peers that break the protocol); our client against our own server.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/engine_limits.h"
#include "engine/net/network.h"
#include "engine/net/qj_server.h"
#include "engine/net/qj_socket.h"
#include "engine/net/websocket_client.h"
#include "platform/sockets/posix/posix_sockets.h"
#include "tests/net/net_fixture.h"

namespace {

namespace ps = platform::sockets;
using nettest::NetTest;
using nettest::Val;

TEST(WebSocketUrlTest, ParsesWhatItShouldAndRefusesTheRest)
{
    struct Case {
        const char* url;
        int default_kind;
        bool ok;
        int kind;
        int port;
        const char* host;
        const char* path;
    };
    const Case cases[] = {
        {"wss://h", 0, true, 1, 443, "h", "/"},
        {"ws://example.org:8080/chat?room=1", 0, true, 0, 8080, "example.org", "/chat?room=1"},
        {"ws://h:0", 0, true, 0, 0, "h", "/"},
        {"ws://h:9000", 0, true, 0, 9000, "h", "/"},
        {"host:9000/a", 1, true, 1, 9000, "host", "/a"},
        {"h", 0, true, 0, 80, "h", "/"},
        {"ws://h:65536", 0, false, 0, 0, "", ""},
        {"ws://h:99999999999999999999", 0, false, 0, 0, "", ""},
        {"http://h", 0, false, 0, 0, "", ""},
        {"ws://h:", 0, false, 0, 0, "", ""},
        {"ws://", 0, false, 0, 0, "", ""},
        {"ws://h:80x", 0, false, 0, 0, "", ""},
        {"://h", 0, false, 0, 0, "", ""},
        {"", 0, false, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        WebSocketUrl u;
        std::string error;
        ASSERT_EQ(ParseWebSocketUrl(c.url, c.default_kind, &u, &error), c.ok);
        if (!c.ok) {
            EXPECT_EQ(error, std::string("Invalid WebSocket URL '") + c.url + "'");
            continue;
        }
        EXPECT_EQ(u.kind, c.kind);
        EXPECT_EQ(u.port, c.port);
        EXPECT_EQ(u.host, c.host);
        EXPECT_EQ(u.path, c.path);
    }
}

TEST(WebSocketFrameTest, HeadersGrowWithThePayloadAndTheMask)
{
    const uint8_t mask[4] = {1, 2, 3, 4};
    struct Case {
        size_t length;
        bool masked;
        size_t header;
    };
    for (const Case c : {Case{125, false, 2}, Case{126, false, 4}, Case{65535, false, 4}, Case{65536, false, 10},
                         Case{125, true, 6}, Case{65536, true, 14}}) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> payload(c.length, 'a');
        size_t size = 0;
        EXPECT_FALSE(WebSocket_WriteFrame(nullptr, &size, payload.data(), c.length, c.masked ? mask : nullptr, false));
        EXPECT_EQ(size, c.header + c.length);
        std::vector<uint8_t> out(size);
        ASSERT_TRUE(WebSocket_WriteFrame(out.data(), &size, payload.data(), c.length, c.masked ? mask : nullptr, true));
        EXPECT_EQ(out[0], 0x81);
        // Reading it back gives the payload.
        WebSocketFrame f;
        size_t used = 0;
        ASSERT_EQ(WebSocket_ReadFrame(out.data(), out.size(), &f, &used), 1);
        EXPECT_EQ(used, out.size());
        EXPECT_EQ(std::vector<uint8_t>(f.payload, f.payload + f.length), payload);
    }
    // A frame announcing 2^63 bytes (or anything beyond a message's cap) is refused outright.
    uint8_t huge[10] = {0x82, 127, 0x80, 0, 0, 0, 0, 0, 0, 0};
    WebSocketFrame f;
    size_t used = 0;
    EXPECT_EQ(WebSocket_ReadFrame(huge, sizeof huge, &f, &used), -1);
}

TEST(WebSocketUpgradeTest, AcceptValueAndRequestChecks)
{
    EXPECT_EQ(WebSocket_AcceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    const std::string ok = "GET / HTTP/1.1\r\nHost: h\r\nupgrade: websocket\r\nCONNECTION: keep-alive, Upgrade\r\n"
                           "sec-websocket-key: abc==\r\n\r\n";
    struct Case {
        std::string request;
        const char* failure;
    };
    const Case cases[] = {
        {ok, ""},
        {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", "'Sec-WebSocket-Key' was not sent"},
        {"GET / HTTP/1.1\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n\r\n",
         "'Upgrade' is not 'websocket'"},
        {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: close\r\nSec-WebSocket-Key: k\r\n\r\n",
         "'Connection' does not contain 'Upgrade'"},
        {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: k\r\n\r\n", "'Connection' was not sent"},
        {"GET / HTTP/1.1\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n\r\n", "'Upgrade' was not sent"},
        {"PUT / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        std::string key;
        EXPECT_EQ(WebSocket_CheckUpgradeRequest(reinterpret_cast<const uint8_t*>(c.request.data()),
                                                int64_t(c.request.size()), &key),
                  c.failure);
    }
}

// A browser-like peer: a plain TCP socket that sends the upgrade and masked frames.
struct Browser {
    ps::ISockets& s = ps::PosixSockets();
    ps::Handle h = ps::k_invalid_handle;
    explicit Browser(int port)
    {
        h = s.Create(true);
        s.SetV6Only(h, false);
        s.Connect(h, ps::Address::V4(127, 0, 0, 1, uint16_t(port)));
        s.SetReceiveTimeout(h, 2000);
    }
    ~Browser() { s.Close(h); }
    void Send(const std::string& bytes) { s.Send(h, bytes.data(), bytes.size()); }
    void Send(const std::vector<uint8_t>& bytes) { s.Send(h, bytes.data(), bytes.size()); }
    void Frame(int opcode, bool fin, const std::string& payload, bool masked = true)
    {
        const uint8_t mask[4] = {0x11, 0x22, 0x33, 0x44};
        size_t size = 0;
        WebSocket_WriteFrameOp(nullptr, &size, payload.data(), payload.size(), masked ? mask : nullptr, opcode);
        std::vector<uint8_t> out(size);
        WebSocket_WriteFrameOp(out.data(), &size, payload.data(), payload.size(), masked ? mask : nullptr, opcode);
        if (!fin) out[0] &= 0x7f;
        Send(out);
    }
    std::string ReadUntil(const std::string& end)
    {
        std::string got;
        char c;
        while (got.find(end) == std::string::npos && s.Receive(h, &c, 1) == 1) got += c;
        return got;
    }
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
    bool Closed()
    {
        char c;
        return s.Receive(h, &c, 1) == 0;
    }
};

const char k_Upgrade[] = "GET /chat HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

class WebSocketServerTest : public NetTest {
protected:
    void Start(bool raw = true)
    {
        port = nettest::FreePort();
        server = Num(raw ? "network_create_server_raw" : "network_create_server", {6, port, 8});
        ASSERT_GE(server, 0);
    }
    int port = 0;
    double server = -1;
};

TEST_F(WebSocketServerTest, FragmentsJoinIntoOneMessageAndPingsArePonged)
{
    Start();
    Browser b(port);
    b.Send(k_Upgrade);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(1).empty(); }));
    const std::string reply = b.ReadUntil("\r\n\r\n");
    EXPECT_NE(reply.find("HTTP/1.1 101 Switching Protocols\r\n"), std::string::npos);
    EXPECT_NE(reply.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos);

    b.Frame(2, false, "one ");
    b.Frame(0, false, "two ");
    b.Frame(9, true, "are you there");
    b.Frame(0, true, "three");
    ASSERT_TRUE(PumpUntil([&] { return !OfType(3).empty(); }));
    const auto data = OfType(3);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(std::string(data[0].bytes.begin(), data[0].bytes.end()), "one two three");
    EXPECT_EQ(data[0].message_type, 1);
    const auto pong = b.Read(2 + 13);
    ASSERT_EQ(pong.size(), 15u);
    EXPECT_EQ(pong[0], 0x8a);
    EXPECT_EQ(std::string(pong.begin() + 2, pong.end()), "are you there");

    b.Frame(1, true, "text!");
    ASSERT_TRUE(PumpUntil([&] { return OfType(3).size() == 2; }));
    EXPECT_EQ(OfType(3)[1].message_type, 2);

    // The server's own sends are single unmasked frames.
    const double peer = OfType(1)[0].socket;
    EXPECT_EQ(Num("network_send_raw", {peer, Buffer("hi"), 2, 2}), 2);
    EXPECT_EQ(b.Read(4), std::vector<uint8_t>({0x81, 2, 'h', 'i'}));
}

TEST_F(WebSocketServerTest, MessagesPastTheQueueBoundWaitForLaterFramesInOrder)
{
    EngineLimits limits;
    limits.net_queued_events = 3;
    Limits_Set(limits);
    Start();
    Browser b(port);
    b.Send(k_Upgrade);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(1).empty(); }));
    b.ReadUntil("\r\n\r\n");
    // Ten messages in one go: at most three queued a frame, all of them in order, one of them
    // whole only after the frame that cut the stream inside it.
    for (int i = 0; i < 10; ++i) b.Frame(2, true, "message " + std::to_string(i) + std::string(size_t(i) * 300, '.'));
    size_t before = 0;
    ASSERT_TRUE(PumpUntil([&] {
        EXPECT_LE(OfType(3).size() - before, 3u);
        before = OfType(3).size();
        return before >= 10;
    }));
    const auto data = OfType(3);
    ASSERT_EQ(data.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(data[size_t(i)].Text(), "message " + std::to_string(i) + std::string(size_t(i) * 300, '.'));
}

TEST_F(WebSocketServerTest, PeersThatBreakTheProtocolAreDroppedAndTheServerGoesOn)
{
    Start();
    struct Case {
        const char* what;
        std::function<void(Browser&)> misbehave;
        const char* console;
    };
    const Case cases[] = {
        {"9 KiB of upgrade without its blank line", [](Browser& b) {
             b.Send("GET / HTTP/1.1\r\n" + std::string(9 * 1024, 'x'));
         }, "request too long"},
        {"a frame claiming 2^63 bytes", [](Browser& b) {
             b.Send(k_Upgrade);
             b.Send(std::vector<uint8_t>{0x82, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4});
         }, "frame length out of range"},
        {"an unmasked frame", [](Browser& b) {
             b.Send(k_Upgrade);
             b.Frame(2, true, "bare", false);
         }, "unmasked client frame"},
        {"a continuation without a message", [](Browser& b) {
             b.Send(k_Upgrade);
             b.Frame(0, true, "orphan");
         }, "continuation without a message"},
        {"a fragmented ping", [](Browser& b) {
             b.Send(k_Upgrade);
             b.Frame(9, false, "x");
         }, "bad control frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capture.console.clear();
        events.clear();
        Browser b(port);
        c.misbehave(b);
        ASSERT_TRUE(PumpUntil([&] { return capture.console.find(c.console) != std::string::npos; }))
            << capture.console;
        b.ReadUntil("\r\n\r\n");
        EXPECT_TRUE(b.Closed());
        EXPECT_TRUE(OfType(3).empty());
    }
    // Still serving.
    Browser good(port);
    good.Send(k_Upgrade);
    good.ReadUntil("\r\n\r\n");
    good.Frame(2, true, "fine");
    ASSERT_TRUE(PumpUntil([&] { return !OfType(3).empty(); }));
    EXPECT_EQ(OfType(3)[0].size, 4);
}

TEST_F(WebSocketServerTest, OurClientTalksToOurServerThroughTheHandshake)
{
    Start(false);
    const double s = Num("network_create_socket", {6});
    ASSERT_EQ(Num("network_connect", {s, ("ws://127.0.0.1:" + std::to_string(port) + "/game").c_str(), 0}), 0);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(1).empty(); }));
    const double peer = OfType(1)[0].socket;
    EXPECT_EQ(Num("network_send_packet", {s, Buffer("framed hello"), 12}), 12);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(3).empty(); }));
    EXPECT_EQ(OfType(3)[0].id, peer);
    EXPECT_EQ(OfType(3)[0].size, 12);
    EXPECT_EQ(OfType(3)[0].bytes.size(), 12u);
    EXPECT_EQ(OfType(3)[0].Text(), "framed hello");
    EXPECT_EQ(OfType(3)[0].message_type, 1);
    // Back the other way, as text.
    EXPECT_EQ(Num("network_send_raw", {peer, Buffer(std::string("\xde\xc0\xad\xde\x0c\0\0\0\x02\0\0\0ok", 14)), 14, 2}), 14);
    ASSERT_TRUE(PumpUntil([&] { return OfType(3).size() == 2; }));
    EXPECT_EQ(OfType(3)[1].id, s);
    EXPECT_EQ(OfType(3)[1].message_type, 2);
    EXPECT_EQ(OfType(3)[1].ip, "");
    EXPECT_EQ(OfType(3)[1].Text(), "ok");
}

TEST_F(WebSocketServerTest, AClientCannotReachAClosedPort)
{
    const double s = Num("network_create_socket", {6});
    const int closed = nettest::FreePort();
    EXPECT_EQ(Num("network_connect_raw_async", {s, ("ws://127.0.0.1:" + std::to_string(closed)).c_str(), 0}), s);
    ASSERT_TRUE(PumpUntil([&] { return !OfType(4).empty(); }));
    EXPECT_EQ(OfType(4)[0].succeeded, 0);
    capture.console.clear();
    EXPECT_EQ(Num("network_connect", {s, "ftp://nope", 0}), -1);
    EXPECT_NE(capture.console.find("Unable to parse WebSocket URL 'ftp://nope'"), std::string::npos);
}

}  // namespace
