// The bus and effect script structs, the emitter and listener built-ins and the main bus, as
// scripts see them, over a running audio layer on a manual output device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "engine/audio/builtins_sound.h"
#include "engine/audio/effects/biquad_effects.h"
#include "engine/audio/interface/audio_interface.h"
#include "engine/audio/interface/audio_interface_objects.h"
#include "engine/audio/layer/audio_calls.h"
#include "engine/audio/layer/audio_emitter.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/audio/structs/audio_structs.h"
#include "engine/io/ds_map.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/intrinsics.h"
#include "tests/audio/audio_test_support.h"
#include "tests/script/builtins_fixture.h"

namespace {

using builtintest::Val;

// The audio test support (hooks, test clock, manual device) inside a script-runtime fixture.
class AudioHarness : public audio_test::AudioTest {
public:
    void TestBody() override {}
    using AudioTest::MakeBuffer;
    using AudioTest::MakeSource;
    using AudioTest::OpenManual;
    using AudioTest::Pump;
    using AudioTest::SetUp;
    using AudioTest::TearDown;
};

class AudioStructsTest : public builtintest::BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        // Plain structs as the language makes them (initial-values structs are read by name).
        Language_InstallServices();
        NativeObject_ForgetPrototypes();
        m_audio.SetUp();
        Builtin_ClearSupplied();
        Sound_RegisterBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Sound);
    }
    void TearDown() override
    {
        AudioInterface_Shutdown();
        AudioInterface_SetAudioOff(false);
        m_audio.TearDown();
        Builtin_ClearSupplied();
        BuiltinsTest::TearDown();
    }
    // Audio on over a manual device of the rate.
    void Start(int32_t rate = 48000)
    {
        m_audio.OpenManual({rate, 2});
        AudioInterface_Init();
        ASSERT_NE(AudioBusStruct_GetMain(), nullptr);
    }
    static Val Get(QJObjectBase* obj, const char* name, int32_t index = k_NoIndex)
    {
        Val out;
        Variable_GetFromObject(obj, Services().find_or_add_slot(name), index, &out.v);
        return out;
    }
    static void Set(QJObjectBase* obj, const char* name, Val value, int32_t index = k_NoIndex)
    {
        Variable_SetOnObject(obj, Services().find_or_add_slot(name), index, &value.v);
    }
    static Val Obj(QJObjectBase* obj)
    {
        Val v;
        value_from_object(&v.v, obj);
        return v;
    }
    // A plain struct with numeric members.
    static Val Params(std::initializer_list<std::pair<const char*, Val>> members)
    {
        QJObjectBase* s = NewStruct();
        for (auto& [name, value] : members) s->AddRValue(name, &value.v, 7);
        return Obj(s);
    }
    AudioEffectStruct* Effect(int32_t kind, Val params = Val())
    {
        Val v = params.v.Is(RValueKind::Undefined) ? Call("audio_effect_create", {Val(kind)})
                                                   : Call("audio_effect_create", {Val(kind), params});
        AudioEffectStruct* e = AudioEffectStruct_Of(&v.v);
        EXPECT_NE(e, nullptr);
        return e;
    }
    AudioBusStruct* Bus()
    {
        Val v = Call("audio_bus_create");
        EXPECT_TRUE(v.v.Is(RValueKind::Object));
        return static_cast<AudioBusStruct*>(v.v.obj);
    }
    double Num(QJObjectBase* obj, const char* name) { return Get(obj, name).v.real; }

    AudioHarness m_audio;
};

TEST_F(AudioStructsTest, BusPropertiesClampAndReadTheEngine)
{
    Start();
    AudioBusStruct* bus = Bus();
    EXPECT_EQ(bus->GetParamValues(), (std::vector<double>{0, 1}));
    EXPECT_EQ(bus->m_kind, k_ObjectKindAudioBus);
    EXPECT_STREQ(bus->m_class_name, "AudioBus");
    struct Case {
        const char* property;
        Val value;
        double cached;
        double read;
    };
    const Case cases[] = {
        {"gain", Val(-3), 0.0, 0.0},
        {"gain", Val(NAN), 0.0, 0.0},
        {"gain", Val(0.1), 0.1, double(0.1f)},
        {"gain", Val("2"), 2.0, 2.0},
        {"bypass", Val(2), 1.0, 1.0},
        {"bypass", Val(0.4), 0.0, 0.0},
        {"bypass", Val(0.7), 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        Set(bus, c.property, c.value);
        const int index = c.property[0] == 'g' ? 1 : 0;
        EXPECT_EQ(bus->GetParamValues()[size_t(index)], c.cached);
        EXPECT_EQ(Num(bus, c.property), c.read);
    }
    EXPECT_TRUE(Get(bus, "bypass").v.Is(RValueKind::Bool));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AudioStructsTest, BusEffectsArrayAndItsRefusals)
{
    Start();
    AudioBusStruct* bus = Bus();
    AudioEffectStruct* delay = Effect(1);
    Set(bus, "effects", Obj(delay), 2);
    Val first = Get(bus, "effects");
    Val second = Get(bus, "effects");
    ASSERT_EQ(first.Length(), 8);
    EXPECT_NE(first.v.arr, second.v.arr);
    EXPECT_EQ(first.At(2).v.obj, delay);
    EXPECT_EQ(second.At(2).v.obj, delay);
    EXPECT_TRUE(first.At(0).v.Is(RValueKind::Undefined));
    EXPECT_EQ(Get(bus, "effects", 2).v.obj, delay);
    EXPECT_TRUE(Get(bus, "effects", -1).v.Is(RValueKind::Undefined));

    struct Refusal {
        Val value;
        int32_t index;
        bool read;
        const char* message;
    };
    const Refusal refusals[] = {
        {Val::Array({}), k_NoIndex, false, "Cannot overwrite Struct.AudioBus.effects - access elements by index."},
        {Obj(delay), 8, false, "Invalid index 8 for array of size 8."},
        {Val(), 8, true, "Invalid index 8 for array of size 8."},
        {Val(5), 0, false, "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined."},
        {Obj(bus), 0, false, "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        Errors().clear();
        if (r.read) Get(bus, "effects", r.index);
        else Set(bus, "effects", r.value, r.index);
        EXPECT_EQ(LastError(), r.message);
        EXPECT_EQ(bus->GetEffect(2), delay);
        EXPECT_EQ(bus->GetEffect(0), nullptr);
    }
    Errors().clear();
    Set(bus, "effects", Obj(delay), -1);  // nothing
    Set(bus, "effects", Val(), 5);          // an empty slot stays empty
    EXPECT_EQ(delay->GetInstanceIds().size(), 1u);
    Set(bus, "effects", Val(), 2);
    EXPECT_EQ(bus->GetEffect(2), nullptr);
    EXPECT_TRUE(delay->GetInstanceIds().empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AudioStructsTest, EffectDefaultsAndClamps)
{
    Start();
    AudioEffectStruct* lpf = Effect(4);
    EXPECT_EQ(Get(lpf, "type").v.v32, 4);
    EXPECT_EQ(Get(lpf, "bypass").v.real, 0.0);
    EXPECT_EQ(Num(lpf, "cutoff"), 500.0);
    EXPECT_EQ(Num(lpf, "q"), 1.5);
    EXPECT_STREQ(lpf->m_class_name, "LPF2Effect");

    struct Case {
        int32_t kind;
        const char* property;
        Val value;
        double stored;
    };
    const Case cases[] = {
        {3, "cutoff", Val(30000), 20000},
        {1, "time", Val(0.2), 0.20000000298023224},
        {1, "time", Val(9), 5},
        {1, "time", Val(NAN), 0},
        {6, "shape", Val(2.7), 2},
        {6, "shape", Val(9), 4},
        {0, "factor", Val(0), 1},
        {0, "resolution", Val(20), 16},
        {11, "ratio", Val(0.5), 1},
        {1, "bypass", Val(0.4), 0},
        {1, "bypass", Val(0.7), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        AudioEffectStruct* e = Effect(c.kind);
        Set(e, c.property, c.value);
        if (std::string(c.property) == "bypass") EXPECT_EQ(e->GetParamValues()[0], c.stored);
        else EXPECT_EQ(Num(e, c.property), c.stored);
    }
    // Starting values pass through single precision, the defaults included.
    for (int32_t kind : {7, 8, 9}) EXPECT_EQ(Num(Effect(kind), "gain"), double(0.01f));
    // Initial values are read as reals (and floored where whole); true is 1.
    EXPECT_EQ(Effect(1, Params({{"bypass", Val(0.7)}}))->GetParamValues()[0], 0.0);
    EXPECT_EQ(Effect(1, Params({{"bypass", Val::Bool(true)}}))->GetParamValues()[0], 1.0);
    EXPECT_EQ(Num(Effect(1, Params({{"time", Val(0.5)}, {"other", Val(3)}})), "time"), 0.5);
    // `type` has no setter.
    AudioEffectStruct* fixed = Effect(2);
    Set(fixed, "type", Val(7));
    EXPECT_EQ(fixed->GetType(), 2);
    EXPECT_EQ(Call("audio_effect_create", {Val(12)}).v.Is(RValueKind::Undefined), true);
}

TEST_F(AudioStructsTest, FilterFrequencyFollowsTheOutputRate)
{
    Start(32000);
    AudioEffectStruct* hpf = Effect(3);
    Set(hpf, "cutoff", Val(30000));
    EXPECT_EQ(Num(hpf, "cutoff"), 16000.0);
    AudioInterface_Shutdown();
    // Without an output device every filter frequency becomes 10.
    ASSERT_EQ(Audio_GetDeviceSampleRate(), 0);
    Set(hpf, "cutoff", Val(1000));
    EXPECT_EQ(Num(hpf, "cutoff"), 10.0);
}

TEST_F(AudioStructsTest, OneEffectInTwoBusesHasTwoInstances)
{
    Start();
    AudioBusStruct* a = Bus();
    AudioBusStruct* b = Bus();
    AudioEffectStruct* lpf = Effect(4);
    Set(a, "effects", Obj(lpf), 0);
    Set(b, "effects", Obj(lpf), 3);
    ASSERT_EQ(lpf->GetInstanceIds().size(), 2u);
    Set(lpf, "cutoff", Val(800));
    for (int32_t id : lpf->GetInstanceIds()) {
        auto engine = std::dynamic_pointer_cast<BiquadEffect>(Audio_GetBusManager()->FindEffect(id));
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->GetFrequency(), 800.0);
    }
    const int32_t kept = lpf->GetInstanceIds()[1];
    Set(a, "effects", Val(), 0);
    EXPECT_EQ(lpf->GetInstanceIds(), std::vector<int32_t>{kept});
    EXPECT_TRUE(Audio_EffectExists(kept));
}

TEST_F(AudioStructsTest, EqualiserBandsAndTheirDefaults)
{
    Start();
    struct Case {
        bool with_initial;
        double loshelf, eq1, hishelf;
    };
    const Case cases[] = {{false, 3.9810717055349722, 0.06309573444801933, 7.943282347242816}, {true, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with_initial);
        AudioEffectStruct* eq = c.with_initial ? Effect(10, Params({})) : Effect(10);
        EXPECT_NEAR(Num(Get(eq, "loshelf").v.obj, "gain"), c.loshelf, 1e-15);
        EXPECT_NEAR(Num(Get(eq, "eq1").v.obj, "gain"), c.eq1, 1e-15);
        EXPECT_NEAR(Num(Get(eq, "hishelf").v.obj, "gain"), c.hishelf, 1e-15);
        EXPECT_EQ(Num(Get(eq, "locut").v.obj, "cutoff"), 10.0);
        EXPECT_EQ(Num(Get(eq, "locut").v.obj, "q"), 1.0);
        EXPECT_EQ(Num(Get(eq, "hicut").v.obj, "cutoff"), 20000.0);
        EXPECT_EQ(Get(eq, "eq1").v.obj, Get(eq, "eq1").v.obj);
    }
    // A band given as a struct takes its class defaults and its own values.
    AudioEffectStruct* eq = Effect(10, Params({{"loshelf", Params({{"freq", Val(100)}})}, {"eq2", Val(3)}}));
    QJObjectBase* loshelf = Get(eq, "loshelf").v.obj;
    EXPECT_EQ(Num(loshelf, "freq"), 100.0);
    EXPECT_EQ(Num(loshelf, "q"), 1.0);
    EXPECT_EQ(Num(loshelf, "gain"), double(0.01f));
    EXPECT_EQ(Num(Get(eq, "eq2").v.obj, "freq"), 1000.0);

    // Attached twice: two equaliser instances and two of every band.
    AudioBusStruct* bus = Bus();
    Set(bus, "effects", Obj(eq), 0);
    Set(bus, "effects", Obj(eq), 1);
    EXPECT_EQ(eq->GetInstanceIds().size(), 2u);
    auto* band = static_cast<AudioEffectStruct*>(Get(eq, "eq1").v.obj);
    EXPECT_EQ(band->GetInstanceIds().size(), 2u);
    Set(band, "freq", Val(800));
    for (int32_t id : band->GetInstanceIds())
        EXPECT_EQ(std::dynamic_pointer_cast<BiquadEffect>(Audio_GetBusManager()->FindEffect(id))->GetFrequency(), 800.0);
}

TEST_F(AudioStructsTest, EqualiserHighCutAt32k)
{
    Start(32000);
    EXPECT_EQ(Num(Get(Effect(10), "hicut").v.obj, "cutoff"), 16000.0);
}

TEST_F(AudioStructsTest, EmittersReuseTheLowestFreeIndex)
{
    Start();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Call("audio_emitter_create").I32(), i);
    Call("audio_emitter_gain", {Val(2), Val(0.5)});
    Call("audio_emitter_falloff", {Val(2), Val(1), Val(2), Val(3)});
    Call("audio_emitter_free", {Val(2)});
    EXPECT_FALSE(Call("audio_emitter_exists", {Val(2)}).v.real != 0);
    Call("audio_set_listener_mask", {Val(4)});
    EXPECT_EQ(Call("audio_emitter_create").I32(), 2);
    EXPECT_EQ(Call("audio_emitter_get_gain", {Val(2)}).v.real, 1.0);
    AudioEmitter* e = Audio_Emitters()[2];
    EXPECT_EQ(e->falloff_ref, 100.0f);
    EXPECT_EQ(e->falloff_max, 100000.0f);
    EXPECT_EQ(e->falloff_factor, 1.0f);
    EXPECT_EQ(Call("audio_emitter_get_listener_mask", {Val(2)}).v.v32, 4);
    EXPECT_EQ(Call("audio_emitter_get_listener_mask", {Val(0)}).v.v32, 1);  // existing ones keep theirs

    Call("audio_emitter_gain", {Val(1), Val(-2)});
    EXPECT_EQ(Call("audio_emitter_get_gain", {Val(1)}).v.real, 0.0);
    Call("audio_emitter_pitch", {Val(1), Val(0)});
    EXPECT_EQ(Call("audio_emitter_get_pitch", {Val(1)}).v.real, 0.0);
    Call("audio_emitter_position", {Val(1), Val(10.5), Val(-2), Val(3)});
    EXPECT_EQ(Call("audio_emitter_get_x", {Val(1)}).v.real, 10.5);
    EXPECT_EQ(Call("audio_emitter_get_y", {Val(1)}).v.real, -2.0);
    EXPECT_TRUE(Errors().empty());

    Call("audio_emitter_gain", {Val(9), Val(1)});
    EXPECT_EQ(LastError(), "Audio emitter with index 9 does not exist!\n");
    Errors().clear();
    EXPECT_FALSE(Call("audio_emitter_exists", {Val(-1)}).v.real != 0);
    EXPECT_TRUE(Errors().empty());

    int32_t highest = 0, slots = 0;
    EXPECT_EQ(AudioInterface_GetEmitterCounts(&highest, &slots), 5);
    EXPECT_EQ(highest, 4);
    EXPECT_EQ(slots, 5);
}

TEST_F(AudioStructsTest, ListenerCallsAnswerOnlyListenerZero)
{
    Start();
    const int32_t before = DsMap_CreateFromPairs(0);
    EXPECT_EQ(Call("audio_get_listener_info", {Val(1)}).v.real, -1.0);
    const int32_t after = DsMap_CreateFromPairs(0);
    EXPECT_EQ(after, before + 1);  // no map in between
    const int32_t info = int32_t(Call("audio_get_listener_info", {Val(0)}).v.real);
    Val key("name");
    DsMapNode* name = DsMap_Get(info)->Find(&key.v);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Val::Of(name->value).Text(), "default");

    const int32_t data = Call("audio_listener_get_data", {Val(0)}).v.v32;
    auto read = [&](const char* k) {
        Val kv(k);
        DsMapNode* n = DsMap_Get(data)->Find(&kv.v);
        return n != nullptr ? n->value.real : NAN;
    };
    EXPECT_EQ(read("x"), 0.0);
    EXPECT_EQ(read("lookat_z"), 1.0);
    EXPECT_EQ(read("up_y"), 1.0);
    EXPECT_EQ(DsMap_Get(data)->Size(), 12);

    Call("audio_listener_set_position", {Val(1), Val(5), Val(5), Val(5)});
    EXPECT_EQ(Audio_Listener()->position[0], 0.0f);
    Call("audio_listener_position", {Val(7), Val(8), Val(9)});
    EXPECT_EQ(Audio_Listener()->position[2], 9.0f);
    Call("audio_set_master_gain", {Val(1), Val(0.25)});
    EXPECT_EQ(Call("audio_get_master_gain", {Val(0)}).v.real, 1.0);
    Call("audio_set_master_gain", {Val(0), Val(-1)});
    EXPECT_EQ(Call("audio_get_master_gain", {Val(0)}).v.real, 0.0);
    EXPECT_NEAR(Call("db_to_lin", {Val(-20)}).v.real, 0.1, 1e-15);
    EXPECT_NEAR(Call("lin_to_db", {Val(0.1)}).v.real, -20.0, 1e-12);
}

TEST_F(AudioStructsTest, BusesAndTheirEmitters)
{
    Start();
    AudioBusStruct* bus = Bus();
    for (int i = 0; i < 3; ++i) Call("audio_emitter_create");
    Call("audio_emitter_bus", {Val(0), Obj(bus)});
    Call("audio_emitter_bus", {Val(2), Obj(bus)});
    Val list = Call("audio_bus_get_emitters", {Obj(bus)});
    ASSERT_EQ(list.Length(), 2);
    EXPECT_EQ(list.At(1).v.real, 2.0);
    EXPECT_EQ(Call("audio_emitter_get_bus", {Val(2)}).v.obj, bus);
    EXPECT_EQ(Call("audio_emitter_get_bus", {Val(1)}).v.obj, AudioBusStruct_GetMain());
    Call("audio_bus_clear_emitters", {Obj(AudioBusStruct_GetMain())});  // nothing
    EXPECT_EQ(Call("audio_bus_get_emitters", {Obj(bus)}).Length(), 2);

    // A freed bus's emitters play through the main bus.
    const int32_t id = bus->GetBusId();
    QJObjectBase::FreeObject(bus);
    EXPECT_EQ(AudioBusStruct_FindByBusId(id), nullptr);
    EXPECT_FALSE(Audio_BusExists(id));
    EXPECT_EQ(Call("audio_emitter_get_bus", {Val(2)}).v.obj, AudioBusStruct_GetMain());
    EXPECT_EQ(AudioBusStruct_FindByBusId(AudioBusStruct_GetMain()->GetBusId()), AudioBusStruct_GetMain());
    EXPECT_EQ(Audio_Emitters()[2]->GetBus(), Audio_GetBusManager()->GetMainBus());
}

TEST_F(AudioStructsTest, AudioOffAnswersNeutrally)
{
    AudioInterface_SetAudioOff(true);
    EXPECT_EQ(Call("audio_emitter_get_listener_mask", {Val(3)}).v.v32, 1);
    EXPECT_EQ(Call("audio_emitter_get_pitch", {Val(3)}).v.real, 1.0);
    EXPECT_EQ(Call("audio_emitter_create").I32(), -1.0);
    EXPECT_TRUE(Call("audio_bus_create").v.Is(RValueKind::Undefined));
    EXPECT_TRUE(Call("audio_effect_create", {Val(4)}).v.Is(RValueKind::Undefined));
    EXPECT_TRUE(Errors().empty());
    Call("audio_effect_create");
    EXPECT_EQ(LastError(), "audio_effect_create requires at least 1 argument");
}

// White noise through the main bus: an LPF2 at 500 Hz in slot 0 takes the band above 5 kHz
// at least 20 dB down from the unfiltered output.
double energy_above(const std::vector<float>& stereo, double hz, int32_t rate)
{
    const size_t n = 2048;
    double energy = 0;
    for (size_t bin = size_t(hz * n / rate); bin < n / 2; ++bin) {
        std::complex<double> sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += double(stereo[(stereo.size() / 2 - n + i) * 2]) * std::polar(1.0, -2 * M_PI * double(bin * i) / n);
        energy += std::norm(sum);
    }
    return energy;
}

TEST_F(AudioStructsTest, LowPassOnTheMainBusOnRenderedNoise)
{
    Start();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> noise(48000);
    for (float& s : noise) s = u(rng);
    auto play = [&] {
        int32_t s = m_audio.MakeSource(
            m_audio.MakeBuffer(AL_FORMAT_MONO_FLOAT32, noise.data(), int32_t(noise.size() * 4), 48000));
        qjalSourcei(s, QJAL_SOURCE_NO_PANNING, 1);
        qjalSourcePlay(s);
        std::vector<float> out = m_audio.Pump(4096);
        qjalSourceStop(s);
        return out;
    };
    const std::vector<float> dry = play();
    Set(AudioBusStruct_GetMain(), "effects", Obj(Effect(4, Params({{"cutoff", Val(500)}}))), 0);
    const std::vector<float> wet = play();
    const double ratio_db = 10 * std::log10(energy_above(wet, 5000, 48000) / energy_above(dry, 5000, 48000));
    EXPECT_LT(ratio_db, -20.0);
}

TEST_F(AudioStructsTest, HighPassHoldsBelowHalfTheNewRateAfterADeviceChange)
{
    Start();
    AudioEffectStruct* hpf = Effect(3, Params({{"cutoff", Val(20000)}}));
    Set(AudioBusStruct_GetMain(), "effects", Obj(hpf), 0);
    platform::audio_out::NullOutput* lower = nullptr;
    QJAL_SetOutputFactory([&lower] {
        auto out = std::make_unique<platform::audio_out::NullOutput>(platform::audio_out::Format{22050, 2});
        lower = out.get();
        return out;
    });
    QJAL_NotifyDeviceChange();
    Audio_Tick();
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(Audio_GetDeviceSampleRate(), 22050);
    auto engine = std::dynamic_pointer_cast<BiquadEffect>(Audio_GetBusManager()->FindEffect(hpf->GetInstanceIds()[0]));
    EXPECT_EQ(engine->GetFrequency(), 11025.0);
    std::vector<float> noise(44100);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    for (float& s : noise) s = u(rng);
    int32_t s = m_audio.MakeSource(m_audio.MakeBuffer(AL_FORMAT_MONO_FLOAT32, noise.data(), int32_t(noise.size() * 4), 22050));
    qjalSourcePlay(s);
    // The new device first makes up the wall time since the last block: let that have passed.
    audio_test::SetNow(std::max(audio_test::Now(), QJAL_GetMixEndClock()) + 372'000'000);
    lower->Pump(8192);
    double energy = 0;
    for (float v : lower->LastAsFloat()) {
        ASSERT_TRUE(std::isfinite(v));
        energy += double(v) * v;
    }
    EXPECT_GT(energy, 0.0);
}

}  // namespace
