// Reliable UDP: the header {u32 CRC of bytes 4.., u8 type, 3 zero bytes, u32 sequence}, the
// peers a socket hears from (each with a 255-entry ring of sequence numbers received and not
// yet acknowledged) and the list of packets waiting for their acknowledgement, oldest first.
//
// Hostile senders are bounded: datagrams too short for their header are dropped, at most
// k_ReliableMaxPeers peers are remembered (silent ones expire), an acknowledgement only
// clears packets that were sent to the peer it came from, and packets kept for resending
// die with their socket.
#include "engine/net/reliable_udp.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

#include "engine/core/crc32.h"
#include "engine/core/errors.h"
#include "engine/core/timing.h"
#include "engine/net/net_handshake.h"
#include "engine/net/network.h"
#include "engine/net/qj_socket.h"

namespace {

constexpr double k_AckInterval = 1.0;
constexpr double k_ResendInterval = 3.0;
constexpr int32_t k_Ring = 255;

struct Peer {
    std::string host;
    int32_t port = 0;
    int32_t socket_id = -1;
    uint32_t ring[k_Ring] = {};
    uint8_t read = 0;
    uint8_t write = 0;
    int64_t last_ack = 0;
    int64_t last_heard = 0;
};

struct Resend {
    uint32_t sequence = 0;
    std::vector<uint8_t> datagram;
    std::string host;          // as the script gave it
    std::string host_numeric;  // its address text, to match acknowledgements to their sender
    int32_t port = 0;
    int32_t socket_id = -1;
    int64_t time = 0;
};

uint32_t g_next_sequence = 1;
std::vector<std::unique_ptr<Peer>> g_peers;
std::list<Resend> g_resends;

double seconds_since(int64_t micros) { return double(Timing_NowMicros() - micros) / 1000000.0; }

// One datagram out of a socket without the reliable header: the send's value, -1 when the
// socket is gone.
int64_t send_raw(int32_t socket_id, const std::string& host, int32_t port, const std::vector<uint8_t>& bytes)
{
    qjSocket* s = SocketTable_Target(socket_id);
    if (s == nullptr) return -1;
    return s->SendPacketTo(host.c_str(), port, bytes.data(), int64_t(bytes.size()), false);
}

std::vector<uint8_t> make_datagram(uint8_t type, uint32_t sequence, const uint8_t* payload, size_t size)
{
    std::vector<uint8_t> d(12 + size, 0);
    d[4] = type;
    Net_WriteU32(d.data() + 8, sequence);
    if (size > 0) std::memcpy(d.data() + 12, payload, size);
    Net_WriteU32(d.data(), Crc32_Update(d.data() + 4, int32_t(d.size() - 4)));
    return d;
}

void queue_resend(int32_t socket_id, const std::string& host, int32_t port, std::vector<uint8_t> datagram,
                  uint32_t sequence)
{
    Resend r;
    r.sequence = sequence;
    r.datagram = std::move(datagram);
    r.host = host;
    r.host_numeric = Network_ResolveToText(host.c_str());
    r.port = port;
    r.socket_id = socket_id;
    r.time = Timing_NowMicros();
    g_resends.push_back(std::move(r));
}

void send_acks(Peer& p)
{
    const int32_t count = (int32_t(p.write) - int32_t(p.read) + k_Ring) % k_Ring;
    if (count == 0) return;
    std::vector<uint8_t> list(size_t(count) * 4);
    for (int32_t i = 0; i < count; ++i) Net_WriteU32(list.data() + 4 * i, p.ring[(p.read + i) % k_Ring]);
    const uint32_t sequence = ReliableUdp_NextSequence();
    std::vector<uint8_t> d = make_datagram(2, sequence, list.data(), list.size());
    send_raw(p.socket_id, p.host, p.port, d);
    queue_resend(p.socket_id, p.host, p.port, std::move(d), sequence);
    p.read = p.write;
    p.last_ack = Timing_NowMicros();
}

Peer* find_or_add_peer(int32_t socket_id, const char* host, int32_t port, bool* created)
{
    *created = false;
    for (auto& p : g_peers) {
        if (p->socket_id == socket_id && p->port == port && p->host == host) return p.get();
    }
    if (int32_t(g_peers.size()) >= k_ReliableMaxPeers) {
        // Make room: the peer heard from least recently goes (its pending acknowledgements
        // first, so a real peer loses nothing but its duplicate memory).
        auto oldest = std::min_element(g_peers.begin(), g_peers.end(),
                                       [](const auto& a, const auto& b) { return a->last_heard < b->last_heard; });
        send_acks(**oldest);
        g_peers.erase(oldest);
    }
    auto p = std::make_unique<Peer>();
    p->host = host;
    p->port = port;
    p->socket_id = socket_id;
    p->last_ack = Timing_NowMicros();
    p->last_heard = p->last_ack;
    g_peers.push_back(std::move(p));
    *created = true;
    return g_peers.back().get();
}

}  // namespace

uint32_t ReliableUdp_NextSequence()
{
    const uint32_t s = g_next_sequence++;
    // 0 marks an empty ring entry, so no packet may carry it.
    if (g_next_sequence == 0) g_next_sequence = 1;
    return s;
}

void ReliableUdp_SetNextSequence(uint32_t next) { g_next_sequence = next == 0 ? 1 : next; }

int32_t ReliableUdp_Send(int32_t socket_id, const char* host, int32_t port, const uint8_t* data, int32_t size)
{
    const uint32_t sequence = ReliableUdp_NextSequence();
    std::vector<uint8_t> d = make_datagram(1, sequence, data, size_t(std::max(size, 0)));
    const int64_t r = send_raw(socket_id, host, port, d);
    queue_resend(socket_id, host, port, std::move(d), sequence);
    if (r > 12) return int32_t(r - 12);
    if (r >= 0) return -4;
    return int32_t(r);
}

bool ReliableUdp_OnReceived(int32_t socket_id, const char* host, int32_t port, uint32_t sequence)
{
    bool created = false;
    Peer* p = find_or_add_peer(socket_id, host, port, &created);
    p->last_heard = Timing_NowMicros();
    if (!created) {
        for (uint32_t s : p->ring) {
            if (s == sequence) {
                ConsolePrintf("Already received packet %d from %s:%d\n", int32_t(sequence), host, port);
                return false;
            }
        }
    }
    p->ring[p->write] = sequence;
    p->write = uint8_t((p->write + 1) % k_Ring);
    if ((p->write + 1) % k_Ring == p->read) send_acks(*p);
    return true;
}

const uint8_t* ReliableUdp_Unwrap(int32_t socket_id, const uint8_t* bytes, int64_t length, const char* host,
                                  int32_t port, int64_t* payload_length)
{
    if (length < 8) {
        ConsolePrintf("RELY: malformed packet from %s:%d (too short).  discarding!\n", host, port);
        return nullptr;
    }
    if (Crc32_Update(bytes + 4, int32_t(length - 4)) != Net_ReadU32(bytes)) {
        ConsolePrintf("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", host, port);
        return nullptr;
    }
    const uint8_t type = bytes[4];
    if (type == 0) {
        *payload_length = length - 8;
        return bytes + 8;
    }
    if (type != 1 && type != 2) {
        ConsolePrintf("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", host, port);
        return nullptr;
    }
    if (length < 12) {
        ConsolePrintf("RELY: malformed packet from %s:%d (too short).  discarding!\n", host, port);
        return nullptr;
    }
    const uint32_t sequence = Net_ReadU32(bytes + 8);
    if (type == 1) {
        if (!ReliableUdp_OnReceived(socket_id, host, port, sequence)) return nullptr;
        *payload_length = length - 12;
        return bytes + 12;
    }
    if (type == 2) {
        if (!ReliableUdp_OnReceived(socket_id, host, port, sequence)) return nullptr;
        const int64_t count = (length - 12) / 4;
        for (int64_t i = 0; i < count; ++i) {
            const uint32_t acked = Net_ReadU32(bytes + 12 + 4 * i);
            for (auto it = g_resends.begin(); it != g_resends.end(); ++it) {
                if (it->sequence == acked && it->socket_id == socket_id && it->port == port && it->host_numeric == host) {
                    g_resends.erase(it);
                    break;
                }
            }
        }
    }
    return nullptr;
}

void ReliableUdp_Service()
{
    for (size_t i = 0; i < g_peers.size();) {
        Peer& p = *g_peers[i];
        if (seconds_since(p.last_ack) > k_AckInterval) send_acks(p);
        // A peer with nothing to acknowledge that has been silent for long is forgotten.
        if (p.read == p.write && seconds_since(p.last_heard) > k_ReliablePeerIdleSeconds) {
            g_peers.erase(g_peers.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
    while (!g_resends.empty() && seconds_since(g_resends.front().time) > k_ResendInterval) {
        Resend r = std::move(g_resends.front());
        g_resends.pop_front();
        if (send_raw(r.socket_id, r.host, r.port, r.datagram) < 0) continue;
        r.time = Timing_NowMicros();
        g_resends.push_back(std::move(r));
        break;
    }
}

void ReliableUdp_ForgetSocket(int32_t socket_id)
{
    g_resends.remove_if([&](const Resend& r) { return r.socket_id == socket_id; });
    g_peers.erase(std::remove_if(g_peers.begin(), g_peers.end(), [&](const auto& p) { return p->socket_id == socket_id; }),
                  g_peers.end());
}

int32_t ReliableUdp_ResendCount() { return int32_t(g_resends.size()); }

int32_t ReliableUdp_DataResendCount()
{
    int32_t n = 0;
    for (const Resend& r : g_resends) n += r.datagram.size() > 4 && r.datagram[4] == 1 ? 1 : 0;
    return n;
}

int32_t ReliableUdp_PeerCount() { return int32_t(g_peers.size()); }

void ReliableUdp_Reset()
{
    g_peers.clear();
    g_resends.clear();
    g_next_sequence = 1;
}
