// The crash handler in a child process: each fatal signal and std::terminate give the report
// lines on standard output, the report file, and exit code 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/crash/crash.h"

namespace {

namespace fs = std::filesystem;
namespace pc = platform::crash;

void write_stack(int fd)
{
    const char text[] = "outer_script:12\ninner_script\n";
    if (::write(fd, text, sizeof text - 1) < 0) return;
}
const char* failing() { return "inner_script"; }

std::string read(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs how in a child with the handler installed; its exit code, its stdout and the report.
int run_child(void (*how)(), const fs::path& dir, bool full, std::string* out, std::string* report)
{
    const fs::path out_path = dir / "stdout.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        pc::CrashConfig config;
        config.write_report = true;
        config.full = full;
        config.directory = (dir / "reports").string();
        config.write_script_stack = write_stack;
        config.failing_function = failing;
        pc::Install(config);
        how();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    *out = read(out_path);
    report->clear();
    if (fs::exists(dir / "reports"))
        for (const auto& e : fs::directory_iterator(dir / "reports")) *report = read(e.path());
    fs::remove_all(dir / "reports");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(CrashHandler, FatalSignalsAndTerminateAreReported)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_crash_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* name;
        void (*how)();
        const char* signal_line;
    } cases[] = {
        {"segv", [] { pc::CrashNow(); }, "signal 11 (SIGSEGV)"},
        {"abort", [] { std::abort(); }, "signal 6 (SIGABRT)"},
        {"fpe", [] { ::raise(SIGFPE); }, "signal 8 (SIGFPE)"},
        {"bus", [] { ::raise(SIGBUS); }, "signal 7 (SIGBUS)"},
        {"ill", [] { ::raise(SIGILL); }, "signal 4 (SIGILL)"},
        {"terminate", [] { std::terminate(); }, "signal 0 (terminate)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out, report;
        EXPECT_EQ(run_child(c.how, dir, false, &out, &report), 1);
        EXPECT_EQ(out.rfind("\nException detected during headless!\nKNL stack frame is!\nouter_script:12\ninner_script\n"
                            "Failing function is\ninner_script\nMinidump created.\nMinidump filepath is ",
                            0),
                  0u)
            << out;
        EXPECT_NE(report.find(c.signal_line), std::string::npos) << report;
        EXPECT_NE(report.find("script stack:\nouter_script:12\ninner_script\n"), std::string::npos) << report;
        EXPECT_EQ(report.find("\nmaps:\n"), std::string::npos);
    }
    // With the full report the process's memory map is copied too.
    std::string out, report;
    EXPECT_EQ(run_child([] { pc::CrashNow(); }, dir, true, &out, &report), 1);
    EXPECT_NE(report.find("\nmaps:\n"), std::string::npos);
    EXPECT_NE(report.find("[stack]"), std::string::npos);
    fs::remove_all(dir);
}

// An unwritable report directory is said on standard output; the process still ends with 1.
TEST(CrashHandler, AReportThatCannotBeWrittenIsSaid)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_crash_ro_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "reports") << "a file where the directory should be";
    const fs::path out_path = dir / "stdout.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        pc::CrashConfig config;
        config.write_report = true;
        config.directory = (dir / "reports").string() + "/";
        pc::Install(config);
        pc::CrashNow();
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    const std::string out = read(out_path);
    EXPECT_NE(out.find("CreateFile " + (dir / "reports").string() + "/"), std::string::npos) << out;
    EXPECT_NE(out.find(" failed. Error: "), std::string::npos) << out;
    EXPECT_EQ(out.find("Failing function is"), std::string::npos) << out;
    fs::remove_all(dir);
}

// A report directory too long for the path (alone, or once the file name is added) sends the
// report to the current directory instead of a path cut off part-way; one that fits is kept.
TEST(CrashHandler, ADirectoryTooLongForThePathFallsBackToTheCurrentDirectory)
{
    const struct {
        size_t length;
        bool kept;
    } cases[] = {{5000, false}, {4093, false}, {4000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string directory = "/tmp/" + std::string(c.length - 5, 'd');
        pc::SetReportDirectory(directory);
        const std::string path = pc::ReportPath();
        EXPECT_TRUE(path.size() >= 4 && path.compare(path.size() - 4, 4, ".dmp") == 0) << path;
        if (c.kept) {
            EXPECT_EQ(path.compare(0, directory.size() + 1, directory + "/"), 0);
        } else {
            EXPECT_EQ(path.compare(0, 2, "./"), 0) << path.substr(0, 20);
            EXPECT_EQ(path.find("dd"), std::string::npos);
        }
    }
    pc::SetReportDirectory("");
}

}  // namespace
