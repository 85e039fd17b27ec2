// A small HTTP/1.1 server on 127.0.0.1 for the HTTP tests: it answers each request with the
// bytes the test's handler returns (so a test can send any status line, header or length it
// likes), closes the connection, and keeps every request it read.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

struct Received {
    std::string method, path, body;
    std::map<std::string, std::string> headers;  // names as sent
    std::string raw_head;                        // the request line and header lines
};

// A whole response: status line, headers, blank line and body.
std::string Response(int status, const std::string& body, const std::vector<std::string>& headers = {},
                     bool with_length = true);

class LocalServer {
public:
    using Handler = std::function<std::string(const Received&)>;
    explicit LocalServer(Handler handler);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    bool ok() const { return m_listen >= 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(const std::string& path) const;
    std::vector<Received> Requests() const;
    // Connections accepted so far (a client that connected without asking counts too).
    int Connections() const { return m_connections.load(); }

private:
    void Accept();
    void Serve(int fd);

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::vector<Received> m_requests;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
};

}  // namespace testhttp
