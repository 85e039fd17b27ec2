// Reliable UDP between two sockets through a relay in the test that loses and repeats
// datagrams, on a clock the test moves; duplicates, damaged and short datagrams; the bounds
// that hold against a flood of senders; acknowledgements that only their peer can give.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/crc32.h"
#include "engine/net/net_handshake.h"
#include "engine/net/network.h"
#include "engine/net/qj_socket.h"
#include "engine/net/reliable_udp.h"
#include "platform/sockets/posix/posix_sockets.h"
#include "tests/net/net_fixture.h"

namespace {

namespace ps = platform::sockets;
using nettest::NetTest;
using nettest::Val;

// A UDP relay: datagrams from the receiver's port go to the sender, everything else to the
// receiver; every third one is lost and every fifth one goes twice.
class Relay {
public:
    Relay(int receiver_port) : m_receiver(receiver_port)
    {
        m_h = m_s.Create(false);
        m_s.SetV6Only(m_h, false);
        m_s.Bind(m_h, ps::Address::Any(0));
        ps::Address local;
        m_s.LocalAddress(m_h, &local);
        port = local.port;
        m_s.SetNonBlocking(m_h, true);
    }
    ~Relay() { m_s.Close(m_h); }
    void Pump()
    {
        uint8_t bytes[65536];
        for (;;) {
            ps::Address from;
            const int64_t n = m_s.ReceiveFrom(m_h, bytes, sizeof bytes, &from);
            if (n < 0) return;
            // Each direction counts its own datagrams, so that the losses cannot fall on one
            // direction's every packet in step with the other's.
            ps::Address to;
            int count;
            if (from.port == m_receiver) {
                count = ++m_back;
                to = m_sender;
            } else {
                count = ++m_forth;
                m_sender = from;
                to = ps::Address::V4(127, 0, 0, 1, uint16_t(m_receiver));
            }
            if (count % 3 == 0) continue;
            m_s.SendTo(m_h, bytes, size_t(n), to);
            if (count % 5 == 0) m_s.SendTo(m_h, bytes, size_t(n), to);
        }
    }
    int port = 0;

private:
    ps::ISockets& m_s = ps::PosixSockets();
    ps::Handle m_h = ps::k_invalid_handle;
    int m_receiver;
    ps::Address m_sender;
    int m_forth = 0;
    int m_back = 0;
};

TEST_F(NetTest, FiftyPacketsCrossALossyRelayOnceEach)
{
    const int receiver_port = nettest::FreePort(true);
    const double receiver = Num("network_create_socket_ext", {1, receiver_port});
    const double sender = Num("network_create_socket", {1});
    ASSERT_GE(receiver, 0);
    Call("network_set_config", {2, receiver});
    Call("network_set_config", {2, sender});
    Relay relay(receiver_port);
    for (int i = 0; i < 50; ++i) {
        const std::string text = "packet " + std::to_string(i);
        EXPECT_EQ(Num("network_send_udp", {sender, "127.0.0.1", relay.port, Buffer(text), int(text.size())}),
                  double(text.size()));
    }
    std::multiset<std::string> got;
    const auto collect = [&] {
        for (const auto& e : OfType(3)) got.insert(std::string(e.bytes.begin(), e.bytes.end()));
        events.clear();
    };
    for (int frame = 0; frame < 400 && (got.size() < 50 || ReliableUdp_DataResendCount() > 0); ++frame) {
        relay.Pump();
        PumpUntil([] { return true; });
        collect();
        Advance(0.25);
    }
    // Ten more seconds: nothing new arrives, nothing waits to be sent again.
    for (int frame = 0; frame < 40; ++frame) {
        relay.Pump();
        Frame();
        collect();
        Advance(0.25);
    }
    ASSERT_EQ(got.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(got.count("packet " + std::to_string(i)), 1u) << i;
    EXPECT_EQ(ReliableUdp_DataResendCount(), 0);
    // Acknowledgements are reliable too: at most the latest one of each side waits.
    EXPECT_LE(ReliableUdp_ResendCount(), 4);
    EXPECT_NE(capture.console.find("Already received packet"), std::string::npos);
}

// A reliable data datagram as a sender would make it.
std::vector<uint8_t> reliable(uint32_t sequence, const std::string& payload, uint8_t type = 1)
{
    std::vector<uint8_t> d(12, 0);
    d[4] = type;
    Net_WriteU32(d.data() + 8, sequence);
    d.insert(d.end(), payload.begin(), payload.end());
    Net_WriteU32(d.data(), Crc32_Update(d.data() + 4, int32_t(d.size() - 4)));
    return d;
}

TEST_F(NetTest, RepeatsDamageAndShortDatagramsAreDropped)
{
    const int port = nettest::FreePort(true);
    const double receiver = Num("network_create_socket_ext", {1, port});
    Call("network_set_config", {2, receiver});
    ps::ISockets& s = ps::PosixSockets();
    const ps::Handle h = s.Create(false);
    s.SetV6Only(h, false);
    const ps::Address to = ps::Address::V4(127, 0, 0, 1, uint16_t(port));
    const auto send = [&](const std::vector<uint8_t>& d) { s.SendTo(h, d.data(), d.size(), to); };

    send(reliable(7, "once"));
    send(reliable(7, "once"));
    std::vector<uint8_t> damaged = reliable(8, "damaged");
    damaged[14] ^= 0x20;
    send(damaged);
    send({1, 2, 3});
    // Ten bytes of an unknown type with a good CRC: too short for a sequence word, never read as one.
    std::vector<uint8_t> odd = {0, 0, 0, 0, 7, 0, 0, 0, 1, 2};
    Net_WriteU32(odd.data(), Crc32_Update(odd.data() + 4, 6));
    send(odd);
    send(reliable(9, "", 1));  // header alone: nothing for UnpackKNZ to deliver
    send(reliable(10, "last"));
    ASSERT_TRUE(PumpUntil([&] { return capture.console.find("crc on incoming packet") != std::string::npos &&
                                       OfType(3).size() >= 2; }))
        << capture.console << " events " << events.size();
    for (int i = 0; i < 3; ++i) Frame();
    const auto data = OfType(3);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(std::string(data[0].bytes.begin(), data[0].bytes.end()), "once");
    EXPECT_EQ(data[1].Text(), "last");
    EXPECT_NE(capture.console.find("Got a UDP packet, but UnpackKNZ() didn't like it, dropping!"), std::string::npos);
    EXPECT_NE(capture.console.find("Already received packet 7 from 127.0.0.1:"), std::string::npos);
    EXPECT_NE(capture.console.find("(too short)"), std::string::npos);
    EXPECT_NE(capture.console.find("(unknown type)"), std::string::npos);
    s.Close(h);
}

TEST_F(NetTest, AFloodOfSendersStaysBounded)
{
    for (int i = 0; i < 10000; ++i) {
        const std::string host = "10." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ".1";
        const auto d = reliable(uint32_t(i + 1), "x");
        int64_t length = 0;
        ReliableUdp_Unwrap(3, d.data(), int64_t(d.size()), host.c_str(), 4000, &length);
    }
    EXPECT_LE(ReliableUdp_PeerCount(), k_ReliableMaxPeers);
    // Their acknowledgements could not be sent (socket 3 does not exist) and left nothing behind.
    Advance(5);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(ReliableUdp_DataResendCount(), 0);
    // Silent peers expire.
    Advance(k_ReliablePeerIdleSeconds + 5);
    Frame();
    Frame();
    EXPECT_EQ(ReliableUdp_PeerCount(), 0);
}

TEST_F(NetTest, OnlyThePeerAPacketWentToCanAcknowledgeIt)
{
    const int port = nettest::FreePort(true);
    const double sender = Num("network_create_socket_ext", {1, nettest::FreePort(true)});
    Call("network_set_config", {2, sender});
    ASSERT_EQ(Num("network_send_udp", {sender, "127.0.0.1", port, Buffer("abc"), 3}), 3);
    ASSERT_EQ(ReliableUdp_DataResendCount(), 1);
    std::vector<uint8_t> list(4);
    Net_WriteU32(list.data(), 1);  // the data packet's sequence number
    const auto ack = reliable(500, std::string(list.begin(), list.end()), 2);
    int64_t length = 0;
    ReliableUdp_Unwrap(int32_t(sender), ack.data(), int64_t(ack.size()), "127.0.0.1", port + 1, &length);
    EXPECT_EQ(ReliableUdp_DataResendCount(), 1);
    ReliableUdp_Unwrap(int32_t(sender), ack.data(), int64_t(ack.size()), "127.0.0.1", port, &length);
    EXPECT_EQ(ReliableUdp_DataResendCount(), 0);
    // Packets kept for resending die with their socket.
    Num("network_send_udp", {sender, "127.0.0.1", port, Buffer("abc"), 3});
    Call("network_destroy", {sender});
    EXPECT_EQ(ReliableUdp_ResendCount(), 0);
}

TEST(ReliableSequenceTest, TheWrapSkipsTheEmptyMark)
{
    ReliableUdp_SetNextSequence(0xFFFFFFFFu);
    EXPECT_EQ(ReliableUdp_NextSequence(), 0xFFFFFFFFu);
    EXPECT_EQ(ReliableUdp_NextSequence(), 1u);
    ReliableUdp_Reset();
}

TEST_F(NetTest, AnEmptyReliableSendAnswersMinusFour)
{
    const double s = Num("network_create_socket", {1});
    Call("network_set_config", {2, s});
    EXPECT_EQ(Num("network_send_udp", {s, "127.0.0.1", nettest::FreePort(true), Buffer(""), 0}), -4);
    // The raw send on a reliable socket has no header: a reliable receiver drops it.
    EXPECT_EQ(Num("network_send_udp_raw", {s, "127.0.0.1", 9, Buffer("abcd"), 4}), 4);
}

}  // namespace
