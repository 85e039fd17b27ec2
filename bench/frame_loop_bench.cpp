// The frame loop's pace: a one-room game built by datapack, run through the whole app (a window
// when a display is there, else the headless one) at game speed 60; reports how long each
// stretch of 60 frames takes on the frame loop's own clock, and the processor time the idle
// game takes over those frames: the main thread's, the whole process's and each named thread's,
// in percent of one core. Run it under xvfb-run for a window.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/instance.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/runner/frame.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

namespace {

constexpr int k_stretches = 3;
constexpr int k_frames = 60 * k_stretches;

constexpr const char* k_manifest = R"({
  "game": {"name": "pace", "speed": 60, "window_width": 320, "window_height": 240},
  "objects": [{"index": 0, "name": "oTimer", "events": [{"event": "Step", "number": 1}]}],
  "rooms": [{"index": 0, "name": "rmPace", "speed": 60, "instances": [{"object": "oTimer"}]}]
})";

std::vector<int64_t> g_times;
int64_t g_thread_cpu[2], g_process_cpu[2];
// Processor time of the process's threads by thread name (threads of one name summed), in
// microseconds, from the scheduler's own figures in /proc.
std::map<std::string, int64_t> g_named_cpu[2];

std::map<std::string, int64_t> cpu_by_thread_name() {
    std::map<std::string, int64_t> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::ifstream sched(entry.path() / "schedstat");
        std::string name;
        long long nanos = 0;
        if (!std::getline(comm, name) || !(sched >> nanos)) continue;  // the thread has ended
        out[name] += nanos / 1000;
    }
    return out;
}

int64_t cpu_micros(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Begin step of the timer: the frame's time on the loop's clock; ends the game when done.
void timer_begin_step(CInstance*, CInstance*) {
    g_times.push_back(Frame_Clock().NowMicros());
    int at = g_times.size() == 1 ? 0 : int(g_times.size()) == k_frames + 1 ? 1 : -1;
    if (at >= 0) {
        g_thread_cpu[at] = cpu_micros(CLOCK_THREAD_CPUTIME_ID);
        g_process_cpu[at] = cpu_micros(CLOCK_PROCESS_CPUTIME_ID);
        g_named_cpu[at] = cpu_by_thread_name();
    }
    if (int(g_times.size()) == k_frames + 1) Game_RequestEnd();
}

void BM_SixtyFramesAtSpeedSixty(benchmark::State& state) {
    std::string error;
    datapack::Manifest manifest;
    std::vector<uint8_t> bytes;
    if (!datapack::parse_manifest(k_manifest, manifest, &error) || !datapack::build_data_file(manifest, &bytes, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string path = (std::filesystem::temp_directory_path() / "kilnary_frame_bench.win").string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::vector<CompiledFunctionRow> rows;
    for (const datapack::ManifestFunction& f : manifest.functions)
        rows.push_back({f.name.c_str(), f.name == "knl_Object_oTimer_Step_1"
                                            ? reinterpret_cast<KnlFunction>(&timer_begin_step)
                                            : nullptr});
    App_Install();
    for (auto _ : state) {
        g_times.clear();
        CompiledGameInfo_Init(rows.data(), int(rows.size()), nullptr, 0, nullptr);
        Runner_RunPasses({"kilnary", "-game", path});
        if (int(g_times.size()) <= k_frames) {
            state.SkipWithError("the game ended before its frames ran");
            break;
        }
        double total = double(g_times[k_frames] - g_times[0]) / 1e6;
        state.SetIterationTime(total / k_stretches);
        for (int s = 0; s < k_stretches; ++s)
            state.counters["stretch" + std::to_string(s) + "_s"] =
                double(g_times[size_t(60 * (s + 1))] - g_times[size_t(60 * s)]) / 1e6;
        double wall = double(g_times[k_frames] - g_times[0]);
        state.counters["main_cpu_pct"] = 100.0 * double(g_thread_cpu[1] - g_thread_cpu[0]) / wall;
        state.counters["process_cpu_pct"] = 100.0 * double(g_process_cpu[1] - g_process_cpu[0]) / wall;
        // Where the rest goes: each named thread's share, when it took any time at all.
        for (const auto& [name, micros] : g_named_cpu[1]) {
            auto before = g_named_cpu[0].find(name);
            int64_t spent = micros - (before == g_named_cpu[0].end() ? 0 : before->second);
            if (spent > 0) state.counters["cpu_pct:" + name] = 100.0 * double(spent) / wall;
        }
    }
    std::filesystem::remove(path);
}
// One pass of the game per iteration: the runner keeps process state between passes as the
// restart loop does, so a single pass gives the cleanest figure.
BENCHMARK(BM_SixtyFramesAtSpeedSixty)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
