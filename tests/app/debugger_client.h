// A debugger written for the app tests: one TCP connection to a runner started with
// "-debugserver", the connection handshake, requests with their 16-byte header, whole replies,
// and a cursor over a reply's fields.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/debugger/reply_cursor.h"

namespace debugger_client {

// A debugger over one TCP connection.
class Client {
public:
    ~Client()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool connect_to(int port)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
            ::close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void close_now()
    {
        ::close(m_fd);
        m_fd = -1;
    }
    bool read_exact(void* p, size_t n, int ms = 5000)
    {
        auto* b = static_cast<uint8_t*>(p);
        size_t got = 0;
        while (got < n) {
            pollfd f{m_fd, POLLIN, 0};
            if (::poll(&f, 1, ms) <= 0) return false;
            const ssize_t r = ::recv(m_fd, b + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }
    bool handshake()
    {
        uint8_t greeting[18];
        if (!read_exact(greeting, 18)) return false;
        const uint32_t answer[4] = {0x4b4e4c31u, 0x0ca11ab1u, 16, 0};
        send_raw(answer, 16);
        uint8_t confirm[12];
        return read_exact(confirm, 12);
    }
    void send_raw(const void* p, size_t n) { ASSERT_EQ(::send(m_fd, p, n, 0), ssize_t(n)); }
    // A request: the header {tag, 44, total, command} and the fields.
    void request(uint32_t command, const std::vector<uint8_t>& fields = {})
    {
        std::vector<uint8_t> p(16);
        const uint32_t head[4] = {0xBE11C0DEu, 44, uint32_t(16 + fields.size()), command};
        std::memcpy(p.data(), head, 16);
        p.insert(p.end(), fields.begin(), fields.end());
        send_raw(p.data(), p.size());
    }
    // A reply: the whole of it, header included; empty when none came in time.
    std::vector<uint8_t> reply(int ms = 5000)
    {
        uint32_t head[2];
        if (!read_exact(head, 8, ms)) return {};
        std::vector<uint8_t> r(head[1]);
        if (r.size() < 8) return {};
        std::memcpy(r.data(), head, 8);
        if (!read_exact(r.data() + 8, r.size() - 8)) return {};
        return r;
    }

private:
    int m_fd = -1;
};

struct Fields {
    std::vector<uint8_t> b;
    Fields& u32(uint32_t v) { return put(&v, 4); }
    Fields& u64(uint64_t v) { return put(&v, 8); }
    Fields& put(const void* p, size_t n)
    {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
};

struct Cursor : debugtest::ReplyCursor {
    void value()
    {
        const uint32_t kind = u32();
        switch (kind & 0xFFFFFF) {
        case 0: case 13: case 2: case 3: case 10: case 15: at += 8; break;
        case 1: text(); break;
        case 6: at += 12; break;
        case 7: at += 4; break;
        default: break;
        }
    }
};

// Variable names by id, as the game-data packet lists them.
inline std::map<int32_t, std::string>& Names()
{
    static std::map<int32_t, std::string> names;
    return names;
}

// The instance record of command 7: 80 fixed fields, sequence_instance, then the variables.
inline std::map<std::string, double> instance_variables(const std::vector<uint8_t>& reply, uint32_t* id)
{
    std::map<std::string, double> vars;
    Cursor c{reply, 12};
    if (c.u32() != 1) return vars;
    *id = c.u32();
    if (c.u32() != 1) return vars;
    c.at += 4 * 80;  // fields 1-80 (id included), all 4 bytes wide
    c.value();       // sequence_instance
    const uint32_t n = c.u32();
    for (uint32_t i = 0; i < n; ++i) {
        std::string name;
        const int32_t var = int32_t(c.u32());
        if (var == -1) name = c.text();
        else name = Names()[var];
        const uint32_t kind = c.u32() & 0xFFFFFF;
        if (kind == 0 || kind == 13) vars[name] = c.f64();
        else if (kind == 10) vars[name] = double(int64_t(c.u64()));
        else if (kind == 15) vars[name] = double(int32_t(c.u64()));  // a reference: its index
        else if (kind == 7) vars[name] = c.s32();
        else c.at -= 4, c.value();
    }
    return vars;
}

// Writes the manifest into dir and builds its data file there with datapack; the data file's
// path, or empty when datapack failed.
inline std::filesystem::path build_game(const std::filesystem::path& dir, const char* manifest_text)
{
    std::filesystem::create_directories(dir);
    const std::filesystem::path manifest = dir / "manifest.json", data = dir / "game.win";
    std::ofstream(manifest) << manifest_text;
    const std::string build =
        std::string("\"") + KILNARY_DATAPACK_EXE + "\" build \"" + manifest.string() + "\" \"" + data.string() + "\"";
    return std::system(build.c_str()) == 0 ? data : std::filesystem::path();
}

// A loopback port nobody listens on right now, for the game to listen on. It is taken below the
// kernel's range for outgoing connections: a port from that range can be handed to another
// test's client socket between this check and the game's own bind, which then fails, and the
// game never listens (this was seen with every test of a run sharing the machine).
inline bool port_is_free(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return bound;
}

inline int free_port()
{
    // Each process starts from its own place in the range, so tests run side by side rarely try
    // the same ports.
    constexpr int k_first = 20000, k_count = 12000;
    static int next = int(::getpid() * 7919 % k_count);
    for (int tries = 0; tries < k_count; ++tries) {
        const int port = k_first + next;
        next = (next + 1) % k_count;
        if (port_is_free(port)) return port;
    }
    // Every port there in use: let the kernel choose one.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace debugger_client
