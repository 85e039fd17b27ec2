// Discovery pings: while the debug server listens and no debugger is connected, a framed
// "KNZ:Ping" datagram goes every half second to the address given with "-debugping", so a
// debugger waiting there learns that a game is ready for it.
#include <cstdio>
#include <cstdlib>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/debugger/debug_link.h"
#include "engine/net/network.h"
#include "engine/net/qj_socket.h"

bool Debug_ParseHostPort(const std::string& text, std::string* host, int32_t* port)
{
    std::string h = "127.0.0.1", p = text;
    if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
    }
    char* end = nullptr;
    const long n = std::strtol(p.c_str(), &end, 10);
    if (p.empty() || end == nullptr || *end != 0 || n < 0 || n > 65535) return false;
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(h.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 || d > 255)
        return false;
    *host = h;
    *port = int32_t(n);
    return true;
}

bool Debug_StartPing(const std::string& host, int32_t port)
{
    DebugLink& link = Debug_Link();
    SocketLock lock;
    const int32_t id = SocketTable_Alloc();
    if (id < 0) {
        ConsolePrintf("Debug ping: no free socket\n");
        return false;
    }
    auto* socket = new qjSocket(eSocketType_udp);
    SocketTable()[id].socket = socket;
    socket->m_id = id;
    if (socket->CreateSystemSocket() != 0) {
        ConsolePrintf("Debug ping: cannot open a datagram socket\n");
        FreeSocketById(id);
        return false;
    }
    link.ping_host = host;
    link.ping_port = port;
    link.ping_socket = id;
    link.ping_enabled = true;
    link.last_ping = 0;
    return true;
}

void Debug_PingIfDue(int64_t now)
{
    DebugLink& link = Debug_Link();
    if (!link.ping_enabled || now <= link.last_ping + 500000) return;
    SocketLock lock;
    link.last_ping = now;
    MainConsole().Output("PingIP %s Port:%d\n", link.ping_host.c_str(), int(link.ping_port));
    if (link.ping_socket < 0 || link.ping_socket >= k_SocketTableSize) return;
    const SocketSlot& slot = SocketTable()[link.ping_socket];
    if (!slot.in_use || slot.socket == nullptr) return;
    static const char k_ping[8] = {'K', 'N', 'Z', ':', 'P', 'i', 'n', 'g'};
    const int64_t sent = slot.socket->SendPacketTo(link.ping_host.c_str(), link.ping_port, k_ping, 8, true);
    DebugConsole().Output("---sent= %d\n", int(sent));
}

void DebuggerDestroyIPSocket()
{
    DebugLink& link = Debug_Link();
    if (link.ping_socket >= 0) {
        MainConsole().Output("DebuggerDestroyIPSocket %d\n", int(link.ping_socket));
        SocketLock lock;
        FreeSocketById(link.ping_socket);
        link.ping_socket = -1;
    }
    link.ping_enabled = false;
}
