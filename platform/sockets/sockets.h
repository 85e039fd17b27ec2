// Platform sockets: IPv6 stream and datagram sockets (dual-stack, so IPv4 peers appear as
// ::ffff:a.b.c.d), name resolution, the link-local interface list and TLS client streams.
// Handles and addresses are engine types; only the back ends see the system's socket and TLS
// headers. Calls never block unless a time-out is given; failures answer a negative value and
// leave their error number for LastError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::sockets {

using Handle = int64_t;
constexpr Handle k_invalid_handle = -1;

// Error numbers, kept in the classic socket numbering so that messages read the same on
// every system (the back end maps its own codes onto these).
enum ErrorCode : int32_t {
    k_err_none = 0,
    k_err_interrupted = 10004,
    k_err_bad_handle = 10009,
    k_err_access = 10013,
    k_err_fault = 10014,
    k_err_invalid = 10022,
    k_err_too_many_files = 10024,
    k_err_would_block = 10035,
    k_err_in_progress = 10036,
    k_err_already = 10037,
    k_err_not_socket = 10038,
    k_err_destination_required = 10039,
    k_err_message_size = 10040,
    k_err_wrong_protocol = 10041,
    k_err_no_option = 10042,
    k_err_no_protocol = 10043,
    k_err_not_supported = 10045,
    k_err_address_in_use = 10048,
    k_err_address_unavailable = 10049,
    k_err_network_down = 10050,
    k_err_network_unreachable = 10051,
    k_err_connection_reset = 10054,
    k_err_not_connected = 10057,
    k_err_timed_out = 10060,
    k_err_refused = 10061,
    k_err_host_unreachable = 10065,
    k_err_service_not_found = 10108,
    k_err_other = 10200,
};

// An IPv6 socket address. IPv4 addresses are held as mapped addresses.
struct Address {
    uint8_t ip[16] = {};
    uint16_t port = 0;    // host order
    uint32_t scope = 0;   // interface index of a link-local address
    bool IsV4Mapped() const;
    bool IsLinkLocal() const;  // fe80::/10
    static Address V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port);
    static Address Any(uint16_t port);          // ::
    static Address AllNodes(uint32_t scope, uint16_t port);  // ff02::1
};

// What Poll asks and answers for one handle.
struct PollEntry {
    Handle handle = k_invalid_handle;
    bool want_read = false;
    bool want_write = false;
    bool readable = false;
    bool writable = false;
    bool failed = false;  // error or hang-up
};

// A TLS client stream over a connected stream socket. Every call is non-blocking.
class TlsStream {
public:
    virtual ~TlsStream() = default;
    // One step of the handshake: 1 done (certificate and host name verified), 0 not yet, -1
    // failed (ErrorText says why).
    virtual int Handshake() = 0;
    // Bytes read (> 0), 0 when the peer closed, -1 when nothing waits, -2 on failure.
    virtual int64_t Read(void* bytes, size_t count) = 0;
    // Bytes written (> 0), -1 when the stream cannot take more now, -2 on failure.
    virtual int64_t Write(const void* bytes, size_t count) = 0;
    // Whether decrypted bytes wait inside the stream (a poll of the handle does not see them).
    virtual bool Pending() const = 0;
    virtual std::string ErrorText() const = 0;
};

class ISockets {
public:
    virtual ~ISockets() = default;
    // Readies the back end (once): false with the reason when there are no sockets at all.
    virtual bool Start(std::string* error) = 0;
    virtual const char* Name() const = 0;

    // A new IPv6 socket (stream: TCP, else UDP); k_invalid_handle on failure.
    virtual Handle Create(bool stream) = 0;
    virtual int Close(Handle h) = 0;
    virtual int SetNoDelay(Handle h, bool on) = 0;
    virtual int SetLinger(Handle h, bool on, int seconds) = 0;
    virtual int SetV6Only(Handle h, bool on) = 0;
    virtual int SetReuseAddress(Handle h, bool on) = 0;
    virtual int SetBroadcast(Handle h, bool on) = 0;
    virtual int SetNonBlocking(Handle h, bool on) = 0;
    virtual int SetReceiveTimeout(Handle h, int milliseconds) = 0;
    virtual int SetSendTimeout(Handle h, int milliseconds) = 0;
    // Joins (or leaves) ff02::1 on an interface.
    virtual int JoinAllNodes(Handle h, uint32_t interface_index, bool join) = 0;

    virtual int Bind(Handle h, const Address& address) = 0;
    virtual int Listen(Handle h, int backlog) = 0;
    // The accepted handle and its peer; k_invalid_handle when none waits or on failure.
    virtual Handle Accept(Handle h, Address* peer) = 0;
    // Starts or makes a connect: 0 connected, -1 with LastError (k_err_would_block or
    // k_err_in_progress while a non-blocking connect goes on).
    virtual int Connect(Handle h, const Address& address) = 0;
    // Waits at most milliseconds (0: only looks) for a connect to end: 1 connected, 0 not
    // yet, -1 failed with the socket's pending error in *error (0 when it cannot be read).
    virtual int WaitConnected(Handle h, int milliseconds, int32_t* error) = 0;
    virtual bool PeerAddress(Handle h, Address* peer) = 0;
    virtual bool LocalAddress(Handle h, Address* local) = 0;

    // Bytes waiting to be read (0 when the query fails).
    virtual int64_t BytesAvailable(Handle h) = 0;
    // One receive / send; the system result (-1 on failure). Sends never raise a signal.
    virtual int64_t Receive(Handle h, void* bytes, size_t count) = 0;
    virtual int64_t Send(Handle h, const void* bytes, size_t count) = 0;
    virtual int64_t ReceiveFrom(Handle h, void* bytes, size_t count, Address* from) = 0;
    virtual int64_t SendTo(Handle h, const void* bytes, size_t count, const Address& to) = 0;
    // Waits at most milliseconds (0: only looks) for the entries; the number ready, -1 on failure.
    virtual int Poll(PollEntry* entries, size_t count, int milliseconds) = 0;

    // Every address of a host (any family; IPv4 ones mapped), in the resolver's order. False
    // when the name does not resolve.
    virtual bool Resolve(const char* host, std::vector<Address>* out) = 0;
    // The numeric text of an address (without port): dotted for IPv4 and mapped addresses.
    virtual std::string NumericText(const Address& address) = 0;
    // Interface indexes with an IPv6 link-local unicast address, ascending, no repeats.
    virtual std::vector<uint32_t> LinkLocalInterfaces() = 0;

    // A TLS client on a connected stream socket, checking the server's certificate against the
    // system's authorities (and SSL_CERT_FILE's) and its name against host; null with the
    // reason when TLS is not available. The socket stays the caller's to close.
    virtual std::unique_ptr<TlsStream> StartTls(Handle h, const char* host, std::string* error) = 0;

    // The error number of the calling thread's last failure.
    virtual int32_t LastError() = 0;
};

// The installed back end (the null one until the app installs another).
ISockets& Sockets();
void SetSockets(ISockets* sockets);
// The null back end: cannot start; every socket call fails with k_err_network_down.
ISockets& NullSockets();

}  // namespace platform::sockets
