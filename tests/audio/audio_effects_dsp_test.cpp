// The signal effects on rendered sample blocks: impulses, sines, noise and constants in, the
// expected echoes, attenuation, quantisation and modulation out.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/effects/audio_effect.h"
#include "engine/audio/effects/biquad_effects.h"
#include "engine/audio/effects/bitcrusher_effect.h"
#include "engine/audio/effects/compressor_effect.h"
#include "engine/audio/effects/delay_effect.h"
#include "engine/audio/effects/eq_effect.h"
#include "engine/audio/effects/reverb_effect.h"
#include "engine/audio/effects/tremolo_effect.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/source_tree.h"

namespace {

constexpr DeviceFormat k_stereo48{48000, 2};

class AudioEffectsDspTest : public audio_test::AudioTest {};

// The kind's defaults with some rows replaced.
std::vector<double> params_of(AudioEffectKind kind, std::initializer_list<std::pair<int, double>> changes = {})
{
    int32_t count = 0;
    const EffectParamDesc* rows = EffectParams_ForKind(int32_t(kind), &count);
    std::vector<double> p;
    for (int32_t i = 0; i < count; ++i) p.push_back(rows[i].default_value);
    for (auto [i, v] : changes) p[size_t(i)] = v;
    return p;
}

std::shared_ptr<AudioEffect> make(AudioEffectKind kind, std::initializer_list<std::pair<int, double>> changes = {},
                                  DeviceFormat format = k_stereo48)
{
    std::vector<double> p = params_of(kind, changes);
    return AudioEffect_Create(int32_t(kind), p.data(), format);
}

// Interleaved block of `frames` frames with an impulse of 1 at frame 0 on `channel`.
std::vector<float> impulse(int32_t channels, int32_t frames, int32_t channel = 0)
{
    std::vector<float> b(size_t(channels) * size_t(frames), 0.0f);
    b[size_t(channel)] = 1.0f;
    return b;
}

void run(AudioEffect& e, std::vector<float>& block, int32_t channels)
{
    e.Process(block.data(), channels, int32_t(block.size() / size_t(channels)));
}

std::vector<float> white_noise(int32_t count, uint32_t seed, float amplitude = 0.5f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-amplitude, amplitude);
    std::vector<float> v(static_cast<size_t>(count));
    for (float& s : v) s = u(rng);
    return v;
}

TEST_F(AudioEffectsDspTest, DelayImpulseEchoesAtTimeOneFrameLater)
{
    struct Case {
        double time, feedback;
        int32_t first_echo;
    };
    const Case cases[] = {{1.0, 0.0, 48001}, {0.0, 0.0, 1}, {0.25, 0.5, 12001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        auto e = make(AudioEffectKind::Delay, {{1, c.time}, {2, c.feedback}, {3, 1.0}});
        const int32_t frames = c.first_echo * 4 + 10;
        std::vector<float> block = impulse(2, frames);
        run(*e, block, 2);
        double expected = 1.0;
        for (int32_t f = 0; f < frames; ++f) {
            const bool echo = f > 0 && f % c.first_echo == 0;
            const double want = echo ? expected : 0.0;
            if (echo && c.feedback == 0.0 && f > c.first_echo) {
                ASSERT_EQ(block[size_t(f) * 2], 0.0f) << "a second echo at frame " << f;
                continue;
            }
            ASSERT_NEAR(block[size_t(f) * 2], want, 1e-6) << "frame " << f;
            ASSERT_EQ(block[size_t(f) * 2 + 1], 0.0f) << "the other channel at frame " << f;
            if (echo) expected *= c.feedback;
        }
    }
}

TEST_F(AudioEffectsDspTest, DelayBypassAndFormatChange)
{
    auto e = make(AudioEffectKind::Delay, {{0, 1}, {1, 0.001}, {2, 0.0}, {3, 1.0}});
    std::vector<float> block = impulse(2, 200);
    std::vector<float> dry = block;
    run(*e, block, 2);
    EXPECT_EQ(block, dry);  // bypassed: the input as it is, while the line records
    // Out of bypass, an impulse echoes 48 + 1 frames later.
    e->SetParam(0, 0);
    std::vector<float> again = impulse(2, 200);
    run(*e, again, 2);
    EXPECT_NEAR(again[49 * 2], 1.0f, 1e-6);
    // A format change empties the line: nothing of the earlier audio follows.
    std::vector<float> pre = impulse(2, 10);
    run(*e, pre, 2);
    e->OnDeviceChange({44100, 2});
    std::vector<float> after(400, 0.0f);
    run(*e, after, 2);
    for (float s : after) ASSERT_EQ(s, 0.0f);
}

TEST_F(AudioEffectsDspTest, DelayTimeChangeGlides)
{
    // A rising line in, the delayed line out: a jump of the time would jump the output by
    // the change of delay; the ramp moves it a little every frame instead.
    auto e = make(AudioEffectKind::Delay, {{1, 0.2}, {2, 0.0}, {3, 1.0}});
    const double step = 1e-5;
    int64_t n = 0;
    auto next_block = [&](int32_t frames) {
        std::vector<float> b(static_cast<size_t>(frames));
        for (float& s : b) s = float(double(n++) * step);
        run(*e, b, 1);
        return b;
    };
    next_block(20000);
    e->SetParam(1, 0.4);
    std::vector<float> out = next_block(1000);
    double largest = 0;
    for (size_t i = 1; i < out.size(); ++i) largest = std::max(largest, std::fabs(double(out[i]) - out[i - 1]));
    EXPECT_LT(largest, step * 15);  // 9600 frames of delay more over 720 frames
    EXPECT_GT(largest, step * 10);
    // Once the ramp has landed the output is the input of 0.4 s + 1 frame before.
    EXPECT_NEAR(out[999], double(20000 + 999 - 19201) * step, 1e-6);
    EXPECT_EQ(static_cast<DelayEffect&>(*e).line().frames(), 1 + 5 * 48000);
}

TEST_F(AudioEffectsDspTest, ReverbFirstEchoAfterTheFirstComb)
{
    for (int32_t channel : {0, 1}) {
        SCOPED_TRACE(channel);
        auto e = make(AudioEffectKind::Reverb1, {{3, 1.0}});
        std::vector<float> block = impulse(2, 3000, channel);
        run(*e, block, 2);
        int32_t first = -1;
        for (int32_t f = 0; f < 3000 && first < 0; ++f)
            if (block[size_t(f) * 2 + size_t(channel)] != 0.0f) first = f;
        EXPECT_EQ(first, channel == 0 ? 1116 : 1139);
        // Each all-pass turns the sign over: four of them give the comb's 0.015 back.
        EXPECT_NEAR(block[size_t(first) * 2 + size_t(channel)], 0.015f, 1e-7);
        for (int32_t f = 0; f < 3000; ++f) ASSERT_EQ(block[size_t(f) * 2 + size_t(1 - channel)], 0.0f);
    }
}

TEST_F(AudioEffectsDspTest, ReverbParameterMappingAndDry)
{
    struct Case {
        double size, damp, room, damping;
    };
    const Case cases[] = {{0.0, 0.0, double(0.7f), 0.0}, {1.0, 1.0, double(0.28f) + double(0.7f), double(0.4f)}};
    for (const Case& c : cases) {
        auto e = make(AudioEffectKind::Reverb1, {{1, c.size}, {2, c.damp}});
        auto* r = static_cast<Reverb1Effect*>(e.get());
        EXPECT_DOUBLE_EQ(r->room_size(), c.room);
        EXPECT_DOUBLE_EQ(r->damping(), c.damping);
    }
    auto dry = make(AudioEffectKind::Reverb1, {{3, 0.0}});
    std::vector<float> noise = white_noise(2 * 4000, 7);
    std::vector<float> block = noise;
    run(*dry, block, 2);
    EXPECT_EQ(block, noise);
}

TEST_F(AudioEffectsDspTest, CompressorSettlesAtTheRatio)
{
    auto e = make(AudioEffectKind::Compressor, {{2, 0.125}, {3, 4.0}});
    // A constant of twice the threshold on the left, a quiet right channel.
    std::vector<float> block(2 * 48000);
    for (size_t f = 0; f < 48000; ++f) {
        block[f * 2] = 0.25f;
        block[f * 2 + 1] = 0.01f;
    }
    run(*e, block, 2);
    const double reduction = block[47999 * 2] / 0.25;
    EXPECT_NEAR(reduction, std::pow(10.0, -0.75 * 20.0 * std::log10(2.0) / 20.0), 1e-4);
    EXPECT_NEAR(reduction, 0.595, 0.001);
    // Linked detection: the right channel is reduced by the same factor.
    EXPECT_NEAR(block[47999 * 2 + 1] / 0.01, reduction, 1e-4);
    EXPECT_DOUBLE_EQ(static_cast<CompressorEffect&>(*e).follower().attack_coefficient, std::exp(-1.0 / 2400.0));
}

TEST_F(AudioEffectsDspTest, CompressorRatioOneAndBypassLeaveTheSignal)
{
    auto unity = make(AudioEffectKind::Compressor, {{3, 1.0}});
    auto bypassed = make(AudioEffectKind::Compressor, {{0, 1}});
    std::vector<float> noise = white_noise(2 * 2000, 3, 0.9f);
    std::vector<float> a = noise, b = noise;
    run(*unity, a, 2);
    run(*bypassed, b, 2);
    for (size_t i = 0; i < noise.size(); ++i) ASSERT_NEAR(a[i], noise[i], 1e-6);
    EXPECT_EQ(b, noise);
    EXPECT_GT(static_cast<CompressorEffect&>(*bypassed).envelope(), 0.0);  // the detector kept following
}

TEST_F(AudioEffectsDspTest, BitcrusherQuantises)
{
    struct Case {
        int32_t resolution;
        float in, out;
    };
    const Case cases[] = {
        {2, -0.9f, -1.0f}, {2, -0.75f, -1.0f}, {2, -0.5f, -0.5f}, {2, -0.3f, -0.5f}, {2, -0.2f, 0.0f},
        {2, 0.3f, 0.0f},   {2, 0.6f, 1.0f},    {16, 0.5f, float(std::round(0.5 * 32767) / 32767)},  {16, -0.1f, float(std::round(-0.1 * 32768) / 32768)},
        {16, 0.1f, float(std::round(double(0.1f) * 32767) / 32767)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        auto e = make(AudioEffectKind::Bitcrusher, {{1, 1.0}, {2, 1}, {3, c.resolution}, {4, 1.0}});
        std::vector<float> block = {c.in};
        run(*e, block, 1);
        EXPECT_FLOAT_EQ(block[0], c.out);
    }
    // Gain 2 on 0.8 holds 1.
    auto loud = make(AudioEffectKind::Bitcrusher, {{1, 2.0}, {2, 1}, {3, 16}, {4, 1.0}});
    std::vector<float> one = {0.8f};
    run(*loud, one, 1);
    EXPECT_FLOAT_EQ(one[0], 1.0f);
}

TEST_F(AudioEffectsDspTest, BitcrusherHoldsForFactorFrames)
{
    auto e = make(AudioEffectKind::Bitcrusher, {{1, 1.0}, {2, 4}, {3, 16}, {4, 1.0}});
    std::vector<float> ramp(12);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.05f * float(i + 1);
    run(*e, ramp, 1);
    for (size_t i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(ramp[i], ramp[i / 4 * 4]) << i;
    EXPECT_NE(ramp[0], ramp[4]);
    // Mix 0: the dry input in every sample.
    auto dry = make(AudioEffectKind::Bitcrusher, {{2, 1}, {3, 2}, {4, 0.0}});
    std::vector<float> noise = white_noise(64, 5), block = noise;
    run(*dry, block, 1);
    EXPECT_EQ(block, noise);
}

TEST_F(AudioEffectsDspTest, TremoloCycleAndStereoOffset)
{
    // 20 Hz at 48000 Hz: a falling ramp of gain repeating every 2400 frames.
    auto e = make(AudioEffectKind::Tremolo, {{1, 20.0}, {2, 1.0}, {4, 0}});
    EXPECT_DOUBLE_EQ(static_cast<TremoloEffect&>(*e).oscillator(0).increment(), 1.0 / 2400.0);
    std::vector<float> ones(2 * 4800, 1.0f);
    run(*e, ones, 2);
    EXPECT_FLOAT_EQ(ones[0], 1.0f);
    EXPECT_NEAR(ones[1200 * 2], 0.5f, 1e-3);
    for (size_t f = 0; f < 2400; f += 97) EXPECT_NEAR(ones[f * 2], ones[(f + 2400) * 2], 1e-6) << f;
    // Offset 0.5 with the raised cosine: the odd channel swells while the even one fades.
    auto stereo = make(AudioEffectKind::Tremolo, {{1, 5.0}, {2, 1.0}, {3, 0.5}, {4, 2}});
    std::vector<float> block(2 * 9600, 1.0f);
    run(*stereo, block, 2);
    for (size_t f = 0; f < 9600; f += 131) EXPECT_NEAR(block[f * 2] + block[f * 2 + 1], 1.0f, 1e-3) << f;
    // Intensity 0 leaves the samples alone.
    auto none = make(AudioEffectKind::Tremolo, {{2, 0.0}});
    std::vector<float> noise = white_noise(2 * 512, 9), copy = noise;
    run(*none, copy, 2);
    EXPECT_EQ(copy, noise);
}

TEST_F(AudioEffectsDspTest, TremoloShapeTruncatesAndDeviceChangeRealigns)
{
    auto e = make(AudioEffectKind::Tremolo, {{1, 3.0}, {3, 0.25}});
    auto& t = static_cast<TremoloEffect&>(*e);
    std::vector<float> block(2 * 1000, 1.0f);
    run(*e, block, 2);
    e->OnDeviceChange({44100, 2});
    const double phase0 = t.oscillator(0).phase();
    for (int32_t k = 0; k < 8; k += 2) EXPECT_DOUBLE_EQ(t.oscillator(k).phase(), phase0);
    EXPECT_NEAR(t.oscillator(1).phase(), std::fmod(phase0 + 0.25, 1.0), 1e-12);
}

// The golden impulse responses come from an independent evaluation of the same formulas.
TEST_F(AudioEffectsDspTest, BiquadImpulseResponsesMatchTheGolden)
{
    std::ifstream in(kilnary_test::SourceDir() + "/tests/golden/audio/biquad_impulse.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int32_t rows = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string name;
        double freq, q, gain;
        s >> name >> freq >> q >> gain;
        SCOPED_TRACE(name);
        AudioEffectKind kind = name == "LPF2"      ? AudioEffectKind::LPF2
                               : name == "HPF2"    ? AudioEffectKind::HPF2
                               : name == "PeakEQ"  ? AudioEffectKind::PeakEQ
                               : name == "LoShelf" ? AudioEffectKind::LoShelf
                                                   : AudioEffectKind::HiShelf;
        std::vector<double> p = params_of(kind, {{1, freq}, {2, q}});
        if (p.size() > 3) p[3] = gain;
        auto e = AudioEffect_Create(int32_t(kind), p.data(), {48000, 1});
        std::vector<float> block = impulse(1, 24);
        run(*e, block, 1);
        for (size_t i = 0; i < 24; ++i) {
            double want = 0;
            s >> want;
            EXPECT_NEAR(block[i], want, 1e-6 * std::max(1.0, std::fabs(want))) << i;
        }
        ++rows;
    }
    EXPECT_EQ(rows, 5);
}

TEST_F(AudioEffectsDspTest, BiquadUnityGainPassesAndDefaultGainCuts)
{
    for (AudioEffectKind kind : {AudioEffectKind::PeakEQ, AudioEffectKind::HiShelf, AudioEffectKind::LoShelf}) {
        SCOPED_TRACE(int32_t(kind));
        auto unity = make(kind, {{3, 1.0}});
        std::vector<float> noise = white_noise(2 * 1024, 11), block = noise;
        run(*unity, block, 2);
        for (size_t i = 0; i < noise.size(); ++i) ASSERT_NEAR(block[i], noise[i], 1e-6);
    }
    // The default peak gain 0.01 cuts a sine at the centre frequency by 40 dB.
    auto cut = make(AudioEffectKind::PeakEQ, {{1, 1000.0}});
    std::vector<float> sine(48000);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = float(std::sin(2 * M_PI * 1000.0 * double(i) / 48000.0));
    run(*cut, sine, 1);
    double peak = 0;
    for (size_t i = 24000; i < sine.size(); ++i) peak = std::max(peak, double(std::fabs(sine[i])));
    EXPECT_NEAR(20 * std::log10(peak), -40.0, 0.5);
}

TEST_F(AudioEffectsDspTest, BiquadFrequencyClamp)
{
    struct Case {
        int32_t rate;
        double set, stored;
    };
    const Case cases[] = {{48000, 30000, 20000}, {22050, 30000, 11025}, {48000, 5, 10}, {32000, 30000, 16000},
                          {0, 1000, 10},         {48000, NAN, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        auto e = make(AudioEffectKind::HPF2, {}, {c.rate, 2});
        e->SetParam(1, c.set);
        EXPECT_EQ(static_cast<BiquadEffect&>(*e).GetFrequency(), c.stored);
    }
}

TEST_F(AudioEffectsDspTest, BiquadBypassKeepsStateAndChannelsStayApart)
{
    auto plain = make(AudioEffectKind::LPF2, {{1, 800.0}});
    auto bypassed = make(AudioEffectKind::LPF2, {{0, 1}, {1, 800.0}});
    std::vector<float> noise = white_noise(2 * 500, 21);
    std::vector<float> a = noise, b = noise;
    run(*plain, a, 2);
    run(*bypassed, b, 2);
    EXPECT_EQ(b, noise);
    bypassed->SetParam(0, 0);
    std::vector<float> more = white_noise(2 * 500, 22), c = more, d = more;
    run(*plain, c, 2);
    run(*bypassed, d, 2);
    EXPECT_EQ(c, d);  // leaving bypass continues as if never bypassed
    // Two channels: only state slots 0 and 1 move.
    auto& f = static_cast<BiquadEffect&>(*plain);
    EXPECT_NE(f.GetLastInput(0), 0.0f);
    EXPECT_NE(f.GetLastInput(1), 0.0f);
    for (int32_t k = 2; k < 8; ++k) EXPECT_EQ(f.GetLastInput(k), 0.0f);
}

// A filter designed at 20000 Hz for 48000 Hz keeps a frequency above half of a new 22050 Hz
// rate unless it is held again: the poles then leave the unit circle and the output blows up.
TEST_F(AudioEffectsDspTest, BiquadStaysStableAfterARateDrop)
{
    auto e = make(AudioEffectKind::HPF2, {{1, 20000.0}, {2, 1.0}});
    e->OnDeviceChange({22050, 2});
    EXPECT_EQ(static_cast<BiquadEffect&>(*e).GetFrequency(), 11025.0);
    std::vector<float> noise = white_noise(2 * 22050, 31);
    run(*e, noise, 2);
    for (float s : noise) ASSERT_TRUE(std::isfinite(s) && std::fabs(s) < 4.0f);
}

TEST_F(AudioEffectsDspTest, EqualiserRunsBandsInOrderAndBypassRestoresTheDry)
{
    std::vector<double> p = params_of(AudioEffectKind::EQ);
    auto eq = std::make_shared<EQEffect>(p.data());
    std::vector<float> noise = white_noise(2 * 256, 41), block = noise;
    run(*eq, block, 2);
    EXPECT_EQ(block, noise);  // no bands
    auto half = make(AudioEffectKind::Gain, {{1, 0.5}});
    auto quarter = make(AudioEffectKind::Gain, {{1, 0.25}});
    eq->SetBand(0, half);
    eq->SetBand(7, quarter);
    block = noise;
    run(*eq, block, 2);
    for (size_t i = 0; i < noise.size(); ++i) ASSERT_FLOAT_EQ(block[i], float(float(double(noise[i]) * 0.5) * 0.25));
    // A band that has gone is skipped; the others keep working.
    half.reset();
    block = noise;
    run(*eq, block, 2);
    for (size_t i = 0; i < noise.size(); ++i) ASSERT_FLOAT_EQ(block[i], float(double(noise[i]) * 0.25));
    eq->SetParam(0, 1);
    block = noise;
    run(*eq, block, 2);
    EXPECT_EQ(block, noise);
}

}  // namespace
