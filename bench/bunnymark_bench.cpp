// The bunnymark as a game: one 32 x 32 sprite; n instances of oBunny each move and bounce in
// their Step event (written on the game-script layer) and are drawn by the default draw. The
// game is a datapack-built data file run through the real start-up with the frame wait off: in
// a window when there is a display (xvfb-run bench_bunnymark, as LOVE's bunnymark runs), else
// headless on EGL. Reports sprites drawn per second and the main thread's CPU time per sprite
// and per frame, over the frames after a warm-up (at least 2 s, or --measure_s=SECONDS), and
// the whole process's CPU time per frame (every thread: the driver's GL thread and its
// rasteriser threads too; the X server's own work is in neither figure), and that of the
// driver's GL thread alone (Mesa's thread named "...:gl0", which runs the GL calls of the
// window's context; zero without one, as headless). Then one line per thread of the process with
// its CPU ticks over the measured frames (utime + stime of /proc/self/task/<tid>/stat) and its
// name, as bench/love/bunnymark prints them, for scripts/bunny_vs_love.sh to set side by side;
// --measure_frames=N measures at least N frames (with --measure_s=0, exactly N).
// bench/love/bunnymark is the same work in LOVE, measured the same way.
//
// Instruction counts of the measured frames alone (the warm-up compiles the driver's shaders):
// valgrind --tool=callgrind --separate-threads=yes --zero-before=bunnymark_measure_begin
// --dump-before=bunnymark_measure_end bench_bunnymark --benchmark_filter=/2000/ --measure_s=0
// (one command) gives the main thread's count of the ten measured frames in the dump of
// thread 1 (add --compress-strings=no to read that dump's function names on their own).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/instance.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/runner/frame.h"
#include "engine/script/knl/knl.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

using knl::Value;

namespace {

constexpr double k_width = 800, k_height = 600, k_gravity = 0.5;
constexpr int k_warmup_frames = 20;
int64_t g_measure_micros = 2000000;  // at least this long (--measure_s=) ...
int g_measure_frames = 10;           // ... and this many frames (--measure_frames=)

constexpr const char* k_manifest = R"({
  "game": {"name": "bunnymark", "speed": 60, "window_width": 800, "window_height": 600},
  "textures": {
    "pages": [{"width": 32, "height": 32, "encoding": "png", "colour": [230, 200, 160, 255]}],
    "entries": [[0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0]]
  },
  "sprites": [{"index": 0, "name": "sprBunny", "frames": [0]}],
  "objects": [
    {"index": 0, "name": "oBunny", "sprite": 0,
     "events": [{"event": "Create", "number": 0}, {"event": "Step", "number": 0}]},
    {"index": 1, "name": "oMark",
     "events": [{"event": "Create", "number": 0}, {"event": "Step", "number": 1}]}
  ],
  "rooms": [{"index": 0, "name": "rmMark", "width": 800, "height": 600, "speed": 60,
             "instances": [{"object": "oMark"}]}]
})";

// x and y through the slots that name the position built-ins when the code is compiled.
knl::XVar v_x;
knl::YVar v_y;
knl::Var v_vx{"vx"};
knl::Var v_vy{"vy"};
knl::Fn instance_create_depth{"instance_create_depth"};
knl::Fn random{"random"};
knl::Fn game_set_speed{"game_set_speed"};
knl::Fn display_set_timing_method{"display_set_timing_method"};

// A thread's name and its CPU ticks (utime + stime), by thread id.
struct ThreadTicks {
    std::string name;
    long long ticks = 0;
};
using ThreadTable = std::map<int, ThreadTicks>;

// Every thread of this process from /proc/self/task/<tid>/stat. The line is "tid (name) state
// ...", the name in the outermost brackets; utime and stime are the 12th and 13th fields after
// them.
ThreadTable thread_ticks()
{
    ThreadTable table;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return table;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        char line[1024] = {};
        const std::string path = std::string("/proc/self/task/") + e->d_name + "/stat";
        FILE* f = std::fopen(path.c_str(), "r");
        if (f == nullptr) continue;
        const bool read = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        const char* open = std::strchr(line, '(');
        const char* close = std::strrchr(line, ')');
        if (!read || open == nullptr || close == nullptr || close < open) continue;
        unsigned long long utime = 0, stime = 0;
        if (std::sscanf(close + 2, "%*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &utime, &stime) != 2) continue;
        table[std::atoi(line)] = {std::string(open + 1, close), (long long)(utime + stime)};
    }
    closedir(dir);
    return table;
}

struct Run {
    int bunnies = 0;
    int frame = 0;
    int64_t start_micros = 0, start_cpu = 0, start_process_cpu = 0, start_driver_cpu = 0;
    int64_t end_micros = 0, end_cpu = 0, end_process_cpu = 0, end_driver_cpu = 0;
    int measured_frames = 0;
    ThreadTable start_threads, end_threads;
};
Run g_run;

int64_t thread_cpu_nanos()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t process_cpu_nanos()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// CPU nanoseconds of the driver's GL threads: each thread of this process whose name ends in
// ":gl0" (the first field of its schedstat).
int64_t driver_thread_cpu_nanos()
{
    int64_t total = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        char name[64] = {};
        if (FILE* f = std::fopen((task + "/comm").c_str(), "r")) {
            if (std::fgets(name, sizeof name, f) == nullptr) name[0] = 0;
            std::fclose(f);
        }
        const size_t n = std::strcspn(name, "\n");
        if (n < 4 || std::strncmp(name + n - 4, ":gl0", 4) != 0) continue;
        if (FILE* f = std::fopen((task + "/schedstat").c_str(), "r")) {
            long long ns = 0;
            if (std::fscanf(f, "%lld", &ns) == 1) total += ns;
            std::fclose(f);
        }
    }
    closedir(dir);
    return total;
}

int64_t now_micros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Marks for a profiler: called once where the measured frames begin and once where they end.
extern "C" __attribute__((noinline)) void bunnymark_measure_begin() { asm volatile(""); }
extern "C" __attribute__((noinline)) void bunnymark_measure_end() { asm volatile(""); }

// The frame of an event body written on the layer.
struct EventFrame {
    RValue result{};
    knl::Frame f;
    EventFrame(const char* name, CInstance* self, CInstance* other) : f(name, self, other, result, 0, nullptr) {}
};

// oBunny Create: a random speed.
void bunny_create(CInstance* self, CInstance* other)
{
    EventFrame e("oBunny_Create_0", self, other);
    knl::Frame& f = e.f;
    f[v_vx] = random(10);
    f[v_vy] = random(10) - 5;
}

// oBunny Step: move, fall and bounce off the room's edges.
void bunny_step(CInstance* self, CInstance* other)
{
    EventFrame e("oBunny_Step_0", self, other);
    knl::Frame& f = e.f;
    f[v_x] += f[v_vx];
    f[v_y] += f[v_vy];
    f[v_vy] += k_gravity;
    if (f[v_x] > k_width - 32) {
        f[v_vx] *= -1;
        f[v_x] = k_width - 32;
    } else if (f[v_x] < 0) {
        f[v_vx] *= -1;
        f[v_x] = 0;
    }
    if (f[v_y] > k_height - 32) {
        f[v_vy] *= -0.85;
        f[v_y] = k_height - 32;
    } else if (f[v_y] < 0) {
        f[v_vy] = 0;
        f[v_y] = 0;
    }
}

// oMark Create: no frame wait; the bunnies.
void mark_create(CInstance* self, CInstance* other)
{
    EventFrame e("oMark_Create_0", self, other);
    display_set_timing_method(2);
    game_set_speed(100000, 0);
    for (int i = 0; i < g_run.bunnies; ++i) instance_create_depth(random(k_width - 32), random(k_height / 2), 0, 0);
}

// oMark Begin Step: the clocks after the warm-up and at the end, then the game ends.
void mark_begin_step(CInstance*, CInstance*)
{
    ++g_run.frame;
    if (g_run.frame == k_warmup_frames) {
        // The driver thread's figure is read first (its files cost the main thread), and the
        // main thread's last, so that neither read falls within the main thread's figure.
        g_run.start_threads = thread_ticks();
        g_run.start_driver_cpu = driver_thread_cpu_nanos();
        g_run.start_process_cpu = process_cpu_nanos();
        g_run.start_micros = now_micros();
        g_run.start_cpu = thread_cpu_nanos();
        bunnymark_measure_begin();
    } else if (g_run.frame > k_warmup_frames) {
        int64_t now = now_micros();
        int frames = g_run.frame - k_warmup_frames;
        if (now - g_run.start_micros >= g_measure_micros && frames >= g_measure_frames) {
            g_run.end_micros = now;
            g_run.end_cpu = thread_cpu_nanos();
            bunnymark_measure_end();
            g_run.end_process_cpu = process_cpu_nanos();
            g_run.end_driver_cpu = driver_thread_cpu_nanos();
            g_run.end_threads = thread_ticks();
            g_run.measured_frames = frames;
            Game_RequestEnd();
        }
    }
}

struct Game {
    std::string path;
    datapack::Manifest manifest;
    std::vector<CompiledFunctionRow> rows;
    std::string error;

    bool build()
    {
        std::vector<uint8_t> bytes;
        if (!datapack::parse_manifest(k_manifest, manifest, &error) || !datapack::build_data_file(manifest, &bytes, &error))
            return false;
        path = (std::filesystem::temp_directory_path() / ("kilnary_bunnymark_" + std::to_string(getpid()) + ".win")).string();
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return false;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        struct Bound {
            const char* name;
            void (*event)(CInstance*, CInstance*);
        };
        const Bound bound[] = {
            {"knl_Object_oBunny_Create_0", bunny_create},
            {"knl_Object_oBunny_Step_0", bunny_step},
            {"knl_Object_oMark_Create_0", mark_create},
            {"knl_Object_oMark_Step_1", mark_begin_step},
        };
        for (const datapack::ManifestFunction& fn : manifest.functions) {
            KnlFunction function = nullptr;
            for (const Bound& b : bound)
                if (fn.name == b.name) function = reinterpret_cast<KnlFunction>(b.event);
            rows.push_back({fn.name.c_str(), function});
        }
        return true;
    }
    ~Game()
    {
        if (!path.empty()) std::filesystem::remove(path);
    }
};

Game& TheGame()
{
    static Game game;
    static bool built = game.build();
    (void)built;
    return game;
}

void BM_Bunnymark(benchmark::State& state)
{
    Game& game = TheGame();
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    for (auto _ : state) {
        g_run = Run{};
        g_run.bunnies = int(state.range(0));
        CompiledGameInfo_Init(game.rows.data(), int(game.rows.size()), nullptr, 0, nullptr);
        Runner_RunPasses({"kilnary", "-game", game.path});
        if (g_run.measured_frames == 0) {
            state.SkipWithError("the game ended before its frames ran");
            break;
        }
        double seconds = double(g_run.end_micros - g_run.start_micros) / 1e6;
        double sprites = double(g_run.bunnies) * g_run.measured_frames;
        state.SetIterationTime(seconds / g_run.measured_frames);
        state.counters["fps"] = g_run.measured_frames / seconds;
        state.counters["sprites_per_s"] = sprites / seconds;
        state.counters["cpu_ns_per_sprite"] = double(g_run.end_cpu - g_run.start_cpu) / sprites;
        state.counters["cpu_ms_per_frame"] = double(g_run.end_cpu - g_run.start_cpu) / 1e6 / g_run.measured_frames;
        state.counters["process_cpu_ms_per_frame"] =
            double(g_run.end_process_cpu - g_run.start_process_cpu) / 1e6 / g_run.measured_frames;
        state.counters["driver_thread_cpu_ms_per_frame"] =
            double(g_run.end_driver_cpu - g_run.start_driver_cpu) / 1e6 / g_run.measured_frames;
        // The thread lines: a thread started within the measured frames counts from zero.
        const int pid = int(getpid());
        std::printf("threads bunnies %d frames %d seconds %.6f pid %d\n", g_run.bunnies, g_run.measured_frames, seconds, pid);
        for (const auto& [tid, t] : g_run.end_threads) {
            auto before = g_run.start_threads.find(tid);
            const long long start = before == g_run.start_threads.end() ? 0 : before->second.ticks;
            std::printf("thread %d %lld %s %s\n", tid, t.ticks - start, tid == pid ? "main" : "-", t.name.c_str());
        }
        std::fflush(stdout);
    }
}
// One game pass per size; the time is one frame's. Ten bunnies show the fixed cost of a frame.
BENCHMARK(BM_Bunnymark)->Arg(10)->Arg(2000)->Arg(20000)->Arg(50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--measure_s=", 12) == 0) g_measure_micros = int64_t(std::atof(argv[i] + 12) * 1e6);
        else if (std::strncmp(argv[i], "--measure_frames=", 17) == 0) g_measure_frames = std::max(1, std::atoi(argv[i] + 17));
    // Without a display the app falls back to the offscreen device on EGL.
    App_Install();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
