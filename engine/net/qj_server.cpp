// The listening server: accepting, greeting and refusing clients, the server's side of the
// handshake, the WebSocket upgrade and frames of a WebSocket server's clients, datagram
// servers, and the set of sockets a server polls.
#include "engine/net/qj_server.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/timing.h"
#include "engine/io/base64.h"
#include "engine/io/digest.h"
#include "engine/net/net_handshake.h"
#include "engine/net/network.h"
#include "engine/net/qj_socket.h"
#include "engine/net/websocket_client.h"

namespace ps = platform::sockets;

// ---- SocketSet ----

bool SocketSet::Add(qjSocket* socket)
{
    if (m_sockets.size() >= size_t(k_SocketTableSize)) return false;
    m_sockets.push_back(socket);
    m_ready.push_back(false);
    return true;
}

bool SocketSet::Remove(qjSocket* socket)
{
    const auto it = std::find(m_sockets.begin(), m_sockets.end(), socket);
    if (it == m_sockets.end()) return false;
    const size_t i = size_t(it - m_sockets.begin());
    m_sockets[i] = m_sockets.back();
    m_ready[i] = m_ready.back();
    m_sockets.pop_back();
    m_ready.pop_back();
    return true;
}

int SocketSet::Select(int milliseconds)
{
    std::vector<ps::PollEntry> entries(m_sockets.size());
    for (size_t i = 0; i < m_sockets.size(); ++i) {
        entries[i].handle = m_sockets[i]->m_handle;
        entries[i].want_read = m_sockets[i]->m_handle != ps::k_invalid_handle;
    }
    std::fill(m_ready.begin(), m_ready.end(), false);
    if (entries.empty()) return 0;
    const int r = ps::Sockets().Poll(entries.data(), entries.size(), milliseconds);
    if (r <= 0) return r;
    for (size_t i = 0; i < entries.size(); ++i) m_ready[i] = entries[i].readable;
    return r;
}

bool SocketSet::IsReady(int32_t index) const { return index >= 0 && size_t(index) < m_ready.size() && m_ready[index]; }

qjSocket* SocketSet::Get(int32_t index) const
{
    return index >= 0 && size_t(index) < m_sockets.size() ? m_sockets[index] : nullptr;
}

namespace {
DebugServerHooks g_debug_hooks;
}

DebugServerHooks& DebugServer_Hooks() { return g_debug_hooks; }

// ---- qjServer ----

qjServer::qjServer(bool raw) : m_raw(raw)
{
    m_receive.resize(65536);
    Network_InitWinsock();
}

qjServer::~qjServer() { Shutdown(); }

int qjServer::Start(int32_t kind, int32_t port, int32_t maximum, bool debugger)
{
    m_max_clients = maximum;
    m_kind = kind;
    if (kind == eSocketType_bluetooth || kind >= 8 || kind < 0) return -1;
    delete m_listen;
    m_listen = new qjSocket(kind);
    m_listen->m_debugger = debugger;
    m_listen->CreateSystemSocket();
    if (m_listen->m_handle == ps::k_invalid_handle) {
        ConsolePrintf("Error: Can't open main server socket\n");
        delete m_listen;
        m_listen = nullptr;
        return -1;
    }
    // A game server serves other machines; the debugger's server answers this machine only.
    const ps::Address where = debugger ? ps::Address::V4(m_debug_host[0], m_debug_host[1], m_debug_host[2],
                                                         m_debug_host[3], uint16_t(port))
                                       : ps::Address::Any(uint16_t(port));
    int r = m_listen->Bind(where);
    if (r != 0) {
        ConsolePrintf("cannot bind port ");
        delete m_listen;
        m_listen = nullptr;
        return r < 0 ? r : -1;
    }
    if (SocketKind_IsStream(kind)) {
        // Room in the system's queue for as many connections as the table has slots: with a
        // short queue, a crowd connecting at once is turned away by the system and each peer
        // tries again only seconds later.
        r = m_listen->Listen(k_SocketTableSize);
        if (r != 0) {
            ConsolePrintf("cannot listen on selected port");
            delete m_listen;
            m_listen = nullptr;
            return r < 0 ? r : -1;
        }
    }
    m_listen->m_port = port;
    if (port == 0) {
        ps::Address local;
        if (ps::Sockets().LocalAddress(m_listen->m_handle, &local)) m_listen->m_port = local.port;
    }
    m_listen->AllocReceiveBuffer(65536);
    delete m_set;
    m_set = new SocketSet();
    m_set->Add(m_listen);
    return 0;
}

bool qjServer::RemoveClient(qjSocket* socket)
{
    if (m_set == nullptr || socket == m_listen || !m_set->Remove(socket)) return false;
    --m_client_count;
    return true;
}

void qjServer::Shutdown()
{
    FlushDropped();
    // Clients still in the set (the debugger's connection, clients nobody gave up) are closed
    // and freed with the server; no events are queued for them.
    if (m_set != nullptr) {
        std::vector<qjSocket*> clients;
        for (int32_t i = 0; i < m_set->Count(); ++i)
            if (m_set->Get(i) != m_listen) clients.push_back(m_set->Get(i));
        for (qjSocket* c : clients) {
            m_set->Remove(c);
            c->CloseHandle();
            c->m_state = k_SocketStateClosed;
            if (c->m_debugger || FreeSocket(c) < 0) delete c;
        }
        m_client_count = 0;
    }
    delete m_listen;
    m_listen = nullptr;
    delete m_set;
    m_set = nullptr;
    m_receive.clear();
}

void qjServer::SetId(int32_t id)
{
    m_id = id;
    if (m_listen != nullptr) m_listen->m_id = id;
}

void qjServer::DropClient(qjSocket* client)
{
    if (client->m_state == k_SocketStateClosed) return;
    const bool announced = client->m_state == k_SocketStateConnected;
    if (client->m_debugger && announced && g_debug_hooks.disconnected != nullptr) g_debug_hooks.disconnected(client);
    // A client the game was told of (type 1) is told gone (type 2) as a normal close does, so
    // the game lets go of its id. The event is queued before the slot is freed at the end of
    // the pass, so a later client given the same id is announced after it.
    if (!client->m_debugger && announced && client->m_id >= 0)
        Network_QueueConnectionEvent(m_id, client->m_id, client->m_port, client->m_other_port,
                                     client->m_address_text.c_str(), false);
    RemoveClient(client);
    client->CloseHandle();
    client->m_state = k_SocketStateClosed;
    // Freed at the end of the pass: the caller may still be inside the client's own read.
    m_dropped.push_back(client);
}

void qjServer::FlushDropped()
{
    std::vector<qjSocket*> dropped;
    dropped.swap(m_dropped);
    for (qjSocket* c : dropped) {
        if (c->m_debugger || FreeSocket(c) < 0) delete c;
    }
}

void qjServer::Process()
{
    if (m_listen == nullptr) return;
    if (SocketKind_IsStream(m_kind)) {
        ProcessStream();
        return;
    }
    if (m_set == nullptr || m_set->Select(0) <= 0) return;
    // Datagrams past the queued-events bound wait in the system's buffer.
    for (int32_t room = Network_EventRoom(m_listen);; --room) {
        const int64_t waiting = m_listen->BytesAvailable();
        if (waiting <= 0) break;
        if (room <= 0) {
            Network_NoteHeldBack(m_listen);
            break;
        }
        if (waiting > int64_t(m_receive.size())) m_receive.resize(m_receive.size() + 32768);
        std::string from;
        int32_t from_port = 0;
        const int64_t n = m_listen->ReceiveFrom(m_receive.data(), int64_t(m_receive.size()), &from, &from_port);
        if (n <= 0) break;
        m_listen->m_address_text = from.substr(0, 63);
        m_listen->m_port = from_port;
        m_listen->m_other_port = from_port;
        Dispatch(m_listen, m_receive.data(), n, 0);
    }
}

void qjServer::ProcessStream()
{
    SocketLock lock;
    if (m_set == nullptr) return;
    // Clients that never finish their start (no answer, no upgrade) are dropped after the connect
    // time-out, so that idle connections cannot hold the server's places.
    for (int32_t i = m_set->Count() - 1; i >= 0; --i) {
        qjSocket* c = m_set->Get(i);
        if (c == m_listen) continue;
        if ((c->m_state == k_SocketStateAnswerAwaited || c->m_state == k_SocketStateUpgradeAwaited) &&
            Network_TimedOut(c->m_connect_start)) {
            ConsolePrintf("Client(%d) dropped: its connection did not complete in time\n", c->m_id);
            DropClient(c);
        }
    }
    const int r = m_set->Select(0);
    if (r < 0) PrintWinsockError(ps::Sockets().LastError());
    // The set changes as clients come and go: work on a copy of who was ready. A client with
    // whole packets held back from an earlier frame is served too, readable or not. The pass
    // starts where the last one ran out of the frame's read bound, so that every client gets
    // its turn however many send at once.
    std::vector<qjSocket*> ready;
    const int32_t count = m_set->Count();
    if (m_read_from >= count) m_read_from = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = (m_read_from + k) % count;
        if (m_set->IsReady(i) || m_set->Get(i)->m_backlog) ready.push_back(m_set->Get(i));
    }
    if (ready.empty()) {
        FlushDropped();
        return;
    }
    bool spent = false;
    for (qjSocket* s : ready) {
        if (m_set == nullptr) break;
        if (s == m_listen) {
            AcceptPending();
            continue;
        }
        // A client dropped earlier in this pass is no longer listed.
        int32_t listed = -1;
        for (int32_t i = 0; i < m_set->Count() && listed < 0; ++i)
            if (m_set->Get(i) == s) listed = i;
        if (listed < 0) continue;
        if (Network_FrameReadLeft(s) <= 0) {
            // The frame's reading is spent: the first client left is the first of the next pass
            // (clients still in their start are read all the same).
            if (!spent) m_read_from = listed;
            spent = true;
            continue;
        }
        if (!s->ReadStream(this)) ClientGone(s);
    }
    FlushDropped();
}

void qjServer::AcceptPending()
{
    // Connections that arrive together wait in the system's queue (as long as the table has
    // slots, see Start) and are taken a bounded number per pass, so that a crowd connecting at
    // once costs each frame little and no connection waits for the system to try it again.
    for (int32_t i = 0; i < k_ServerAcceptsPerPass && m_listen != nullptr; ++i) {
        if (i > 0) {
            // Only while another connection waits: an accept never blocks the frame.
            ps::PollEntry entry;
            entry.handle = m_listen->m_handle;
            entry.want_read = true;
            if (ps::Sockets().Poll(&entry, 1, 0) <= 0 || !entry.readable) break;
        }
        if (!AcceptOne()) break;
    }
}

bool qjServer::AcceptOne()
{
    const ps::Handle h = m_listen->Accept();
    if (h == ps::k_invalid_handle) return false;
    qjSocket* client = new qjSocket(h, m_kind, true);
    client->m_owner = this;
    client->m_raw = m_raw;
    client->m_connect_start = Timing_NowMicros();
    ps::Sockets().SetNonBlocking(h, true);
    ps::Sockets().SetNoDelay(h, true);
    const auto refuse = [&]() {
        client->FillPeerAddress();
        ConsolePrintf("Client Refused: %s\n", client->m_address_text.c_str());
        if (client->Write("KN:BYE", 6) != 6) ConsolePrintf("send error");
        delete client;
    };
    if (m_client_count >= m_max_clients) {
        refuse();
        return true;
    }
    int32_t slot = -1;
    if (m_listen->m_debugger) {
        client->m_debugger = true;
    } else {
        slot = SocketTable_Alloc();
        if (slot < 0) {
            refuse();
            return true;
        }
        SocketTable()[slot].server_client = true;
        SocketTable()[slot].socket = client;
        client->m_id = slot;
    }
    ++m_client_count;
    m_set->Add(client);
    client->FillPeerAddress();
    ConsolePrintf("Client(%d) Connected: %s\n", client->m_id, client->m_address_text.c_str());
    client->m_port = m_listen->m_port;
    if (!m_raw && m_kind != eSocketType_ws) {
        client->m_state = k_SocketStateAnswerAwaited;
        if (client->Write(k_NetGreeting, k_NetGreetingSize) != k_NetGreetingSize) {
            ConsolePrintf("send error");
            DropClient(client);
            FlushDropped();
        }
    } else if (m_kind == eSocketType_ws) {
        client->m_state = k_SocketStateUpgradeAwaited;
    } else {
        client->m_state = k_SocketStateConnected;
        Network_QueueConnectionEvent(m_id, client->m_id, client->m_port, client->m_other_port,
                                     client->m_address_text.c_str(), true);
    }
    return true;
}

void qjServer::ClientGone(qjSocket* client)
{
    ConsolePrintf("Client(%d) Disconnected: %s\n", client->m_id, client->m_address_text.c_str());
    const int32_t port = client->m_port, other_port = client->m_other_port;
    const std::string address = client->m_address_text;
    const int32_t state = client->m_state;
    RemoveClient(client);
    client->CloseHandle();
    client->m_state = k_SocketStateClosed;
    if (client->m_debugger) {
        if (state == k_SocketStateConnected && g_debug_hooks.disconnected != nullptr) g_debug_hooks.disconnected(client);
        delete client;
        return;
    }
    const int32_t slot = FreeSocket(client);
    if (slot < 0) delete client;
    if (state >= k_SocketStateConnected && state != k_SocketStateClosed && slot >= 0)
        Network_QueueConnectionEvent(m_id, slot, port, other_port, address.c_str(), false);
}

void qjServer::Dispatch(qjSocket* client, const uint8_t* packet, int64_t length, int32_t message_type)
{
    if (client->m_state == k_SocketStateUpgradeAwaited) {
        UpgradeWebSocket(client, packet, length);
        return;
    }
    if (client->m_state == k_SocketStateAnswerAwaited) {
        if (length >= k_NetAnswerSize && Net_ReadU32(packet) == k_NetAnswerWord1 &&
            Net_ReadU32(packet + 4) == k_NetAnswerWord2 && Net_ReadU32(packet + 8) == uint32_t(k_NetAnswerSize)) {
            uint8_t confirm[k_NetConfirmSize];
            Net_WriteU32(confirm, k_NetConfirmWord1);
            Net_WriteU32(confirm + 4, k_NetConfirmWord2);
            Net_WriteU32(confirm + 8, k_NetConfirmSize);
            if (m_kind == eSocketType_ws) client->SendWebSocket(confirm, k_NetConfirmSize, false, false);
            else client->Write(confirm, k_NetConfirmSize);
            client->m_state = k_SocketStateConnected;
            if (client->m_debugger && g_debug_hooks.connected != nullptr) g_debug_hooks.connected(client);
            if (!client->m_debugger)
                Network_QueueConnectionEvent(m_id, client->m_id, client->m_port, client->m_other_port,
                                             client->m_address_text.c_str(), true);
            return;
        }
        ConsolePrintf("ERROR: login failed\n");
        DropClient(client);
        return;
    }
    if (client->m_state != k_SocketStateConnected && !SocketKind_IsDatagram(m_kind)) return;
    if (length >= 12 && Net_ReadU32(packet) == k_DebugPacketTag && Net_ReadU32(packet + 4) == k_DebugPacketHeaderWord &&
        client->m_debugger) {
        // Debugger packets go to the link, never to scripts.
        if (g_debug_hooks.packet != nullptr) g_debug_hooks.packet(client, packet, length);
        return;
    }
    if (SocketKind_IsDatagram(client->m_kind) && length >= 12 && Net_ReadU32(packet) == k_NetPacketTag &&
        Net_ReadU32(packet + 4) == k_NetPacketHeaderSize && int64_t(Net_ReadU32(packet + 8)) <= length - 12) {
        const int64_t payload = Net_ReadU32(packet + 8);
        packet += 12;
        length = payload;
    }
    client->DeliverData(length, packet, message_type);
}

// ---- the WebSocket upgrade ----

std::string WebSocket_AcceptValue(const std::string& key)
{
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    Sha1 sha;
    Sha1::Init(&sha);
    Sha1::Update(&sha, joined.data(), uint32_t(joined.size()));
    Sha1::Final(&sha);
    uint8_t digest[20];
    for (int i = 0; i < 5; ++i) {
        digest[i * 4] = uint8_t(sha.state[i] >> 24);
        digest[i * 4 + 1] = uint8_t(sha.state[i] >> 16);
        digest[i * 4 + 2] = uint8_t(sha.state[i] >> 8);
        digest[i * 4 + 3] = uint8_t(sha.state[i]);
    }
    char text[40];
    Base64_Encode(digest, 20, text, sizeof text);
    return text;
}

std::string WebSocket_CheckUpgradeRequest(const uint8_t* request, int64_t length, std::string* key)
{
    if (length < 4 || std::memcmp(request, "GET", 3) != 0) return "first packet isn't a HTTP request";
    const char* p = reinterpret_cast<const char*>(request);
    const char* end = p + length;
    bool have_key = false, have_connection = false, have_upgrade = false;
    while (p < end) {
        const char* line_end = p;
        while (line_end < end && *line_end != '\n' && *line_end != '\r') ++line_end;
        const std::string line(p, size_t(line_end - p));
        p = line_end;
        if (p < end && *p == '\r') ++p;
        if (p < end && *p == '\n') ++p;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon);
        size_t v = colon + 1;
        while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
        std::string value = line.substr(v);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        // Header names are matched without regard to case, as HTTP defines them.
        if (strcasecmp(name.c_str(), "Upgrade") == 0) {
            if (value.compare(0, 9, "websocket") != 0) return "'Upgrade' is not 'websocket'";
            have_upgrade = true;
        } else if (strcasecmp(name.c_str(), "Connection") == 0) {
            std::string lower = value;
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (lower.find("upgrade") == std::string::npos) return "'Connection' does not contain 'Upgrade'";
            have_connection = true;
        } else if (strcasecmp(name.c_str(), "Sec-WebSocket-Key") == 0) {
            *key = value;
            have_key = !value.empty();
        }
    }
    if (!have_key) return "'Sec-WebSocket-Key' was not sent";
    if (!have_connection) return "'Connection' was not sent";
    if (!have_upgrade) return "'Upgrade' was not sent";
    return "";
}

void qjServer::UpgradeWebSocket(qjSocket* client, const uint8_t* request, int64_t length)
{
    std::string key;
    const std::string failure = WebSocket_CheckUpgradeRequest(request, length, &key);
    if (!failure.empty()) {
        ConsolePrintf("Socket(%d): WS handshake failed (%s).\n", client->m_id, failure.c_str());
        if (failure == "first packet isn't a HTTP request") {
            std::string dump = "Request data:";
            char cell[8];
            for (int64_t i = 0; i < std::min<int64_t>(length, 256); ++i) {
                const uint8_t c = request[i];
                std::snprintf(cell, sizeof cell, c >= 32 && c <= 127 ? " %c" : " %02x", c);
                dump += cell;
            }
            ConsolePrintf("%s\n", dump.c_str());
        }
        DropClient(client);
        return;
    }
    const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Accept: " +
                              WebSocket_AcceptValue(key) + "\r\n\r\n";
    client->Write(reply.data(), int64_t(reply.size()));
    ConsolePrintf("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->m_id);
    if (m_raw) {
        client->m_state = k_SocketStateConnected;
        Network_QueueConnectionEvent(m_id, client->m_id, client->m_port, client->m_other_port,
                                     client->m_address_text.c_str(), true);
    } else {
        client->m_state = k_SocketStateAnswerAwaited;
        client->m_connect_start = Timing_NowMicros();
        client->SendWebSocket(k_NetGreeting, k_NetGreetingSize, false, false);
    }
}

// ---- frames from a server's WebSocket clients ----

bool qjSocket::ParseWebSocketFrames(const uint8_t*& start, const uint8_t*& end, const uint8_t** message,
                                    int64_t* length, bool* text, bool* drop)
{
    *drop = false;
    if (m_kind != eSocketType_ws || m_state == k_SocketStateUpgradeAwaited) {
        if (start >= end) return false;
        *message = start;
        *length = end - start;
        *text = false;
        start = end;
        return true;
    }
    if (m_frame_rest_length > 0) {
        // The new bytes join the kept ones where they lie (the buffer grows as a vector does,
        // so a large frame arriving in many reads is not copied whole each time).
        const int64_t incoming = end - start;
        m_frame_rest.resize(size_t(m_frame_rest_length + incoming));
        if (incoming > 0) std::memcpy(m_frame_rest.data() + m_frame_rest_length, start, size_t(incoming));
        m_frame_rest_length += incoming;
        // Parse from the kept bytes; they are consumed as frames are read.
        start = m_frame_rest.data();
        end = start + m_frame_rest_length;
        m_frame_rest_length = 0;
    }
    const auto fail = [&](const char* why) {
        ConsolePrintf("Socket(%d): WebSocket protocol error (%s), closing.\n", m_id, why);
        *drop = true;
        start = end;
        return false;
    };
    while (start < end) {
        WebSocketFrame frame;
        size_t used = 0;
        const int r = WebSocket_ReadFrame(const_cast<uint8_t*>(start), size_t(end - start), &frame, &used);
        if (r < 0) return fail("frame length out of range");
        if (r == 0) {
            // Not whole yet: keep it for the next read.
            KeepUnread(start, end, true);
            start = end;
            return false;
        }
        const uint8_t first = start[0];
        start += used;
        if (!frame.masked) return fail("unmasked client frame");
        const int op = frame.opcode;
        if (op >= 8) {
            if (!frame.fin || frame.length > 125) return fail("bad control frame");
        }
        switch (op) {
        case 1:
        case 2:
            m_text_message = op == 1;
            if (frame.fin) {
                if (m_message_open) return fail("new message inside a fragmented one");
                *message = frame.payload;
                *length = int64_t(frame.length);
                *text = m_text_message;
                return true;
            }
            if (m_message_open) return fail("new message inside a fragmented one");
            m_message.assign(frame.payload, frame.payload + frame.length);
            m_message_length = int64_t(frame.length);
            m_message_open = true;
            continue;
        case 0:
            if (!m_message_open) return fail("continuation without a message");
            if (m_message_length + int64_t(frame.length) > k_NetMaxPacket) return fail("message too large");
            m_message.insert(m_message.begin() + m_message_length, frame.payload, frame.payload + frame.length);
            m_message_length += int64_t(frame.length);
            if (!frame.fin) continue;
            m_message_open = false;
            *message = m_message.data();
            *length = m_message_length;
            *text = m_text_message;
            m_message_length = 0;
            return true;
        case 8:
            if (frame.length >= 2)
                ConsolePrintf("Socket(%d): Connection closed, error code %d.\n", m_id,
                              (int(frame.payload[0]) << 8) | frame.payload[1]);
            else
                ConsolePrintf("Socket(%d): Connection closed, no error.\n", m_id);
            start = end;
            return false;
        case 9: {
            uint8_t pong[2 + 125];
            size_t size = sizeof pong;
            WebSocket_WriteFrameOp(pong, &size, frame.payload, size_t(frame.length), nullptr, 10);
            Write(pong, int64_t(size));
            continue;
        }
        case 10: continue;
        default:
            ConsolePrintf("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", m_id, op, first,
                          int(end - start));
            *drop = true;
            start = end;
            return false;
        }
    }
    return false;
}
