// Six small programs written as game scripts on the game-script layer, the way game code
// writes them, run inside a game started through the real start-up (a datapack-built data
// file whose scripts are these functions, the app installed, its room running). Each program
// is measured twice: BM_<Program> runs it back to back inside one Step event with a complete
// collection between runs; BM_Runner<Program> runs it once a frame in the controller's Step
// event while the frame loop goes on as in a game (its collector step and the freeing thread;
// no frame wait), so the figures of the two can never drift apart unseen. BM_RunnerEmptyFrame
// is the fixed cost of such a frame. bench/lua/programs.lua
// holds the same programs in Lua, and scripts/bench_vs_lua.sh runs both sides and prints the
// ratios. CPU time is the process's.
//
//     bench_knl_programs [--benchmark_filter=...] [--n_scale=0.1] [--iterations=N]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/startup.h"
#include "engine/script/knl/knl.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

using knl::Value;

namespace {

knl::Fn array_create{"array_create"};
knl::Fn array_push{"array_push"};
knl::Fn array_length{"array_length"};
knl::Fn variable_struct_set{"variable_struct_set"};
knl::Fn variable_struct_get{"variable_struct_get"};
knl::Fn string_length{"string_length"};
knl::Fn string{"string"};
knl::Fn display_set_timing_method{"display_set_timing_method"};
knl::Fn add_two{"bench_add"};
knl::Var total{"total"};

// Set by --n_scale: shrinks every program's n (the code before growth was amortised needs
// a smaller n to finish).
double g_scale = 1.0;

// The room's controller instance (its first Step event finds it).
CInstance* g_controller = nullptr;

}  // namespace

// (1) a = array_create(n); a[i] = i; then the sum.
KNL_SCRIPT(bench_fill_sum)
{
    Value n = f.arg(0);
    Value a = array_create(n);
    for (Value i = 0; i < n; ++i) a[i] = i;
    Value sum = 0;
    for (Value i = 0; i < n; ++i) sum += a[i];
    return f.ret(sum);
}

// (2a) a = []; a[i] = i: every write grows the array by one.
KNL_SCRIPT(bench_grow_writes)
{
    Value n = f.arg(0);
    Value a = knl::Array({});
    for (Value i = 0; i < n; ++i) a[i] = i;
    return f.ret(array_length(a));
}

// (2b) the same with array_push.
KNL_SCRIPT(bench_grow_push)
{
    Value n = f.arg(0);
    Value a = knl::Array({});
    for (Value i = 0; i < n; ++i) array_push(a, i);
    return f.ret(array_length(a));
}

// (3) s.total += i on a struct's member.
KNL_SCRIPT(bench_struct_member)
{
    Value n = f.arg(0);
    Value s = knl::Struct({{total, 0}});
    for (Value i = 0; i < n; ++i) s[total] += i;
    return f.ret(s[total]);
}

// (4) s += "x".
KNL_SCRIPT(bench_string_append)
{
    Value n = f.arg(0);
    Value s = "";
    for (Value i = 0; i < n; ++i) s += "x";
    return f.ret(string_length(s));
}

// (5) a two-argument script that returns the sum of its arguments, called n times.
KNL_SCRIPT(bench_add)
{
    return f.ret(f.arg(0) + f.arg(1));
}

KNL_SCRIPT(bench_calls)
{
    Value n = f.arg(0);
    Value acc = 0;
    for (Value i = 0; i < n; ++i) acc = add_two(acc, i);
    return f.ret(acc);
}

// (6) a struct used as a dictionary: n keys made ("k0", "k1" ...), n variable_struct_set with
// those keys, then n gets.
KNL_SCRIPT(bench_dictionary)
{
    Value n = f.arg(0);
    Value keys = array_create(n);
    for (Value i = 0; i < n; ++i) keys[i] = "k" + string(i);
    Value d = knl::Struct({});
    for (Value i = 0; i < n; ++i) variable_struct_set(d, keys[i], i);
    Value sum = 0;
    for (Value i = 0; i < n; ++i) sum += variable_struct_get(d, keys[i]);
    return f.ret(sum);
}

namespace {

knl::Fn fill_sum{"bench_fill_sum"};
knl::Fn grow_writes{"bench_grow_writes"};
knl::Fn grow_push{"bench_grow_push"};
knl::Fn struct_member{"bench_struct_member"};
knl::Fn string_append{"bench_string_append"};
knl::Fn calls{"bench_calls"};
knl::Fn dictionary{"bench_dictionary"};

constexpr const char* k_manifest = R"({
  "game": {"name": "programs", "speed": 60, "window_width": 64, "window_height": 64},
  "scripts": [{"index": 0, "name": "bench_fill_sum"}, {"index": 1, "name": "bench_grow_writes"},
              {"index": 2, "name": "bench_grow_push"}, {"index": 3, "name": "bench_struct_member"},
              {"index": 4, "name": "bench_string_append"}, {"index": 5, "name": "bench_add"},
              {"index": 6, "name": "bench_calls"}, {"index": 7, "name": "bench_dictionary"}],
  "objects": [{"index": 0, "name": "oBench", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmBench", "speed": 60, "instances": [{"object": "oBench"}]}]
})";

int64_t scaled(int64_t n) { return std::max<int64_t>(1, int64_t(double(n) * g_scale)); }

double triangle(int64_t n) { return double(n) * double(n - 1) / 2; }

// What the controller's Step event does in the frame that runs next (nothing when empty).
std::function<void()> g_step_work;

// In process: one frame whose Step event runs every iteration of the benchmark back to back,
// with a complete collection between runs (paused), so each run starts on an empty heap.
void run_in_process(benchmark::State& state, const std::function<Value(int64_t)>& program, double expected)
{
    const int64_t n = scaled(state.range(0));
    g_step_work = [&] {
        for (auto _ : state) {
            Value result = program(n);
            if (result.real() != expected) {
                state.SkipWithError(("wrong answer " + result.text()).c_str());
                break;
            }
            // Values held only by C++ locals are no roots: the next run's garbage is collected
            // between runs, as the frame loop would between frames.
            state.PauseTiming();
            GC_CollectNow();
            GC_WaitForThread();
            state.ResumeTiming();
        }
    };
    Run_LoopTurn();
    g_step_work = nullptr;
    state.counters["n"] = double(n);
}

// In the runner: every iteration is one whole frame of the running game, whose Step event runs
// the program once; the frame loop's own collector step and the freeing thread deal with the
// garbage as they do in a game. The frames follow one another without the frame wait (whose
// naps and last spin are idle time, not the program's), as display_set_timing_method(2) has
// it. The time is the process's CPU time of the frame, the freeing thread's included.
void run_in_runner(benchmark::State& state, const std::function<Value(int64_t)>& program, double expected)
{
    const int64_t n = scaled(state.range(0));
    std::string wrong;
    g_step_work = [&] {
        Value result = program(n);
        if (result.real() != expected) wrong = "wrong answer " + result.text();
    };
    for (auto _ : state) {
        Run_LoopTurn();
        if (!wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            break;
        }
    }
    g_step_work = nullptr;
    state.counters["n"] = double(n);
}

using Runner = void (*)(benchmark::State&, const std::function<Value(int64_t)>&, double);

// Each program once in process (BM_<Program>) and once in the runner (BM_Runner<Program>).
template <Runner run>
void fill_sum_bm(benchmark::State& s) { run(s, [](int64_t n) { return fill_sum(double(n)); }, triangle(scaled(s.range(0)))); }
template <Runner run>
void grow_writes_bm(benchmark::State& s) { run(s, [](int64_t n) { return grow_writes(double(n)); }, double(scaled(s.range(0)))); }
template <Runner run>
void grow_push_bm(benchmark::State& s) { run(s, [](int64_t n) { return grow_push(double(n)); }, double(scaled(s.range(0)))); }
template <Runner run>
void struct_member_bm(benchmark::State& s) { run(s, [](int64_t n) { return struct_member(double(n)); }, triangle(scaled(s.range(0)))); }
template <Runner run>
void string_append_bm(benchmark::State& s) { run(s, [](int64_t n) { return string_append(double(n)); }, double(scaled(s.range(0)))); }
template <Runner run>
void calls_bm(benchmark::State& s) { run(s, [](int64_t n) { return calls(double(n)); }, triangle(scaled(s.range(0)))); }

template <Runner run>
void dictionary_bm(benchmark::State& s) { run(s, [](int64_t n) { return dictionary(double(n)); }, triangle(scaled(s.range(0)))); }

// Every program once in process (BM_<Program>) and once in the runner (BM_Runner<Program>),
// then the empty frame. With --iterations=N each runs exactly N iterations and no warm-up, so
// that an instruction count (callgrind) of N = 1 and of N = 3 differ by two runs' work.
using Benchmark = void (*)(benchmark::State&);
void register_programs(int64_t iterations)
{
    struct Program {
        const char* name;
        Benchmark in_process;
        Benchmark in_runner;
        int64_t n;
    };
    const Program programs[] = {
        {"FillSum", fill_sum_bm<run_in_process>, fill_sum_bm<run_in_runner>, 1000000},
        {"GrowWrites", grow_writes_bm<run_in_process>, grow_writes_bm<run_in_runner>, 1000000},
        {"GrowPush", grow_push_bm<run_in_process>, grow_push_bm<run_in_runner>, 1000000},
        {"StructMember", struct_member_bm<run_in_process>, struct_member_bm<run_in_runner>, 1000000},
        {"StringAppend", string_append_bm<run_in_process>, string_append_bm<run_in_runner>, 100000},
        {"Calls", calls_bm<run_in_process>, calls_bm<run_in_runner>, 1000000},
        {"Dictionary", dictionary_bm<run_in_process>, dictionary_bm<run_in_runner>, 100000},
    };
    auto add = [iterations](const std::string& name, Benchmark fn, int64_t n) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name.c_str(), fn);
        b->Arg(n)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
        if (iterations > 0) b->Iterations(iterations);
        else b->MinWarmUpTime(0.2);
    };
    for (const Program& p : programs) {
        add(std::string("BM_") + p.name, p.in_process, p.n);
        add(std::string("BM_Runner") + p.name, p.in_runner, p.n);
    }
    // A frame of the running game whose Step event runs nothing: the fixed cost the runner's
    // figures above include.
    add("BM_RunnerEmptyFrame", [](benchmark::State& s) { run_in_runner(s, [](int64_t) { return Value(0); }, 0); }, 0);
}

// The controller's Step event: the work the benchmark in progress asks of this frame.
void bench_step(CInstance* self, CInstance* other)
{
    g_controller = self;
    RValue result;
    value_from_undefined(&result);
    knl::Frame f("oBench_Step_0", self, other, result, 0, nullptr);
    if (g_step_work) g_step_work();
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    int64_t iterations = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--n_scale=", 10) == 0) g_scale = std::atof(argv[i] + 10);
        if (std::strncmp(argv[i], "--iterations=", 13) == 0) iterations = std::atoll(argv[i] + 13);
    }
    register_programs(iterations);

    std::string error;
    datapack::Manifest manifest;
    std::vector<uint8_t> bytes;
    if (!datapack::parse_manifest(k_manifest, manifest, &error) || !datapack::build_data_file(manifest, &bytes, &error)) {
        std::fprintf(stderr, "bench_knl_programs: %s\n", error.c_str());
        return 1;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kilnary_programs_" + std::to_string(getpid()) + ".win")).string();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    struct Bound {
        const char* name;
        KnlFunction function;
    };
    const Bound bound[] = {
        {"knl_Script_bench_fill_sum", reinterpret_cast<KnlFunction>(&knl_Script_bench_fill_sum)},
        {"knl_Script_bench_grow_writes", reinterpret_cast<KnlFunction>(&knl_Script_bench_grow_writes)},
        {"knl_Script_bench_grow_push", reinterpret_cast<KnlFunction>(&knl_Script_bench_grow_push)},
        {"knl_Script_bench_struct_member", reinterpret_cast<KnlFunction>(&knl_Script_bench_struct_member)},
        {"knl_Script_bench_string_append", reinterpret_cast<KnlFunction>(&knl_Script_bench_string_append)},
        {"knl_Script_bench_add", reinterpret_cast<KnlFunction>(&knl_Script_bench_add)},
        {"knl_Script_bench_calls", reinterpret_cast<KnlFunction>(&knl_Script_bench_calls)},
        {"knl_Script_bench_dictionary", reinterpret_cast<KnlFunction>(&knl_Script_bench_dictionary)},
        {"knl_Object_oBench_Step_0", reinterpret_cast<KnlFunction>(&bench_step)},
    };
    std::vector<CompiledFunctionRow> rows;
    for (const datapack::ManifestFunction& fn : manifest.functions) {
        KnlFunction function = nullptr;
        for (const Bound& b : bound)
            if (fn.name == b.name) function = b.function;
        rows.push_back({fn.name.c_str(), function});
    }
    // Headless: without a display the app falls back to the offscreen device.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    App_Install();
    CompiledGameInfo_Init(rows.data(), int(rows.size()), nullptr, 0, nullptr);
    // One pass of the game, started as the restart loop starts it; the benchmarks run its
    // frames one at a time, and the pass ends as the restart loop ends it.
    Launch_CommandLine() = {"kilnary", "-game", path};
    int code = 0;
    try {
        Runner_BeginPass();
        // The first frame finds the controller and turns the frame wait off.
        g_step_work = [] { display_set_timing_method(2); };
        Run_LoopTurn();
        g_step_work = nullptr;
        if (g_controller == nullptr || Runner_GameState().running != 1) {
            std::fprintf(stderr, "bench_knl_programs: the game did not start\n");
            code = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        Runner_GameState().running = 0;
        Runner_EndPass();
    } catch (const RunnerExit& exit) {
        code = exit.code;
    }
    std::filesystem::remove(path);
    benchmark::Shutdown();
    return code;
}
