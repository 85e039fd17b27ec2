// Mix buffers, buses with their effect slots and gain stages, the bus manager and the
// gain effect, through the mix pass on a manual device where the mixing matters.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/audio/bus/audio_bus.h"
#include "engine/audio/effects/gain_effect.h"
#include "engine/audio/library/qjal_mix.h"
#include "tests/audio/audio_test_support.h"

namespace {

// An emitter as the audio layer keeps one: its bus, and the sources of its voices.
class TestEmitter : public AudioEmitterBase {
public:
    AudioBus* GetBus() const override { return m_bus; }
    void SetBus(AudioBus* bus) override
    {
        m_bus = bus;
        for (int32_t s : sources) QJAL_SetSourceBus(s, bus);
    }
    std::vector<int32_t> sources;

private:
    AudioBus* m_bus = nullptr;
};

// An effect that counts its frames and multiplies by a factor.
class CountingEffect final : public AudioEffect {
public:
    explicit CountingEffect(float factor) : m_factor(factor) {}
    void Process(float* samples, int32_t channels, int32_t frames) override
    {
        m_frames += frames;
        for (int32_t i = 0; i < channels * frames; ++i) samples[i] *= m_factor;
    }
    void SetParam(int32_t, double) override {}
    int64_t frames() const { return m_frames; }

private:
    float m_factor;
    int64_t m_frames = 0;
};


class AudioBusTest : public audio_test::AudioTest {
protected:
    AudioBusManager& buses() { return *Audio_GetBusManager(); }
    // A no-panning source of constant 0.5 on the bus (none: the main bus), playing.
    int32_t PlayOn(AudioBus* bus)
    {
        int32_t s = MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, m_half.data(), int32_t(m_half.size() * 4), 48000));
        qjalSourcei(s, QJAL_SOURCE_NO_PANNING, 1);
        QJAL_SetSourceBus(s, bus);
        qjalSourcePlay(s);
        return s;
    }
    std::vector<float> m_half = std::vector<float>(48000, 0.5f);
};

TEST_F(AudioBusTest, BufferResize)
{
    AudioBuffer b;
    b.Resize(0, 0);
    EXPECT_EQ(b.channels(), 1);
    EXPECT_EQ(b.frames(), 1);
    EXPECT_EQ(b.GetSample(0, 0), 0.0f);
    b.Resize(4, 256);
    float* block = b.GetData();
    b.SetSample(3, 255, 2.0f);
    EXPECT_EQ(b.GetSample(3, 255), 2.0f);
    EXPECT_EQ(block[3 + 255 * 4], 2.0f);
    b.SetSample(4, 0, 9.0f);  // outside: nothing
    EXPECT_EQ(b.GetSample(4, 0), 0.0f);
    EXPECT_EQ(b.GetSample(-1, 0), 0.0f);
    b.Resize(2, 100);
    EXPECT_EQ(b.GetData(), block) << "a smaller shape keeps the block";
    EXPECT_EQ(b.GetSample(1, 99), 0.0f) << "and clears it";
    b.Resize(2, 512);
    EXPECT_EQ(b.capacity_frames(), 512) << "512 frames exceed 256: a new block, though as many floats fit";
    EXPECT_EQ(b.capacity_channels(), 2);
}

TEST_F(AudioBusTest, BusIdsAreNeverReused)
{
    OpenManual();
    uint32_t first = buses().CreateBus();
    uint32_t second = buses().CreateBus();
    EXPECT_EQ(second, first + 1);
    buses().DestroyBus(buses().FindBus(first));
    uint32_t third = buses().CreateBus();
    EXPECT_EQ(third, second + 1);
    EXPECT_EQ(buses().FindBus(first), nullptr);
    EXPECT_EQ(buses().FindBus(buses().GetMainBus()->GetId()), buses().GetMainBus());
    buses().DestroyBus(buses().GetMainBus());
    EXPECT_NE(buses().GetMainBus(), nullptr) << "the main bus cannot be destroyed";
}

TEST_F(AudioBusTest, SlotsOutsideTheRangeChangeNothing)
{
    OpenManual();
    AudioBus* bus = buses().GetMainBus();
    auto effect = std::make_shared<CountingEffect>(1.0f);
    bus->SetEffect(8, effect);
    bus->SetEffect(-1, effect);
    for (int32_t slot = 0; slot < k_bus_effect_slots; ++slot) EXPECT_EQ(bus->GetEffect(slot), nullptr) << slot;
    EXPECT_EQ(bus->GetEffect(8), nullptr);
    EXPECT_EQ(effect.use_count(), 1);
    bus->SetEffect(7, effect);
    EXPECT_EQ(bus->GetEffect(7), effect);
    bus->SetEffect(7, nullptr);
    EXPECT_EQ(effect.use_count(), 1) << "the slot let go of it";
}

TEST_F(AudioBusTest, BusesRunTheirEffectsAndGainIntoTheMainBus)
{
    OpenManual();
    AudioBus* side = buses().FindBus(buses().CreateBus());
    TestEmitter emitter;
    buses().MoveEmitterToBus(&emitter, side);
    auto doubler = std::make_shared<CountingEffect>(2.0f);
    side->SetEffect(0, doubler);
    side->SetGain(0.25);
    PlayOn(side);
    std::vector<float> out = Pump(8);
    EXPECT_FLOAT_EQ(out[0], 0.5f * 2.0f * 0.25f);
    EXPECT_EQ(doubler->frames(), 8);
    // Bypassed, the bus passes its voices on unchanged and its effect does not advance.
    side->SetBypass(true);
    out = Pump(8);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_EQ(doubler->frames(), 8);
    // A bus that lost its emitters keeps its effects' state untouched, but still sums.
    side->SetBypass(false);
    buses().MoveEmitterToMainBus(&emitter);
    EXPECT_TRUE(side->emitters().empty());
    out = Pump(8);
    EXPECT_EQ(doubler->frames(), 8);
    EXPECT_FLOAT_EQ(out[0], 0.5f) << "the source still points at the side bus";
    // The main bus's own gain stage and slots run last.
    buses().GetMainBus()->SetGain(-3.0);
    EXPECT_EQ(buses().GetMainBus()->GetGain(), 0.0) << "clamped to 0 and up";
    out = Pump(8);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(AudioBusTest, DestroyingABusMovesItsEmittersAndSourcesToTheMainBus)
{
    OpenManual();
    AudioBus* side = buses().FindBus(buses().CreateBus());
    side->SetGain(0.0);
    TestEmitter a, b;
    buses().MoveEmitterToMainBus(&a);
    buses().MoveEmitterToMainBus(&b);
    int32_t sa = PlayOn(nullptr), sb = PlayOn(nullptr);
    a.sources.push_back(sa);
    b.sources.push_back(sb);
    buses().MoveEmitterToBus(&a, side);
    buses().MoveEmitterToBus(&b, side);
    EXPECT_EQ(buses().GetMainBus()->emitters().size(), 0u);
    EXPECT_EQ(Pump(4)[0], 0.0f) << "both voices are on the silenced bus";
    int32_t loose = PlayOn(side);  // a source on the bus through no emitter
    buses().DestroyBus(side);
    EXPECT_EQ(a.GetBus(), buses().GetMainBus());
    EXPECT_EQ(b.GetBus(), buses().GetMainBus());
    EXPECT_EQ(buses().GetMainBus()->emitters(), (std::vector<AudioEmitterBase*>{&a, &b}));
    EXPECT_FLOAT_EQ(Pump(4)[0], 1.5f) << "all three are heard through the main bus from the next pass";
    (void)loose;
}

TEST_F(AudioBusTest, EffectRegistry)
{
    OpenManual();
    const double gain_params[2] = {0, 0.5};
    int32_t id = buses().CreateEffect(int32_t(AudioEffectKind::Gain), gain_params);
    ASSERT_GE(id, 0);
    std::shared_ptr<AudioEffect> effect = buses().FindEffect(id);
    ASSERT_NE(effect, nullptr);
    buses().GetMainBus()->SetEffect(0, effect);
    buses().RemoveEffect(id);
    EXPECT_EQ(buses().FindEffect(id), nullptr);
    effect.reset();
    PlayOn(nullptr);
    EXPECT_FLOAT_EQ(Pump(4)[0], 0.25f) << "an effect removed from the registry keeps working in its slot";
    EXPECT_EQ(buses().CreateEffect(12, gain_params), -1);
    buses().RemoveEffect(12345);  // unknown: nothing
}

TEST_F(AudioBusTest, GainEffect)
{
    const double p[2] = {0, 4.0};
    GainEffect gain(p);
    float frame[2] = {0.5f, -0.25f};
    gain.Process(frame, 2, 1);
    EXPECT_FLOAT_EQ(frame[0], 2.0f);
    EXPECT_FLOAT_EQ(frame[1], -1.0f);
    gain.SetParam(1, 0.25);
    float next[2] = {1.0f, 1.0f};
    gain.Process(next, 2, 1);
    EXPECT_FLOAT_EQ(next[0], 0.25f) << "the very next frame, without glide";
    gain.SetParam(0, 1);
    float kept[2] = {0.3f, 0.7f};
    gain.Process(kept, 2, 1);
    EXPECT_EQ(kept[0], 0.3f);
    EXPECT_EQ(kept[1], 0.7f);
    gain.SetParam(1, -5);
    EXPECT_EQ(gain.GetGain(), 0.0);
    gain.SetParam(9, 3);  // an index the kind lacks: ignored
    EXPECT_EQ(gain.GetGain(), 0.0);
}

TEST_F(AudioBusTest, EffectFactoryAndBypass)
{
    const double p[2] = {0, 1};
    const DeviceFormat format{48000, 2};
    int32_t before = AudioEffect_NextId();
    EXPECT_EQ(AudioEffect_Create(12, p, format), nullptr);
    EXPECT_EQ(AudioEffect_Create(-1, p, format), nullptr);
    EXPECT_EQ(AudioEffect_NextId(), before) << "nothing made, no id taken";
    auto a = AudioEffect_Create(int32_t(AudioEffectKind::Gain), p, format);
    auto b = AudioEffect_Create(int32_t(AudioEffectKind::Gain), p, format);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b->GetId(), a->GetId() + 1);
    struct Case {
        double value;
        bool bypass;
    };
    const Case cases[] = {{0.5, true}, {0.0, false}, {7.0, true}, {-3.0, false},
                          {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const Case& c : cases) {
        a->SetParam(0, c.value);
        EXPECT_EQ(a->IsBypassed(), c.bypass) << c.value;
    }
}

TEST_F(AudioBusTest, ParameterTables)
{
    struct Case {
        int32_t kind, count, index;
        const char* name;
        double minimum, maximum, default_value;
        int32_t integer;
    };
    const Case cases[] = {
        {0, 5, 2, "factor", 1, 100, 20, 1},     {1, 4, 1, "time", 0, 5, 0.2, 0},
        {2, 2, 1, "gain", 0, DBL_MAX, 0.5, 0},  {4, 3, 1, "cutoff", 10, 20000, 500, 0},
        {6, 5, 4, "shape", 0, 4, 0, 1},         {7, 4, 3, "gain", 0.000001, DBL_MAX, 0.01, 0},
        {10, 1, 0, "bypass", 0, 1, 0, 1},       {11, 7, 5, "release", 0.01, 1, 0.25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t count = 0;
        const EffectParamDesc* rows = EffectParams_ForKind(c.kind, &count);
        ASSERT_EQ(count, c.count);
        EXPECT_STREQ(rows[0].name, "bypass");
        EXPECT_STREQ(rows[c.index].name, c.name);
        EXPECT_EQ(rows[c.index].minimum, c.minimum);
        EXPECT_EQ(rows[c.index].maximum, c.maximum);
        EXPECT_EQ(rows[c.index].default_value, c.default_value);
        EXPECT_EQ(rows[c.index].integer, c.integer);
    }
    int32_t count = 0;
    EXPECT_EQ(EffectParams_ForKind(12, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(EffectParams_ForBus(&count)[1].name, "gain");
    EXPECT_EQ(EffectParam_Clamp(std::numeric_limits<double>::quiet_NaN(), 2, 16), 2);
    EXPECT_EQ(EffectParam_Clamp(20, 2, 16), 16);
}

TEST_F(AudioBusTest, SmoothingTypes)
{
    ParamRamp ramp(0.0);
    ramp.Start(1.0);
    EXPECT_DOUBLE_EQ(ramp.Step(), 1.0 / 720);
    for (int i = 2; i < 720; ++i) ramp.Step();
    EXPECT_NEAR(ramp.Step(), 1.0, 1e-12) << "the 720th frame";
    EXPECT_EQ(ramp.Step(), 1.0) << "exactly 1 from the 721st on";
    SmoothedValue held(1.0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(held.Step(), 1.0);
    SmoothedValue glide(0.0);
    glide.SetTarget(1.0);
    EXPECT_NEAR(glide.Step(), 1.0 - 0.9741598, 1e-6);
    EXPECT_NEAR(SmoothedValue::k_coefficient, 0.9741598, 1e-7);
}

}  // namespace
