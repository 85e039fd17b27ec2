// The socket table, its recursive lock and the settings every socket shares.
#include <mutex>

#include "engine/core/errors.h"
#include "engine/core/timing.h"
#include "engine/net/network.h"
#include "engine/net/qj_server.h"
#include "engine/net/qj_socket.h"
#include "engine/net/reliable_udp.h"

namespace {

SocketSlot g_table[k_SocketTableSize];
// One past the highest slot taken since the table was last cleared: the frame's walks over the
// sockets stop there (a game without sockets walks none of the table's slots).
int32_t g_end = 0;
NetworkConfig g_config;
bool (*g_debug_query)() = nullptr;

std::recursive_mutex& socket_mutex()
{
    static std::recursive_mutex m;
    return m;
}

void free_slot(int32_t id)
{
    SocketSlot& slot = g_table[id];
    if (!slot.in_use) return;
    slot.in_use = false;
    slot.server_client = false;
    if (qjServer* server = slot.server) {
        slot.server = nullptr;
        for (SocketSlot& s : g_table) {
            if (!s.server_client || s.socket == nullptr || !server->RemoveClient(s.socket)) continue;
            s.server_client = false;
            delete s.socket;  // closes it
            s.socket = nullptr;
            s.in_use = false;
        }
        server->Shutdown();
        delete server;
    }
    if (qjSocket* socket = slot.socket) {
        slot.socket = nullptr;
        for (SocketSlot& s : g_table) {
            if (s.server != nullptr) s.server->RemoveClient(socket);
        }
        socket->CloseHandle();
        socket->m_state = k_SocketStateClosed;
        delete socket;
        // Packets kept for resending die with their socket.
        ReliableUdp_ForgetSocket(id);
    }
    slot.socket = nullptr;
    slot.server = nullptr;
}

}  // namespace

SocketSlot* SocketTable() { return g_table; }

int32_t SocketTable_End() { return g_end; }

int32_t SocketTable_Alloc()
{
    SocketLock lock;
    for (int32_t i = 0; i < k_SocketTableSize; ++i) {
        SocketSlot& s = g_table[i];
        if (s.in_use) continue;
        s = SocketSlot{};
        s.in_use = true;
        if (i >= g_end) g_end = i + 1;
        return i;
    }
    return -1;
}

void FreeSocketById(int32_t id)
{
    if (uint32_t(id) >= uint32_t(k_SocketTableSize)) {
        ConsolePrintf("FreeSocket: Specified socket %d invalid\n", id);
        return;
    }
    SocketLock lock;
    free_slot(id);
}

int32_t FreeSocket(qjSocket* socket)
{
    SocketLock lock;
    for (int32_t i = 0; i < k_SocketTableSize; ++i) {
        if (g_table[i].in_use && g_table[i].socket == socket) {
            free_slot(i);
            return i;
        }
    }
    return -1;
}

void SocketTable_Clear()
{
    SocketLock lock;
    for (SocketSlot& s : g_table) s = SocketSlot{};
    g_end = 0;
}

qjSocket* SocketTable_Socket(int32_t id)
{
    if (uint32_t(id) >= uint32_t(k_SocketTableSize) || !g_table[id].in_use) return nullptr;
    return g_table[id].socket;
}

qjSocket* SocketTable_Target(int32_t id)
{
    if (uint32_t(id) >= uint32_t(k_SocketTableSize) || !g_table[id].in_use) return nullptr;
    if (g_table[id].socket != nullptr) return g_table[id].socket;
    return g_table[id].server != nullptr ? g_table[id].server->m_listen : nullptr;
}

void SocketMutex_Lock() { socket_mutex().lock(); }
void SocketMutex_Unlock() { socket_mutex().unlock(); }

NetworkConfig& Network_Config() { return g_config; }

void Network_SetDebugQuery(bool (*query)()) { g_debug_query = query; }
bool Network_DebugOn() { return g_debug_query != nullptr && g_debug_query(); }

bool Network_TimedOut(int64_t start_micros)
{
    return Timing_NowMicros() - start_micros > int64_t(g_config.connect_timeout_ms) * 1000;
}

void Network_Shutdown()
{
    for (int32_t i = 0; i < k_SocketTableSize; ++i) {
        SocketLock lock;
        free_slot(i);
    }
}
