// Audio through the whole app: start-up opens the output device through engine/app (SDL2 when
// it opens, else the library's null device with its fallback line), a game's code plays
// through the audio library, and "-noaudio" keeps audio off. With SDL's disk driver the
// rendered output is read back: a full-scale 1 kHz sine on a source at the listener comes out
// at an RMS of 0.5 a channel with 2000 zero crossings a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "tests/app/app_fixture.h"

namespace {

constexpr const char* k_manifest = R"({
  "game": {"name": "tone", "speed": 60, "window_width": 32, "window_height": 32},
  "objects": [{"index": 0, "name": "oTone", "events": [{"event": "Create"}, {"event": "Step", "number": 0}]}],
  "rooms": [
    {"index": 0, "name": "rmTone", "width": 32, "height": 32, "speed": 60,
     "instances": [{"object": "oTone", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ]
})";

// What the game saw of the audio library.
struct ToneRun {
    bool context = false;
    bool platform_device = false;
    int32_t rate = 0, channels = 0, format = 0;
    int32_t source = 0;
    int frames = 0, stopped_at = 0;
    std::vector<float> sine;  // the buffer's data, alive while the source plays
};
ToneRun g_tone;

// Create: a second of a full-scale 1 kHz sine at the device's rate, on a source at the
// listener (relative, at the origin), playing.
void tone_create(CInstance*, CInstance*)
{
    QJALContext* context = QJAL_GetCurrentContext();
    g_tone.context = context != nullptr;
    if (context == nullptr) return;
    ALCdevice_struct* device = QJAL_GetContextDevice(context);
    g_tone.platform_device = dynamic_cast<ALCdevice_platform*>(device) != nullptr;
    g_tone.rate = device->frequency;
    g_tone.channels = device->channel_count;
    g_tone.format = device->format;
    g_tone.sine.resize(size_t(g_tone.rate));
    for (size_t i = 0; i < g_tone.sine.size(); ++i)
        g_tone.sine[i] = float(std::sin(2.0 * M_PI * 1000.0 * double(i) / double(g_tone.rate)));
    int32_t buffer = 0;
    qjalGenBuffers(1, &buffer);
    qjalBufferData(buffer, AL_FORMAT_MONO_FLOAT32, g_tone.sine.data(), int32_t(g_tone.sine.size() * 4), g_tone.rate);
    qjalGenSources(1, &g_tone.source);
    qjalSourcei(g_tone.source, AL_BUFFER, buffer);
    qjalSourcei(g_tone.source, AL_SOURCE_RELATIVE, 1);
    qjalSourcePlay(g_tone.source);
}

// Step: ends the game a few frames after the source stopped (or after ten seconds).
void tone_step(CInstance*, CInstance*)
{
    ++g_tone.frames;
    if (g_tone.context && g_tone.stopped_at == 0) {
        int32_t state = 0;
        qjalGetSourcei(g_tone.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) g_tone.stopped_at = g_tone.frames;
    }
    if ((g_tone.stopped_at != 0 && g_tone.frames >= g_tone.stopped_at + 10) || g_tone.frames >= 600 ||
        !g_tone.context)
        Game_RequestEnd();
}

class AppAudioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }

    void SetUp() override
    {
        g_tone = ToneRun{};
        m_dir = std::filesystem::temp_directory_path() / ("kilnary_audio_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest, (m_dir / "tone.win").string(),
                                 {{"knl_Object_oTone_Create_0", app_test::Event(tone_create)},
                                  {"knl_Object_oTone_Step_0", app_test::Event(tone_step)}},
                                 &error))
            << error;
    }
    void TearDown() override
    {
        setenv("SDL_AUDIODRIVER", app_test::k_no_audio_driver, 1);
        unsetenv("SDL_DISKAUDIOFILE");
        std::filesystem::remove_all(m_dir);
    }

    std::filesystem::path m_dir;
    app_test::FixtureGame m_game;
};

TEST_F(AppAudioTest, StartUpOpensTheSystemOutputAndTheSineComesOutOfIt)
{
    const std::string raw = (m_dir / "o.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    ASSERT_EQ(m_game.Run(), 0);
    ASSERT_TRUE(g_tone.context) << "start-up made the library's context current";
    ASSERT_TRUE(g_tone.platform_device) << "SDL's disk driver opened as the system output";
    ASSERT_EQ(g_tone.format, AL_FORMAT_STEREO_FLOAT32);
    ASSERT_GT(g_tone.stopped_at, 0) << "the source played to its end";
    EXPECT_EQ(QJAL_GetCurrentContext(), nullptr) << "shutdown closed the output";

    // The file holds interleaved float frames; the tone is the stretch that is not silent.
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t channels = size_t(g_tone.channels);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    const size_t frames = samples.size() / channels;
    size_t first = frames, last = 0;
    for (size_t f = 0; f < frames; ++f)
        if (std::fabs(samples[f * channels]) > 1e-3f) {
            first = std::min(first, f);
            last = f;
        }
    ASSERT_LT(first, last) << "the output was silent";
    const size_t length = last - first + 1;
    EXPECT_NEAR(double(length), double(g_tone.rate), 2.0) << "one second of tone";
    for (size_t c = 0; c < channels; ++c) {
        double sum = 0.0;
        for (size_t f = first; f <= last; ++f) sum += double(samples[f * channels + c]) * samples[f * channels + c];
        double rms = std::sqrt(sum / double(length));
        EXPECT_NEAR(rms, 0.5, 0.005) << "channel " << c;
    }
    int crossings = 0;
    for (size_t f = first + 1; f <= last; ++f)
        crossings += (samples[(f - 1) * channels] < 0.0f) != (samples[f * channels] < 0.0f);
    EXPECT_NEAR(double(crossings) / (double(length) / double(g_tone.rate)), 2000.0, 4.0);
}

TEST_F(AppAudioTest, WithoutASoundDeviceTheNullDevicePlays)
{
    testing::internal::CaptureStdout();
    int code = m_game.Run();
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(g_tone.context);
    EXPECT_FALSE(g_tone.platform_device);
    EXPECT_EQ(g_tone.rate, 48000);
    EXPECT_EQ(g_tone.format, AL_FORMAT_STEREO16);
    size_t at = printed.find("Could not initialize audio output device.  Falling back to use dummy output.\n");
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(printed.find("Could not initialize", at + 1), std::string::npos) << "said once";
    EXPECT_GT(g_tone.stopped_at, 0) << "the null device plays in real time";
}

TEST_F(AppAudioTest, NoAudioLeavesTheLibraryClosed)
{
    m_game.Install();
    ASSERT_EQ(Runner_RunPasses({"kilnary", "-noerrors", "-noaudio", "-game", m_game.path()}), 0);
    EXPECT_FALSE(g_tone.context);
    EXPECT_GT(g_tone.frames, 0);
}

}  // namespace
