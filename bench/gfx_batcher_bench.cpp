// Textured quads per second through the vertex batcher on a headless GL device.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/texture.h"
#include "platform/gpu/gl33/gl33_device.h"

namespace {

struct V24 {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

constexpr int k_w = 640, k_h = 480;

// One device for the whole run: making a GL context per benchmark would dominate.
bool StartDevice() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    static gfx::WindowState window;
    window.width = k_w;
    window.height = k_h;
    gfx::Window_SetState(&window);
    std::string error;
    if (!platform::gpu::CreateGl33HeadlessDevice(&error)) {
        std::fprintf(stderr, "no headless GL context: %s\n", error.c_str());
        return false;
    }
    Gfx_InstallBackEndHooks();
    gfx::Graphics_SetDeviceFactories({{true, [] { return platform::gpu::CreateGl33HeadlessDevice(nullptr); }}});
    ok = gfx::Graphics_Init(nullptr, k_w, k_h, 0) && gfx::Graphics_BeginFrame();
    return ok;
}

// Each iteration is one frame of N sprites from one texture page, then the batcher's end of the
// frame and a wait for the device, so the figure includes the rasterising. The device record's
// own frame end is left out: it paces frames to the game speed.
void BM_BatchedQuads(benchmark::State& state) {
    if (!StartDevice()) {
        state.SkipWithError("no GL device");
        return;
    }
    const int quads = int(state.range(0));
    uint32_t pixels[16 * 16];
    for (uint32_t& p : pixels) p = 0xFFFFFFFFu;
    GRTexture* page = GRTexture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels), sizeof pixels, 16, 16,
                                                 nullptr, 6);
    for (auto _ : state) {
        for (int i = 0; i < quads; ++i) {
            const float x = float((i * 37) % (k_w - 16)), y = float((i * 53) % (k_h - 16));
            auto* v = reinterpret_cast<V24*>(Batch_AllocVerts(k_prim_triangle_list, page, k_format_textured, 6));
            const V24 a{0, 0, 0xFFFFFFFFu, x, y, 0}, b{1, 0, 0xFFFFFFFFu, x + 16, y, 0},
                c{1, 1, 0xFFFFFFFFu, x + 16, y + 16, 0}, d{0, 1, 0xFFFFFFFFu, x, y + 16, 0};
            v[0] = a, v[1] = b, v[2] = c, v[3] = a, v[4] = c, v[5] = d;
        }
        Batch_Flush();
        Batch_EndFrame();
        gfx::Graphics_Device()->Finish();
    }
    state.counters["quads_per_second"] =
        benchmark::Counter(double(quads) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws_per_frame"] = double(Batch_Stats().last_frame_draws);
    GRTexture_Free(page);
}
BENCHMARK(BM_BatchedQuads)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU side alone: reserving and filling vertices without submitting them.
void BM_AllocVertsOnly(benchmark::State& state) {
    if (!StartDevice()) {
        state.SkipWithError("no GL device");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            auto* v = reinterpret_cast<V24*>(Batch_AllocVerts(k_prim_triangle_list, nullptr, k_format_textured, 6));
            benchmark::DoNotOptimize(v);
        }
        Batch_EndFrame();  // drops the batch unsubmitted
    }
    state.counters["quads_per_second"] =
        benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AllocVertsOnly);

}  // namespace

BENCHMARK_MAIN();
