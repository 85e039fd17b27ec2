// Support for the audio tests.
#include "tests/audio/audio_test_support.h"

#include <atomic>
#include <memory>

#include "engine/audio/audio_library.h"
#include "engine/audio/bus/audio_bus.h"
#include "engine/audio/engine_hooks.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/audio/library/qjal_hooks.h"
#include "engine/audio/library/qjal_mix.h"

namespace audio_test {
namespace {
std::atomic<int64_t> g_now{0};
int64_t test_clock() { return g_now.load(); }
}  // namespace

int64_t Now() { return g_now.load(); }
void SetNow(int64_t ns) { g_now.store(ns); }
void Advance(int64_t ns) { g_now.fetch_add(ns); }

void AudioTest::SetUp()
{
    ASSERT_TRUE(Audio_InstallEngineHooks());
    g_now.store(1'000'000'000);
    QJAL_SetTestClock(&test_clock);
    QJAL_ResetDeviceChangeForTest();
    QJAL_SetMixClock(0);
    QJAL_SetTickClock(0);
    QJAL_SetSourcesEndedCallback(nullptr, nullptr);
    while (qjalGetError() != 0) {
    }
}

void AudioTest::TearDown()
{
    AudioLibrary_Shutdown();
    QJAL_SetOutputFactory(nullptr);
    QJAL_SetSourcesEndedCallback(nullptr, nullptr);
    QJAL_ResetDeviceChangeForTest();
    QJAL_SetTestClock(nullptr);
    m_output = nullptr;
    qjalGetError();
}

void AudioTest::OpenManual(platform::audio_out::Format format)
{
    QJAL_SetOutputFactory([this, format] {
        auto out = std::make_unique<platform::audio_out::NullOutput>(format);
        m_output = out.get();
        return out;
    });
    ASSERT_TRUE(QJAL_OpenOutput(nullptr, nullptr));
    ASSERT_NE(Audio_CreateBusManager(), nullptr);
    ASSERT_NE(m_output, nullptr);
}

void AudioTest::OpenNull()
{
    QJAL_SetOutputFactory(nullptr);
    ASSERT_TRUE(QJAL_OpenOutput(nullptr, nullptr));
    ASSERT_NE(Audio_CreateBusManager(), nullptr);
}

std::vector<float> AudioTest::Pump(int32_t frames)
{
    m_output->Pump(frames);
    return m_output->LastAsFloat();
}

ALCdevice_struct* AudioTest::device() const { return QJAL_GetContextDevice(QJAL_GetCurrentContext()); }

int32_t AudioTest::MakeBuffer(int32_t format, const void* data, int32_t bytes, int32_t rate)
{
    int32_t id = 0;
    qjalGenBuffers(1, &id);
    qjalBufferData(id, format, data, bytes, rate);
    EXPECT_EQ(qjalGetError(), AL_NO_ERROR);
    return id;
}

int32_t AudioTest::MakeSource(int32_t buffer)
{
    int32_t id = 0;
    qjalGenSources(1, &id);
    if (buffer != 0) qjalSourcei(id, AL_BUFFER, buffer);
    EXPECT_EQ(qjalGetError(), AL_NO_ERROR);
    return id;
}

}  // namespace audio_test
