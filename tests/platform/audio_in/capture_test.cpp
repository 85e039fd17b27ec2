// The audio inputs: the null input delivers what a test feeds to the devices open under that
// name; SDL2's disk driver delivers the file named by SDL_DISKAUDIOFILEIN through SDL capture.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_in/null/null_capture.h"
#include "platform/audio_in/sdl/sdl_capture.h"

namespace {

using namespace platform::audio_in;

struct Sink {
    std::mutex lock;
    std::vector<uint8_t> bytes;
    static void receive(void* user, const uint8_t* bytes, int32_t count)
    {
        auto* sink = static_cast<Sink*>(user);
        std::lock_guard<std::mutex> hold(sink->lock);
        sink->bytes.insert(sink->bytes.end(), bytes, bytes + count);
    }
};

TEST(NullCaptureTest, FedBytesReachTheOpenDevicesOfThatNameUntilTheyClose)
{
    NullCaptureSystem input({"a", "b"});
    EXPECT_EQ(input.DeviceNames(), (std::vector<std::string>{"a", "b"}));
    std::string error;
    EXPECT_EQ(input.Open("c", &Sink::receive, nullptr, &error), nullptr);
    EXPECT_FALSE(error.empty());
    Sink sink;
    auto device = input.Open("a", &Sink::receive, &sink, &error);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(input.Feed("a", {1, 2, 3}), 1);
    EXPECT_EQ(input.Feed("b", {4}), 0);
    device.reset();
    EXPECT_EQ(input.Feed("a", {5}), 0);
    EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(SdlCaptureTest, TheDiskDriverDeliversItsInputFile)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kilnary_capture_" + std::to_string(::getpid()) + ".raw");
    std::vector<uint8_t> samples(16000 * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 13 + 1);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size()));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    {
        auto input = CreateSdlCaptureSystem();
        const std::vector<std::string> names = input->DeviceNames();
        ASSERT_FALSE(names.empty()) << SDL_GetError();
        Sink sink;
        std::string error;
        auto device = input->Open(names[0], &Sink::receive, &sink, &error);
        ASSERT_NE(device, nullptr) << error;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(sink.lock);
                if (sink.bytes.size() >= 4096 || std::chrono::steady_clock::now() > until) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        device.reset();
        ASSERT_GE(sink.bytes.size(), 4096u);
        EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.begin() + 4096, samples.begin()))
            << "the file's bytes, as 16-bit mono samples at 16000 Hz";
    }
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIODELAY");
    unsetenv("SDL_AUDIODRIVER");
    std::filesystem::remove(file);
}

}  // namespace
