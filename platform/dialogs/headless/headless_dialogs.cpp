// Headless dialogs: message boxes become lines on stderr, and every dialog takes its answer
// from the answers file when one is named.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>

#include "platform/dialogs/dialogs.h"

namespace platform {

namespace {

// What tells one answers file from another under the same name: a file written again (a
// tester's script putting new answers in place of the used ones) is read from its first line.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long modified_s = 0;
    long modified_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::string& name)
{
    FileIdentity id;
    struct stat st;
    if (name.empty() || ::stat(name.c_str(), &st) != 0) return id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified_s = st.st_mtim.tv_sec;
    id.modified_ns = st.st_mtim.tv_nsec;
    return id;
}

// The lines of the answers file not used yet.
class Answers {
public:
    std::optional<std::string> Next()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const char* path = std::getenv("KILNARY_DIALOG_ANSWERS");
        const std::string name = path != nullptr ? path : "";
        const FileIdentity identity = IdentityOf(name);
        if (name != m_file || !(identity == m_identity)) {
            m_file = name;
            m_identity = identity;
            m_lines.clear();
            std::ifstream in(name);
            for (std::string line; std::getline(in, line);) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                m_lines.push_back(line);
            }
        }
        // "wait MS": the player takes that long before giving the next answer.
        while (!m_lines.empty() && m_lines.front().rfind("wait ", 0) == 0) {
            const long ms = std::strtol(m_lines.front().c_str() + 5, nullptr, 10);
            m_lines.pop_front();
            if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms < 60000 ? ms : 60000));
        }
        if (m_lines.empty()) return std::nullopt;
        std::string line = m_lines.front();
        m_lines.pop_front();
        return line;
    }

private:
    std::mutex m_mutex;
    std::string m_file;
    FileIdentity m_identity;
    std::deque<std::string> m_lines;
};

Answers& answers()
{
    static Answers a;
    return a;
}

// "word rest": the rest when the line starts with word and a blank (or is the word alone).
std::optional<std::string> after(const std::string& line, const char* word)
{
    const std::string w = word;
    if (line == w) return std::string();
    if (line.compare(0, w.size() + 1, w + " ") == 0) return line.substr(w.size() + 1);
    return std::nullopt;
}

class HeadlessDialogsImpl final : public IDialogs {
public:
    MessageBoxButton ShowMessage(const char* title, const char* text) override
    {
        std::fprintf(stderr, "[%s] %s\n", title ? title : "", text ? text : "");
        answers().Next();
        return MessageBoxButton::Ok;
    }
    MessageBoxButton AskYesNo(const char* title, const char* text) override
    {
        const std::optional<std::string> line = answers().Next();
        const bool no = line && (*line == "no" || *line == "cancel");
        std::fprintf(stderr, "[%s] %s (%s)\n", title ? title : "", text ? text : "", no ? "no" : "yes");
        return no ? MessageBoxButton::No : MessageBoxButton::Yes;
    }
    TextAnswer AskText(const char*, const char*, const char* initial) override
    {
        const std::optional<std::string> line = answers().Next();
        if (!line) return {};
        if (*line == "ok") return {true, initial != nullptr ? initial : ""};
        if (auto text = after(*line, "text")) return {true, *text};
        return {};
    }
    LoginAnswer AskLogin(const char*, const char* user, const char* password) override
    {
        const std::optional<std::string> line = answers().Next();
        if (!line) return {};
        if (*line == "ok") return {true, user != nullptr ? user : "", password != nullptr ? password : ""};
        if (auto rest = after(*line, "login")) {
            const size_t blank = rest->find(' ');
            if (blank == std::string::npos) return {true, *rest, ""};
            return {true, rest->substr(0, blank), rest->substr(blank + 1)};
        }
        return {};
    }
    TextAnswer ChooseFile(const FileDialogSpec&) override
    {
        const std::optional<std::string> line = answers().Next();
        if (!line) return {};
        if (auto path = after(*line, "file")) return {!path->empty(), *path};
        if (auto path = after(*line, "text")) return {!path->empty(), *path};
        return {};
    }
    const char* Name() const override { return "headless"; }
};

}  // namespace

IDialogs& HeadlessDialogs()
{
    static HeadlessDialogsImpl dialogs;
    return dialogs;
}

}  // namespace platform
