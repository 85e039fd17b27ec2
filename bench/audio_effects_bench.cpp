// The bus effects: each kind processing 48 kHz stereo in 480-frame blocks (10 ms), and a bus of
// eight effects in a row. The counter audio_s_per_s is seconds of audio processed per second of
// one core: a bus of eight effects under 2 % of a core means a counter above 50.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/audio/effects/audio_effect.h"
#include "engine/audio/effects/eq_effect.h"
#include "engine/audio/engine_hooks.h"
#include "engine/core/memory_manager.h"

namespace {

constexpr int32_t k_block = 480;
constexpr DeviceFormat k_format{48000, 2};

std::shared_ptr<AudioEffect> make(int32_t kind)
{
    int32_t count = 0;
    const EffectParamDesc* rows = EffectParams_ForKind(kind, &count);
    std::vector<double> params;
    for (int32_t i = 0; i < count; ++i) params.push_back(rows[i].default_value);
    return AudioEffect_Create(kind, params.data(), k_format);
}

std::vector<float> noise_block()
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> block(size_t(k_block) * 2);
    for (float& s : block) s = u(rng);
    return block;
}

void start()
{
    MemoryManager_Start();
    Audio_InstallEngineHooks();
}

void run_chain(benchmark::State& state, const std::vector<std::shared_ptr<AudioEffect>>& chain)
{
    const std::vector<float> input = noise_block();
    std::vector<float> block = input;
    for (auto _ : state) {
        block = input;
        for (const auto& e : chain) e->Process(block.data(), 2, k_block);
        benchmark::DoNotOptimize(block.data());
    }
    // Seconds of audio per iteration: the rate is audio seconds per second of one core.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(k_block) / k_format.sample_rate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EffectKind(benchmark::State& state)
{
    start();
    const int32_t kind = int32_t(state.range(0));
    std::vector<std::shared_ptr<AudioEffect>> chain{make(kind)};
    // The equaliser with its eight bands bound, as the script side binds them.
    std::vector<std::shared_ptr<AudioEffect>> bands;
    if (kind == int32_t(AudioEffectKind::EQ)) {
        const int32_t band_kinds[8] = {3, 9, 7, 7, 7, 7, 8, 4};
        for (int32_t b = 0; b < 8; ++b) {
            bands.push_back(make(band_kinds[b]));
            static_cast<EQEffect&>(*chain[0]).SetBand(b, bands.back());
        }
    }
    run_chain(state, chain);
}
BENCHMARK(BM_EffectKind)->DenseRange(0, 11);

// A bus of eight effects: filter, shelves, tremolo, delay, compressor, bit-crusher and reverb.
void BM_BusOfEight(benchmark::State& state)
{
    start();
    std::vector<std::shared_ptr<AudioEffect>> chain;
    for (int32_t kind : {4, 9, 8, 6, 1, 11, 0, 5}) chain.push_back(make(kind));
    run_chain(state, chain);
}
BENCHMARK(BM_BusOfEight);

}  // namespace

BENCHMARK_MAIN();
