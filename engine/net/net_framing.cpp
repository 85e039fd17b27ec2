// Framed packets (a 12-byte header carrying the payload size), cutting received bytes back
// into packets, the connecting side's handshake and the connect entry of every socket.
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/timing.h"
#include "engine/net/net_handshake.h"
#include "engine/net/network.h"
#include "engine/net/qj_server.h"
#include "engine/net/qj_socket.h"
#include "engine/net/websocket_client.h"

namespace {

void write_header(uint8_t* out, int64_t size)
{
    Net_WriteU32(out, k_NetPacketTag);
    Net_WriteU32(out + 4, k_NetPacketHeaderSize);
    Net_WriteU32(out + 8, uint32_t(size));
}

// Encodes one unmasked frame of a server into the socket's send buffer and writes it.
bool server_send_frame(qjSocket* s, const void* data, int64_t size, int opcode)
{
    size_t total = s->m_send.size();
    if (!WebSocket_WriteFrameOp(s->m_send.data(), &total, data, size_t(size), nullptr, opcode)) {
        s->m_send.resize(total);
        WebSocket_WriteFrameOp(s->m_send.data(), &total, data, size_t(size), nullptr, opcode);
    }
    return s->Write(s->m_send.data(), int64_t(total)) == int64_t(total);
}

}  // namespace

int64_t qjSocket::SendPacket(const void* data, int64_t size)
{
    if (Network_DebugOn()) {
        ConsolePrintf("WRI : ");
        Console_HexDump(static_cast<const uint8_t*>(data), size);
    }
    if (m_send.size() < size_t(12 + size)) m_send.resize(size_t(12 + size));
    write_header(m_send.data(), size);
    if (size > 0) std::memcpy(m_send.data() + 12, data, size_t(size));
    return Write(m_send.data(), 12 + size);
}

int64_t qjSocket::SendPacketTo(const char* host, int32_t port, const void* data, int64_t size, bool framed)
{
    const int64_t length = framed ? 12 + size : size;
    if (m_send.size() < size_t(length)) m_send.resize(size_t(length));
    uint8_t* out = m_send.data();
    if (framed) {
        write_header(out, size);
        out += 12;
    }
    if (size > 0) std::memcpy(out, data, size_t(size));
    const int r = SendToHost(host, port, m_send.data(), length);
    return r < 0 ? r : length;
}

int64_t qjSocket::SendWebSocket(const void* data, int64_t size, bool framed, bool text)
{
    if (m_owner == nullptr && m_client == nullptr) return -1;
    std::vector<uint8_t> block;
    const void* bytes = data;
    int64_t count = size;
    if (framed) {
        block.resize(size_t(12 + size));
        write_header(block.data(), size);
        if (size > 0) std::memcpy(block.data() + 12, data, size_t(size));
        bytes = block.data();
        count = 12 + size;
    }
    bool ok;
    if (m_owner != nullptr) ok = server_send_frame(this, bytes, count, text ? 1 : 2);
    else ok = m_client->Send(bytes, size_t(count), text);
    return ok ? size : -1;
}

bool qjSocket::UnpackKNZ(const uint8_t*& start, const uint8_t*& end, const uint8_t** packet, int64_t* length)
{
    if (m_rest_length > 0) {
        const int64_t incoming = end - start;
        if (m_rest.size() < size_t(m_rest_length + incoming)) m_rest.resize(size_t(m_rest_length + incoming));
        if (incoming > 0) std::memmove(m_rest.data() + m_rest_length, start, size_t(incoming));
        start = m_rest.data();
        end = m_rest.data() + m_rest_length + incoming;
        m_rest_length = 0;
    }
    const int64_t n = end - start;
    const auto keep_rest = [&]() {
        if (m_rest.size() < size_t(n)) {
            std::vector<uint8_t> bigger(static_cast<size_t>(n));
            if (n > 0) std::memcpy(bigger.data(), start, size_t(n));
            m_rest.swap(bigger);
        } else if (n > 0 && start != m_rest.data()) {
            std::memmove(m_rest.data(), start, size_t(n));
        }
        m_rest_length = n;
        start = end;
        return false;
    };
    if (m_owner != nullptr) {
        if (m_state == k_SocketStateUpgradeAwaited) {
            if (n <= 0) return false;
            *packet = start;
            *length = n;
            start = end;
            return true;
        }
        if (m_state == k_SocketStateAnswerAwaited) {
            if (n <= 0) return false;
            if (n < k_NetAnswerSize) return keep_rest();
            *packet = start;
            *length = k_NetAnswerSize;
            start += k_NetAnswerSize;
            return true;
        }
    }
    if (m_raw && SocketKind_IsStream(m_kind)) {
        if (n <= 0) return false;
        *packet = start;
        *length = n;
        start = end;
        return true;
    }
    bool incomplete = n < 12;
    if (!incomplete) {
        const uint32_t tag = Net_ReadU32(start);
        const uint32_t word = Net_ReadU32(start + 4);
        const int64_t third = int64_t(Net_ReadU32(start + 8));
        bool malformed = false;
        if (tag == k_NetPacketTag && word == k_NetPacketHeaderSize) {
            if (third > k_NetMaxPacket && !SocketKind_IsDatagram(m_kind)) malformed = true;
            else if (n >= 12 + third) {
                *packet = start + 12;
                *length = third;
                start += 12 + third;
                return true;
            } else {
                incomplete = true;
            }
        } else if (tag == k_DebugPacketTag && word == k_DebugPacketHeaderWord) {
            if (third < k_DebugPacketMinTotal || third > k_NetMaxPacket) malformed = true;
            else if (n >= third) {
                *packet = start;
                *length = third;
                start += third;
                return true;
            } else {
                incomplete = true;
            }
        } else {
            malformed = true;
        }
        if (malformed) {
            if (!SocketKind_IsDatagram(m_kind)) {
                ConsolePrintf("WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network APIs?\n",
                              m_id);
                start = end;
                return false;
            }
            incomplete = true;
        }
    }
    if (SocketKind_IsDatagram(m_kind)) {
        if (n <= 0) return false;
        *packet = start;
        *length = n;
        start = end;
        return true;
    }
    return keep_rest();
}

int qjSocket::ReadExact(uint8_t* buffer, int32_t n)
{
    if (SocketKind_IsWebSocket(m_kind) && m_owner == nullptr) {
        if (m_client == nullptr) return 0;
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        bool text = false;
        if (!m_client->Receive(&bytes, &size, &text)) return m_client->IsClosed() ? 0 : 1;
        if (size != size_t(n)) return 0;
        std::memcpy(buffer, bytes, size);
        return 2;
    }
    if (BytesAvailable() < n) return 1;
    return Read(buffer, n) == n ? 2 : 0;
}

int qjSocket::ProcessKNZHandshake()
{
    const int64_t now = Timing_NowMicros();
    switch (m_handshake_step) {
    case 0:
        m_step_start = now;
        if (m_handshake_wanted) {
            ConsolePrintf("Starting KNZ handshake for socket(%d) at t=%lld\n", m_id, (long long)now);
            m_handshake_step = 1;
            return 1;
        }
        ConsolePrintf("ProcessKNZHandshake shouldn't happen %d\n", m_id);
        return 2;
    case 1: {
        uint8_t greeting[k_NetGreetingSize];
        const int r = ReadExact(greeting, k_NetGreetingSize);
        if (r == 1) {
            if (Network_TimedOut(m_step_start)) {
                ConsolePrintf("Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n", m_id,
                              (long long)m_step_start, (long long)now);
                return 0;
            }
            return 1;
        }
        if (r == 0 || std::memcmp(greeting, k_NetGreeting, k_NetGreetingSize) != 0) {
            ConsolePrintf("Socket(%d): Handshake step 1 failed (format mismatch).\n", m_id);
            return 0;
        }
        uint8_t answer[k_NetAnswerSize];
        Net_WriteU32(answer, k_NetAnswerWord1);
        Net_WriteU32(answer + 4, k_NetAnswerWord2);
        Net_WriteU32(answer + 8, k_NetAnswerSize);
        Net_WriteU32(answer + 12, 0);
        if (SocketKind_IsWebSocket(m_kind)) {
            if (m_owner != nullptr) server_send_frame(this, answer, k_NetAnswerSize, 2);
            else if (m_client != nullptr) m_client->Send(answer, k_NetAnswerSize, false);
        } else {
            Write(answer, k_NetAnswerSize);
        }
        ConsolePrintf("Socket(%d): Handshake step 1 completed.\n", m_id);
        m_step_start = now;
        m_handshake_step = 3;
        return 1;
    }
    case 3: {
        uint8_t confirm[k_NetConfirmSize];
        const int r = ReadExact(confirm, k_NetConfirmSize);
        if (r == 1) {
            if (Network_TimedOut(m_step_start)) {
                ConsolePrintf("Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n", m_id,
                              (long long)m_step_start, (long long)now);
                return 0;
            }
            return 1;
        }
        if (r == 2) {
            const uint32_t w1 = Net_ReadU32(confirm), w2 = Net_ReadU32(confirm + 4), size = Net_ReadU32(confirm + 8);
            if (w1 == k_NetConfirmWord1 && w2 == k_NetConfirmWord2 && size == uint32_t(k_NetConfirmSize)) {
                ConsolePrintf("ProcessKNZHandshakeData2 returning true %d\n", m_id);
                ConsolePrintf("Socket(%d): Handshake completed.\n", m_id);
                return 2;
            }
            ConsolePrintf("ProcessKNZHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n", int32_t(w1), int32_t(w2),
                          int32_t(size));
        }
        ConsolePrintf("Socket(%d): Handshake step 2 failed (format mismatch).\n", m_id);
        return 0;
    }
    default: return 1;
    }
}

void qjSocket::StartWebSocketClient()
{
    m_client = WebSocketClient_Create(m_id, *m_url, m_has_protocol ? m_protocol.c_str() : nullptr);
    m_ws_pending = true;
}

int qjSocket::ConnectWrap(const char* host_or_url, int32_t port, bool handshake)
{
    const char* host = host_or_url;
    if (SocketKind_IsWebSocket(m_kind)) {
        auto url = std::make_unique<WebSocketUrl>();
        std::string error;
        if (!ParseWebSocketUrl(host_or_url, m_kind == eSocketType_wss ? 1 : 0, url.get(), &error)) {
            ConsolePrintf("Unable to parse WebSocket URL '%s'\n", host_or_url);
            return -1;
        }
        if (m_kind == eSocketType_wss && url->kind != 1) {
            ConsolePrintf("Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n", host_or_url);
            url->kind = 1;
            if (url->port == 80) url->port = 443;
        }
        if (port != 0) url->port = uint16_t(port);
        m_url = std::move(url);
        host = m_url->host.c_str();
        port = m_url->port;
        m_port = port;
    }
    m_handshake_wanted = handshake;
    m_connect_start = Timing_NowMicros();
    if (SocketKind_IsWebSocket(m_kind)) {
        StartWebSocketClient();
    } else {
        const int r = Connect(host, port);
        if (r != 0) {
            const int value = r < 0 ? r : -1;
            ConsolePrintf("Socket ConnectWrap failed error:%d\n", value);
            return value;
        }
    }
    if (Network_Config().async_connect) {
        ConsolePrintf("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n", handshake ? 1 : 0, m_id);
        return 0;
    }
    // Synchronous waits measure real time, so that a game driven by a fixed clock still ends them.
    const int64_t wait_start = Timing_MonotonicMicros();
    const auto waited_out = [&]() {
        return Timing_MonotonicMicros() - wait_start > int64_t(Network_Config().connect_timeout_ms) * 1000;
    };
    if (SocketKind_IsWebSocket(m_kind)) {
        ConsolePrintf("Socket(%d): Waiting for synchronous connection to %s to complete...\n", m_id, host);
        int32_t answer = 0;
        for (;;) {
            if (waited_out()) break;
            answer = m_client->WaitForConnection(50);
            if (answer != 0) break;
            Network_ProcessServers();
        }
        m_ws_pending = false;
        if (answer != 1) {
            m_client.reset();
            return -1;
        }
    }
    if (handshake) {
        m_handshake_step = 0;
        for (;;) {
            const int r = ProcessKNZHandshake();
            if (r == 2) break;
            if (r == 0 || waited_out()) {
                if (r != 0) ConsolePrintf("Socket(%d): Handshake timed out.\n", m_id);
                m_client.reset();
                m_ws_pending = false;
                CloseHandle();
                return -1;
            }
            Network_ProcessServers();
            if (!SocketKind_IsWebSocket(m_kind) && m_handle != platform::sockets::k_invalid_handle) {
                platform::sockets::PollEntry entry;
                entry.handle = m_handle;
                entry.want_read = true;
                platform::sockets::Sockets().Poll(&entry, 1, 2);
            } else if (SocketKind_IsWebSocket(m_kind)) {
                Sleep_Millis(1);
            }
        }
    }
    ConsolePrintf("Socket(%d): Synchronous connection completed\n", m_id);
    return 0;
}
