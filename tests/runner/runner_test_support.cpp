// Helpers of the runner tests.
#include "runner_test_support.h"

#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace runner_test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const char* tag) {
    static int counter = 0;
    m_path = fs::temp_directory_path() /
             ("kilnary_runner_" + std::string(tag) + "_" + std::to_string(::getpid()) + "_" +
              std::to_string(counter++));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Read-only test files need their permission back before removal.
    for (auto& entry : fs::recursive_directory_iterator(m_path, ec))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

namespace {
void record_error(const char* message) { Capture::errors().push_back(message); }
}  // namespace

std::vector<std::string>& Capture::errors() {
    static std::vector<std::string> list;
    return list;
}

Capture::Capture() {
    errors().clear();
    DebugConsole().SetCapture(&debug);
    DebugConsole().SetEcho(false);
    MainConsole().SetCapture(&main);
    MainConsole().SetEcho(false);
    SetRaiseErrorHandler(record_error);
}

Capture::~Capture() {
    DebugConsole().SetCapture(nullptr);
    DebugConsole().SetEcho(true);
    MainConsole().SetCapture(nullptr);
    MainConsole().SetEcho(true);
    SetRaiseErrorHandler(nullptr);
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int64_t find_chunk(const std::vector<uint8_t>& file, const char* tag, uint32_t* length) {
    auto u32 = [&](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
    };
    size_t pos = 8;
    while (pos + 8 <= file.size()) {
        uint32_t len = u32(pos + 4);
        if (std::string(reinterpret_cast<const char*>(&file[pos]), 4) == tag) {
            if (length) *length = len;
            return int64_t(pos + 8);
        }
        pos += 8 + len;
    }
    return -1;
}

int run_command(const std::string& command) {
    int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

::testing::AssertionResult lines_in_order(const std::string& text, const std::vector<std::string>& lines) {
    std::vector<std::string> have;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) have.push_back(line);
    size_t at = 0;
    for (const std::string& want : lines) {
        while (at < have.size() && have[at] != want) ++at;
        if (at == have.size()) return ::testing::AssertionFailure() << "line \"" << want << "\" missing or out of order in:\n" << text;
        ++at;
    }
    return ::testing::AssertionSuccess();
}

} // namespace runner_test
