// The boundary-value sweep: builds game data files with datapack, sets one aligned 32-bit word
// of a file at a time to a boundary value (0, -1, 0x7FFFFFFF, 0x80000000, the bits of a NaN)
// and runs kilnary headless on each. Every run must end with exit code 0, or with exit code 1
// and one line on stderr; never with a signal, a sanitizer report, a hang or more resident
// memory than the limit. Built beside the tests; a short sampled run is one of them.
//
//   boundary_sweep --kilnary EXE --datapack EXE [options] MANIFEST.json...
//     --jobs N           runs at once (default 2)
//     --sample N         N words of each file, chosen with --seed (default: every word)
//     --seed S           the sample's seed (default 1)
//     --time-limit SEC   start no run after SEC seconds (default: none); not a failure
//     --run-timeout SEC  a run still going after SEC seconds is a hang (default 60)
//     --max-rss-mb MB    the resident-memory limit of one run (default 512)
//     --keep DIR         copy each failing file into DIR
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const uint32_t k_values[] = {0x00000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x7FC00000u};

struct Options {
    std::string kilnary, datapack, keep;
    int jobs = 2;
    size_t sample = 0;
    unsigned seed = 1;
    double time_limit = 0;
    double run_timeout = 60;
    long max_rss_mb = 512;
    std::vector<std::string> manifests;
};

struct Case {
    size_t file;      // index into the built files
    uint32_t offset;  // of the word
    uint32_t value;
};

struct Running {
    pid_t pid;
    Case c;
    fs::path dir;
    Clock::time_point started;
};

struct Totals {
    size_t runs = 0, exit0 = 0, exit1 = 0, failures = 0;
    long max_rss_kb = 0;
};

std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::string read_text(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int usage() {
    std::fputs("usage: boundary_sweep --kilnary EXE --datapack EXE [--jobs N] [--sample N] [--seed S]\n"
               "       [--time-limit SEC] [--run-timeout SEC] [--max-rss-mb MB] [--keep DIR] MANIFEST...\n",
               stderr);
    return 2;
}

bool parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--kilnary") o->kilnary = next();
        else if (a == "--datapack") o->datapack = next();
        else if (a == "--keep") o->keep = next();
        else if (a == "--jobs") o->jobs = std::max(1, std::atoi(next().c_str()));
        else if (a == "--sample") o->sample = size_t(std::atol(next().c_str()));
        else if (a == "--seed") o->seed = unsigned(std::atol(next().c_str()));
        else if (a == "--time-limit") o->time_limit = std::atof(next().c_str());
        else if (a == "--run-timeout") o->run_timeout = std::atof(next().c_str());
        else if (a == "--max-rss-mb") o->max_rss_mb = std::atol(next().c_str());
        else if (!a.empty() && a[0] == '-') return false;
        else o->manifests.push_back(a);
    }
    if (o->kilnary.empty() || o->datapack.empty() || o->manifests.empty()) return false;
    // Each run starts in a folder of its own.
    o->kilnary = fs::absolute(o->kilnary).string();
    o->datapack = fs::absolute(o->datapack).string();
    return true;
}

// Starts kilnary on file in dir, with stderr into dir/stderr.txt and the save area in dir.
pid_t start_run(const Options& o, const fs::path& dir, const fs::path& file) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0) _exit(120);
    int out = open("/dev/null", O_WRONLY);
    int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(121);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Audio over the audio library's null device (SDL has no driver of this name).
    setenv("SDL_AUDIODRIVER", "none", 1);
    // A sanitizer's report ends the run with its own exit code; leaks are another check's.
    setenv("ASAN_OPTIONS", "exitcode=86:detect_leaks=0:quarantine_size_mb=16:allocator_may_return_null=0", 1);
    setenv("UBSAN_OPTIONS", "halt_on_error=1:exitcode=87:print_stacktrace=1", 1);
    execl(o.kilnary.c_str(), o.kilnary.c_str(), "-headless", "-game", file.c_str(), static_cast<char*>(nullptr));
    _exit(122);
}

std::string describe(const Case& c, const std::vector<fs::path>& files) {
    char text[200];
    std::snprintf(text, sizeof text, "%s word at %u = 0x%08X", files[c.file].filename().c_str(), c.offset, c.value);
    return text;
}

// Judges one finished run; returns the reason it failed, or an empty text.
std::string judge(const Options& o, int status, const rusage& usage, const fs::path& dir, Totals* totals) {
    long rss = usage.ru_maxrss;  // kilobytes
    totals->max_rss_kb = std::max(totals->max_rss_kb, rss);
    std::string err = read_text(dir / "stderr.txt");
    size_t lines = size_t(std::count(err.begin(), err.end(), '\n'));
    if (!err.empty() && err.back() != '\n') ++lines;
    std::string first = err.substr(0, err.find('\n'));
    char text[400];
    if (WIFSIGNALED(status)) {
        std::snprintf(text, sizeof text, "ended by signal %d: %s", WTERMSIG(status), first.c_str());
        return text;
    }
    int code = WEXITSTATUS(status);
    if (rss > o.max_rss_mb * 1024) {
        std::snprintf(text, sizeof text, "%ld MB resident (exit %d)", rss / 1024, code);
        return text;
    }
    if (err.find("runtime error") != std::string::npos || err.find("Sanitizer") != std::string::npos) {
        size_t at = err.find("runtime error");
        if (at == std::string::npos) at = err.find("Sanitizer");
        std::snprintf(text, sizeof text, "sanitizer report (exit %d): %s", code,
                      err.substr(at, err.find('\n', at) - at).c_str());
        return text;
    }
    if (code == 0) {
        ++totals->exit0;
        return std::string();
    }
    if (code == 1) {
        ++totals->exit1;
        if (lines == 1 && !first.empty()) return std::string();
        std::snprintf(text, sizeof text, "exit 1 with %zu lines on stderr: %s", lines, first.c_str());
        return text;
    }
    std::snprintf(text, sizeof text, "exit code %d: %s", code, first.c_str());
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) return usage();
    const Clock::time_point begin = Clock::now();
    fs::path work = fs::temp_directory_path() / ("kilnary_sweep_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);

    // The data files, built from the manifests.
    std::vector<fs::path> files;
    std::vector<std::vector<uint8_t>> contents;
    for (const std::string& manifest : o.manifests) {
        fs::path out = work / (fs::path(manifest).stem().string() + ".win");
        std::string command = "'" + o.datapack + "' build '" + manifest + "' '" + out.string() + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "boundary_sweep: cannot build %s\n", manifest.c_str());
            fs::remove_all(work);
            return 2;
        }
        files.push_back(out);
        contents.push_back(read_bytes(out));
    }

    // The cases: every aligned word of every file (or a sample of them) with each value that
    // changes it.
    std::vector<Case> cases;
    std::mt19937 random(o.seed);
    for (size_t f = 0; f < files.size(); ++f) {
        std::vector<uint32_t> offsets;
        for (uint32_t at = 0; at + 4 <= contents[f].size(); at += 4) offsets.push_back(at);
        if (o.sample > 0 && o.sample < offsets.size()) {
            std::shuffle(offsets.begin(), offsets.end(), random);
            offsets.resize(o.sample);
            std::sort(offsets.begin(), offsets.end());
        }
        for (uint32_t at : offsets) {
            uint32_t old = 0;
            std::memcpy(&old, &contents[f][at], 4);
            for (uint32_t v : k_values)
                if (v != old) cases.push_back({f, at, v});
        }
    }

    // A run cut short by the time limit still covers every file and value.
    std::shuffle(cases.begin(), cases.end(), random);

    Totals totals;
    std::vector<Running> running;
    std::vector<std::string> failures;
    size_t next = 0;
    bool out_of_time = false;
    while (next < cases.size() || !running.empty()) {
        double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        out_of_time = out_of_time || (o.time_limit > 0 && elapsed > o.time_limit);
        while (!out_of_time && next < cases.size() && int(running.size()) < o.jobs) {
            const Case& c = cases[next];
            fs::path dir = work / ("run" + std::to_string(next));
            fs::create_directories(dir);
            std::vector<uint8_t> bytes = contents[c.file];
            std::memcpy(&bytes[c.offset], &c.value, 4);
            fs::path file = dir / files[c.file].filename();
            write_bytes(file, bytes);
            running.push_back({start_run(o, dir, file), c, dir, Clock::now()});
            ++next;
        }
        if (running.empty()) break;
        bool reaped = false;
        for (size_t i = 0; i < running.size(); ++i) {
            Running& r = running[i];
            int status = 0;
            rusage usage{};
            pid_t done = wait4(r.pid, &status, WNOHANG, &usage);
            std::string why;
            if (done == 0) {
                if (std::chrono::duration<double>(Clock::now() - r.started).count() < o.run_timeout) continue;
                kill(r.pid, SIGKILL);
                wait4(r.pid, &status, 0, &usage);
                why = "still running after the run time-out";
            } else {
                why = judge(o, status, usage, r.dir, &totals);
            }
            ++totals.runs;
            if (!why.empty()) {
                ++totals.failures;
                failures.push_back(describe(r.c, files) + ": " + why);
                std::fprintf(stderr, "FAIL %s\n", failures.back().c_str());
                if (!o.keep.empty()) {
                    fs::create_directories(o.keep);
                    char name[120];
                    std::snprintf(name, sizeof name, "%s-%u-%08X.win", files[r.c.file].stem().c_str(), r.c.offset,
                                  r.c.value);
                    std::error_code ec;
                    fs::copy_file(r.dir / files[r.c.file].filename(), fs::path(o.keep) / name,
                                  fs::copy_options::overwrite_existing, ec);
                }
            }
            std::error_code ec;
            fs::remove_all(r.dir, ec);
            running.erase(running.begin() + long(i));
            --i;
            reaped = true;
        }
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fs::remove_all(work);

    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::printf("boundary sweep: %zu of %zu runs in %.1f s: %zu exit 0, %zu exit 1, %zu failed; largest resident %ld MB%s\n",
                totals.runs, cases.size(), seconds, totals.exit0, totals.exit1, totals.failures,
                totals.max_rss_kb / 1024, out_of_time ? " (stopped at the time limit)" : "");
    for (const std::string& f : failures) std::printf("  %s\n", f.c_str());
    return totals.failures == 0 ? 0 : 1;
}
