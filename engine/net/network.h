// The script socket table (1024 slots whose indexes are socket and server ids), its recursive
// lock "SocketMutex", the settings shared by every socket, the per-frame service that turns
// socket activity into network async events (subtype 68), and the engine's end.
//
// Lock order: SocketMutex, then the data-structure lock, then the async queue's own lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// One past the highest slot taken since the table was cleared (under the socket lock): no slot
// from there on is in use.
int32_t SocketTable_End();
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

// ---- backpressure ----
// A peer may send faster than the game takes its data. Each frame reads at most the per-frame
// bound of bytes from one socket, and a socket whose data events wait undelivered up to the
// queued-events bound is not read at all until the game has taken some; either way the rest
// stays in the system's buffers (TCP then slows the peer down), with one line on the debug
// console per socket. All sockets together read at most the frame's total bound (a debugger's
// connection aside); the ones left over wait, and a server reads them first in the next frame.
// Every socket of a thread reads into one shared buffer, and the buffers of partial packets
// kept between reads count, as large as they have grown, against one bound for all sockets
// together; the peer whose partial packet would pass it is dropped, and a buffer that holds
// nothing any more is given back. The bounds are those of engine/core/engine_limits.h, read
// once per frame.
struct NetworkFrameLimits {
    int64_t read_per_frame;
    int32_t queued_events;
    int64_t held_bytes;
    int64_t read_per_frame_total;
};
// The bounds of this frame (Network_Process takes them at its start); both under SocketMutex.
const NetworkFrameLimits& Network_FrameLimits();
void Network_RefreshFrameLimits();
// The bytes the socket may still read in this frame towards the total bound (all of its own
// bound for a debugger's connection), and the bytes it read; under SocketMutex.
int64_t Network_FrameReadLeft(const qjSocket* socket);
void Network_NoteFrameRead(const qjSocket* socket, int64_t bytes);
// The read buffer of the calling thread's sockets, for one read and the unpacking of what it
// read; a read nested inside another (a callback that reads again) gets a buffer of its own.
class NetworkReadBuffer {
public:
    NetworkReadBuffer();
    ~NetworkReadBuffer();
    NetworkReadBuffer(const NetworkReadBuffer&) = delete;
    NetworkReadBuffer& operator=(const NetworkReadBuffer&) = delete;
    std::vector<uint8_t>& Bytes();

private:
    bool m_shared;
    std::vector<uint8_t> m_own;
};
// A data event of the socket with this serial was queued; one was delivered (or dropped).
void Network_NoteQueued(uint64_t serial);
void Network_NoteDelivered(uint64_t serial);
// How many more data events the socket may queue now (0: its reading waits).
int32_t Network_EventRoom(const qjSocket* socket);
// Data events of the socket queued and not yet delivered.
int32_t Network_QueuedEvents(const qjSocket* socket);
// Says once per socket that its data waits in the system's buffers.
void Network_NoteHeldBack(qjSocket* socket);
// Counts the buffers of the socket's kept partial packets (and of its assembling message) in
// the total after a read, once those that hold nothing have been given back; false when the
// total would pass its bound: the caller drops the peer.
bool Network_AccountHeld(qjSocket* socket);
// Takes the socket's bytes out of the total (it is closed or freed).
void Network_ReleaseHeld(qjSocket* socket);
// The bytes the buffers of all sockets' partial packets take now.
int64_t Network_HeldBytes();

// ---- the per-frame service and the engine's end ----
void Network_Process();
void Network_ProcessServers();
void Network_Shutdown();

// ---- events ----
void Network_QueueConnectionEvent(int32_t server_id, int32_t socket_id, int32_t port, int32_t other_port,
                                  const char* address, bool connected);
// serial (when not 0) is the receiving socket's: the event counts as waiting for it until
// delivered (see backpressure).
void Network_QueueDataEvent(int32_t socket_id, int32_t buffer_index, int64_t size, int32_t message_type,
                            uint64_t serial = 0);
void Network_QueueConnectResultEvent(int32_t socket_id, bool succeeded);
void Console_HexDump(const uint8_t* bytes, int64_t length);

// ---- built-ins ----
// Clears the table and supplies the seventeen network built-ins to their rows.
void Network_SupplyBuiltins();
void RegisterNetworkFunctions();
// WebSocket sockets need nothing of the system version here: always true.
bool IsWindows8OrNewer();
