// The seventeen network built-ins: argument checks with their messages, then the socket table,
// the socket object and the server. Ids, buffers and sizes from scripts are checked before any
// socket is touched: an id must name a taken slot of the right kind and a size never reaches
// past its buffer.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/display.h"
#include "engine/io/buffer_table.h"
#include "engine/net/network.h"
#include "engine/net/qj_server.h"
#include "engine/net/qj_socket.h"
#include "engine/net/reliable_udp.h"
#include "engine/script/builtin_rows.h"

namespace {

void set_number(RValue& result, double d)
{
    free_value(&result);
    value_from_real(&result, d);
}

// Every network built-in is refused in a live wallpaper.
bool refused_in_wallpaper(const char* name)
{
    const DisplayServices& d = Display_Services();
    if (d.wallpaper_mode == nullptr || !d.wallpaper_mode()) return false;
    RaiseError("Error :: %s invalid in a Live Wallpaper\n", name);
    return true;
}

// The bytes of a buffer argument, or null for anything that is not a live buffer.
IBuffer* buffer_arg(RValue* args, int i)
{
    const int32_t index = GetArgRefIndex(args, i, k_RefBuffer, 0, nullptr, true, true);
    return index < 0 ? nullptr : Buffer_Get(index);
}

// A size argument cut to what the buffer holds; false (with a console line) when negative.
bool size_within(const char* name, IBuffer* buffer, int32_t requested, int32_t* size)
{
    if (requested < 0) {
        ConsolePrintf("%s: size %d is negative\n", name, requested);
        return false;
    }
    *size = std::min(requested, buffer->m_size);
    return true;
}

// The socket of an id that a send or connect may use: a taken slot holding a socket (not a
// server). Anything else prints one line and gives null.
qjSocket* usable_socket(const char* name, int32_t id)
{
    if (uint32_t(id) >= uint32_t(k_SocketTableSize)) {
        ConsolePrintf("%s: socket %d is out of range\n", name, id);
        return nullptr;
    }
    const SocketSlot& slot = SocketTable()[id];
    if (!slot.in_use) {
        ConsolePrintf("%s: socket %d is not in use\n", name, id);
        return nullptr;
    }
    if (slot.socket == nullptr) {
        ConsolePrintf("%s: socket %d is a server, not a socket\n", name, id);
        return nullptr;
    }
    return slot.socket;
}

void create_socket_common(RValue& result, int32_t kind, bool ext, int32_t port)
{
    Network_InitWinsock();
    if (kind == eSocketType_bluetooth) {
        RaiseError("Error: Bluetooth not yet implemented");
        return;
    }
    const int32_t id = SocketTable_Alloc();
    if (id < 0) {
        RaiseError("Cannot allocate any more sockets");
        return;
    }
    qjSocket* s = new qjSocket(kind);
    SocketTable()[id].socket = s;
    s->m_id = id;
    s->AllocReceiveBuffer(65536);
    if (!ext) {
        if (SocketKind_IsDatagram(kind)) s->CreateSystemSocket();
        set_number(result, id);
        return;
    }
    s->CreateSystemSocket();
    if (kind != 3 && s->Bind(platform::sockets::Address::Any(uint16_t(port))) != 0) {
        FreeSocketById(id);
        return;
    }
    set_number(result, id);
}

void network_create_socket(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("network_create_socket")) return;
    set_number(result, -1);
    SocketLock lock;
    create_socket_common(result, QJGI32(args, 0), false, 0);
}

void network_create_socket_ext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("network_create_socket_ext")) return;
    set_number(result, -1);
    SocketLock lock;
    create_socket_common(result, QJGI32(args, 0), true, QJGI32(args, 1));
}

void create_server(RValue& result, RValue* args, bool raw)
{
    set_number(result, -1);
    SocketLock lock;
    Network_InitWinsock();
    const int32_t kind = QJGI32(args, 0);
    const int32_t port = QJGI32(args, 1);
    const int32_t maximum = QJGI32(args, 2);
    if (maximum > k_ServerMaxClients) {
        RaiseError("Maximum number of clients for server must be less than %d on this platform", k_ServerMaxClients);
        return;
    }
    if (maximum < 1) {
        RaiseError("Maximum number of clients for server cannot be less than 1");
        return;
    }
    if (kind == eSocketType_bluetooth) {
        RaiseError("Error: Bluetooth not yet implemented");
        return;
    }
    if (kind == eSocketType_wss) {
        RaiseError("Error: WSS not yet implemented");
        return;
    }
    const int32_t id = SocketTable_Alloc();
    if (id < 0) {
        RaiseError("Cannot allocate anymore sockets");
        return;
    }
    qjServer* server = new qjServer(raw);
    SocketTable()[id].server = server;
    if (server->Start(kind, port, maximum, false) < 0) {
        SocketTable()[id].server = nullptr;
        server->Shutdown();
        delete server;
        FreeSocketById(id);
        return;
    }
    server->SetId(id);
    set_number(result, id);
}

void network_create_server(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("network_create_server")) return;
    create_server(result, args, false);
}

void network_create_server_raw(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("network_create_server_raw")) return;
    create_server(result, args, true);
}

// The four connects share their checks; async makes the connect start without blocking for
// this call only.
void connect_common(RValue& result, const char* name, int argc, RValue* args, bool raw, bool async, bool count_check)
{
    Network_InitWinsock();
    if (count_check && argc != 3) {
        RaiseError("Illegal argument count");
        return;
    }
    const int32_t id = QJGI32(args, 0);
    if (id < 0) {
        RaiseError("Illegal socket index");
        return;
    }
    const std::string host = QJGS(args, 1);
    const int32_t port = QJGI32(args, 2);
    SocketLock lock;
    qjSocket* s = usable_socket(name, id);
    if (s == nullptr || SocketTable()[id].server_client) {
        // An unusable id never reads as a connect that worked.
        set_number(result, -1);
        return;
    }
    s->m_raw = raw;
    NetworkConfig& config = Network_Config();
    const bool saved = config.async_connect;
    if (async) config.async_connect = true;
    int r;
    if (raw && !SocketKind_IsWebSocket(s->m_kind) && !async) r = s->Connect(host.c_str(), port);
    else r = s->ConnectWrap(host.c_str(), port, !raw);
    config.async_connect = saved;
    if (async) set_number(result, r >= 0 ? id : -1);
    else set_number(result, r);
}

void network_connect(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (refused_in_wallpaper("network_connect")) return;
    set_number(result, 0);
    connect_common(result, "network_connect", argc, args, false, false, true);
}

void network_connect_raw(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (refused_in_wallpaper("network_connect_raw")) return;
    set_number(result, -1);
    connect_common(result, "network_connect_raw", argc, args, true, false, false);
}

void network_connect_async(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (refused_in_wallpaper("network_connect_async")) return;
    set_number(result, -1);
    connect_common(result, "network_connect_async", argc, args, false, true, true);
}

void network_connect_raw_async(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (refused_in_wallpaper("network_connect_raw_async")) return;
    set_number(result, -1);
    connect_common(result, "network_connect_raw_async", argc, args, true, true, false);
}

void network_send_packet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("network_send_packet")) return;
    set_number(result, -1);
    SocketLock lock;
    qjSocket* s = usable_socket("network_send_packet", QJGI32(args, 0));
    if (s == nullptr) return;
    if (SocketKind_IsStream(s->m_kind) && s->m_raw)
        ConsolePrintf("WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    IBuffer* b = buffer_arg(args, 1);
    int32_t size = 0;
    if (b == nullptr || !size_within("network_send_packet", b, QJGI32(args, 2), &size)) return;
    if (SocketKind_IsWebSocket(s->m_kind)) {
        const int64_t r = s->SendWebSocket(b->m_data, size, true, false);
        set_number(result, r >= 0 ? double(size) : -1);
        return;
    }
    const int64_t r = s->SendPacket(b->m_data, size);
    set_number(result, r >= 0 ? double(r) : -1);
}

void network_send_raw(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (refused_in_wallpaper("network_send_raw")) return;
    set_number(result, -1);
    const int32_t options = argc >= 4 ? QJGI32(args, 3) : 0;
    SocketLock lock;
    if (options == 3) {
        RaiseError("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
        return;
    }
    if (options < 0 || options > 3) {
        RaiseError("network_send_raw() - Invalid 'options' parameter");
        return;
    }
    qjSocket* s = usable_socket("network_send_raw", QJGI32(args, 0));
    if (s == nullptr) return;
    if (SocketKind_IsStream(s->m_kind) && !s->m_raw)
        ConsolePrintf("WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    IBuffer* b = buffer_arg(args, 1);
    int32_t size = 0;
    if (b == nullptr || !size_within("network_send_raw", b, QJGI32(args, 2), &size)) return;
    if (SocketKind_IsWebSocket(s->m_kind)) {
        const int64_t r = s->SendWebSocket(b->m_data, size, false, (options & 2) != 0);
        set_number(result, r >= 0 ? double(size) : -1);
        return;
    }
    if (options & 1) {
        RaiseError("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
        return;
    }
    if (options & 2) {
        RaiseError("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
        return;
    }
    set_number(result, double(s->Write(b->m_data, size)));
}

void network_send_broadcast(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("network_send_broadcast")) return;
    set_number(result, -1);
    SocketLock lock;
    Network_InitWinsock();
    const int32_t id = QJGI32(args, 0);
    IBuffer* b = buffer_arg(args, 2);
    if (b == nullptr) {
        RaiseError("Illegal Buffer ID");
        return;
    }
    qjSocket* target = SocketTable_Target(id);
    if (target == nullptr) {
        ConsolePrintf("network_send_broadcast - invalid socket ID specified (%d)\n", id);
        return;
    }
    if (SocketKind_IsStream(target->m_kind)) {
        ConsolePrintf("network_send_broadcast - can only send broadcast on UDP sockets\n");
        return;
    }
    int32_t size = 0;
    if (!size_within("network_send_broadcast", b, QJGI32(args, 3), &size)) return;
    const int r = target->SendBroadcast(QJGI32(args, 1), b->m_data, size);
    set_number(result, r < 0 ? r : size);
}

void send_udp(RValue& result, RValue* args, bool framed, const char* name)
{
    set_number(result, -1);
    SocketLock lock;
    const int32_t id = QJGI32(args, 0);
    IBuffer* b = buffer_arg(args, 3);
    qjSocket* target = SocketTable_Target(id);
    if (target == nullptr || b == nullptr) return;
    int32_t size = 0;
    if (!size_within(name, b, QJGI32(args, 4), &size)) return;
    const std::string host = QJGS(args, 1);
    const int32_t port = QJGI32(args, 2);
    qjSocket* own = SocketTable()[id].socket;
    if (framed && own != nullptr && own->m_reliable) {
        set_number(result, ReliableUdp_Send(id, host.c_str(), port, b->m_data, size));
        return;
    }
    set_number(result, double(target->SendPacketTo(host.c_str(), port, b->m_data, size, framed)));
}

void network_send_udp(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("network_send_udp")) return;
    send_udp(result, args, true, "network_send_udp");
}

void network_send_udp_raw(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("network_send_udp_raw")) return;
    send_udp(result, args, false, "network_send_udp_raw");
}

void network_resolve(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("network_resolve")) return;
    if (!Network_Started()) {
        SocketLock lock;
        Network_InitWinsock();
    }
    const std::string text = Network_ResolveToText(QJGS(args, 0));
    free_value(&result);
    RValue_InitString(&result, text.c_str());
}

void network_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("network_destroy")) return;
    FreeSocketById(QJGI32(args, 0));
}

void network_set_timeout(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("network_set_timeout")) return;
    set_number(result, 0);
    SocketLock lock;
    qjSocket* target = SocketTable_Target(QJGI32(args, 0));
    if (target == nullptr) return;
    set_number(result, target->SetTimeouts(QJGI32(args, 1), QJGI32(args, 2)));
}

void network_set_config(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (refused_in_wallpaper("network_set_config")) return;
    set_number(result, 0);
    SocketLock lock;
    const int32_t option = argc >= 1 ? QJGI32(args, 0) : -1;
    if (option == 0 || option == 1) {
        if (argc < 2) return;
        if (option == 0) Network_Config().connect_timeout_ms = QJGI32(args, 1);
        else Network_Config().async_connect = QJGB(args, 1);
        return;
    }
    if (option < 0 || option > 7) {
        RaiseError("network_set_config : unknown parameter");
        set_number(result, -1);
        return;
    }
    if (argc < 2) return;
    const int32_t id = QJGI32(args, 1);
    if (uint32_t(id) >= uint32_t(k_SocketTableSize) || !SocketTable()[id].in_use) return;
    const SocketSlot& slot = SocketTable()[id];
    qjSocket* target = SocketTable_Target(id);
    switch (option) {
    case 2:
    case 3:
        if (slot.server != nullptr) {
            RaiseError(option == 2 ? "unable to enable reliable UDP on a server it must be a socket"
                                   : "unable to disable reliable UDP on a server it must be a socket");
            return;
        }
        if (slot.socket != nullptr) slot.socket->m_reliable = option == 2;
        return;
    case 4:
        if (target != nullptr) set_number(result, target->AvoidTimeWait());
        return;
    case 5:
        if (slot.server != nullptr) {
            RaiseError("unable to set WS Protocol on a server it must be a socket");
            return;
        }
        if (slot.socket != nullptr && argc >= 3) {
            slot.socket->m_protocol = QJGS(args, 2);
            slot.socket->m_has_protocol = true;
        }
        return;
    case 6:
    case 7:
        if (target != nullptr) target->SetMulticast(option == 6);
        return;
    default: return;
    }
}

constexpr BuiltinFunction k_rows[] = {
    {"network_create_socket", network_create_socket, 1},
    {"network_create_socket_ext", network_create_socket_ext, 2},
    {"network_create_server", network_create_server, 3},
    {"network_create_server_raw", network_create_server_raw, 3},
    {"network_connect", network_connect, 3},
    {"network_connect_raw", network_connect_raw, 3},
    {"network_connect_async", network_connect_async, 3},
    {"network_connect_raw_async", network_connect_raw_async, 3},
    {"network_send_packet", network_send_packet, 3},
    {"network_send_raw", network_send_raw, 3},
    {"network_send_broadcast", network_send_broadcast, 3},
    {"network_send_udp", network_send_udp, 5},
    {"network_send_udp_raw", network_send_udp_raw, 5},
    {"network_resolve", network_resolve, 1},
    {"network_destroy", network_destroy, 1},
    {"network_set_timeout", network_set_timeout, 3},
    {"network_set_config", network_set_config, -1},
};

}  // namespace

bool IsWindows8OrNewer() { return true; }

void Network_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }

void RegisterNetworkFunctions() { SocketTable_Clear(); }
