// What hostile peers cost a running game, on the frame loop's own pace: a one-room game built by
// datapack, run through the whole app (the headless window) at game speed 60, against Python
// peers on 127.0.0.1 (tests/support/peers/). Each longest frame is given on the wall clock and
// in the main thread's CPU time (longest_frame_cpu_ms), which a busy machine does not inflate.
//
// BM_ChunkedDownload: the game downloads a chunked body (no length announced) of 200 MiB while
// its frames go on, each allocating a few blocks from the C heap as a game's frames do; reports
// the longest time between two frames (while the body arrived, and the frame that delivered it
// as the result text) and how many frames took more than 100 ms; then, in the frame after the
// one that delivered it, what string_copy(result, 1, 60) takes of time and at its highest of the memory
// manager's heap (a copy of the whole text would be 200 MiB).
// BM_ThousandPeers: a game server takes 1,000 clients that connect at once, finish the handshake
// and each leave a partial packet of 200 KiB of an announced 1 MiB; reports the longest frame
// while they connect, how long until all were connected, how many the server kept, the memory
// they cost (resident, and what the C heap handed out) at the peak, once they all sit waiting,
// and when they have gone, and the most the network's bound on partial packets counted.
// BM_StalledRequests: with the engine's default limits (no options.ini), the game makes eight
// requests to a server that never answers, and on a later frame a ninth to one that does; reports
// how long the ninth took from its call to its answer and the longest frame meanwhile.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/memory_manager.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/net/network.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/script/knl/knl.h"
#include "tests/support/peak_memory.h"
#include "tests/support/process_memory.h"
#include "tests/support/python_peer.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

namespace {

using Clock = std::chrono::steady_clock;
using process_memory::heap_in_use;
using process_memory::resident_bytes;
using knl::Fn;
using knl::Value;
using knl::Var;

constexpr const char* k_manifest = R"({
  "game": {"name": "peers", "speed": 60, "window_width": 320, "window_height": 240},
  "objects": [{"index": 0, "name": "oPeerBench", "events": [{"event": "Step", "number": 0},
              {"event": "Other", "number": 62}, {"event": "Other", "number": 68}]}],
  "rooms": [{"index": 0, "name": "rmPeers", "speed": 60, "instances": [{"object": "oPeerBench"}]}]
})";

Fn http_get{"http_get"};
Fn string_copy{"string_copy"};
Fn string_length{"string_length"};
Fn network_create_server{"network_create_server"};
Fn ds_map_find_value{"ds_map_find_value"};
Var async_load{"async_load"};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }




// The main thread's CPU time in seconds: on a busy machine the gap between two frames also
// counts the time slices other processes took, which this leaves out.
double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The gaps between frames, measured at each Step, on the wall clock and in the main thread's CPU
// time (the frame's own work; the wait for the frame's time is no CPU time).
struct FramePace {
    Clock::time_point last{};
    double last_cpu = 0;
    double longest = 0;
    double longest_cpu = 0;
    int slow = 0;  // frames over 100 ms
    int frames = 0;
    // The time since the last frame (0 for the first).
    double Step()
    {
        const Clock::time_point now = Clock::now();
        const double cpu = thread_seconds();
        double gap = 0;
        if (frames++ > 0) {
            gap = seconds(now - last);
            longest = std::max(longest, gap);
            longest_cpu = std::max(longest_cpu, cpu - last_cpu);
            if (gap > 0.1) ++slow;
        }
        last = now;
        last_cpu = cpu;
        return gap;
    }
};

// What the running benchmark's game does; one at a time.
struct Run {
    enum class Kind { Download, Peers, Stalled } kind = Kind::Download;
    std::string url;
    int port = 0;
    FramePace pace;
    Clock::time_point started;
    bool done = false;
    // The download.
    double status = -2;
    double result_length = 0;
    int result_frame = -1;           // the frame whose async event delivered the result
    double longest_arriving = 0;     // the longest frame while the body arrived
    double delivery = 0;             // the frame that delivered it
    Value result;                    // the body's text, until it is measured
    double copy_s = -1;              // string_copy(result, 1, 60)
    uint64_t copy_heap_growth = 0;
    long copy_rss_growth = -1;
    double copy_length = -1;
    // The peers.
    std::unique_ptr<python_peer::Peer> peers;
    int connected = 0, disconnected = 0;
    double all_connected_s = -1;
    bool ready = false;
    long rss_start = 0, rss_peak = 0, rss_waiting = 0, rss_after = 0;
    long heap_start = 0, heap_peak = 0, heap_waiting = 0, heap_after = 0;
    int64_t held_peak = 0;
    int open_when_ready = 0;
    Clock::time_point closing;
    // The stalled requests, and the one made after them.
    double fresh_id = -1;
    Clock::time_point fresh_asked;
    double fresh_answer_s = -1;
    int fresh_http_status = 0;
};
Run g_run;

double field(const Value& map, const char* key) { return ds_map_find_value(map, key).real(); }

}  // namespace

KNL_EVENT(oPeerBench, Step, 0)
{
    Run& r = g_run;
    if (r.pace.frames == 0) {
        r.started = Clock::now();
        r.rss_start = resident_bytes();
        r.heap_start = heap_in_use();
        if (r.kind == Run::Kind::Download) {
            http_get((r.url + "/chunked/200").c_str());
        } else if (r.kind == Run::Kind::Stalled) {
            for (int i = 0; i < 8; ++i) http_get((r.url + "/silent/" + std::to_string(i)).c_str());
        } else {
            network_create_server(0, r.port, 1014);
            r.peers = std::make_unique<python_peer::Peer>(
                "many_peers.py", std::vector<std::string>{std::to_string(r.port), "1000", "1048576", "204800"});
        }
    }
    const double gap = r.pace.Step();
    if (r.result_frame < 0) r.longest_arriving = std::max(r.longest_arriving, gap);
    else if (r.pace.frames == r.result_frame + 1) {
        r.delivery = gap;
        Value copied;
        const bool peak_known = process_memory::restart_resident_peak();
        const long rss_before = resident_bytes();
        const Clock::time_point t = Clock::now();
        r.copy_heap_growth = peak_memory::GrowthDuring([&] { copied = string_copy(r.result, 1, 60); });
        r.copy_s = seconds(Clock::now() - t);
        if (peak_known) r.copy_rss_growth = process_memory::resident_peak() - rss_before;
        r.copy_length = string_length(copied).real();
        r.result = Value();
        r.done = true;
    }
    // A frame's own allocations, as a game's are (texts, arrays, buffers): a few blocks that
    // come from the C heap, not from the size-class pools.
    for (int i = 0; i < 16; ++i) {
        void* block = MemoryManager_Alloc(uint64_t(4096) << (i % 6), __FILE__, __LINE__, false);
        MemoryManager_Free(block);
    }
    const double elapsed = seconds(Clock::now() - r.started);
    // A few frames after the stalled ones, as a game asks for something new while they hang.
    if (r.kind == Run::Kind::Stalled && r.pace.frames == 10) {
        r.fresh_asked = Clock::now();
        r.fresh_id = http_get((r.url + "/good/9").c_str()).real();
    }
    if (r.kind == Run::Kind::Stalled && (r.fresh_answer_s >= 0 || elapsed > 90)) r.done = true;
    if (r.kind == Run::Kind::Peers) {
        r.rss_peak = std::max(r.rss_peak, resident_bytes());
        r.heap_peak = std::max(r.heap_peak, heap_in_use());
        r.held_peak = std::max(r.held_peak, Network_HeldBytes());
        if (!r.ready) {
            const std::string line = r.peers->Line(0);
            if (line.rfind("ready ", 0) == 0) {
                r.ready = true;
                r.open_when_ready = std::stoi(line.substr(6));
                r.closing = Clock::now();
            }
        } else if (r.rss_waiting == 0 && seconds(Clock::now() - r.closing) > 1) {
            // A second after the last part came: what the waiting peers hold; then they go.
            r.rss_waiting = resident_bytes();
            r.heap_waiting = heap_in_use();
            r.peers.reset();
            r.closing = Clock::now();
        } else if (r.rss_waiting != 0 && seconds(Clock::now() - r.closing) > 1) {
            r.rss_after = resident_bytes();
            r.heap_after = heap_in_use();
            r.done = true;
        }
    }
    if (r.done || elapsed > 300) Game_RequestEnd();
}

KNL_EVENT(oPeerBench, Other, 62)
{
    const Value map = f[async_load];
    if (field(map, "status") == 1) return;  // progress
    if (g_run.kind == Run::Kind::Stalled) {
        if (field(map, "id") != g_run.fresh_id) return;
        g_run.fresh_answer_s = seconds(Clock::now() - g_run.fresh_asked);
        g_run.fresh_http_status = int(field(map, "http_status"));
        g_run.done = true;
        return;
    }
    g_run.status = field(map, "status");
    g_run.result_frame = g_run.pace.frames;
    // The length the string records (reading its text would copy 200 MiB into the benchmark).
    const Value result = ds_map_find_value(map, "result");
    const RValue& raw = result.raw();
    g_run.result_length = (raw.kind & k_RValueKindMask) == uint32_t(RValueKind::String) && raw.str != nullptr
                              ? raw.str->Length()
                              : 0;
    // The copy of a few characters is measured in the next frame, once the delivery's own frame
    // has been timed.
    g_run.result = result;
}

KNL_EVENT(oPeerBench, Other, 68)
{
    const Value map = f[async_load];
    const double type = field(map, "type");
    if (type == 1 && ++g_run.connected == 1000) g_run.all_connected_s = seconds(Clock::now() - g_run.started);
    if (type == 2) ++g_run.disconnected;
}

namespace {

// Builds the game once and runs one pass of it per call.
bool run_game(benchmark::State& state)
{
    static std::string path;
    static std::vector<CompiledFunctionRow> rows;
    static datapack::Manifest manifest;
    if (path.empty()) {
        std::string error;
        std::vector<uint8_t> bytes;
        if (!datapack::parse_manifest(k_manifest, manifest, &error) ||
            !datapack::build_data_file(manifest, &bytes, &error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        path = (std::filesystem::temp_directory_path() / ("kilnary_peers_bench_" + std::to_string(::getpid()) + ".win"))
                   .string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        for (const datapack::ManifestFunction& fn : manifest.functions) {
            KnlFunction body = nullptr;
            if (fn.name == "knl_Object_oPeerBench_Step_0") body = reinterpret_cast<KnlFunction>(&knl_Object_oPeerBench_Step_0);
            if (fn.name == "knl_Object_oPeerBench_Other_62") body = reinterpret_cast<KnlFunction>(&knl_Object_oPeerBench_Other_62);
            if (fn.name == "knl_Object_oPeerBench_Other_68") body = reinterpret_cast<KnlFunction>(&knl_Object_oPeerBench_Other_68);
            rows.push_back({fn.name.c_str(), body});
        }
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_AUDIODRIVER", "none", 1);
        App_Install();
    }
    CompiledGameInfo_Init(rows.data(), int(rows.size()), nullptr, 0, nullptr);
    Runner_RunPasses({"kilnary", "-game", path, "-noerrors"});
    return true;
}

void BM_ChunkedDownload(benchmark::State& state)
{
    python_peer::Peer server("http_peer.py", {});
    const int port = server.Port();
    for (auto _ : state) {
        g_run = Run{};
        g_run.kind = Run::Kind::Download;
        g_run.url = "http://127.0.0.1:" + std::to_string(port);
        if (!run_game(state)) return;
        if (g_run.status != 0) {
            state.SkipWithError("the download did not complete");
            return;
        }
        state.SetIterationTime(seconds(g_run.pace.last - g_run.started));
        state.counters["longest_frame_ms"] = g_run.pace.longest * 1000;
        state.counters["longest_frame_cpu_ms"] = g_run.pace.longest_cpu * 1000;
        state.counters["frames_over_100ms"] = g_run.pace.slow;
        state.counters["longest_arriving_ms"] = g_run.longest_arriving * 1000;
        state.counters["delivery_frame_ms"] = g_run.delivery * 1000;
        state.counters["frames"] = g_run.pace.frames;
        state.counters["body_MiB"] = g_run.result_length / (1 << 20);
        state.counters["string_copy_us"] = g_run.copy_s * 1e6;
        state.counters["string_copy_heap_growth_KiB"] = double(g_run.copy_heap_growth) / 1024;
        state.counters["string_copy_length"] = g_run.copy_length;
        state.counters["string_copy_rss_peak_growth_KiB"] = double(g_run.copy_rss_growth) / 1024;
    }
}
BENCHMARK(BM_ChunkedDownload)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThousandPeers(benchmark::State& state)
{
    for (auto _ : state) {
        g_run.peers.reset();
        g_run = Run{};
        g_run.kind = Run::Kind::Peers;
        // A port below the range the kernel hands to outgoing connections.
        g_run.port = 20000 + int(::getpid() % 9000);
        if (!run_game(state)) return;
        g_run.peers.reset();
        if (!g_run.done) {
            state.SkipWithError("the peers never got ready");
            return;
        }
        const double mib = 1 << 20;
        state.SetIterationTime(seconds(g_run.pace.last - g_run.started));
        state.counters["longest_frame_ms"] = g_run.pace.longest * 1000;
        state.counters["longest_frame_cpu_ms"] = g_run.pace.longest_cpu * 1000;
        state.counters["frames_over_100ms"] = g_run.pace.slow;
        state.counters["connected"] = g_run.connected;
        state.counters["open_when_ready"] = g_run.open_when_ready;
        state.counters["all_connected_s"] = g_run.all_connected_s;
        state.counters["rss_peak_MiB"] = double(g_run.rss_peak - g_run.rss_start) / mib;
        state.counters["rss_waiting_MiB"] = double(g_run.rss_waiting - g_run.rss_start) / mib;
        state.counters["rss_after_MiB"] = double(g_run.rss_after - g_run.rss_start) / mib;
        state.counters["heap_peak_MiB"] = double(g_run.heap_peak - g_run.heap_start) / mib;
        state.counters["heap_waiting_MiB"] = double(g_run.heap_waiting - g_run.heap_start) / mib;
        state.counters["heap_after_MiB"] = double(g_run.heap_after - g_run.heap_start) / mib;
        state.counters["held_peak_MiB"] = double(g_run.held_peak) / mib;
    }
}
BENCHMARK(BM_ThousandPeers)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StalledRequests(benchmark::State& state)
{
    python_peer::Peer server("http_peer.py", {});
    const int port = server.Port();
    for (auto _ : state) {
        g_run = Run{};
        g_run.kind = Run::Kind::Stalled;
        g_run.url = "http://127.0.0.1:" + std::to_string(port);
        if (!run_game(state)) return;
        if (g_run.fresh_answer_s < 0) {
            state.SkipWithError("the request made after the stalled ones was never answered");
            return;
        }
        state.SetIterationTime(g_run.fresh_answer_s);
        state.counters["fresh_answer_ms"] = g_run.fresh_answer_s * 1000;
        state.counters["fresh_http_status"] = g_run.fresh_http_status;
        state.counters["longest_frame_ms"] = g_run.pace.longest * 1000;
        state.counters["longest_frame_cpu_ms"] = g_run.pace.longest_cpu * 1000;
        state.counters["frames"] = g_run.pace.frames;
    }
}
BENCHMARK(BM_StalledRequests)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
