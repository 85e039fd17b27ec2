// The per-frame network service: connects in progress are finished, every socket and server of
// the table is read, and what happened becomes a network async event (subtype 68) whose map
// scripts read through async_load.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/core/timing.h"
#include "engine/io/async_requests.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_map.h"
#include "engine/net/network.h"
#include "engine/net/qj_server.h"
#include "engine/net/qj_socket.h"
#include "engine/net/reliable_udp.h"
#include "engine/net/websocket_client.h"

namespace {

constexpr int32_t k_NetworkingEvent = 68;

// The address and port of an id's socket (or its server's listening socket).
void socket_address(int32_t id, std::string* ip, int32_t* port)
{
    qjSocket* s = SocketTable_Target(id);
    if (s == nullptr) return;
    *ip = SocketKind_IsWebSocket(s->m_kind) && s->m_owner == nullptr && s->m_url != nullptr ? "" : s->m_address_text;
    *port = s->m_port;
}

}  // namespace

void Console_HexDump(const uint8_t* bytes, int64_t length)
{
    for (int64_t row = 0; row < length; row += 16) {
        std::string line;
        char cell[16];
        std::snprintf(cell, sizeof cell, "%08x :: ", unsigned(row));
        line += cell;
        const int64_t n = std::min<int64_t>(16, length - row);
        for (int64_t i = 0; i < n; ++i) {
            std::snprintf(cell, sizeof cell, " %02x", bytes[row + i]);
            line += cell;
        }
        line += "\t";
        for (int64_t i = 0; i < n; ++i) {
            const unsigned char c = bytes[row + i];
            line += ' ';
            line += std::isalnum(c) ? char(c) : '.';
        }
        ConsolePrintf("%s\n", line.c_str());
    }
}

void Network_QueueConnectionEvent(int32_t server_id, int32_t socket_id, int32_t port, int32_t other_port,
                                  const char* address, bool connected)
{
    DsLock ds;
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddReal(map, "type", connected ? 1 : 2);
    DsMap_AddReal(map, "id", server_id);
    DsMap_AddReal(map, "socket", socket_id);
    DsMap_AddReal(map, "port", port);
    DsMap_AddReal(map, "other_port", other_port);
    DsMap_AddString(map, "ip", address != nullptr ? address : "");
    Async_QueueEvent(map, k_NetworkingEvent);
}

void Network_QueueDataEvent(int32_t socket_id, int32_t buffer_index, int64_t size, int32_t message_type,
                            uint64_t serial)
{
    SocketLock lock;
    std::string ip;
    int32_t port = 0;
    socket_address(socket_id, &ip, &port);
    DsLock ds;
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddReal(map, "type", 3);
    DsMap_AddReal(map, "id", socket_id);
    DsMap_AddReal(map, "size", double(size));
    RValue buffer;
    value_from_ref(&buffer, k_RefBuffer, buffer_index);
    DsMap_AddValue(map, "buffer", &buffer);
    DsMap_AddString(map, "ip", ip.c_str());
    DsMap_AddReal(map, "port", port);
    if (message_type > 0) DsMap_AddReal(map, "message_type", message_type);
    if (serial == 0) {
        Async_QueueEventWithBuffer(map, buffer_index, k_NetworkingEvent);
        return;
    }
    Network_NoteQueued(serial);
    Async_QueueEventTracked(map, buffer_index, k_NetworkingEvent, Network_NoteDelivered, serial);
}

void Network_QueueConnectResultEvent(int32_t socket_id, bool succeeded)
{
    SocketLock lock;
    std::string ip;
    int32_t port = 0;
    socket_address(socket_id, &ip, &port);
    DsLock ds;
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddReal(map, "type", 4);
    DsMap_AddReal(map, "socket", socket_id);
    DsMap_AddReal(map, "id", socket_id);
    DsMap_AddReal(map, "succeeded", succeeded ? 1 : 0);
    DsMap_AddString(map, "ip", ip.c_str());
    DsMap_AddReal(map, "port", port);
    Async_QueueEvent(map, k_NetworkingEvent);
}

void qjSocket::DeliverData(int64_t length, const uint8_t* bytes, int32_t message_type)
{
    if (bytes == nullptr) bytes = m_receive.data();
    if (length < 0 || length > k_NetMaxPacket) return;
    if (Network_DebugOn()) {
        ConsolePrintf("RCV : ");
        Console_HexDump(bytes, length);
    }
    const int32_t index = Buffer_Create(int32_t(length), 0, 1);
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) return;
    if (length > 0) std::memcpy(b->m_data, bytes, size_t(length));
    b->m_used = int32_t(length);
    Network_QueueDataEvent(m_id, index, length, message_type, m_serial);
}

void qjSocket::PollConnection()
{
    if (m_connect_pending) {
        const int c = CheckConnected();
        if (c == 0) {
            if (!Network_TimedOut(m_connect_start)) return;
            ConsolePrintf("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", m_id,
                          (long long)m_connect_start, (long long)Timing_NowMicros());
            m_connect_pending = false;
            CloseHandle();
            Network_QueueConnectResultEvent(m_id, false);
            return;
        }
        if (c < 0) {
            m_connect_pending = false;
            CloseHandle();
            Network_QueueConnectResultEvent(m_id, false);
            return;
        }
        m_connect_pending = false;
        if (m_handshake_wanted) {
            m_handshake_step = 0;
            m_handshake_active = true;
        } else {
            Network_QueueConnectResultEvent(m_id, true);
        }
    }
    if (m_ws_pending) {
        const int32_t state = m_client != nullptr ? m_client->PollConnection() : 2;
        if (state == 0) {
            if (!Network_TimedOut(m_connect_start)) return;
            ConsolePrintf("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", m_id,
                          (long long)m_connect_start, (long long)Timing_NowMicros());
            m_client.reset();
            m_ws_pending = false;
            Network_QueueConnectResultEvent(m_id, false);
            return;
        }
        if (state == 2) {
            m_client.reset();
            m_ws_pending = false;
            Network_QueueConnectResultEvent(m_id, false);
            return;
        }
        m_ws_pending = false;
        if (m_handshake_wanted) {
            m_handshake_step = 0;
            m_handshake_active = true;
        } else {
            Network_QueueConnectResultEvent(m_id, true);
        }
    }
    if (m_handshake_active) {
        const int r = ProcessKNZHandshake();
        if (r == 0) {
            m_client.reset();
            m_ws_pending = false;
            CloseHandle();
            m_handshake_active = false;
            Network_QueueConnectResultEvent(m_id, false);
        } else if (r == 2) {
            Network_QueueConnectResultEvent(m_id, true);
            m_handshake_active = false;
        }
    }
}

bool qjSocket::ReadStream(qjServer* server)
{
    const auto hand_on = [&](const uint8_t* packet, int64_t length, int32_t message_type) {
        if (server != nullptr) server->Dispatch(this, packet, length, message_type);
        else DeliverData(length, packet, message_type);
    };
    // Past the queued-events bound nothing more is taken from this socket this frame: the
    // peer's bytes wait in the system's buffers (or in the kept rest) until the game has
    // taken what is queued.
    int32_t room = Network_EventRoom(this);
    if (SocketKind_IsWebSocket(m_kind) && m_owner == nullptr) {
        if (m_client == nullptr) return false;
        if (room <= 0) {
            Network_NoteHeldBack(this);
            return true;
        }
        bool any = false;
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        bool text = false;
        while (room > 0 && m_client != nullptr && m_client->Receive(&bytes, &size, &text)) {
            any = true;
            const uint8_t* start = bytes;
            const uint8_t* end = bytes + size;
            const uint8_t* packet = nullptr;
            int64_t length = 0;
            if (UnpackKNZ(start, end, &packet, &length)) {
                hand_on(packet, length, text ? 2 : 1);
                --room;
            } else {
                ConsolePrintf("Got a WebSocket message, but UnpackKNZ() didn't like it, dropping!\n");
            }
        }
        if (room <= 0) Network_NoteHeldBack(this);
        if (!Network_AccountHeld(this)) DiscardPeer();
        return any;
    }
    const int64_t waiting = BytesAvailable();
    if (m_receive.empty()) return false;
    // Whole packets read in an earlier frame wait in the rest for room in the queue.
    const bool backlog = m_backlog;
    if (waiting <= 0 && !backlog) {
        // Nothing waits: a readable socket with nothing to read is a closed one.
        if (server == nullptr) return false;
        uint8_t probe;
        const int64_t r = Read(&probe, 1);
        if (r < 0 && platform::sockets::Sockets().LastError() == platform::sockets::k_err_would_block) return true;
        if (r <= 0) return false;
        // A byte came after all (it arrived between the two calls): hand it on below.
        if (m_receive.size() < 1) m_receive.resize(1);
        m_receive[0] = probe;
        const uint8_t* start = m_receive.data();
        const uint8_t* end = start + 1;
        const uint8_t* packet = nullptr;
        int64_t length = 0;
        while (UnpackKNZ(start, end, &packet, &length)) hand_on(packet, length, 0);
        if (!Network_AccountHeld(this) && server != nullptr) server->DropClient(this);
        return true;
    }
    if (room <= 0) {
        Network_NoteHeldBack(this);
        return true;
    }
    // At most the per-frame bound is read, less what the rest already holds back, and no more
    // than what this frame has left for all sockets: the bytes it leaves wait in the system's
    // buffers for the next frame.
    const int64_t held_back = backlog ? m_rest_length + m_frame_rest_length : 0;
    const int64_t budget = std::max<int64_t>(0, Network_FrameLimits().read_per_frame - held_back);
    const int64_t take = std::min({waiting, budget, Network_FrameReadLeft(this)});
    // The bytes are read into the buffer every socket of this thread shares (what must stay
    // between reads is copied into the socket's rest), so a thousand peers cost one buffer.
    NetworkReadBuffer scratch;
    std::vector<uint8_t>& buffer = scratch.Bytes();
    int64_t used = 0;
    for (;;) {
        if (used >= take) break;
        const int64_t now_waiting = BytesAvailable();
        if (now_waiting <= 0) break;
        const int64_t wanted = std::min(now_waiting, take - used);
        if (used + wanted > int64_t(buffer.size())) buffer.resize(size_t(used + wanted));
        const int64_t r = Read(buffer.data() + used, wanted);
        if (r <= 0) break;
        used += r;
    }
    Network_NoteFrameRead(this, used);
    if (waiting > budget) Network_NoteHeldBack(this);
    // Nothing read although bytes wait: a closed peer, unless the frame had nothing left to read.
    if (used == 0 && !backlog) return take == 0;
    m_backlog = false;

    const uint8_t* start = buffer.data();
    const uint8_t* end = start + used;
    if (m_owner != nullptr && m_state == k_SocketStateUpgradeAwaited) {
        // The upgrade request is collected up to its blank line, within a bounded size.
        const int64_t old = m_rest_length;
        if (old + used > k_NetMaxUpgradeRequest + 4096) {
            ConsolePrintf("Socket(%d): WS handshake failed (%s).\n", m_id, "request too long");
            m_rest_length = 0;
            if (server != nullptr) server->DropClient(this);
            return true;
        }
        m_rest.resize(size_t(old + used));
        std::memcpy(m_rest.data() + old, start, size_t(used));
        m_rest_length = old + used;
        const std::string text(reinterpret_cast<const char*>(m_rest.data()), size_t(m_rest_length));
        const size_t blank = text.find("\r\n\r\n");
        if (blank == std::string::npos || blank + 4 > size_t(k_NetMaxUpgradeRequest)) {
            if (m_rest_length >= k_NetMaxUpgradeRequest) {
                ConsolePrintf("Socket(%d): WS handshake failed (%s).\n", m_id, "request too long");
                m_rest_length = 0;
                if (server != nullptr) server->DropClient(this);
            }
            return true;
        }
        const int64_t request_length = int64_t(blank + 4);
        std::vector<uint8_t> request(m_rest.begin(), m_rest.begin() + request_length);
        // Bytes after the request are the first frames.
        const int64_t after = m_rest_length - request_length;
        m_rest_length = 0;
        if (after > 0) {
            m_frame_rest.assign(m_rest.begin() + request_length, m_rest.begin() + request_length + after);
            m_frame_rest_length = after;
        }
        hand_on(request.data(), request_length, 0);
        if (m_frame_rest_length == 0 || m_state == k_SocketStateClosed || m_owner == nullptr) return true;
        start = end;  // parse the kept frames below
    }
    if (m_owner != nullptr && m_kind == eSocketType_ws) {
        const uint8_t* message = nullptr;
        int64_t length = 0;
        bool text = false, drop = false;
        while (room > 0 && ParseWebSocketFrames(start, end, &message, &length, &text, &drop)) {
            const uint8_t* ms = message;
            const uint8_t* me = message + length;
            const uint8_t* packet = nullptr;
            int64_t plen = 0;
            const int32_t state_before = m_state;
            while (UnpackKNZ(ms, me, &packet, &plen)) {
                hand_on(packet, plen, text ? 2 : 1);
                --room;
                if (m_state == k_SocketStateClosed) return true;
                if (state_before != m_state) break;
            }
        }
        if (!drop && start < end) {
            // No room for more messages now: the frames not yet taken wait for the next frame.
            KeepUnread(start, end, true);
            m_backlog = true;
            Network_NoteHeldBack(this);
        }
        if (drop && server != nullptr) server->DropClient(this);
        else if (!Network_AccountHeld(this) && server != nullptr) server->DropClient(this);
        return true;
    }
    const uint8_t* packet = nullptr;
    int64_t length = 0;
    while (room > 0 && UnpackKNZ(start, end, &packet, &length)) {
        hand_on(packet, length, 0);
        --room;
        if (m_state == k_SocketStateClosed) return true;
    }
    if (start < end) {
        // The queue is full: the packets not yet taken wait in the rest, in order.
        KeepUnread(start, end, false);
        m_backlog = true;
        Network_NoteHeldBack(this);
    }
    if (!Network_AccountHeld(this)) {
        if (server != nullptr) server->DropClient(this);
        else DiscardPeer();
    }
    return true;
}

void qjSocket::ReadDatagrams()
{
    if (m_handle == platform::sockets::k_invalid_handle) return;
    // Datagrams past the queued-events bound wait in the system's buffer (which drops what
    // does not fit, as datagrams may be).
    for (int32_t room = Network_EventRoom(this);; --room) {
        const int64_t waiting = BytesAvailable();
        if (waiting <= 0) break;
        if (room <= 0) {
            Network_NoteHeldBack(this);
            break;
        }
        if (waiting > int64_t(m_receive.size())) m_receive.resize(m_receive.size() + 32768);
        std::string from;
        int32_t from_port = 0;
        const int64_t n = ReceiveFrom(m_receive.data(), int64_t(m_receive.size()), &from, &from_port);
        if (n <= 0) break;
        m_address_text = from.substr(0, 63);
        m_port = from_port;
        const uint8_t* bytes = m_receive.data();
        int64_t length = n;
        if (m_reliable) {
            bytes = ReliableUdp_Unwrap(m_id, m_receive.data(), n, m_address_text.c_str(), m_port, &length);
            if (bytes == nullptr) continue;
        }
        const uint8_t* start = bytes;
        const uint8_t* end = bytes + length;
        const uint8_t* packet = nullptr;
        int64_t plen = 0;
        if (UnpackKNZ(start, end, &packet, &plen)) DeliverData(plen, packet, 0);
        else ConsolePrintf("Got a UDP packet, but UnpackKNZ() didn't like it, dropping!\n");
    }
}

void Network_ProcessServers()
{
    SocketLock lock;
    SocketSlot* table = SocketTable();
    for (int32_t i = 0; i < SocketTable_End(); ++i) {
        if (table[i].in_use && table[i].server != nullptr) table[i].server->Process();
    }
}

void Network_Process()
{
    const bool changed = Network_RefreshAdapters();
    SocketLock lock;
    // Under the lock: the debugger link's thread reads the bounds while it serves its clients.
    Network_RefreshFrameLimits();
    SocketSlot* table = SocketTable();
    for (int32_t i = 0; i < SocketTable_End(); ++i) {
        SocketSlot& slot = table[i];
        if (!slot.in_use) continue;
        if (slot.server != nullptr) {
            if (changed && slot.server->m_listen != nullptr && slot.server->m_listen->m_multicast)
                slot.server->m_listen->UpdateMulticastGroups(Network_GetAdapterSet());
            slot.server->Process();
            continue;
        }
        qjSocket* s = slot.socket;
        if (s == nullptr) continue;
        if (changed && s->m_multicast) s->UpdateMulticastGroups(Network_GetAdapterSet());
        s->PollConnection();
        if (!slot.in_use || slot.socket != s) continue;
        if (s->m_receive.empty() || slot.server_client || s->m_connect_pending || s->m_ws_pending ||
            s->m_handshake_active)
            continue;
        if (SocketKind_IsStream(s->m_kind)) s->ReadStream(nullptr);
        else if (SocketKind_IsDatagram(s->m_kind)) s->ReadDatagrams();
    }
    ReliableUdp_Service();
}
