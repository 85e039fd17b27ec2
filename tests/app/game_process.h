// Runs a game runner as a player runs it, in a process and a scratch folder of its own, and
// reads its consoles back (the app tests of game runners).
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace game_process {
namespace fs = std::filesystem;

// How many times slower than a plain build this one runs a game: wall-clock bounds that are
// there to catch a hang or a lost message are stretched by it, so a correct sanitizer build on
// a loaded machine does not fail them. Checks of how soon something happens are better made in
// the game's own frames, which no build stretches.
constexpr int k_sanitizer_slowdown =
#if defined(__SANITIZE_THREAD__)
    10;
#elif defined(__SANITIZE_ADDRESS__)
    4;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    10;
#elif __has_feature(address_sanitizer)
    4;
#else
    1;
#endif
#else
    1;
#endif

inline std::string read_text(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline int count_of(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

// Whether the texts appear in text in this order.
inline bool in_order(const std::string& text, const std::vector<std::string>& parts)
{
    size_t at = 0;
    for (const std::string& p : parts) {
        at = text.find(p, at);
        if (at == std::string::npos) return false;
        at += p.size();
    }
    return true;
}

// One runner in a scratch folder of its own, its consoles in out.txt (main, "-output") and
// dbg.txt (debug, "-debugoutput"). A runner still going when the test ends is stopped by its
// process id. It sees the display only when asked (with_display): otherwise it runs in its
// headless window, so runners of other tests never take the keyboard focus from a display test.
class GameProcess {
public:
    GameProcess(const std::string& exe, const std::vector<std::string>& args, bool with_display = false)
        : m_dir(fs::temp_directory_path() /
                ("kilnary_runner_" + std::to_string(::getpid()) + "_" + std::to_string(++s_count)))
    {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        std::vector<std::string> argv_text = {exe, "-output", "out.txt", "-debugoutput", "dbg.txt"};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (!with_display && (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)) continue;
            env_text.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string dir = m_dir.string();
        const std::string stdio = (m_dir / "stdio.txt").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only calls that are safe between fork and exec.
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            int fd = ::open(stdio.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~GameProcess()
    {
        stop();
        fs::remove_all(m_dir);
    }

    // Waits until the runner ends, or until done() holds for its main console (then stops
    // it); false when neither happens within two minutes.
    bool wait(const std::function<bool(const std::string&)>& done = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            }
            if (done && done(out())) {
                stop();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    int exit_code() const { return m_exit_code; }
    // Sends a signal to the runner while it runs.
    void send(int sig) const
    {
        if (m_pid > 0) ::kill(m_pid, sig);
    }
    std::string out() const { return read_text(m_dir / "out.txt"); }
    std::string dbg() const { return read_text(m_dir / "dbg.txt"); }
    std::string stdio() const { return read_text(m_dir / "stdio.txt"); }

private:
    void stop()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    static inline int s_count = 0;
    fs::path m_dir;
    pid_t m_pid = -1;
    int m_exit_code = -1;
};

// The first line an xdotool command prints, without its line break; "ok" when it succeeds
// without printing, empty on failure.
inline std::string xdotool(const std::string& args)
{
    const std::string command = "xdotool " + args + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    char line[256] = {};
    const bool got = std::fgets(line, sizeof(line), pipe) != nullptr;
    const int status = ::pclose(pipe);
    if (status != 0 && !got) return "";
    std::string out = got ? line : "ok";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Waits until the main console holds text, at most ms milliseconds (ten seconds by default),
// stretched by the sanitizer slowdown: the bound is there to catch a runner that never gets
// there, and a sanitizer build on a loaded machine starts a big game slowly.
inline bool wait_for(const GameProcess& game, const std::string& text, int ms = 10000)
{
    ms *= k_sanitizer_slowdown;
    for (int waited = 0; waited < ms; waited += 20) {
        if (game.out().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return game.out().find(text) != std::string::npos;
}

inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The id of the runner's visible window, found by its class (the runner's name); empty when
// none shows within five seconds.
inline std::string find_window(const std::string& runner_name)
{
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
        window = xdotool("search --onlyvisible --classname " + runner_name);
        if (window.empty()) pause_ms(50);
    }
    return window;
}

} // namespace game_process
