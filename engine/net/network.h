// The script socket table (1024 slots whose indexes are socket and server ids), its recursive
// lock "SocketMutex", the settings shared by every socket, the per-frame service that turns
// socket activity into network async events (subtype 68), and the engine's end.
//
// Lock order: SocketMutex, then the data-structure lock, then the async queue's own lock.
#pragma once

#include <cstdint>
#include <string>

class qjSocket;
class qjServer;

constexpr int32_t k_SocketTableSize = 1024;
// The most clients a server may take (counts above it are refused).
constexpr int32_t k_ServerMaxClients = 1014;

struct SocketSlot {
    bool in_use = false;
    bool server_client = false;
    qjSocket* socket = nullptr;
    qjServer* server = nullptr;
};

SocketSlot* SocketTable();
// The lowest free slot, now taken; -1 when all are taken.
int32_t SocketTable_Alloc();
// Frees a slot and what it holds; an id outside the table prints
// "FreeSocket: Specified socket %d invalid\n".
void FreeSocketById(int32_t id);
// Frees the slot holding this socket: its index, -1 when no slot holds it.
int32_t FreeSocket(qjSocket* socket);
// Empties the table without freeing (start-up).
void SocketTable_Clear();
// The socket of a taken slot, else null; the slot's target (its socket, or the server's
// listening socket), else null.
qjSocket* SocketTable_Socket(int32_t id);
qjSocket* SocketTable_Target(int32_t id);

void SocketMutex_Lock();
void SocketMutex_Unlock();
class SocketLock {
public:
    SocketLock() { SocketMutex_Lock(); }
    ~SocketLock() { SocketMutex_Unlock(); }
    SocketLock(const SocketLock&) = delete;
    SocketLock& operator=(const SocketLock&) = delete;
};

// Settings: the connect time-out in milliseconds (50000) and whether connects start without
// blocking.
struct NetworkConfig {
    int32_t connect_timeout_ms = 50000;
    bool async_connect = false;
};
NetworkConfig& Network_Config();
// The "-networkdebug" switch (dumps of sent and received bytes); the app points it at the
// command line.
void Network_SetDebugQuery(bool (*query)());
bool Network_DebugOn();
// Whether more than the connect time-out has passed since start (microseconds).
bool Network_TimedOut(int64_t start_micros);

// ---- the per-frame service and the engine's end ----
void Network_Process();
void Network_ProcessServers();
void Network_Shutdown();

// ---- events ----
void Network_QueueConnectionEvent(int32_t server_id, int32_t socket_id, int32_t port, int32_t other_port,
                                  const char* address, bool connected);
void Network_QueueDataEvent(int32_t socket_id, int32_t buffer_index, int64_t size, int32_t message_type);
void Network_QueueConnectResultEvent(int32_t socket_id, bool succeeded);
void Console_HexDump(const uint8_t* bytes, int64_t length);

// ---- built-ins ----
// Clears the table and supplies the seventeen network built-ins to their rows.
void Network_SupplyBuiltins();
void RegisterNetworkFunctions();
// WebSocket sockets need nothing of the system version here: always true.
bool IsWindows8OrNewer();
