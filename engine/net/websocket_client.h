// WebSocket URLs, the client interface a WebSocket-kind socket polls, our client (plain or TLS,
// a non-blocking state machine driven only by the owner's calls) and the frame writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct WebSocketUrl {
    int32_t kind = 0;  // 0 ws, 1 wss
    std::string host;
    uint16_t port = 80;
    std::string path = "/";
};

// Parses a WebSocket URL; false with "Invalid WebSocket URL '<url>'" in *error when the URL is
// not acceptable.
bool ParseWebSocketUrl(const char* url, int32_t default_kind, WebSocketUrl* out, std::string* error);

class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;
    // 0 still connecting, 1 connected, 2 failed.
    virtual int32_t PollConnection() = 0;
    // The same after waiting at most ms milliseconds (below 0: without limit).
    virtual int32_t WaitForConnection(int32_t ms) = 0;
    // Sends (or queues) one message; false when not connected or closed.
    virtual bool Send(const void* bytes, size_t size, bool text) = 0;
    // One whole received message, valid until the next call; false when none is ready.
    virtual bool Receive(const uint8_t** bytes, size_t* size, bool* text) = 0;
    virtual bool IsClosed() = 0;
};

// Our client over the socket back end: resolve, connect, TLS for wss, the HTTP upgrade with a
// random key, then masked frames out and whole messages in (fragments joined, pings answered,
// the close frame marking it closed). protocol may be null.
std::unique_ptr<WebSocketClient> WebSocketClient_Create(int32_t socket_id, const WebSocketUrl& url,
                                                        const char* protocol);

// Writes one unfragmented frame (text or binary) into out, whose capacity is *size: false with
// the total needed in *size when it does not fit. mask gives the 4-byte masking key; null
// writes an unmasked frame.
bool WebSocket_WriteFrame(uint8_t* out, size_t* size, const void* payload, size_t length, const uint8_t* mask,
                          bool text);
// Writes a frame of any opcode (control frames too); the same rules.
bool WebSocket_WriteFrameOp(uint8_t* out, size_t* size, const void* payload, size_t length, const uint8_t* mask,
                            int opcode);

// One frame read from bytes: FIN, opcode, payload range (unmasked in place). 1 a whole frame
// (consumed bytes in *used), 0 not whole yet, -1 a frame no peer may send (length beyond the
// cap or above 2^63).
struct WebSocketFrame {
    bool fin = false;
    int opcode = 0;
    bool masked = false;
    uint8_t* payload = nullptr;
    uint64_t length = 0;
};
int WebSocket_ReadFrame(uint8_t* bytes, size_t count, WebSocketFrame* frame, size_t* used);
