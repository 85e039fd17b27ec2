// A peer written in Python (tests/support/peers/) run in a process of its own for a test: its
// standard output is read line by line (a server says its port on its first line), and it is
// stopped by its process id when the test is done with it.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace python_peer {

class Peer {
public:
    // Runs "python3 <peers folder>/<script> args...".
    Peer(const std::string& script, const std::vector<std::string>& args)
    {
        int out[2];
        if (::pipe(out) != 0) return;
        std::vector<std::string> argv_text = {"python3", std::string(KILNARY_PEERS_DIR) + "/" + script};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execvp("python3", argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }
    ~Peer()
    {
        Stop();
        if (m_out >= 0) ::close(m_out);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // The next line the peer printed (without its line feed); empty when none came in time (0:
    // only what is there now) or the peer ended.
    std::string Line(int timeout_ms = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const size_t cut = m_pending.find('\n');
            if (cut != std::string::npos) {
                std::string line = m_pending.substr(0, cut);
                m_pending.erase(0, cut + 1);
                return line;
            }
            if (m_out < 0) return "";
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            const int wait = left.count() > 0 ? int(left.count()) : 0;
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, wait) <= 0) {
                if (wait == 0) return "";
                continue;
            }
            char chunk[256];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0) return "";
            m_pending.append(chunk, size_t(n));
        }
    }
    // The number after "port " on the peer's first line (0 when it said nothing of the kind).
    // A loaded machine (the sanitizer run beside other builds) can take seconds to start
    // Python, so the first line is waited for longer than later ones.
    int Port()
    {
        const std::string line = Line(60000);
        return line.rfind("port ", 0) == 0 ? std::stoi(line.substr(5)) : 0;
    }
    // Stops the peer (by its process id) and reaps it.
    void Stop()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
};

}  // namespace python_peer
