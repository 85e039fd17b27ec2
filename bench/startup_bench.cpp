// Start-up of the default game to its first frame: kilnary's own data file with the fonts, CSV
// tables and controller files beside it, bound to the game's compiled code, started by the real
// start-up (in a window when there is a display, as under xvfb-run, else headless) and run for
// one frame. BM_FirstStart is the first pass of the process, as kilnary makes it; its time adds
// what comes before the pass: starting the executable (kilnary -version, run a few times: the
// loader, the libraries and the static set-up) and installing the app. BM_Restart is a later
// pass, as a relaunch makes it. Counters say what the time goes to: the stretches between the
// lines start-up prints on its consoles (reading and preparing the data file, the window and
// graphics device, the chunks, the game's preparation, the first room's start with the game's
// Create events, the first frame), the main thread's CPU time in start-up and in the first
// frame, which a loaded machine stretches less than the wall time, and its page faults in each
// (which a load does not change at all). --startup_lines prints every
// line with its time and the main thread's CPU time by then;
// --startup_trace adds the start-up trace's lines (a line per step and per chunk).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/runner/entry.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/startup.h"
#include "knl_functions.h"

extern char** environ;

namespace {

const std::string k_game_dir = KILNARY_DEFAULT_GAME_DIR;

int64_t now_micros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool g_print_lines = false;
double g_install_ms = 0;

// The lines the consoles print during a pass, with the time each arrived.
struct Line {
    int64_t at;
    int64_t main_cpu;  // the main thread's CPU time by then
    std::string text;
};
std::mutex g_lines_lock;
std::vector<Line> g_lines;

// The main thread's CPU clock: beside the wall clock it shows how much of a stretch was the
// main thread's own work, which a loaded machine stretches less than the wall time.
clockid_t g_main_cpu_clock = CLOCK_THREAD_CPUTIME_ID;

int64_t main_cpu_micros()
{
    timespec ts{};
    clock_gettime(g_main_cpu_clock, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The page faults the main thread has taken: mapping fresh memory a page at a time is much of
// what start-up costs on a virtual machine, and the count does not depend on the machine's load.
int64_t main_faults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return int64_t(usage.ru_minflt) + int64_t(usage.ru_majflt);
}

void record_line(const char* text)
{
    std::lock_guard<std::mutex> guard(g_lines_lock);
    g_lines.push_back({now_micros(), main_cpu_micros(), text});
}

// The stretches reported, each ending at the first line that starts with its marker (or, for
// the last two, at the end of start-up and of the first frame).
struct Stage {
    const char* counter;
    const char* marker;
};
constexpr Stage k_stages[] = {
    {"data_file_ms", "Variable_Global_Init()"},  // runner set-up, reading the file, window, device, chunks
    {"globals_ms", "PrepareGame()"},             // global variables and scripts
    {"prepare_ms", "Run_Start"},                 // the game's preparation: audio, objects, rooms
    {"run_start_ms", "About to startroom"},      // effects, render state, object lists, extensions
    {"first_room_ms", "Entering main loop."},    // the first room and its instances' Create events
};

struct Pass {
    bool ok = false;
    std::string error;
    double total_ms = 0;
    double startup_ms = 0;
    double first_frame_ms = 0;
    double startup_cpu_ms = 0;      // the main thread's CPU time in start-up
    double first_frame_cpu_ms = 0;  // and in the first frame
    double startup_faults = 0;      // the main thread's page faults in start-up
    double first_frame_faults = 0;  // and in the first frame
    std::vector<double> stage_ms;
};

// One pass: start-up, one frame, then the pass ends as the restart loop ends it.
Pass run_pass()
{
    Pass pass;
    {
        std::lock_guard<std::mutex> guard(g_lines_lock);
        g_lines.clear();
    }
    MainConsole().SetEcho(false);
    DebugConsole().SetEcho(false);
    Console_SetLogHook(record_line);
    Launch_CommandLine() = {k_game_dir + "/kilnary", "-game", k_game_dir + "/data.win"};
    g_main_cpu_clock = CLOCK_THREAD_CPUTIME_ID;
    pthread_getcpuclockid(pthread_self(), &g_main_cpu_clock);
    const int64_t start = now_micros(), start_cpu = main_cpu_micros(), start_faults = main_faults();
    int64_t started = 0, framed = 0, started_cpu = 0, framed_cpu = 0, started_faults = 0, framed_faults = 0;
    try {
        Runner_BeginPass();
        started = now_micros();
        started_cpu = main_cpu_micros();
        started_faults = main_faults();
        if (Runner_GameState().running == 1) {
            Run_LoopTurn();
            framed = now_micros();
            framed_cpu = main_cpu_micros();
            framed_faults = main_faults();
            pass.ok = Runner_GameState().running == 1;
        }
        Runner_GameState().running = 0;
        Runner_EndPass();
    } catch (const RunnerExit& exit) {
        pass.error = "the game ended with exit code " + std::to_string(exit.code);
    }
    Console_SetLogHook(nullptr);
    if (!pass.ok) {
        if (pass.error.empty()) pass.error = "the game did not start";
        return pass;
    }
    std::lock_guard<std::mutex> guard(g_lines_lock);
    if (g_print_lines) {
        // Wall time, then the main thread's CPU time, from the start of the pass.
        for (const Line& l : g_lines)
            std::fprintf(stderr, "%9.3f ms %9.3f cpu  %s", double(l.at - start) / 1000,
                         double(l.main_cpu - start_cpu) / 1000, l.text.c_str());
        std::fprintf(stderr, "%9.3f ms %9.3f cpu  (start-up done)\n%9.3f ms %9.3f cpu  (first frame done)\n",
                     double(started - start) / 1000, double(started_cpu - start_cpu) / 1000,
                     double(framed - start) / 1000, double(framed_cpu - start_cpu) / 1000);
    }
    int64_t from = start;
    for (const Stage& stage : k_stages) {
        int64_t at = from;
        for (const Line& l : g_lines) {
            if (l.text.rfind(stage.marker, 0) == 0) {
                at = std::max(l.at, from);
                break;
            }
        }
        pass.stage_ms.push_back(double(at - from) / 1000);
        from = at;
    }
    pass.startup_ms = double(started - start) / 1000;
    pass.stage_ms.push_back(double(started - from) / 1000);  // the rest of start-up
    pass.first_frame_ms = double(framed - started) / 1000;
    pass.total_ms = double(framed - start) / 1000;
    pass.startup_cpu_ms = double(started_cpu - start_cpu) / 1000;
    pass.first_frame_cpu_ms = double(framed_cpu - started_cpu) / 1000;
    pass.startup_faults = double(started_faults - start_faults);
    pass.first_frame_faults = double(framed_faults - started_faults);
    return pass;
}

// The stretches of the passes, averaged over them.
void report(benchmark::State& state, const std::vector<Pass>& passes)
{
    if (passes.empty()) return;
    auto mean = [&](auto field) {
        double sum = 0;
        for (const Pass& p : passes) sum += field(p);
        return sum / double(passes.size());
    };
    size_t i = 0;
    for (const Stage& stage : k_stages) {
        state.counters[stage.counter] = mean([i](const Pass& p) { return p.stage_ms[i]; });
        ++i;
    }
    state.counters["rest_of_startup_ms"] = mean([i](const Pass& p) { return p.stage_ms[i]; });
    state.counters["startup_ms"] = mean([](const Pass& p) { return p.startup_ms; });
    state.counters["first_frame_ms"] = mean([](const Pass& p) { return p.first_frame_ms; });
    state.counters["pass_ms"] = mean([](const Pass& p) { return p.total_ms; });
    state.counters["startup_cpu_ms"] = mean([](const Pass& p) { return p.startup_cpu_ms; });
    state.counters["first_frame_cpu_ms"] = mean([](const Pass& p) { return p.first_frame_cpu_ms; });
    state.counters["startup_faults"] = mean([](const Pass& p) { return p.startup_faults; });
    state.counters["first_frame_faults"] = mean([](const Pass& p) { return p.first_frame_faults; });
    state.SetLabel(std::getenv("DISPLAY") != nullptr ? "window" : "headless");
}

// Milliseconds from starting the executable to its end, with nothing but "-version" to do.
double exec_ms()
{
    std::vector<double> runs;
    const std::string exe = k_game_dir + "/kilnary";
    for (int i = 0; i < 5; ++i) {
        char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("-version"), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const int64_t start = now_micros();
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        runs.push_back(double(now_micros() - start) / 1000);
        posix_spawn_file_actions_destroy(&actions);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void BM_FirstStart(benchmark::State& state)
{
    static bool first = true;
    for (auto _ : state) {
        if (!first) {
            state.SkipWithError("only the process's first pass is a first start (run it alone)");
            break;
        }
        first = false;
        const Pass p = run_pass();
        if (!p.ok) {
            state.SkipWithError(p.error.c_str());
            break;
        }
        const double exec = exec_ms();
        state.SetIterationTime((exec + g_install_ms + p.total_ms) / 1000);
        report(state, {p});
        state.counters["exec_ms"] = exec;
        state.counters["install_ms"] = g_install_ms;
    }
}
BENCHMARK(BM_FirstStart)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Restart(benchmark::State& state)
{
    std::vector<Pass> passes;
    for (auto _ : state) {
        passes.push_back(run_pass());
        if (!passes.back().ok) {
            state.SkipWithError(passes.back().error.c_str());
            return;
        }
        state.SetIterationTime(passes.back().total_ms / 1000);
    }
    report(state, passes);
}
BENCHMARK(BM_Restart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--startup_lines") == 0) g_print_lines = true;
        // The start-up trace on the debug console as well, as "-debugoutput" has it (it prints
        // a line per step and per chunk, which takes a little time of its own).
        else if (std::strcmp(argv[i], "--startup_trace") == 0) g_print_lines = true, Console_SetTraceToDebug(true);
    const int64_t start = now_micros();
    App_Install();
    CompiledGame_Register(&k_knl_game);
    g_install_ms = double(now_micros() - start) / 1000;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
