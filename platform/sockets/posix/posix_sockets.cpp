// Sockets over the POSIX calls: every socket is AF_INET6 with IPV6_V6ONLY off, sends pass
// MSG_NOSIGNAL so a closed peer never raises SIGPIPE, waits use poll() (no descriptor limit).
#include "platform/sockets/posix/posix_sockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform::sockets {

std::unique_ptr<TlsStream> Posix_StartTls(int fd, const char* host, std::string* error);

namespace {

thread_local int32_t t_last_error = 0;

int32_t map_errno(int e)
{
    switch (e) {
    case 0: return k_err_none;
    case EINTR: return k_err_interrupted;
    case EBADF: return k_err_bad_handle;
    case EACCES: case EPERM: return k_err_access;
    case EFAULT: return k_err_fault;
    case EINVAL: return k_err_invalid;
    case EMFILE: case ENFILE: return k_err_too_many_files;
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EWOULDBLOCK: return k_err_would_block;
    case EINPROGRESS: return k_err_in_progress;
    case EALREADY: return k_err_already;
    case ENOTSOCK: return k_err_not_socket;
    case EDESTADDRREQ: return k_err_destination_required;
    case EMSGSIZE: return k_err_message_size;
    case EPROTOTYPE: return k_err_wrong_protocol;
    case ENOPROTOOPT: return k_err_no_option;
    case EPROTONOSUPPORT: return k_err_no_protocol;
    case EOPNOTSUPP: return k_err_not_supported;
    case EADDRINUSE: return k_err_address_in_use;
    case EADDRNOTAVAIL: return k_err_address_unavailable;
    case ENETDOWN: return k_err_network_down;
    case ENETUNREACH: return k_err_network_unreachable;
    case ECONNRESET: case EPIPE: return k_err_connection_reset;
    case ENOTCONN: return k_err_not_connected;
    case ETIMEDOUT: return k_err_timed_out;
    case ECONNREFUSED: return k_err_refused;
    case EHOSTUNREACH: return k_err_host_unreachable;
    default: return k_err_other;
    }
}

int fail()
{
    t_last_error = map_errno(errno);
    return -1;
}

int result(int r) { return r < 0 ? fail() : r; }

sockaddr_in6 to_system(const Address& a)
{
    sockaddr_in6 s{};
    s.sin6_family = AF_INET6;
    std::memcpy(&s.sin6_addr, a.ip, 16);
    s.sin6_port = htons(a.port);
    s.sin6_scope_id = a.scope;
    return s;
}

bool from_system(const sockaddr* s, Address* out)
{
    Address a;
    if (s->sa_family == AF_INET6) {
        const auto* s6 = reinterpret_cast<const sockaddr_in6*>(s);
        std::memcpy(a.ip, &s6->sin6_addr, 16);
        a.port = ntohs(s6->sin6_port);
        a.scope = s6->sin6_scope_id;
    } else if (s->sa_family == AF_INET) {
        const auto* s4 = reinterpret_cast<const sockaddr_in*>(s);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&s4->sin_addr);
        a = Address::V4(b[0], b[1], b[2], b[3], ntohs(s4->sin_port));
    } else {
        return false;
    }
    *out = a;
    return true;
}

int set_int(Handle h, int level, int name, int value)
{
    return result(::setsockopt(int(h), level, name, &value, sizeof value));
}

int set_timeout(Handle h, int name, int milliseconds)
{
    timeval tv{};
    if (milliseconds > 0) {
        tv.tv_sec = milliseconds / 1000;
        tv.tv_usec = (milliseconds % 1000) * 1000;
    }
    return result(::setsockopt(int(h), SOL_SOCKET, name, &tv, sizeof tv));
}

class PosixSocketsImpl final : public ISockets {
public:
    bool Start(std::string*) override { return true; }
    const char* Name() const override { return "posix"; }

    Handle Create(bool stream) override
    {
        const int fd = ::socket(AF_INET6, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC,
                                stream ? IPPROTO_TCP : IPPROTO_UDP);
        if (fd < 0) {
            fail();
            return k_invalid_handle;
        }
        return fd;
    }
    int Close(Handle h) override { return result(::close(int(h))); }
    int SetNoDelay(Handle h, bool on) override { return set_int(h, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }
    int SetLinger(Handle h, bool on, int seconds) override
    {
        linger l{};
        l.l_onoff = on ? 1 : 0;
        l.l_linger = seconds;
        return result(::setsockopt(int(h), SOL_SOCKET, SO_LINGER, &l, sizeof l));
    }
    int SetV6Only(Handle h, bool on) override { return set_int(h, IPPROTO_IPV6, IPV6_V6ONLY, on ? 1 : 0); }
    int SetReuseAddress(Handle h, bool on) override { return set_int(h, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }
    int SetBroadcast(Handle h, bool on) override { return set_int(h, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }
    int SetNonBlocking(Handle h, bool on) override
    {
        const int flags = ::fcntl(int(h), F_GETFL);
        if (flags < 0) return fail();
        return result(::fcntl(int(h), F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)));
    }
    int SetReceiveTimeout(Handle h, int ms) override { return set_timeout(h, SO_RCVTIMEO, ms); }
    int SetSendTimeout(Handle h, int ms) override { return set_timeout(h, SO_SNDTIMEO, ms); }
    int JoinAllNodes(Handle h, uint32_t interface_index, bool join) override
    {
        ipv6_mreq m{};
        const Address group = Address::AllNodes(0, 0);
        std::memcpy(&m.ipv6mr_multiaddr, group.ip, 16);
        m.ipv6mr_interface = interface_index;
        return result(::setsockopt(int(h), IPPROTO_IPV6, join ? IPV6_JOIN_GROUP : IPV6_LEAVE_GROUP, &m, sizeof m));
    }

    int Bind(Handle h, const Address& address) override
    {
        const sockaddr_in6 s = to_system(address);
        return result(::bind(int(h), reinterpret_cast<const sockaddr*>(&s), sizeof s));
    }
    int Listen(Handle h, int backlog) override { return result(::listen(int(h), backlog)); }
    Handle Accept(Handle h, Address* peer) override
    {
        sockaddr_storage s{};
        socklen_t length = sizeof s;
        const int fd = ::accept4(int(h), reinterpret_cast<sockaddr*>(&s), &length, SOCK_CLOEXEC);
        if (fd < 0) {
            fail();
            return k_invalid_handle;
        }
        if (peer != nullptr && !from_system(reinterpret_cast<sockaddr*>(&s), peer)) *peer = Address{};
        return fd;
    }
    int Connect(Handle h, const Address& address) override
    {
        const sockaddr_in6 s = to_system(address);
        return result(::connect(int(h), reinterpret_cast<const sockaddr*>(&s), sizeof s));
    }
    int WaitConnected(Handle h, int milliseconds, int32_t* error) override
    {
        pollfd p{int(h), POLLOUT, 0};
        int r;
        do {
            r = ::poll(&p, 1, milliseconds);
        } while (r < 0 && errno == EINTR);
        if (r < 0) {
            if (error != nullptr) *error = map_errno(errno);
            return -1;
        }
        if (r == 0) return 0;
        int pending = 0;
        socklen_t length = sizeof pending;
        if (::getsockopt(int(h), SOL_SOCKET, SO_ERROR, &pending, &length) < 0) {
            if (error != nullptr) *error = 0;
            return -1;
        }
        if (pending != 0 || (p.revents & (POLLERR | POLLHUP)) != 0) {
            if (error != nullptr) *error = pending != 0 ? map_errno(pending) : k_err_connection_reset;
            return -1;
        }
        return 1;
    }
    bool PeerAddress(Handle h, Address* peer) override
    {
        sockaddr_storage s{};
        socklen_t length = sizeof s;
        if (::getpeername(int(h), reinterpret_cast<sockaddr*>(&s), &length) < 0) return fail(), false;
        return from_system(reinterpret_cast<sockaddr*>(&s), peer);
    }
    bool LocalAddress(Handle h, Address* local) override
    {
        sockaddr_storage s{};
        socklen_t length = sizeof s;
        if (::getsockname(int(h), reinterpret_cast<sockaddr*>(&s), &length) < 0) return fail(), false;
        return from_system(reinterpret_cast<sockaddr*>(&s), local);
    }

    int64_t BytesAvailable(Handle h) override
    {
        int n = 0;
        if (::ioctl(int(h), FIONREAD, &n) < 0) return 0;
        return n;
    }
    int64_t Receive(Handle h, void* bytes, size_t count) override
    {
        const ssize_t r = ::recv(int(h), bytes, count, 0);
        return r < 0 ? fail() : r;
    }
    int64_t Send(Handle h, const void* bytes, size_t count) override
    {
        const ssize_t r = ::send(int(h), bytes, count, MSG_NOSIGNAL);
        return r < 0 ? fail() : r;
    }
    int64_t ReceiveFrom(Handle h, void* bytes, size_t count, Address* from) override
    {
        sockaddr_storage s{};
        socklen_t length = sizeof s;
        const ssize_t r = ::recvfrom(int(h), bytes, count, 0, reinterpret_cast<sockaddr*>(&s), &length);
        if (r < 0) return fail();
        if (from != nullptr && !from_system(reinterpret_cast<sockaddr*>(&s), from)) *from = Address{};
        return r;
    }
    int64_t SendTo(Handle h, const void* bytes, size_t count, const Address& to) override
    {
        const sockaddr_in6 s = to_system(to);
        const ssize_t r = ::sendto(int(h), bytes, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&s), sizeof s);
        return r < 0 ? fail() : r;
    }
    int Poll(PollEntry* entries, size_t count, int milliseconds) override
    {
        std::vector<pollfd> fds(count);
        for (size_t i = 0; i < count; ++i) {
            fds[i].fd = int(entries[i].handle);
            fds[i].events = short((entries[i].want_read ? POLLIN : 0) | (entries[i].want_write ? POLLOUT : 0));
        }
        int r;
        do {
            r = ::poll(fds.data(), fds.size(), milliseconds);
        } while (r < 0 && errno == EINTR);
        if (r < 0) return fail();
        for (size_t i = 0; i < count; ++i) {
            entries[i].readable = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && entries[i].want_read;
            entries[i].writable = (fds[i].revents & POLLOUT) != 0;
            entries[i].failed = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        }
        return r;
    }

    bool Resolve(const char* host, std::vector<Address>* out) override
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_flags = AI_ALL | AI_ADDRCONFIG;
        addrinfo* list = nullptr;
        if (::getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) {
            t_last_error = k_err_service_not_found;
            return false;
        }
        for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
            Address address;
            if (a->ai_addr != nullptr && from_system(a->ai_addr, &address)) out->push_back(address);
        }
        ::freeaddrinfo(list);
        return !out->empty();
    }
    std::string NumericText(const Address& address) override
    {
        char text[INET6_ADDRSTRLEN] = {};
        if (address.IsV4Mapped()) {
            if (::inet_ntop(AF_INET, address.ip + 12, text, sizeof text) == nullptr) return "";
        } else if (::inet_ntop(AF_INET6, address.ip, text, sizeof text) == nullptr) {
            return "";
        }
        return text;
    }
    std::vector<uint32_t> LinkLocalInterfaces() override
    {
        std::vector<uint32_t> out;
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0) return out;
        for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
            if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET6) continue;
            Address a;
            if (!from_system(i->ifa_addr, &a) || !a.IsLinkLocal()) continue;
            const uint32_t index = ::if_nametoindex(i->ifa_name);
            if (index != 0 && std::find(out.begin(), out.end(), index) == out.end()) out.push_back(index);
        }
        ::freeifaddrs(list);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<TlsStream> StartTls(Handle h, const char* host, std::string* error) override
    {
        return Posix_StartTls(int(h), host, error);
    }

    int32_t LastError() override { return t_last_error; }
};

}  // namespace

ISockets& PosixSockets()
{
    static PosixSocketsImpl sockets;
    return sockets;
}

}  // namespace platform::sockets
