// The socket object of script sockets, of a server's listening socket and of the clients a
// server accepts: the system socket and its options, connecting, reading and writing, framed
// packets and the connection handshake, WebSocket sends, broadcast and IPv6 multicast.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/script/knl/knl_constants.h"

#include "platform/sockets/sockets.h"

class qjServer;
class WebSocketClient;
struct WebSocketUrl;

// Socket kinds as scripts number them.
enum eSocketType : int32_t {
    eSocketType_tcp = knl::network_socket_tcp,
    eSocketType_udp = knl::network_socket_udp,
    eSocketType_bluetooth = knl::network_socket_bluetooth,
    eSocketType_ws = knl::network_socket_ws,
    eSocketType_wss = knl::network_socket_wss,
};
inline bool SocketKind_IsStream(int32_t kind) { return kind == 0 || kind == 3 || kind == 6 || kind == 7; }
inline bool SocketKind_IsDatagram(int32_t kind) { return kind == 1 || kind == 4 || kind == 5; }
inline bool SocketKind_IsWebSocket(int32_t kind) { return kind == 6 || kind == 7; }

// Server-side client states (the state field).
enum : int32_t {
    k_SocketStateNone = 0,
    k_SocketStateAnswerAwaited = 1,
    k_SocketStateConnected = 2,
    k_SocketStateClosed = 3,
    k_SocketStateUpgradeAwaited = 4,
};

// The largest payload a framed packet, a WebSocket message or a kept rest may announce or
// grow to; a peer claiming more is treated as sending malformed data.
constexpr int64_t k_NetMaxPacket = 16 * 1024 * 1024;
// An HTTP upgrade request must end (CR LF CR LF) within this many bytes.
constexpr int32_t k_NetMaxUpgradeRequest = 8192;

class qjSocket {
public:
    explicit qjSocket(int32_t kind);
    // A socket over an accepted handle; with_buffer gives it a 4096-byte receive buffer.
    qjSocket(platform::sockets::Handle accepted, int32_t kind, bool with_buffer);
    ~qjSocket();
    qjSocket(const qjSocket&) = delete;
    qjSocket& operator=(const qjSocket&) = delete;

    void AllocReceiveBuffer(int32_t size) { m_receive.assign(size_t(size), 0); }
    // Deletes the WebSocket client, frees the buffers and the protocol text.
    void ReleaseResources();
    // ReleaseResources, closes the handle, leaves every multicast group, drops the URL and rests.
    void Close();
    void CloseHandle();

    // ---- the system socket ----
    int CreateSystemSocket();
    int Bind(const platform::sockets::Address& address);
    int Listen(int backlog);
    platform::sockets::Handle Accept();
    int SetTimeouts(int32_t read_ms, int32_t write_ms);
    int AvoidTimeWait();

    // ---- connecting ----
    int Connect(const char* host, int32_t port);
    // 1 connected, 0 pending, -1 failed (printed).
    int CheckConnected();
    // The connect entry of every socket: 0 on success or when started without blocking.
    int ConnectWrap(const char* host_or_url, int32_t port, bool handshake);
    // One step of the connecting side's handshake: 0 failed, 1 running, 2 completed.
    int ProcessKNZHandshake();
    // 2 exactly n bytes read, 1 not there yet, 0 a wrong size.
    int ReadExact(uint8_t* buffer, int32_t n);
    // Advances a connect, a WebSocket connection and the handshake (per-frame service).
    void PollConnection();

    // ---- reading and writing ----
    int64_t BytesAvailable();
    int64_t Read(uint8_t* buffer, int64_t size);
    int64_t ReceiveFrom(uint8_t* buffer, int64_t size, std::string* address_text, int32_t* port);
    int64_t Write(const void* data, int64_t length);
    void FillPeerAddress();
    int SendToHost(const char* host, int32_t port, const void* data, int64_t length);
    int SendBroadcast(int32_t port, const void* data, int64_t length);
    void SetMulticast(bool on);
    void UpdateMulticastGroups(const std::vector<uint32_t>& wanted);

    // ---- framing ----
    int64_t SendPacket(const void* data, int64_t size);
    int64_t SendPacketTo(const char* host, int32_t port, const void* data, int64_t size, bool framed);
    int64_t SendWebSocket(const void* data, int64_t size, bool framed, bool text);
    // The next packet from [start, end) and the kept rest; start moves past it. start and end
    // may be redirected into the rest buffer.
    bool UnpackKNZ(const uint8_t*& start, const uint8_t*& end, const uint8_t** packet, int64_t* length);
    // The next whole message of a server-side WebSocket client (see qj_server.cpp). drop is set
    // when the peer broke the protocol and must be dropped.
    bool ParseWebSocketFrames(const uint8_t*& start, const uint8_t*& end, const uint8_t** message, int64_t* length,
                              bool* text, bool* drop);
    void StartWebSocketClient();

    // ---- the per-frame service ----
    bool ReadStream(qjServer* server);
    void ReadDatagrams();
    void DeliverData(int64_t length, const uint8_t* bytes, int32_t message_type);

    // The record.
    platform::sockets::Handle m_handle = platform::sockets::k_invalid_handle;
    int32_t m_kind = 0;
    platform::sockets::Address m_peer_address;
    int32_t m_state = k_SocketStateNone;
    bool m_debugger = false;
    bool m_connect_pending = false;
    bool m_ws_pending = false;
    bool m_handshake_wanted = false;
    bool m_handshake_active = false;
    bool m_reliable = false;
    bool m_raw = false;
    bool m_multicast = false;
    bool m_broadcast_set = false;
    int32_t m_handshake_step = 0;
    int64_t m_step_start = 0;
    int64_t m_connect_start = 0;
    std::vector<uint8_t> m_receive;
    std::vector<uint8_t> m_send;
    std::vector<uint8_t> m_copy;
    std::vector<uint8_t> m_rest;
    int64_t m_rest_length = 0;
    std::vector<uint8_t> m_frame_rest;
    int64_t m_frame_rest_length = 0;
    int32_t m_id = -1;
    std::string m_address_text;
    int32_t m_port = 0;
    int32_t m_other_port = 0;
    int32_t m_receive_timeout = 120;
    int32_t m_send_timeout = 120;
    std::string m_protocol;
    bool m_has_protocol = false;
    std::unique_ptr<WebSocketUrl> m_url;
    std::unique_ptr<WebSocketClient> m_client;
    qjServer* m_owner = nullptr;
    std::vector<uint8_t> m_message;
    int64_t m_message_length = 0;
    bool m_message_open = false;  // a fragmented message is being assembled
    bool m_text_message = false;
    std::set<uint32_t> m_joined;
    // Backpressure (network.h): a number no other socket of the run has, which the socket's
    // queued data events carry; the bytes it counts in the total of kept partial packets;
    // whether whole packets read earlier wait in its rest for room in the queue; whether it
    // has said that its data waits.
    uint64_t m_serial = 0;
    int64_t m_held = 0;
    bool m_backlog = false;
    bool m_held_back_said = false;

    // Keeps [start, end) as the rest to unpack first next time (UnpackKNZ's rest, or the frame
    // rest of a server's WebSocket client): the bytes may lie in that rest already.
    void KeepUnread(const uint8_t* start, const uint8_t* end, bool frames);
    // Ends this socket's reading for good: the kept bytes go and the handle closes (a socket
    // that is no server's client, whose peer broke the bound of kept bytes).
    void DiscardPeer();
};

// ---- names and addresses ----
bool Network_ResolveAddress(const char* host, platform::sockets::Address* out);
// The address text of a host, empty when it does not resolve.
std::string Network_ResolveToText(const char* host);
std::string SocketAddress_ToText(const platform::sockets::Address& address);

// ---- the platform ----
// Starts the socket back end once (later calls do nothing); 0 in every case.
int Network_InitWinsock();
bool Network_Started();
// Marks the interface list as changed (the next service rebuilds it).
void Network_OnInterfaceChange();
bool Network_RefreshAdapters();
const std::vector<uint32_t>& Network_GetAdapterSet();
// Prints the text of an error number (the known ones).
void PrintWinsockError(int32_t error);
