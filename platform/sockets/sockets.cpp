// The installed socket back end, the address helpers and the null back end (no network).
#include "platform/sockets/sockets.h"

#include <atomic>
#include <cstring>

namespace platform::sockets {

bool Address::IsV4Mapped() const
{
    static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(ip, prefix, 12) == 0;
}

bool Address::IsLinkLocal() const { return ip[0] == 0xfe && (ip[1] & 0xc0) == 0x80; }

Address Address::V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port)
{
    Address out;
    out.ip[10] = 0xff;
    out.ip[11] = 0xff;
    out.ip[12] = a;
    out.ip[13] = b;
    out.ip[14] = c;
    out.ip[15] = d;
    out.port = port;
    return out;
}

Address Address::Any(uint16_t port)
{
    Address out;
    out.port = port;
    return out;
}

Address Address::AllNodes(uint32_t scope, uint16_t port)
{
    Address out;
    out.ip[0] = 0xff;
    out.ip[1] = 0x02;
    out.ip[15] = 1;
    out.scope = scope;
    out.port = port;
    return out;
}

namespace {

std::atomic<ISockets*> g_sockets{nullptr};

class NullSocketsImpl final : public ISockets {
public:
    bool Start(std::string* error) override
    {
        if (error != nullptr) *error = "no socket back end is installed";
        return false;
    }
    const char* Name() const override { return "null"; }
    Handle Create(bool) override { return k_invalid_handle; }
    int Close(Handle) override { return -1; }
    int SetNoDelay(Handle, bool) override { return -1; }
    int SetLinger(Handle, bool, int) override { return -1; }
    int SetV6Only(Handle, bool) override { return -1; }
    int SetReuseAddress(Handle, bool) override { return -1; }
    int SetBroadcast(Handle, bool) override { return -1; }
    int SetNonBlocking(Handle, bool) override { return -1; }
    int SetReceiveTimeout(Handle, int) override { return -1; }
    int SetSendTimeout(Handle, int) override { return -1; }
    int JoinAllNodes(Handle, uint32_t, bool) override { return -1; }
    int Bind(Handle, const Address&) override { return -1; }
    int Listen(Handle, int) override { return -1; }
    Handle Accept(Handle, Address*) override { return k_invalid_handle; }
    int Connect(Handle, const Address&) override { return -1; }
    int WaitConnected(Handle, int, int32_t* error) override
    {
        if (error != nullptr) *error = k_err_network_down;
        return -1;
    }
    bool PeerAddress(Handle, Address*) override { return false; }
    bool LocalAddress(Handle, Address*) override { return false; }
    int64_t BytesAvailable(Handle) override { return 0; }
    int64_t Receive(Handle, void*, size_t) override { return -1; }
    int64_t Send(Handle, const void*, size_t) override { return -1; }
    int64_t ReceiveFrom(Handle, void*, size_t, Address*) override { return -1; }
    int64_t SendTo(Handle, const void*, size_t, const Address&) override { return -1; }
    int Poll(PollEntry*, size_t, int) override { return -1; }
    bool Resolve(const char*, std::vector<Address>*) override { return false; }
    std::string NumericText(const Address&) override { return ""; }
    std::vector<uint32_t> LinkLocalInterfaces() override { return {}; }
    std::unique_ptr<TlsStream> StartTls(Handle, const char*, std::string* error) override
    {
        if (error != nullptr) *error = "no socket back end is installed";
        return nullptr;
    }
    int32_t LastError() override { return k_err_network_down; }
};

}  // namespace

ISockets& Sockets()
{
    ISockets* s = g_sockets.load(std::memory_order_acquire);
    return s != nullptr ? *s : NullSockets();
}

void SetSockets(ISockets* sockets) { g_sockets.store(sockets, std::memory_order_release); }

ISockets& NullSockets()
{
    static NullSocketsImpl sockets;
    return sockets;
}

}  // namespace platform::sockets
