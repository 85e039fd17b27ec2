// The socket object over the platform's sockets: creation, options, bind, listen, accept, the
// TCP connect, reads and writes, broadcast and IPv6 multicast, names and address texts, the
// back end's start and the list of link-local interfaces.
#include "engine/net/qj_socket.h"

#include <atomic>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/timing.h"
#include "engine/net/network.h"
#include "engine/net/qj_server.h"
#include "engine/net/websocket_client.h"

namespace ps = platform::sockets;

namespace {

bool g_started = false;
std::atomic<bool> g_adapters_changed{true};
std::vector<uint32_t> g_adapter_set;

ps::ISockets& sys() { return ps::Sockets(); }

}  // namespace

namespace {
std::atomic<uint64_t> g_next_serial{1};
}

qjSocket::qjSocket(int32_t kind) : m_kind(kind), m_serial(g_next_serial.fetch_add(1)) {}

qjSocket::qjSocket(ps::Handle accepted, int32_t kind, bool with_buffer)
    : m_handle(accepted), m_kind(kind), m_serial(g_next_serial.fetch_add(1))
{
    if (with_buffer) AllocReceiveBuffer(4096);
}

qjSocket::~qjSocket() { Close(); }

void qjSocket::ReleaseResources()
{
    m_client.reset();
    m_receive.clear();
    m_receive.shrink_to_fit();
    m_copy.clear();
    m_copy.shrink_to_fit();
    m_message.clear();
    m_message.shrink_to_fit();
    m_message_length = 0;
    m_message_open = false;
    m_protocol.clear();
    m_has_protocol = false;
}

void qjSocket::Close()
{
    ReleaseResources();
    if (!m_joined.empty() && m_handle != ps::k_invalid_handle) {
        for (uint32_t i : m_joined) sys().JoinAllNodes(m_handle, i, false);
    }
    m_joined.clear();
    CloseHandle();
    m_url.reset();
    m_frame_rest.clear();
    m_frame_rest_length = 0;
    m_rest.clear();
    m_rest_length = 0;
    m_send.clear();
    m_backlog = false;
    Network_ReleaseHeld(this);
}

void qjSocket::CloseHandle()
{
    if (m_handle != ps::k_invalid_handle) sys().Close(m_handle);
    m_handle = ps::k_invalid_handle;
    m_broadcast_set = false;
}

int qjSocket::CreateSystemSocket()
{
    bool stream;
    if (m_kind == 0 || m_kind == 6 || m_kind == 7) stream = true;
    else if (m_kind == 1) stream = false;
    else return -1;
    if (m_handle == ps::k_invalid_handle) {
        m_handle = sys().Create(stream);
        if (m_handle == ps::k_invalid_handle) {
            ConsolePrintf("Error: Can't create socket\n");
            return -1;
        }
    }
    int r;
    if (m_kind != 1) {
        if ((r = sys().SetNoDelay(m_handle, true)) != 0) {
            ConsolePrintf("Error (0x%8x): Could not set socket option\n", unsigned(sys().LastError()));
            return r;
        }
        if ((r = sys().SetLinger(m_handle, m_debugger, 0)) != 0) {
            ConsolePrintf("Error (0x%08x): Could not set socket option\n", unsigned(sys().LastError()));
            return r;
        }
    }
    if ((r = sys().SetV6Only(m_handle, false)) != 0) {
        ConsolePrintf("Error attempting to set IPV6_V6ONLY\n");
        return r;
    }
    if (sys().SetNonBlocking(m_handle, true) != 0) ConsolePrintf("Error: Can't put socket into ASYNC mode\n");
    r = sys().SetReceiveTimeout(m_handle, m_receive_timeout);
    if (r == 0) r = sys().SetSendTimeout(m_handle, m_send_timeout);
    return r;
}

int qjSocket::Bind(const ps::Address& address)
{
    int r = sys().Bind(m_handle, address);
    if (r == 0) return r;
    ConsolePrintf("Error (0x%8x): Can't bind port\n", unsigned(sys().LastError()));
    ConsolePrintf("Setting SO_REUSEADDR and retrying...");
    sys().SetReuseAddress(m_handle, true);
    r = sys().Bind(m_handle, address);
    if (r != 0) ConsolePrintf("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", unsigned(sys().LastError()));
    return r;
}

int qjSocket::Listen(int backlog)
{
    const int r = sys().Listen(m_handle, backlog);
    if (r != 0) ConsolePrintf("Error: Can't listen to socket\n");
    return r;
}

ps::Handle qjSocket::Accept()
{
    const ps::Handle h = sys().Accept(m_handle, &m_peer_address);
    // A listening socket that has no connection waiting says so; that is no error.
    if (h == ps::k_invalid_handle && sys().LastError() != ps::k_err_would_block) PrintWinsockError(sys().LastError());
    return h;
}

int qjSocket::SetTimeouts(int32_t read_ms, int32_t write_ms)
{
    m_receive_timeout = read_ms;
    m_send_timeout = write_ms;
    if (m_handle == ps::k_invalid_handle) return 0;
    int r = sys().SetReceiveTimeout(m_handle, read_ms);
    if (r == 0) r = sys().SetSendTimeout(m_handle, write_ms);
    return r;
}

int qjSocket::AvoidTimeWait()
{
    const int r = sys().SetLinger(m_handle, true, 0);
    if (r != 0) {
        ConsolePrintf("Error (0x%08x): Could not set socket option\n", unsigned(sys().LastError()));
        return r;
    }
    return 0;
}

int qjSocket::Connect(const char* host, int32_t port)
{
    ps::Address address;
    if (!Network_ResolveAddress(host, &address)) return -1;
    address.port = uint16_t(port);
    m_address_text = SocketAddress_ToText(address).substr(0, 63);
    m_port = port;
    if (m_handle == ps::k_invalid_handle) {
        const int r = CreateSystemSocket();
        if (m_handle == ps::k_invalid_handle) return r < 0 ? r : -1;
    }
    sys().SetNoDelay(m_handle, true);
    if (sys().SetLinger(m_handle, true, 0) != 0)
        ConsolePrintf("Error (0x%08x): Could not set socket option\n", unsigned(sys().LastError()));
    sys().SetV6Only(m_handle, false);
    if (const int r = sys().SetNonBlocking(m_handle, true); r != 0) ConsolePrintf("ioctlsocket failed with error: %ld\n", long(r));

    if (sys().Connect(m_handle, address) != 0) {
        const int32_t e = sys().LastError();
        if (e != ps::k_err_would_block && e != ps::k_err_in_progress) {
            ConsolePrintf("Socket(%d): Connection to %s failed (%u)\n", m_id, host, unsigned(e));
            CloseHandle();
            return -1;
        }
    }
    if (Network_Config().async_connect) {
        m_connect_pending = true;
        m_connect_start = Timing_NowMicros();
        return 0;
    }
    int32_t error = 0;
    const int w = sys().WaitConnected(m_handle, Network_Config().connect_timeout_ms, &error);
    if (w == 1) {
        sys().SetNonBlocking(m_handle, false);
        return 0;
    }
    if (w < 0) {
        if (error != 0) ConsolePrintf("Socket(%d): Connection to %s failed (%u)\n", m_id, host, unsigned(error));
        else ConsolePrintf("Socket(%d): Connection to %s failed (unknown error)\n", m_id, host);
    } else {
        ConsolePrintf("Socket(%d): Connection to %s failed (timeout)\n", m_id, host);
    }
    CloseHandle();
    return -1;
}

int qjSocket::CheckConnected()
{
    if (m_handle == ps::k_invalid_handle) {
        ConsolePrintf("Socket(%d): Connection failed (unknown error)\n", m_id);
        return -1;
    }
    int32_t error = 0;
    const int w = sys().WaitConnected(m_handle, 0, &error);
    if (w >= 0) return w;
    if (error != 0) ConsolePrintf("Socket(%d): Connection failed (%u)\n", m_id, unsigned(error));
    else ConsolePrintf("Socket(%d): Connection failed (unknown error)\n", m_id);
    return -1;
}

int64_t qjSocket::BytesAvailable()
{
    return m_handle == ps::k_invalid_handle ? 0 : sys().BytesAvailable(m_handle);
}

int64_t qjSocket::Read(uint8_t* buffer, int64_t size)
{
    if (m_handle == ps::k_invalid_handle || size <= 0) return -1;
    return sys().Receive(m_handle, buffer, size_t(size));
}

int64_t qjSocket::ReceiveFrom(uint8_t* buffer, int64_t size, std::string* address_text, int32_t* port)
{
    if (m_handle == ps::k_invalid_handle) return -1;
    ps::Address from;
    const int64_t r = sys().ReceiveFrom(m_handle, buffer, size_t(size), &from);
    if (r < 0) return r;
    *address_text = SocketAddress_ToText(from);
    *port = from.port;
    return r;
}

int64_t qjSocket::Write(const void* data, int64_t length)
{
    if (m_handle == ps::k_invalid_handle || length < 0) return -1;
    // A blocking socket waits at most the send time-out; a non-blocking one may take part of the
    // bytes, so the rest is pushed until it goes or the time-out passes.
    const uint8_t* p = static_cast<const uint8_t*>(data);
    int64_t done = 0;
    const int64_t deadline = Timing_MonotonicMicros() + int64_t(m_send_timeout > 0 ? m_send_timeout : 120) * 1000;
    while (done < length) {
        const int64_t r = sys().Send(m_handle, p + done, size_t(length - done));
        if (r > 0) {
            done += r;
            continue;
        }
        const int32_t e = sys().LastError();
        if (r < 0 && e != ps::k_err_would_block) return done > 0 ? done : -1;
        if (Timing_MonotonicMicros() > deadline) break;
        ps::PollEntry entry;
        entry.handle = m_handle;
        entry.want_write = true;
        sys().Poll(&entry, 1, 5);
    }
    return done > 0 || length == 0 ? done : -1;
}

void qjSocket::FillPeerAddress()
{
    if (m_handle != ps::k_invalid_handle) sys().PeerAddress(m_handle, &m_peer_address);
    m_address_text = sys().NumericText(m_peer_address).substr(0, 63);
    m_other_port = m_peer_address.port;
}

int qjSocket::SendToHost(const char* host, int32_t port, const void* data, int64_t length)
{
    ps::Address to;
    if (!Network_ResolveAddress(host, &to)) return -1;
    to.port = uint16_t(port);
    const int64_t r = sys().SendTo(m_handle, data, size_t(length), to);
    if (r < 0) {
        PrintWinsockError(sys().LastError());
        return -2;
    }
    return r < length ? -3 : 0;
}

int qjSocket::SendBroadcast(int32_t port, const void* data, int64_t length)
{
    int result = 0;
    bool send = true;
    if (!m_broadcast_set) {
        if (sys().SetBroadcast(m_handle, true) != 0) {
            ConsolePrintf("Error setting SO_BROADCAST option (%u)\n", unsigned(sys().LastError()));
            result = -1;
            send = false;
        } else {
            m_broadcast_set = true;
        }
    }
    if (send) {
        const int64_t r = sys().SendTo(m_handle, data, size_t(length), ps::Address::V4(255, 255, 255, 255, uint16_t(port)));
        if (r < 0) {
            ConsolePrintf("Error sending broadcast message to 255.255.255.255:%d (%u)\n", port, unsigned(sys().LastError()));
            result = -2;
        } else {
            result = r < length ? -3 : 0;
        }
    }
    if (m_multicast) {
        for (uint32_t i : Network_GetAdapterSet()) {
            if (sys().SendTo(m_handle, data, size_t(length), ps::Address::AllNodes(i, uint16_t(port))) < 0) {
                ConsolePrintf("Failed to send multicast message to [FF02::1%%%u]:%d: (%u)\n", i, port,
                              unsigned(sys().LastError()));
                result = -2;
            }
        }
    }
    return result;
}

void qjSocket::SetMulticast(bool on)
{
    m_multicast = on;
    if (m_kind != 1) return;
    UpdateMulticastGroups(on ? Network_GetAdapterSet() : std::vector<uint32_t>{});
}

void qjSocket::UpdateMulticastGroups(const std::vector<uint32_t>& wanted)
{
    for (auto it = m_joined.begin(); it != m_joined.end();) {
        bool keep = false;
        for (uint32_t w : wanted) keep = keep || w == *it;
        if (keep) {
            ++it;
            continue;
        }
        if (sys().JoinAllNodes(m_handle, *it, false) != 0)
            ConsolePrintf("[Socket %d] Failed to leave multicast group FF02::1%%%u (error code %u)\n", m_id, *it,
                          unsigned(sys().LastError()));
        it = m_joined.erase(it);
    }
    for (uint32_t w : wanted) {
        if (m_joined.count(w) != 0) continue;
        if (sys().JoinAllNodes(m_handle, w, true) == 0) m_joined.insert(w);
        else
            ConsolePrintf("[Socket %d] Failed to join multicast group FF02::1%%%u (error code %u)\n", m_id, w,
                          unsigned(sys().LastError()));
    }
}

bool Network_ResolveAddress(const char* host, ps::Address* out)
{
    if (host == nullptr) return false;
    if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
    std::vector<ps::Address> all;
    if (!sys().Resolve(host, &all)) return false;
    const ps::Address* v4 = nullptr;
    const ps::Address* v6 = nullptr;
    for (const ps::Address& a : all) {
        if (a.IsV4Mapped()) v4 = &a;
        else v6 = &a;
    }
    const ps::Address* pick = v4 != nullptr ? v4 : v6;
    if (pick == nullptr) return false;
    *out = *pick;
    out->port = 0;
    return true;
}

std::string Network_ResolveToText(const char* host)
{
    ps::Address a;
    if (!Network_ResolveAddress(host, &a)) return "";
    return SocketAddress_ToText(a).substr(0, 64);
}

std::string SocketAddress_ToText(const ps::Address& address)
{
    std::string text = sys().NumericText(address);
    if (!text.empty() && !address.IsV4Mapped() && address.IsLinkLocal() && text.find('%') == std::string::npos)
        text += "%" + std::to_string(address.scope);
    return text;
}

int Network_InitWinsock()
{
    if (g_started) return 0;
    g_started = true;
    std::string error;
    if (!sys().Start(&error)) ConsolePrintf("Error: Cant init winsock\n");
    return 0;
}

bool Network_Started() { return g_started; }

void Network_OnInterfaceChange() { g_adapters_changed.store(true); }

bool Network_RefreshAdapters()
{
    if (!g_adapters_changed.exchange(false)) return false;
    g_adapter_set = sys().LinkLocalInterfaces();
    return true;
}

const std::vector<uint32_t>& Network_GetAdapterSet() { return g_adapter_set; }

void PrintWinsockError(int32_t error)
{
    struct Row {
        int32_t code;
        const char* text;
    };
    static const Row rows[] = {
        {10004, "Error (WSAEINTR): interrupted system call\n"},
        {10009, "Error (WSAEBADF): bad file number\n"},
        {10013, "Error (WSAEACCES): permission denied\n"},
        {10014, "Error (WSAEFAULT): bad address\n"},
        {10022, "Error (WSAEINVAL): invalid argument\n"},
        {10024, "Error (WSAEMFILE): too many open files\n"},
        {10035, "Error (WSAEWOULDBLOCK): operation would block\n"},
        {10036, "Error (WSAEINPROGRESS): operation now in progress\n"},
        {10037, "Error (WSAEALREADY): operation already in progress\n"},
        {10038, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
        {10039, "Error (WSAEDESTADDRREQ): destination address required\n"},
        {10040, "Error (WSAEMSGSIZE): message too long\n"},
        {10041, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
        {10042, "Error (WSAENOPROTOOPT): bad protocol option\n"},
        {10043, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
        {10045, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
        {10060, "Error (WSAETIMEDOUT): Connection timed out.\n"},
        {10061, "Error (WSAECONNREFUSED): Connection refused.\n"},
        {10108, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"},
    };
    for (const Row& r : rows) {
        if (r.code == error) {
            ConsolePrintf("%s", r.text);
            return;
        }
    }
}
