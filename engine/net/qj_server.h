// The listening server behind network_create_server and network_create_server_raw: it accepts
// clients, reads them, runs the server's side of the handshake, answers the WebSocket upgrade,
// takes WebSocket frames apart and reports connections, disconnections and data as events.
// Datagram servers have no clients and read datagrams on the listening socket.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class qjSocket;

// The most connections one pass of a server takes.
constexpr int32_t k_ServerAcceptsPerPass = 32;

// What the debugger link does with a debugger-mode server's client: its packets (the whole
// packet with its 16-byte header), the end of its handshake and its going. Null entries drop the
// packets and note nothing.
struct DebugServerHooks {
    void (*packet)(qjSocket* client, const uint8_t* bytes, int64_t length) = nullptr;
    void (*connected)(qjSocket* client) = nullptr;
    void (*disconnected)(qjSocket* client) = nullptr;
};
DebugServerHooks& DebugServer_Hooks();

// The sockets a server serves, polled together (poll() has no limit on their number).
class SocketSet {
public:
    // False when the set already holds 1024 sockets.
    bool Add(qjSocket* socket);
    // False when the socket is not listed; the last entry moves into its place.
    bool Remove(qjSocket* socket);
    // Polls every listed socket for reading (0 ms: only looks): the number ready, -1 on failure.
    int Select(int milliseconds);
    bool IsReady(int32_t index) const;
    qjSocket* Get(int32_t index) const;
    int32_t Count() const { return int32_t(m_sockets.size()); }

private:
    std::vector<qjSocket*> m_sockets;
    std::vector<bool> m_ready;
};

class qjServer {
public:
    explicit qjServer(bool raw);
    ~qjServer();
    qjServer(const qjServer&) = delete;
    qjServer& operator=(const qjServer&) = delete;

    // 0 on success, negative on failure.
    int Start(int32_t kind, int32_t port, int32_t maximum, bool debugger);
    void Process();
    void Dispatch(qjSocket* client, const uint8_t* packet, int64_t length, int32_t message_type);
    // True (and the client count lowered) when the socket was in the set.
    bool RemoveClient(qjSocket* socket);
    void Shutdown();
    void SetId(int32_t id);
    // Drops a client that broke the protocol or never finished its start (out of the set,
    // counted out, freed without an event).
    void DropClient(qjSocket* client);
    // Frees the clients dropped during a pass.
    void FlushDropped();

    qjSocket* m_listen = nullptr;
    SocketSet* m_set = nullptr;
    std::vector<uint8_t> m_receive;
    int32_t m_id = -1;
    bool m_raw = false;
    int32_t m_kind = 0;
    int32_t m_max_clients = 1014;
    int32_t m_client_count = 0;
    // The address a debugger-mode server listens on: this machine only unless set otherwise.
    uint8_t m_debug_host[4] = {127, 0, 0, 1};
    std::vector<qjSocket*> m_dropped;
    // The set index the next pass starts reading from (see ProcessStream).
    int32_t m_read_from = 0;

private:
    void ProcessStream();
    // Takes up to k_ServerAcceptsPerPass waiting connections.
    void AcceptPending();
    // Takes one waiting connection (accepted or refused): false when none waited.
    bool AcceptOne();
    void ClientGone(qjSocket* client);
    void UpgradeWebSocket(qjSocket* client, const uint8_t* request, int64_t length);
};

// The accept value of a WebSocket key: Base64 of the SHA-1 of the key and the fixed GUID.
std::string WebSocket_AcceptValue(const std::string& key);
// The outcome of reading an upgrade request: empty reason on success with the key set.
std::string WebSocket_CheckUpgradeRequest(const uint8_t* request, int64_t length, std::string* key);
