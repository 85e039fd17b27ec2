// Recording over a null audio input whose samples the test scripts: the capture ring, capture
// devices in the library, and the audio layer's recorder table and handles.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_capture.h"
#include "platform/audio_in/null/null_capture.h"
#include "tests/audio/audio_test_support.h"

namespace {

using platform::audio_in::NullCaptureSystem;

std::vector<uint8_t> ramp(size_t n, uint8_t first = 1)
{
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

class RecordingTest : public audio_test::AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        QJAL_SetCaptureSystem(&m_input);
    }
    void TearDown() override
    {
        Audio_ShutdownRecording();
        QJAL_SetCaptureSystem(nullptr);
        AudioTest::TearDown();
    }
    NullCaptureSystem m_input;
};

TEST_F(RecordingTest, TheRingHoldsOneByteLessThanItsSizeAndWraps)
{
    CaptureRingBuffer ring(64000);
    const std::vector<uint8_t> bytes = ramp(70000);
    EXPECT_EQ(ring.Write(bytes.data(), 70000), 63999u);
    EXPECT_EQ(ring.Used(), 63999u);
    EXPECT_EQ(ring.Write(bytes.data(), 1), 0u) << "a full ring drops what comes";
    std::vector<uint8_t> out(64000);
    EXPECT_EQ(ring.Read(out.data(), 63000), 63000u);
    EXPECT_EQ(std::memcmp(out.data(), bytes.data(), 63000), 0);
    // Nearly full again: only what fits goes in, an odd count included; it reads back across
    // the end of the data.
    EXPECT_EQ(ring.Write(bytes.data() + 100, 62999), 62999u);
    EXPECT_EQ(ring.Write(bytes.data(), 10), 1u);
    EXPECT_EQ(ring.Used(), 63999u);
    EXPECT_EQ(ring.Read(out.data(), 64000), 63999u);
    EXPECT_EQ(std::memcmp(out.data(), bytes.data() + 63000, 999), 0);
    EXPECT_EQ(std::memcmp(out.data() + 999, bytes.data() + 100, 62999), 0);
    EXPECT_EQ(out[63998], bytes[0]);
}

TEST_F(RecordingTest, WithoutADeviceNothingIsListedOrStarted)
{
    std::string name;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_GetRecorderCount(), 0);
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_EQ(Audio_GetRecorderName(0, &name), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "audio_start_recording: device 0 does not exist\naudio_get_recorder_info: device 0 does not exist\n");
    EXPECT_EQ(Audio_StopRecording(0), -1);
}

TEST_F(RecordingTest, AnOpenDeviceFillsItsRingWithSilenceUntilItCaptures)
{
    m_input.SetNames({"mic"});
    ASSERT_NE(qjalcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(qjalcCaptureOpenDevice("other", 16000, AL_FORMAT_MONO16, 32000), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not find device other\n");
    qjalGetError();
    ALCcapture_device* device = qjalcCaptureOpenDevice("mic", 16000, AL_FORMAT_MONO16, 32000);
    ASSERT_NE(device, nullptr);
    m_input.Feed("mic", {7, 7, 7, 7});
    qjalcCaptureStart(device);
    m_input.Feed("mic", {1, 2, 3, 4});
    int32_t samples = 0;
    qjalcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &samples);
    EXPECT_EQ(samples, 4);
    std::vector<uint8_t> out(8);
    EXPECT_EQ(qjalcCaptureSamples(device, out.data(), 4), 8);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 3, 4}));
    // Size 0 writes nothing; another parameter says so.
    samples = -5;
    m_input.Feed("mic", {1, 2});
    qjalcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 0, &samples);
    EXPECT_EQ(samples, -5);
    testing::internal::CaptureStdout();
    qjalcGetIntegerv(device, 0x311, 1, &samples);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "QJOpenAl qjalcGetIntegerv currently does not support parameter 785\n");
    // Stopping closes the input: nothing more arrives.
    EXPECT_TRUE(qjalcCaptureStop(device));
    EXPECT_EQ(m_input.OpenCount(), 0);
    EXPECT_EQ(m_input.Feed("mic", {9, 9}), 0);
    qjalcCaptureCloseDevice(device);
}

TEST_F(RecordingTest, RecordersKeepTheirHandlesAndGiveThemBack)
{
    m_input.SetNames({"mic A", "mic B"});
    EXPECT_EQ(Audio_GetRecorderCount(), 2);
    std::string name;
    EXPECT_EQ(Audio_GetRecorderName(1, &name), 0);
    EXPECT_EQ(name, "mic B");
    EXPECT_EQ(Audio_StartRecording(0), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_StartRecording(0), 0) << "the same device gives the same handle";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Audio input device 'mic A' is already capturing\n");

    m_input.Feed("mic A", ramp(300));
    int32_t bytes = 0;
    ASSERT_EQ(Audio_CaptureAvailable(0, &bytes), 0);
    EXPECT_EQ(bytes, 300);
    std::vector<uint8_t> out(300);
    EXPECT_EQ(Audio_CaptureRead(0, out.data(), 299), 1) << "an odd count is refused";
    EXPECT_EQ(Audio_CaptureRead(0, out.data(), 300), 0);
    EXPECT_EQ(out, ramp(300));
    EXPECT_EQ(Audio_CaptureAvailable(1, &bytes), 1) << "no such handle";

    EXPECT_EQ(Audio_StopRecording(0), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_StopRecording(0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a handle that names nothing says nothing";
    EXPECT_EQ(Audio_RecorderHandleCount(), 1);
    EXPECT_EQ(Audio_StartRecording(1), 0) << "the freed handle is given out again";
    EXPECT_EQ(Audio_StartRecording(0), 1);
}

TEST_F(RecordingTest, PacketsOfAnySizeFromAnotherThreadStayInBounds)
{
    m_input.SetNames({"mic"});
    ASSERT_EQ(Audio_StartRecording(0), 0);
    // Odd packets from the input's own thread while the main thread reads.
    std::thread input([this] {
        for (int i = 0; i < 4000; ++i) m_input.Feed("mic", ramp(size_t(1 + (i * 7) % 9001), uint8_t(i)));
    });
    std::vector<uint8_t> out(64000);
    int64_t read = 0;
    for (int i = 0; i < 2000; ++i) {
        int32_t bytes = 0;
        ASSERT_EQ(Audio_CaptureAvailable(0, &bytes), 0);
        ASSERT_LE(bytes, 63998);
        ASSERT_EQ(Audio_CaptureRead(0, out.data(), bytes), 0);
        read += bytes;
    }
    input.join();
    int32_t bytes = 0;
    ASSERT_EQ(Audio_CaptureAvailable(0, &bytes), 0);
    EXPECT_LE(bytes, 63998);
    EXPECT_GT(read + bytes, 0);
}

}  // namespace
