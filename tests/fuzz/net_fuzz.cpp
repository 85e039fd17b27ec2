// libFuzzer targets of the network code that reads what peers send, one per build of this file
// (NET_FUZZ_TARGET): 1 the packet cutter over a stream, a datagram and a server's client in
// each of its states; 2 a server-side WebSocket client's frames; 3 the HTTP upgrade request;
// 4 the reliable-UDP header; 5 WebSocket URLs and the client's frame reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/qj_server.h"
#include "engine/net/qj_socket.h"
#include "engine/net/reliable_udp.h"
#include "engine/net/websocket_client.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// The input cut into pieces at each 0xA5 byte, as reads might deliver it.
[[maybe_unused]] std::vector<std::vector<uint8_t>> pieces(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> out(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xA5 && out.back().size() > 0) out.emplace_back();
        else out.back().push_back(data[i]);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_quiet_console();
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    (void)mode;
    ++data;
    --size;
#if NET_FUZZ_TARGET == 1
    static const int32_t kinds[] = {0, 1, 6};
    qjSocket s(kinds[mode % 3]);
    qjServer server(false);
    if (mode & 4) {
        s.m_owner = &server;
        s.m_state = (mode & 8) ? k_SocketStateAnswerAwaited : k_SocketStateConnected;
    }
    s.m_raw = (mode & 16) != 0;
    for (const auto& piece : pieces(data, size)) {
        const uint8_t* start = piece.data();
        const uint8_t* end = start + piece.size();
        const uint8_t* packet = nullptr;
        int64_t length = 0;
        uint32_t sum = 0;
        int guard = 0;
        while (s.UnpackKNZ(start, end, &packet, &length) && ++guard < 100000) {
            for (int64_t i = 0; i < length; ++i) sum += packet[i];
        }
        (void)sum;
    }
    s.m_owner = nullptr;
#elif NET_FUZZ_TARGET == 2
    qjSocket s(6);
    s.m_state = k_SocketStateConnected;
    for (const auto& piece : pieces(data, size)) {
        const uint8_t* start = piece.data();
        const uint8_t* end = start + piece.size();
        const uint8_t* message = nullptr;
        int64_t length = 0;
        bool text = false, drop = false;
        uint32_t sum = 0;
        while (s.ParseWebSocketFrames(start, end, &message, &length, &text, &drop)) {
            for (int64_t i = 0; i < length; ++i) sum += message[i];
        }
        (void)sum;
        if (drop) break;
    }
#elif NET_FUZZ_TARGET == 3
    std::string key;
    WebSocket_CheckUpgradeRequest(data, int64_t(size), &key);
    if (!key.empty()) WebSocket_AcceptValue(key);
#elif NET_FUZZ_TARGET == 4
    const std::string host = "10.0.0." + std::to_string(mode);
    int64_t length = 0;
    const uint8_t* payload = ReliableUdp_Unwrap(9, data, int64_t(size), host.c_str(), 4000 + (mode & 3), &length);
    if (payload != nullptr) {
        uint32_t sum = 0;
        for (int64_t i = 0; i < length; ++i) sum += payload[i];
        (void)sum;
    }
    ReliableUdp_Service();
#elif NET_FUZZ_TARGET == 5
    const std::string url(reinterpret_cast<const char*>(data), size);
    WebSocketUrl u;
    std::string error;
    ParseWebSocketUrl(url.c_str(), mode & 1, &u, &error);
    std::vector<uint8_t> bytes(data, data + size);
    WebSocketFrame frame;
    size_t used = 0;
    size_t at = 0;
    while (at < bytes.size() && WebSocket_ReadFrame(bytes.data() + at, bytes.size() - at, &frame, &used) == 1) at += used;
#endif
    return 0;
}
