// Six small programs written as game scripts on the game-script layer, the way game code
// writes them, run inside a game started through the real start-up (a datapack-built data
// file whose scripts are these functions). The controller's first Step event runs the
// benchmarks and ends the game. bench/lua/programs.lua holds the same programs in Lua, and
// scripts/bench_vs_lua.sh runs both sides and prints the ratios. CPU time is the process's.
//
//     bench_knl_programs [--benchmark_filter=...] [--n_scale=0.1]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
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
knl::Fn add_two{"bench_add"};
knl::Var total{"total"};
knl::Var keys_var{"keys"};

// Set by --n_scale: shrinks every program's n (the code before growth was amortised needs
// a smaller n to finish).
double g_scale = 1.0;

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

// (6) a struct used as a dictionary: n variable_struct_set with distinct keys, then n gets.
// The keys are made once, beforehand, by the caller (keys is an array of n strings).
KNL_SCRIPT(bench_dictionary)
{
    Value keys = f.arg(0);
    Value n = array_length(keys);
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

// What the frame loop does between frames: the collector frees the garbage of the last run
// (values held only by C++ locals are no roots: keep them in a variable of the controller).
void collect_between_runs(benchmark::State& state)
{
    state.PauseTiming();
    GC_CollectNow();
    GC_WaitForThread();
    state.ResumeTiming();
}

// Runs one program per iteration and checks its answer, so a fast wrong program cannot pass.
void run_program(benchmark::State& state, const knl::Fn& program, double expected)
{
    const int64_t n = scaled(state.range(0));
    if (expected < 0) expected = double(n);  // a length
    for (auto _ : state) {
        Value result = program(Value(double(n)));
        if (result.real() != expected) {
            state.SkipWithError(("wrong answer " + result.text()).c_str());
            break;
        }
        collect_between_runs(state);
    }
    state.counters["n"] = double(n);
}

double triangle(int64_t n) { return double(n) * double(n - 1) / 2; }

void BM_FillSum(benchmark::State& state) { run_program(state, fill_sum, triangle(scaled(state.range(0)))); }
void BM_GrowWrites(benchmark::State& state) { run_program(state, grow_writes, -1); }
void BM_GrowPush(benchmark::State& state) { run_program(state, grow_push, -1); }
void BM_StructMember(benchmark::State& state) { run_program(state, struct_member, triangle(scaled(state.range(0)))); }
void BM_StringAppend(benchmark::State& state) { run_program(state, string_append, -1); }
void BM_Calls(benchmark::State& state) { run_program(state, calls, triangle(scaled(state.range(0)))); }

void BM_Dictionary(benchmark::State& state)
{
    const int64_t n = scaled(state.range(0));
    knl::Frame& f = *knl::Frame::Current();
    f[keys_var] = array_create(Value(double(n)));
    Value keys = f[keys_var];
    for (int64_t i = 0; i < n; ++i) keys[int(i)] = Value("k" + std::to_string(i));
    f[keys_var] = keys;
    for (auto _ : state) {
        Value result = dictionary(f[keys_var]);
        if (result.real() != triangle(n)) {
            state.SkipWithError(("wrong answer " + result.text()).c_str());
            break;
        }
        collect_between_runs(state);
    }
    f[keys_var] = Value();
    state.counters["n"] = double(n);
}

#define PROGRAM(fn, n) \
    BENCHMARK(fn)->Arg(n)->MeasureProcessCPUTime()->MinWarmUpTime(0.2)->Unit(benchmark::kMillisecond)
PROGRAM(BM_FillSum, 1000000);
PROGRAM(BM_GrowWrites, 1000000);
PROGRAM(BM_GrowPush, 1000000);
PROGRAM(BM_StructMember, 1000000);
PROGRAM(BM_StringAppend, 100000);
PROGRAM(BM_Calls, 1000000);
PROGRAM(BM_Dictionary, 100000);

bool g_ran = false;

// The controller's Step event: the first one runs every benchmark, then ends the game.
void bench_step(CInstance* self, CInstance* other)
{
    if (g_ran) return;
    g_ran = true;
    RValue result;
    value_from_undefined(&result);
    knl::Frame f("oBench_Step_0", self, other, result, 0, nullptr);
    knl::ResolveSlots();
    benchmark::RunSpecifiedBenchmarks();
    Game_RequestEnd();
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--n_scale=", 10) == 0) g_scale = std::atof(argv[i] + 10);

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
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    App_Install();
    CompiledGameInfo_Init(rows.data(), int(rows.size()), nullptr, 0, nullptr);
    Runner_RunPasses({"kilnary", "-game", path});
    std::filesystem::remove(path);
    benchmark::Shutdown();
    return g_ran ? 0 : 1;
}
