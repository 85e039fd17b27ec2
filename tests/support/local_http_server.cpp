// The test HTTP server: one thread accepting, one per connection.
#include "tests/support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace testhttp {

std::string Response(int status, const std::string& body, const std::vector<std::string>& headers, bool with_length)
{
    std::string out = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Status") + "\r\n";
    for (const std::string& h : headers) out += h + "\r\n";
    if (with_length) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}

LocalServer::LocalServer(Handler handler) : m_handler(std::move(handler))
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return;
    }
    m_listen = fd;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
}

LocalServer::~LocalServer()
{
    m_stop.store(true);
    if (m_acceptor.joinable()) m_acceptor.join();
    for (std::thread& t : m_workers) t.join();
    if (m_listen >= 0) ::close(m_listen);
}

std::string LocalServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<Received> LocalServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void LocalServer::Accept()
{
    while (!m_stop.load()) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++m_connections;
        m_workers.emplace_back([this, fd] { Serve(fd); });
    }
}

namespace {

// Appends one more piece of what the peer sends; false when it stops or 5 s pass without a byte.
bool read_more(int fd, std::string& data)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    data.append(chunk, size_t(n));
    return true;
}

}  // namespace

void LocalServer::Serve(int fd)
{
    std::string data;
    size_t head_end;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos)
        if (!read_more(fd, data)) {
            ::close(fd);
            return;
        }
    Received r;
    r.raw_head = data.substr(0, head_end);
    const size_t line_end = r.raw_head.find("\r\n");
    const std::string request_line = r.raw_head.substr(0, line_end);
    const size_t sp1 = request_line.find(' ');
    const size_t sp2 = request_line.find(' ', sp1 + 1);
    r.method = request_line.substr(0, sp1);
    r.path = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t at = line_end == std::string::npos ? r.raw_head.size() : line_end + 2;
    size_t length = 0;
    while (at < r.raw_head.size()) {
        size_t end = r.raw_head.find("\r\n", at);
        if (end == std::string::npos) end = r.raw_head.size();
        const std::string line = r.raw_head.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            const std::string name = line.substr(0, colon);
            r.headers[name] = value;
            if (strcasecmp(name.c_str(), "Content-Length") == 0) length = std::strtoul(value.c_str(), nullptr, 10);
        }
        at = end + 2;
    }
    data.erase(0, head_end + 4);
    while (data.size() < length && read_more(fd, data)) {
    }
    r.body = data.substr(0, length);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(r);
    }
    const std::string reply = m_handler(r);
    size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace testhttp
