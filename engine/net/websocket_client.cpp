// WebSocket URLs, frames, and our WebSocket client: a state machine over one stream socket
// (TLS for wss) that advances only when its owner calls it, so no callback can outlive it.
// Connect: resolve, non-blocking connect, TLS handshake with certificate and name checks, the
// HTTP upgrade with a random key, the server's accept value checked. Then masked frames out
// (a random mask each) and whole messages in: fragments joined, pings answered with pongs,
// the peer's close frame answered and marking the client closed.
#include "engine/net/websocket_client.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>

#include "engine/core/errors.h"
#include "engine/core/timing.h"
#include "engine/io/base64.h"
#include "engine/net/qj_server.h"
#include "engine/net/qj_socket.h"

namespace ps = platform::sockets;

bool ParseWebSocketUrl(const char* url_text, int32_t default_kind, WebSocketUrl* out, std::string* error)
{
    const std::string url = url_text != nullptr ? url_text : "";
    const auto invalid = [&]() {
        if (error != nullptr) *error = "Invalid WebSocket URL '" + url + "'";
        return false;
    };
    WebSocketUrl r;
    r.kind = default_kind;
    size_t host_start = 0;
    if (url.size() >= 3) {
        size_t sep = std::string::npos;
        for (size_t i = 0; i + 2 < url.size(); ++i) {
            if (url[i] == ':' && url[i + 1] == '/' && url[i + 2] == '/') {
                sep = i;
                break;
            }
        }
        if (sep != std::string::npos) {
            const std::string scheme = url.substr(0, sep);
            if (scheme == "ws") r.kind = 0;
            else if (scheme == "wss") r.kind = 1;
            else return invalid();
            host_start = sep + 1;
            while (host_start < url.size() && url[host_start] == '/') ++host_start;
        }
    }
    size_t host_end = host_start;
    while (host_end < url.size() && url[host_end] != ':' && url[host_end] != '/') ++host_end;
    if (host_end == host_start) return invalid();
    r.host = url.substr(host_start, host_end - host_start);
    size_t at = host_end;
    if (at < url.size() && url[at] == ':') {
        ++at;
        const size_t digits = at;
        uint64_t port = 0;
        while (at < url.size() && url[at] >= '0' && url[at] <= '9') {
            port = port * 10 + uint64_t(url[at] - '0');
            if (port > 65535) return invalid();
            ++at;
        }
        if (at == digits) return invalid();
        r.port = uint16_t(port);
    } else {
        r.port = r.kind == 1 ? 443 : 80;
    }
    if (at >= url.size()) {
        r.path = "/";
    } else {
        if (url[at] != '/') return invalid();
        r.path = url.substr(at);
    }
    *out = r;
    return true;
}

bool WebSocket_WriteFrameOp(uint8_t* out, size_t* size, const void* payload, size_t length, const uint8_t* mask,
                            int opcode)
{
    size_t header = length <= 125 ? 2 : (length < 65536 ? 4 : 10);
    if (mask != nullptr) header += 4;
    const size_t total = header + length;
    if (out == nullptr || total > *size) {
        *size = total;
        return false;
    }
    out[0] = uint8_t(0x80 | (opcode & 0x0f));
    size_t at = 2;
    if (length <= 125) {
        out[1] = uint8_t(length);
    } else if (length < 65536) {
        out[1] = 126;
        out[2] = uint8_t(length >> 8);
        out[3] = uint8_t(length);
        at = 4;
    } else {
        out[1] = 127;
        for (int i = 0; i < 8; ++i) out[2 + i] = uint8_t(uint64_t(length) >> (56 - 8 * i));
        at = 10;
    }
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    if (mask != nullptr) {
        out[1] |= 0x80;
        std::memcpy(out + at, mask, 4);
        at += 4;
        for (size_t i = 0; i < length; ++i) out[at + i] = uint8_t(p[i] ^ mask[i % 4]);
    } else if (length > 0) {
        std::memcpy(out + at, p, length);
    }
    *size = total;
    return true;
}

bool WebSocket_WriteFrame(uint8_t* out, size_t* size, const void* payload, size_t length, const uint8_t* mask, bool text)
{
    return WebSocket_WriteFrameOp(out, size, payload, length, mask, text ? 1 : 2);
}

int WebSocket_ReadFrame(uint8_t* bytes, size_t count, WebSocketFrame* frame, size_t* used)
{
    if (count < 2) return 0;
    frame->fin = (bytes[0] & 0x80) != 0;
    frame->opcode = bytes[0] & 0x0f;
    frame->masked = (bytes[1] & 0x80) != 0;
    uint64_t length = bytes[1] & 0x7f;
    size_t at = 2;
    if (length == 126) {
        if (count < 4) return 0;
        length = (uint64_t(bytes[2]) << 8) | bytes[3];
        at = 4;
    } else if (length == 127) {
        if (count < 10) return 0;
        length = 0;
        for (int i = 0; i < 8; ++i) length = (length << 8) | bytes[2 + i];
        at = 10;
    }
    // No frame may carry more than one message may hold (and 2^63 and above is never valid).
    if (length > uint64_t(k_NetMaxPacket)) return -1;
    uint8_t mask[4] = {};
    if (frame->masked) {
        if (count < at + 4) return 0;
        std::memcpy(mask, bytes + at, 4);
        at += 4;
    }
    if (count - at < length) return 0;
    frame->payload = bytes + at;
    frame->length = length;
    if (frame->masked) {
        for (uint64_t i = 0; i < length; ++i) frame->payload[i] ^= mask[i % 4];
    }
    *used = at + size_t(length);
    return 1;
}

namespace {

std::mt19937& random_engine()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

void random_bytes(uint8_t* out, size_t n)
{
    std::random_device device;
    for (size_t i = 0; i < n; i += 4) {
        const uint32_t r = device();
        for (size_t j = 0; j < 4 && i + j < n; ++j) out[i + j] = uint8_t(r >> (8 * j));
    }
}

enum class Phase { Connecting, Tls, SendingRequest, ReadingResponse, Open, Failed };

class StreamWebSocketClient final : public WebSocketClient {
public:
    StreamWebSocketClient(int32_t socket_id, const WebSocketUrl& url, const char* protocol)
        : m_id(socket_id), m_url(url)
    {
        if (protocol != nullptr) {
            m_protocol = protocol;
            m_has_protocol = true;
        }
        ps::Address address;
        if (!Network_ResolveAddress(m_url.host.c_str(), &address)) {
            ConsolePrintf("Socket(%d): Error opening WebSocket connection (error code %u)\n", m_id,
                          unsigned(ps::k_err_service_not_found));
            m_phase = Phase::Failed;
            return;
        }
        address.port = m_url.port;
        m_handle = sys().Create(true);
        if (m_handle == ps::k_invalid_handle) {
            ConsolePrintf("Socket(%d): Error opening WinHTTP connection (error code %u)\n", m_id, unsigned(sys().LastError()));
            m_phase = Phase::Failed;
            return;
        }
        sys().SetV6Only(m_handle, false);
        sys().SetNoDelay(m_handle, true);
        sys().SetNonBlocking(m_handle, true);
        if (sys().Connect(m_handle, address) != 0) {
            const int32_t e = sys().LastError();
            if (e != ps::k_err_would_block && e != ps::k_err_in_progress) {
                ConsolePrintf("Socket(%d): WebSocket connection failed (error code %u)\n", m_id, unsigned(e));
                Fail();
            }
        }
    }
    ~StreamWebSocketClient() override { CloseHandles(); }

    int32_t PollConnection() override
    {
        Step();
        return Answer();
    }

    int32_t WaitForConnection(int32_t ms) override
    {
        const int64_t start = Timing_MonotonicMicros();
        for (;;) {
            Step();
            if (m_phase == Phase::Open || m_phase == Phase::Failed) return Answer();
            const int64_t left = ms < 0 ? 50 : ms - (Timing_MonotonicMicros() - start) / 1000;
            if (left <= 0) return 0;
            WaitHandle(int(std::min<int64_t>(left, 10)));
        }
    }

    bool Send(const void* bytes, size_t size, bool text) override
    {
        if (m_phase != Phase::Open) return false;
        if (m_closed) {
            ConsolePrintf("Attempted to send packet on closed WebSocket\n");
            return false;
        }
        QueueFrame(bytes, size, text ? 1 : 2);
        Flush();
        return m_phase == Phase::Open;
    }

    bool Receive(const uint8_t** bytes, size_t* size, bool* text) override
    {
        if (m_phase != Phase::Open) {
            Step();
            if (m_phase != Phase::Open) return false;
        }
        Flush();
        if (m_closed) return false;
        m_ready.clear();
        if (TakeMessage(bytes, size, text)) return true;
        ReadSome();
        return TakeMessage(bytes, size, text);
    }

    bool IsClosed() override { return m_closed; }

private:
    static ps::ISockets& sys() { return ps::Sockets(); }

    int32_t Answer()
    {
        if (m_phase == Phase::Open) return 1;
        if (m_phase == Phase::Failed) {
            CloseHandles();
            return 2;
        }
        return 0;
    }

    void Fail()
    {
        m_phase = Phase::Failed;
        CloseHandles();
    }

    void CloseHandles()
    {
        m_tls.reset();
        if (m_handle != ps::k_invalid_handle) sys().Close(m_handle);
        m_handle = ps::k_invalid_handle;
    }

    void WaitHandle(int ms)
    {
        if (m_handle == ps::k_invalid_handle) return;
        ps::PollEntry e;
        e.handle = m_handle;
        e.want_read = m_phase != Phase::Connecting;
        e.want_write = m_phase == Phase::Connecting || !m_out.empty();
        sys().Poll(&e, 1, ms);
    }

    // Raw or TLS reads and writes: bytes moved, 0 peer closed, -1 nothing now, -2 failure.
    int64_t RawRead(uint8_t* p, size_t n)
    {
        if (m_tls) return m_tls->Read(p, n);
        const int64_t r = sys().Receive(m_handle, p, n);
        if (r >= 0) return r;
        return sys().LastError() == ps::k_err_would_block ? -1 : -2;
    }
    int64_t RawWrite(const uint8_t* p, size_t n)
    {
        if (m_tls) return m_tls->Write(p, n);
        const int64_t r = sys().Send(m_handle, p, n);
        if (r >= 0) return r;
        return sys().LastError() == ps::k_err_would_block ? -1 : -2;
    }

    void Step()
    {
        if (m_phase == Phase::Connecting) {
            int32_t error = 0;
            const int w = sys().WaitConnected(m_handle, 0, &error);
            if (w == 0) return;
            if (w < 0) {
                ConsolePrintf("Socket(%d): WebSocket connection failed (error code %u)\n", m_id, unsigned(error));
                Fail();
                return;
            }
            if (m_url.kind == 1) {
                std::string why;
                m_tls = sys().StartTls(m_handle, m_url.host.c_str(), &why);
                if (!m_tls) {
                    ConsolePrintf("Socket(%d): WebSocket connection failed (%s)\n", m_id, why.c_str());
                    Fail();
                    return;
                }
                m_phase = Phase::Tls;
            } else {
                BuildRequest();
            }
        }
        if (m_phase == Phase::Tls) {
            const int h = m_tls->Handshake();
            if (h == 0) return;
            if (h < 0) {
                ConsolePrintf("Socket(%d): WebSocket connection failed (%s)\n", m_id, m_tls->ErrorText().c_str());
                Fail();
                return;
            }
            BuildRequest();
        }
        if (m_phase == Phase::SendingRequest) {
            Flush();
            if (m_phase == Phase::SendingRequest && m_out.empty()) m_phase = Phase::ReadingResponse;
        }
        if (m_phase == Phase::ReadingResponse) ReadResponse();
    }

    void BuildRequest()
    {
        uint8_t nonce[16];
        random_bytes(nonce, sizeof nonce);
        char key[32];
        Base64_Encode(nonce, 16, key, sizeof key);
        m_key = key;
        std::string host = m_url.host;
        if ((m_url.kind == 0 && m_url.port != 80) || (m_url.kind == 1 && m_url.port != 443))
            host += ":" + std::to_string(m_url.port);
        std::string request = "GET " + m_url.path + " HTTP/1.1\r\nHost: " + host +
                              "\r\nUser-Agent: Kilnary\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: " + m_key + "\r\nSec-WebSocket-Version: 13\r\n";
        if (m_has_protocol) request += "Sec-WebSocket-Protocol: " + m_protocol + "\r\n";
        request += "\r\n";
        m_out.insert(m_out.end(), request.begin(), request.end());
        m_phase = Phase::SendingRequest;
    }

    void ReadResponse()
    {
        uint8_t chunk[4096];
        for (;;) {
            const int64_t r = RawRead(chunk, sizeof chunk);
            if (r == -1) return;
            if (r <= 0) {
                ConsolePrintf("Socket(%d): Bad response (error code %u)\n", m_id, unsigned(ps::k_err_connection_reset));
                Fail();
                return;
            }
            m_in.insert(m_in.end(), chunk, chunk + r);
            const std::string text(m_in.begin(), m_in.end());
            const size_t blank = text.find("\r\n\r\n");
            if (blank == std::string::npos) {
                if (m_in.size() > size_t(k_NetMaxUpgradeRequest)) {
                    ConsolePrintf("Socket(%d): Bad response (the reply's headers are too long)\n", m_id);
                    Fail();
                    return;
                }
                continue;
            }
            CheckResponse(text.substr(0, blank), text.substr(blank + 4));
            m_in.erase(m_in.begin(), m_in.begin() + std::ptrdiff_t(blank + 4));
            return;
        }
    }

    void CheckResponse(const std::string& head, const std::string& body)
    {
        unsigned code = 0;
        if (std::sscanf(head.c_str(), "HTTP/%*u.%*u %u", &code) != 1) {
            ConsolePrintf("Socket(%d): Error getting response status code (error code %u)\n", m_id, 0u);
            Fail();
            return;
        }
        if (code != 101) {
            ConsolePrintf("Socket(%d): Bad HTTP response code from server (%u)\n", m_id, code);
            size_t at = 0;
            while (at < body.size()) {
                size_t nl = body.find('\n', at);
                if (nl == std::string::npos) nl = body.size();
                ConsolePrintf("Socket(%d): %s\n", m_id, body.substr(at, nl - at).c_str());
                at = nl + 1;
            }
            Fail();
            return;
        }
        std::string accept;
        bool upgrade = false;
        size_t at = head.find("\r\n");
        while (at != std::string::npos && at < head.size()) {
            at += 2;
            size_t nl = head.find("\r\n", at);
            const std::string line = head.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
            at = nl;
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(value.begin());
            while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
            if (strcasecmp(name.c_str(), "Sec-WebSocket-Accept") == 0) accept = value;
            if (strcasecmp(name.c_str(), "Upgrade") == 0) upgrade = strcasecmp(value.c_str(), "websocket") == 0;
        }
        if (!upgrade || accept != WebSocket_AcceptValue(m_key)) {
            ConsolePrintf("Socket(%d): WebSocket upgrade failed (error code %u)\n", m_id, 0u);
            Fail();
            return;
        }
        ConsolePrintf("Socket(%d): WebSocket connection established\n", m_id);
        m_phase = Phase::Open;
    }

    void QueueFrame(const void* bytes, size_t size, int opcode)
    {
        uint8_t mask[4];
        const uint32_t r = random_engine()();
        std::memcpy(mask, &r, 4);
        size_t total = 0;
        WebSocket_WriteFrameOp(nullptr, &total, bytes, size, mask, opcode);
        const size_t at = m_out.size();
        m_out.resize(at + total);
        WebSocket_WriteFrameOp(m_out.data() + at, &total, bytes, size, mask, opcode);
    }

    void Flush()
    {
        while (!m_out.empty() && m_handle != ps::k_invalid_handle) {
            const int64_t r = RawWrite(m_out.data(), m_out.size());
            if (r == -1) {
                // The socket cannot take more now; wait briefly for room, then go on next time.
                WaitHandle(1);
                const int64_t again = RawWrite(m_out.data(), m_out.size());
                if (again <= 0) {
                    if (again < -1) LoseConnection("WinHttpWebSocketSend");
                    return;
                }
                m_out.erase(m_out.begin(), m_out.begin() + again);
                continue;
            }
            if (r <= 0) {
                LoseConnection("WinHttpWebSocketSend");
                return;
            }
            m_out.erase(m_out.begin(), m_out.begin() + r);
        }
    }

    void LoseConnection(const char*)
    {
        if (m_phase != Phase::Open) {
            Fail();
            return;
        }
        if (!m_closed) ConsolePrintf("Socket(%d) - Lost connection to %s\n", m_id, m_url.host.c_str());
        m_closed = true;
        CloseHandles();
    }

    void ReadSome()
    {
        if (m_handle == ps::k_invalid_handle) return;
        uint8_t chunk[4096];
        for (int rounds = 0; rounds < 64; ++rounds) {
            const int64_t r = RawRead(chunk, sizeof chunk);
            if (r == -1) return;
            if (r <= 0) {
                LoseConnection("read");
                return;
            }
            m_in.insert(m_in.end(), chunk, chunk + r);
            if (m_in.size() > size_t(k_NetMaxPacket) + 16) return;
        }
    }

    // Takes frames from the received bytes until a message is whole.
    bool TakeMessage(const uint8_t** bytes, size_t* size, bool* text)
    {
        while (!m_closed && !m_in.empty()) {
            WebSocketFrame frame;
            size_t used = 0;
            const int r = WebSocket_ReadFrame(m_in.data(), m_in.size(), &frame, &used);
            if (r == 0) return false;
            if (r < 0 || frame.masked || (frame.opcode >= 8 && (!frame.fin || frame.length > 125))) {
                ProtocolError(r < 0 ? "frame length out of range" : frame.masked ? "masked server frame" : "bad control frame");
                return false;
            }
            const std::vector<uint8_t> payload(frame.payload, frame.payload + frame.length);
            m_in.erase(m_in.begin(), m_in.begin() + std::ptrdiff_t(used));
            switch (frame.opcode) {
            case 1:
            case 2:
                if (m_open) {
                    ProtocolError("new message inside a fragmented one");
                    return false;
                }
                m_text = frame.opcode == 1;
                m_message = payload;
                if (!frame.fin) {
                    m_open = true;
                    continue;
                }
                return Hand(bytes, size, text);
            case 0:
                if (!m_open) {
                    ProtocolError("continuation without a message");
                    return false;
                }
                if (m_message.size() + payload.size() > size_t(k_NetMaxPacket)) {
                    ProtocolError("message too large");
                    return false;
                }
                m_message.insert(m_message.end(), payload.begin(), payload.end());
                if (!frame.fin) continue;
                m_open = false;
                return Hand(bytes, size, text);
            case 8:
                ConsolePrintf("Socket(%d) - Lost connection to %s\n", m_id, m_url.host.c_str());
                QueueFrame(payload.data(), std::min<size_t>(payload.size(), 2), 8);
                Flush();
                m_closed = true;
                CloseHandles();
                return false;
            case 9:
                QueueFrame(payload.data(), payload.size(), 10);
                Flush();
                continue;
            case 10: continue;
            default:
                ProtocolError("unknown opcode");
                return false;
            }
        }
        return false;
    }

    bool Hand(const uint8_t** bytes, size_t* size, bool* text)
    {
        m_ready.swap(m_message);
        m_message.clear();
        *bytes = m_ready.data();
        *size = m_ready.size();
        *text = m_text;
        return true;
    }

    void ProtocolError(const char* why)
    {
        ConsolePrintf("Socket(%d): WebSocket protocol error (%s), closing.\n", m_id, why);
        const uint8_t status[2] = {0x03, 0xea};  // 1002
        QueueFrame(status, 2, 8);
        Flush();
        m_closed = true;
        CloseHandles();
    }

    int32_t m_id;
    WebSocketUrl m_url;
    std::string m_protocol;
    bool m_has_protocol = false;
    Phase m_phase = Phase::Connecting;
    ps::Handle m_handle = ps::k_invalid_handle;
    std::unique_ptr<ps::TlsStream> m_tls;
    std::string m_key;
    std::vector<uint8_t> m_out;
    std::vector<uint8_t> m_in;
    std::vector<uint8_t> m_message;
    std::vector<uint8_t> m_ready;
    bool m_open = false;
    bool m_text = false;
    bool m_closed = false;
};

}  // namespace

std::unique_ptr<WebSocketClient> WebSocketClient_Create(int32_t socket_id, const WebSocketUrl& url, const char* protocol)
{
    return std::make_unique<StreamWebSocketClient>(socket_id, url, protocol);
}
