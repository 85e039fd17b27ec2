// The software mixer: voices mixed per second of 48 kHz stereo output. Each voice is a looping
// 44.1 kHz 16-bit mono source at its own place around the listener (so it is resampled,
// interpolated, attenuated and panned), mixed on a manual device in 480-frame blocks (10 ms)
// through the main bus. The items rate is voices x seconds of output mixed per second of one
// core: 128 voices in well under 10 % of a core means an items rate far above 1280.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio_library.h"
#include "engine/audio/bus/audio_bus.h"
#include "engine/audio/engine_hooks.h"
#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/audio/library/qjal_mix.h"
#include "engine/core/memory_manager.h"
#include "platform/audio_out/null/null_output.h"

namespace {

namespace ao = platform::audio_out;
constexpr int32_t k_block = 480;
constexpr int32_t k_rate = 48000;

struct Mixer {
    ao::NullOutput* output = nullptr;
    std::vector<int16_t> tone;
    std::vector<int32_t> sources;

    explicit Mixer(int32_t voices)
    {
        MemoryManager_Start();
        Audio_InstallEngineHooks();
        QJAL_SetOutputFactory([this] {
            auto out = std::make_unique<ao::NullOutput>(ao::Format{k_rate, 2, ao::SampleType::Float32});
            output = out.get();
            return out;
        });
        QJAL_OpenOutput(nullptr, nullptr);
        Audio_CreateBusManager();
        tone.resize(44100);
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000.0 * std::sin(double(i) * 0.0625));
        int32_t buffer = 0;
        qjalGenBuffers(1, &buffer);
        qjalBufferData(buffer, AL_FORMAT_MONO16, tone.data(), int32_t(tone.size() * 2), 44100);
        sources.resize(size_t(voices));
        qjalGenSources(voices, sources.data());
        for (int32_t i = 0; i < voices; ++i) {
            int32_t s = sources[size_t(i)];
            double angle = 2.0 * M_PI * double(i) / double(voices);
            qjalSourcei(s, AL_BUFFER, buffer);
            qjalSourcei(s, AL_LOOPING, 1);
            qjalSource3f(s, AL_POSITION, float(5.0 * std::cos(angle)), 0.0f, float(5.0 * std::sin(angle)));
            qjalSourcef(s, AL_GAIN, 0.5f + 0.25f * float(i % 3));
            qjalSourcePlay(s);
        }
    }
    ~Mixer() { AudioLibrary_Shutdown(); }
};

// One second of output per iteration.
void BM_MixVoices(benchmark::State& state)
{
    const auto voices = int32_t(state.range(0));
    Mixer mixer(voices);
    for (auto _ : state) {
        for (int32_t block = 0; block < k_rate / k_block; ++block) mixer.output->Pump(k_block);
        benchmark::DoNotOptimize(mixer.output->Pump(0).data());
    }
    state.SetItemsProcessed(state.iterations() * voices);
    state.counters["core_share_per_audio_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
