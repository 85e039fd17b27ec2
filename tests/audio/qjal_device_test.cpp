// Output devices: the fallback to the null device, the platform device's formats, the null
// device's timer thread, device changes and their catch-up, and reopening the output.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/audio/audio_library.h"
#include "engine/audio/bus/audio_bus.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/audio/library/qjal_mix.h"
#include "tests/audio/audio_test_support.h"

namespace {

namespace ao = platform::audio_out;
constexpr const char* k_fallback = "Could not initialize audio output device.  Falling back to use dummy output.\n";

class QjalDeviceTest : public audio_test::AudioTest {
protected:
    QJALSource* source(int32_t id) { return QJAL_FindSource(QJAL_GetCurrentContext(), id); }
    // A looping source of a second of silence, playing.
    int32_t PlayLoop()
    {
        m_silence.assign(48000, 0);
        int32_t s = MakeSource(MakeBuffer(AL_FORMAT_MONO16, m_silence.data(), 96000, 48000));
        qjalSourcei(s, AL_LOOPING, 1);
        qjalSourcePlay(s);
        return s;
    }
    // Waits (at most two seconds) until the source's position is want.
    bool WaitForFrame(int32_t s, int32_t want)
    {
        for (int i = 0; i < 2000; ++i) {
            int32_t at = -1;
            qjalGetSourcei(s, AL_SAMPLE_OFFSET, &at);
            if (at == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::vector<int16_t> m_silence;
};

TEST_F(QjalDeviceTest, WithoutASystemOutputTheNullDeviceTakesOverAndSaysSoOnce)
{
    struct Case {
        const char* name;
        bool factory, fails;
    };
    const Case cases[] = {{"no output chosen", false, false}, {"the output does not open", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.factory)
            QJAL_SetOutputFactory([] { return std::make_unique<ao::NullOutput>(ao::Format{}, true); });
        else
            QJAL_SetOutputFactory(nullptr);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(QJAL_OpenOutput(nullptr, nullptr));
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, k_fallback);
        ALCdevice_struct* d = QJAL_GetContextDevice(QJAL_GetCurrentContext());
        EXPECT_NE(dynamic_cast<ALCdevice_null*>(d), nullptr);
        EXPECT_EQ(d->frequency, 48000);
        EXPECT_EQ(d->format, AL_FORMAT_STEREO16);
        EXPECT_EQ(d->channel_count, 2);
        EXPECT_EQ(d->update_size, 1600);
        QJAL_CloseOutput();
    }
}

TEST_F(QjalDeviceTest, APendingErrorDropsTheSystemOutput)
{
    QJAL_SetOutputFactory([] { return std::make_unique<ao::NullOutput>(); });
    // Leave an error behind.
    QJALContext* scratch = QJAL_CreateContext(nullptr);
    QJAL_MakeContextCurrent(scratch);
    qjalDistanceModel(7);
    QJAL_MakeContextCurrent(nullptr);
    QJAL_DestroyContext(scratch);
    testing::internal::CaptureStdout();
    ALCdevice_struct* d = QJAL_OpenOutputDevice(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), k_fallback);
    EXPECT_NE(dynamic_cast<ALCdevice_null*>(d), nullptr);
    QJAL_CloseOutputDevice(d);
}

TEST_F(QjalDeviceTest, PlatformOutputFormatsBecomeFormatCodes)
{
    struct Case {
        ao::Format format;
        int32_t code, channels;
    };
    using T = ao::SampleType;
    const Case cases[] = {
        {{48000, 2, T::Float32}, 0x10011, 2}, {{44100, 1, T::Float32}, 0x10010, 1},
        {{48000, 4, T::Float32}, 0x1206, 4},  {{48000, 6, T::Int16}, 0x120B, 6},
        {{48000, 7, T::Float32}, 0x120F, 7},  {{48000, 8, T::Float32}, 0x1212, 8},
        {{48000, 3, T::Float32}, 0x10010, 1}, {{22050, 1, T::UInt8}, 0x1100, 1},
        {{48000, 2, T::Other}, 0x10011, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.channels << " channels");
        OpenManual(c.format);
        EXPECT_EQ(device()->format, c.code);
        EXPECT_EQ(device()->channel_count, c.channels);
        EXPECT_EQ(device()->frequency, c.format.rate);
        EXPECT_TRUE(output()->started());
        QJAL_CloseOutput();
    }
}

TEST_F(QjalDeviceTest, OutputOpensOnceUntilClosed)
{
    OpenManual();
    EXPECT_FALSE(QJAL_OpenOutput(nullptr, nullptr)) << "already open";
    QJAL_CloseOutput();
    EXPECT_EQ(QJAL_GetCurrentContext(), nullptr);
    const int32_t attributes[1] = {0};
    EXPECT_FALSE(QJAL_OpenOutput("x", nullptr));
    EXPECT_FALSE(QJAL_OpenOutput(nullptr, attributes));
    EXPECT_TRUE(QJAL_OpenOutput(nullptr, nullptr)) << "a closed output opens again in the same process";
    EXPECT_NE(QJAL_GetCurrentContext(), nullptr);
}

TEST_F(QjalDeviceTest, NullDeviceCatchesUpAStallInWholeBlocks)
{
    testing::internal::CaptureStdout();
    OpenNull();
    testing::internal::GetCapturedStdout();
    int32_t s = PlayLoop();
    // The thread waits on the test clock: nothing moves until it does.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int32_t at = -1;
    qjalGetSourcei(s, AL_SAMPLE_OFFSET, &at);
    EXPECT_EQ(at, 0);
    audio_test::Advance(100'000'000);  // a 100 ms stall: three blocks of 1600 frames
    EXPECT_TRUE(WaitForFrame(s, 4800));
    audio_test::Advance(20'000'000);  // 960 frames: not yet a block
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    qjalGetSourcei(s, AL_SAMPLE_OFFSET, &at);
    EXPECT_EQ(at, 4800);
    audio_test::Advance(20'000'000);
    EXPECT_TRUE(WaitForFrame(s, 6400)) << "then paces again, a block at a time";
}

TEST_F(QjalDeviceTest, DeviceChangeIsTakenOnce)
{
    EXPECT_FALSE(QJAL_TakeDeviceChange());
    EXPECT_EQ(QJAL_DeviceUnchanged(), 1);
    QJAL_NotifyDeviceChange();
    EXPECT_EQ(QJAL_DeviceUnchanged(), 0);
    EXPECT_TRUE(QJAL_TakeDeviceChange());
    EXPECT_FALSE(QJAL_TakeDeviceChange());
}

TEST_F(QjalDeviceTest, ADeviceBuiltAfterAChangeCatchesUpOnce)
{
    OpenManual();
    int32_t s = PlayLoop();
    Pump(480);
    EXPECT_EQ(source(s)->frame, 480u) << "a device from before any change never catches up";
    // The output goes away; the tick opens a new one, 30 ms after the last block's audio ended.
    output()->SignalLost();
    audio_test::SetNow(QJAL_GetMixEndClock() + 30'000'000);
    ASSERT_TRUE(AudioLibrary_ReopenIfChanged());
    ASSERT_NE(output(), nullptr);
    EXPECT_EQ(device()->catch_up_pending, 1);
    Pump(480);
    // 30 ms is 1440 frames: 960 caught up before the block's own 480.
    EXPECT_EQ(source(s)->frame, 480u + 1440u);
    Pump(480);
    EXPECT_EQ(source(s)->frame, 480u + 1440u + 480u);
    EXPECT_FALSE(AudioLibrary_ReopenIfChanged()) << "one change, one reopening";
}

TEST_F(QjalDeviceTest, WaitFramesReturnsTheSurplus)
{
    QJAL_SetMixEnd(audio_test::Now() - 10'000'000, 0, 48000);
    EXPECT_EQ(QJAL_WaitFrames(480, 48000), 0);
    QJAL_SetMixEnd(audio_test::Now() - 20'000'000, 0, 48000);
    EXPECT_EQ(QJAL_WaitFrames(480, 48000), 480);
    QJAL_SetMixEnd(audio_test::Now(), 480, 48000);
    EXPECT_EQ(QJAL_GetMixEndClock(), audio_test::Now() + 10'000'000);
}

TEST_F(QjalDeviceTest, MixLogKeepsBoundedCopies)
{
    OpenManual({48000, 2, ao::SampleType::Int16});
    std::vector<float> ones(4000, 0.5f);
    int32_t s = MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, ones.data(), 16000, 48000));
    qjalSourcei(s, QJAL_SOURCE_NO_PANNING, 1);
    qjalSourcePlay(s);
    ALCdevice_struct* d = device();
    std::vector<int16_t> block(2 * 3000);
    QJAL_MixSources(d, block.data(), 3000, true);
    struct Seen {
        int32_t records = 0, frames = 0, kept = 0;
        float first = 0;
    } seen;
    int32_t high = QJAL_ReadMixChunkLog(
        [](void* user, const MixChunkRecord& r) {
            auto* out = static_cast<Seen*>(user);
            ++out->records;
            out->frames = r.frames;
            out->kept = r.kept;
            out->first = r.samples[0];
        },
        &seen);
    EXPECT_EQ(seen.records, 1);
    EXPECT_EQ(seen.frames, 3000);
    EXPECT_EQ(seen.kept, k_mix_log_samples) << "6000 samples, a bounded copy";
    EXPECT_FLOAT_EQ(seen.first, 0.5f);
    EXPECT_GE(high, 1);
    QJAL_AdvanceSources(d, 3000);
    seen = {};
    QJAL_ReadMixChunkLog([](void* user, const MixChunkRecord&) { ++static_cast<Seen*>(user)->records; }, &seen);
    EXPECT_EQ(seen.records, 0) << "the advance pass empties the log";
}

// A silent pass (the scenario harness's, when nobody listens) writes nothing, yet the sources go
// on and end exactly as after a pass that mixes them.
TEST_F(QjalDeviceTest, SilentMixMovesTheSourcesAsAHeardOneWithoutWritingTheBlock)
{
    struct Seen {
        int32_t offset = -1, state = 0, last_state = 0;
        int16_t first_sample = 0;
    };
    Seen heard, silent;
    OpenManual({48000, 2, ao::SampleType::Int16});
    std::vector<float> ones(4000, 0.5f);
    // One source after the other: the first has ended before the second plays.
    for (Seen* seen : {&heard, &silent}) {
        SCOPED_TRACE(seen == &silent ? "silent" : "heard");
        int32_t s = MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, ones.data(), 16000, 48000));
        qjalSourcei(s, QJAL_SOURCE_NO_PANNING, 1);
        qjalSourcef(s, AL_PITCH, 1.5f);
        qjalSourcePlay(s);
        ALCdevice_struct* d = device();
        QJAL_SetSilentMixForTest(seen == &silent);
        std::vector<int16_t> block(2 * 1000, 0);
        QJAL_MixSources(d, block.data(), 1000, true);
        QJAL_AdvanceSources(d, 1000);
        seen->first_sample = block[0];
        qjalGetSourcei(s, AL_SAMPLE_OFFSET, &seen->offset);
        qjalGetSourcei(s, AL_SOURCE_STATE, &seen->state);
        QJAL_MixSources(d, block.data(), 1000, true);
        QJAL_AdvanceSources(d, 1000);
        QJAL_MixSources(d, block.data(), 1000, true);
        QJAL_AdvanceSources(d, 1000);
        qjalGetSourcei(s, AL_SOURCE_STATE, &seen->last_state);
        QJAL_SetSilentMixForTest(false);
    }
    EXPECT_EQ(heard.first_sample, 16384);
    EXPECT_EQ(silent.first_sample, 0) << "a silent pass leaves the block as it was";
    EXPECT_EQ(silent.offset, heard.offset);
    EXPECT_EQ(heard.offset, 1500);
    EXPECT_EQ(silent.state, AL_PLAYING);
    EXPECT_EQ(heard.last_state, AL_STOPPED) << "4000 frames at pitch 1.5 end within 3000";
    EXPECT_EQ(silent.last_state, heard.last_state);
}

}  // namespace
