// The audio output back ends: the null output pumped by hand, and the SDL2 output on SDL's
// dummy driver (rendering from its own thread, stopping, and reporting a removed device), and
// what an SDL2 output that finds no device leaves behind.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/audio_out/null/null_output.h"
#include "platform/audio_out/sdl/sdl_output.h"

namespace {

namespace ao = platform::audio_out;

struct Rendered {
    std::atomic<int64_t> frames{0};
    std::atomic<int32_t> calls{0};
    static void render(void* user, void* out, int32_t frames)
    {
        auto* self = static_cast<Rendered*>(user);
        auto* samples = static_cast<float*>(out);
        for (int32_t i = 0; i < frames * 2; ++i) samples[i] = 0.25f;
        self->frames += frames;
        ++self->calls;
    }
};

std::atomic<int> g_lost{0};
void on_lost() { ++g_lost; }

TEST(NullOutput, RendersOnlyWhenStartedAndPumped)
{
    ao::NullOutput out({44100, 2, ao::SampleType::Int16});
    ao::Format got;
    std::string error;
    ASSERT_TRUE(out.Open(&got, &error));
    EXPECT_EQ(got, (ao::Format{44100, 2, ao::SampleType::Int16}));
    int calls = 0;
    out.SetRenderer(
        [](void* user, void* block, int32_t frames) {
            ++*static_cast<int*>(user);
            std::memset(block, 0x11, size_t(frames) * 4);
        },
        &calls);
    EXPECT_EQ(out.Pump(4), std::vector<uint8_t>(16, 0)) << "silence before Start";
    out.Start();
    EXPECT_EQ(out.Pump(4), std::vector<uint8_t>(16, 0x11));
    out.Stop();
    out.Pump(4);
    EXPECT_EQ(calls, 1);
    g_lost = 0;
    out.SetLostHandler(on_lost);
    out.SignalLost();
    EXPECT_EQ(g_lost, 1);
    ao::NullOutput refusing({}, true);
    EXPECT_FALSE(refusing.Open(&got, &error));
    EXPECT_FALSE(error.empty());
}

class SdlOutputTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(SdlOutputTest, RendersFloatFramesOnItsThreadUntilStopped)
{
    auto out = ao::CreateSdlOutput();
    Rendered rendered;
    out->SetRenderer(&Rendered::render, &rendered);
    ao::Format format;
    std::string error;
    ASSERT_TRUE(out->Open(&format, &error)) << error;
    EXPECT_EQ(format.type, ao::SampleType::Float32);
    EXPECT_EQ(format.channels, 2);
    EXPECT_GT(format.rate, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(rendered.calls.load(), 0) << "nothing before Start";
    out->Start();
    for (int i = 0; i < 200 && rendered.frames.load() < format.rate / 20; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(rendered.frames.load(), format.rate / 20) << "about 50 ms rendered in at most a second";
    out->Stop();
    int32_t calls = rendered.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(rendered.calls.load(), calls) << "no call after Stop returned";
}

TEST_F(SdlOutputTest, ARemovedPlaybackDeviceIsReported)
{
    auto out = ao::CreateSdlOutput();
    g_lost = 0;
    out->SetLostHandler(on_lost);
    ao::Format format;
    std::string error;
    ASSERT_TRUE(out->Open(&format, &error)) << error;
    // Removal events for every device id SDL could have given: only a playback device's own
    // id counts, and capture devices never do.
    for (Uint32 id = 1; id < 8; ++id) {
        SDL_Event e{};
        e.type = SDL_AUDIODEVICEREMOVED;
        e.adevice.which = id;
        e.adevice.iscapture = 1;
        SDL_PushEvent(&e);
    }
    EXPECT_EQ(g_lost, 0);
    for (Uint32 id = 1; id < 8; ++id) {
        SDL_Event e{};
        e.type = SDL_AUDIODEVICEREMOVED;
        e.adevice.which = id;
        SDL_PushEvent(&e);
    }
    EXPECT_EQ(g_lost, 1);
    out.reset();
    SDL_Event e{};
    e.type = SDL_AUDIODEVICEREMOVED;
    e.adevice.which = 2;
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_PushEvent(&e);
    EXPECT_EQ(g_lost, 1) << "a closed output no longer listens";
}

TEST_F(SdlOutputTest, AMissingDriverFailsToOpen)
{
    setenv("SDL_AUDIODRIVER", "none", 1);
    auto out = ao::CreateSdlOutput();
    ao::Format format;
    std::string error;
    EXPECT_FALSE(out->Open(&format, &error));
    EXPECT_FALSE(error.empty());
}

// An output that finds no device keeps SDL's audio up (quitting it would wait for the ALSA
// driver's card watcher), and the next output's open lets it go and starts SDL's audio afresh.
// ALSA is made to find no device by a configuration without one.
TEST_F(SdlOutputTest, AnOutputWithoutADeviceLeavesSDLsAudioToTheNextOpen)
{
    const std::string config = ::testing::TempDir() + "/no_cards.conf";
    std::FILE* file = std::fopen(config.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    auto out = ao::CreateSdlOutput();
    ao::Format format;
    std::string error;
    const bool opened = out->Open(&format, &error);
    const bool driver = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    out.reset();
    unsetenv("ALSA_CONFIG_PATH");
    if (opened || !driver) GTEST_SKIP() << "SDL's ALSA driver is not there, or found a device: " << error;
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "kept up after the failed open";

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto next = ao::CreateSdlOutput();
    ASSERT_TRUE(next->Open(&format, &error)) << error;
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy") << "started afresh";
    next.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "nothing left up once the working output closed";
}

}  // namespace
