// Particles per second: one stream emitter keeping 100,000 particles alive, each frame one
// update of the system and its drawing into the batcher. The device is the null graphics
// device, or the headless GL device (Mesa's llvmpipe without a GPU) when the environment sets
// KILNARY_BENCH_DEVICE=egl.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/random.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/image/embedded_images.h"
#include "engine/particle/particle.h"
#include "platform/gpu/gl33/gl33_device.h"

namespace {

constexpr int k_w = 640, k_h = 480;

bool use_egl()
{
    const char* device = std::getenv("KILNARY_BENCH_DEVICE");
    return device != nullptr && std::strcmp(device, "egl") == 0;
}

bool StartDevice()
{
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    static gfx::WindowState window;
    window.width = k_w;
    window.height = k_h;
    gfx::Window_SetState(&window);
    Gfx_InstallBackEndHooks();
    if (use_egl()) {
        std::string error;
        if (!platform::gpu::CreateGl33HeadlessDevice(&error)) {
            std::fprintf(stderr, "no headless GL context: %s\n", error.c_str());
            return false;
        }
        gfx::Graphics_SetDeviceFactories({{true, [] { return platform::gpu::CreateGl33HeadlessDevice(nullptr); }}});
    } else {
        gfx::Graphics_SetDeviceFactories({{true, [] { return platform::gpu::CreateNullDevice(k_w, k_h); }}});
    }
    ok = gfx::Graphics_Init(nullptr, k_w, k_h, 0) && gfx::Graphics_BeginFrame();
    EmbeddedImage_SetTable(EmbeddedImage_BuiltinTable());
    Particles_CreateShapeTextures();
    return ok;
}

// A system whose one emitter streams 1,000 disks a step over the screen, each living 100
// steps: after 100 steps it holds 100,000 particles.
int32_t make_system()
{
    Random_Seed(7);
    const int32_t t = ParticleType_Create();
    ParticleType_SetShape(t, 1);
    ParticleType_SetSize(t, 0.1f, 0.2f, 0.001f, 0.02f);
    ParticleType_SetSpeed(t, 0.5f, 2, -0.01f, 0.1f);
    ParticleType_SetDirection(t, 0, 360, 1, 5);
    ParticleType_SetGravity(t, 0.05f, 270);
    ParticleType_SetColour2(t, 0xFF8000, 0x0040FF);
    ParticleType_SetAlpha2(t, 1, 0);
    ParticleType_SetLife(t, 100, 100);
    const int32_t ps = ParticleSystem_Create(-1, true, nullptr);
    const int32_t em = ParticleEmitter_Create(ps);
    ParticleEmitter_SetRegion(ps, em, 0, k_w, 0, k_h, 0, 0);
    ParticleEmitter_SetStream(ps, em, t, 1000);
    for (int i = 0; i < 100; ++i) ParticleSystem_Update(ps);
    return ps;
}

void BM_UpdateAndDraw(benchmark::State& state)
{
    if (!StartDevice()) {
        state.SkipWithError("no graphics device");
        return;
    }
    const int32_t ps = make_system();
    int64_t particles = 0;
    for (auto _ : state) {
        ParticleSystem_Update(ps);
        particles += ParticleSystem_CountParticles(ps);
        ParticleSystem_Draw(ps, 0xFFFFFF, 1);
        Batch_Flush();
        Batch_EndFrame();
        if (use_egl()) gfx::Graphics_Device()->Finish();
    }
    state.counters["particles"] = double(ParticleSystem_CountParticles(ps));
    state.counters["particles_per_second"] = benchmark::Counter(double(particles), benchmark::Counter::kIsRate);
    ParticleSystem_Destroy(ps);
    ParticleTypes_DestroyAll();
}
BENCHMARK(BM_UpdateAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The drawing alone, of the same 100,000 particles each frame.
void BM_DrawOnly(benchmark::State& state)
{
    if (!StartDevice()) {
        state.SkipWithError("no graphics device");
        return;
    }
    const int32_t ps = make_system();
    for (auto _ : state) {
        ParticleSystem_Draw(ps, 0xFFFFFF, 1);
        Batch_Flush();
        Batch_EndFrame();
        if (use_egl()) gfx::Graphics_Device()->Finish();
    }
    state.counters["particles"] = double(ParticleSystem_CountParticles(ps));
    ParticleSystem_Destroy(ps);
    ParticleTypes_DestroyAll();
}
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The update alone.
void BM_UpdateOnly(benchmark::State& state)
{
    const int32_t ps = make_system();
    for (auto _ : state) ParticleSystem_Update(ps);
    state.counters["particles"] = double(ParticleSystem_CountParticles(ps));
    ParticleSystem_Destroy(ps);
    ParticleTypes_DestroyAll();
}
BENCHMARK(BM_UpdateOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
