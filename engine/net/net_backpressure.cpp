// Backpressure of the network service: the data events each socket has waiting, the bytes one
// frame reads from all sockets, the memory all sockets keep for partial packets, the one read
// buffer the sockets of a thread share, and the one console line a socket says when its data
// has to wait in the system's buffers.
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/core/engine_limits.h"
#include "engine/core/errors.h"
#include "engine/net/network.h"
#include "engine/net/qj_socket.h"

namespace {

// Queued data events per socket serial. The counts go down when the delivery has run (or
// dropped) an event, on the main thread; a data event may be queued from the debugger link's
// thread, hence the lock.
std::mutex g_queued_lock;
std::unordered_map<uint64_t, int32_t> g_queued;

int64_t g_held_total = 0;  // under SocketMutex
NetworkFrameLimits g_frame_limits{};
bool g_frame_limits_read = false;
int64_t g_frame_read_left = 0;  // under SocketMutex

// The memory a socket keeps between reads: the buffers of its partial packet, of its partial
// WebSocket frames and of the fragments of a message being assembled, as large as they have
// grown (a buffer takes what it has grown to, not what it holds now).
int64_t kept_bytes(const qjSocket* s)
{
    return int64_t(s->m_rest.capacity() + s->m_frame_rest.capacity() + s->m_message.capacity());
}

// Gives back the memory of a buffer that holds nothing, so that a thousand idle peers keep
// next to nothing; a small one stays for the next partial packet.
void shrink_idle(qjSocket* s)
{
    constexpr size_t k_keep = 4096;
    if (s->m_rest_length == 0 && s->m_rest.capacity() > k_keep) std::vector<uint8_t>().swap(s->m_rest);
    if (s->m_frame_rest_length == 0 && s->m_frame_rest.capacity() > k_keep) std::vector<uint8_t>().swap(s->m_frame_rest);
    if (!s->m_message_open && s->m_message.capacity() > k_keep) std::vector<uint8_t>().swap(s->m_message);
}

NetworkFrameLimits read_limits()
{
    const EngineLimits l = Limits_Get();
    return NetworkFrameLimits{l.net_read_per_frame, l.net_queued_events, l.net_held_bytes, l.net_read_per_frame_total};
}

// The read buffer of this thread's sockets; busy while a read works from it.
thread_local std::vector<uint8_t> t_read_buffer;
thread_local bool t_read_buffer_busy = false;

}  // namespace

void Network_RefreshFrameLimits()
{
    g_frame_limits = read_limits();
    g_frame_limits_read = true;
    g_frame_read_left = g_frame_limits.read_per_frame_total;
}

// A debugger's connection, and a server's client still in its start (the handshake's answer or
// the upgrade request, a few bytes each), read outside the frame's total: a connect that a
// script waits for inside its frame must finish however much the frame has read already.
bool outside_frame_total(const qjSocket* socket)
{
    return socket->m_debugger || (socket->m_owner != nullptr && (socket->m_state == k_SocketStateAnswerAwaited ||
                                                                 socket->m_state == k_SocketStateUpgradeAwaited));
}

int64_t Network_FrameReadLeft(const qjSocket* socket)
{
    if (!g_frame_limits_read) Network_RefreshFrameLimits();
    if (outside_frame_total(socket)) return Network_FrameLimits().read_per_frame;
    return g_frame_read_left > 0 ? g_frame_read_left : 0;
}

void Network_NoteFrameRead(const qjSocket* socket, int64_t bytes)
{
    if (!outside_frame_total(socket)) g_frame_read_left -= bytes;
}

NetworkReadBuffer::NetworkReadBuffer() : m_shared(!t_read_buffer_busy)
{
    if (m_shared) t_read_buffer_busy = true;
}

NetworkReadBuffer::~NetworkReadBuffer()
{
    if (m_shared) t_read_buffer_busy = false;
}

std::vector<uint8_t>& NetworkReadBuffer::Bytes() { return m_shared ? t_read_buffer : m_own; }

const NetworkFrameLimits& Network_FrameLimits()
{
    if (!g_frame_limits_read) Network_RefreshFrameLimits();
    return g_frame_limits;
}

void Network_NoteQueued(uint64_t serial)
{
    std::lock_guard<std::mutex> hold(g_queued_lock);
    ++g_queued[serial];
}

void Network_NoteDelivered(uint64_t serial)
{
    std::lock_guard<std::mutex> hold(g_queued_lock);
    const auto it = g_queued.find(serial);
    if (it == g_queued.end()) return;
    if (--it->second <= 0) g_queued.erase(it);
}

int32_t Network_QueuedEvents(const qjSocket* socket)
{
    std::lock_guard<std::mutex> hold(g_queued_lock);
    const auto it = g_queued.find(socket->m_serial);
    return it == g_queued.end() ? 0 : it->second;
}

int32_t Network_EventRoom(const qjSocket* socket)
{
    const int32_t room = Network_FrameLimits().queued_events - Network_QueuedEvents(socket);
    return room > 0 ? room : 0;
}

void Network_NoteHeldBack(qjSocket* socket)
{
    if (socket->m_held_back_said) return;
    socket->m_held_back_said = true;
    ConsolePrintf("Socket(%d): data arrives faster than the game takes it; the rest waits in the system's buffers\n",
                  socket->m_id);
}

bool Network_AccountHeld(qjSocket* socket)
{
    SocketLock lock;
    shrink_idle(socket);
    const int64_t now = kept_bytes(socket);
    const int64_t grown = now - socket->m_held;
    if (grown > 0 && g_held_total + grown > Network_FrameLimits().held_bytes) {
        ConsolePrintf("Socket(%d): the partial packets of all peers would hold more than %lld bytes; dropping the peer\n",
                      socket->m_id, (long long)Network_FrameLimits().held_bytes);
        return false;
    }
    g_held_total += grown;
    socket->m_held = now;
    return true;
}

void Network_ReleaseHeld(qjSocket* socket)
{
    if (socket->m_held == 0) return;
    SocketLock lock;
    g_held_total -= socket->m_held;
    socket->m_held = 0;
}

int64_t Network_HeldBytes()
{
    SocketLock lock;
    return g_held_total;
}

void qjSocket::KeepUnread(const uint8_t* start, const uint8_t* end, bool frames)
{
    std::vector<uint8_t>& keep = frames ? m_frame_rest : m_rest;
    int64_t& length = frames ? m_frame_rest_length : m_rest_length;
    const int64_t n = end - start;
    if (n <= 0) {
        length = 0;
        return;
    }
    const uint8_t* base = keep.data();
    if (start >= base && end <= base + keep.size()) {
        if (start != base) std::memmove(keep.data(), start, size_t(n));
    } else {
        // Bytes of the receive buffer: the rest is empty (it was merged into them or unused).
        keep.resize(size_t(n));
        std::memcpy(keep.data(), start, size_t(n));
    }
    length = n;
}

void qjSocket::DiscardPeer()
{
    m_rest_length = 0;
    m_frame_rest_length = 0;
    m_message_length = 0;
    m_message_open = false;
    m_backlog = false;
    CloseHandle();
    Network_ReleaseHeld(this);
}
