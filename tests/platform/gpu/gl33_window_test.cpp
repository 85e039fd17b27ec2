// The gl33 device on an SDL2 window: the frame texture is copied to the window the right way up.
// Runs only with a display (for example under xvfb-run); skips otherwise.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynlib/dynlib.h"
#include "platform/gpu/gl33/gl33_device.h"

using namespace platform::gpu;

namespace {

// An SDL window with a gl33 device on it; the test is skipped where no window can be had.
class Gl33Window : public testing::Test {
protected:
    void Open(int w, int h) {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video: " << SDL_GetError();
        m_sdl = true;
        Gl33_PrepareWindowAttributes();
        m_window = SDL_CreateWindow("kilnary gl33 test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!m_window) GTEST_SKIP() << "no GL window: " << SDL_GetError();
        std::string error;
        dev = CreateGl33WindowDevice(m_window, &error);
        ASSERT_TRUE(dev) << error;
    }
    void TearDown() override {
        // Leak-checked builds keep the libraries SDL opened, so what they hold at exit is named.
        if (platform::dynlib::k_leak_checked) platform::dynlib::KeepLoadedUntilExit();
        dev.reset();
        if (m_window) SDL_DestroyWindow(m_window);
        if (m_sdl) SDL_Quit();
    }
    // Presents the frame three times, so every buffer of the swap chain holds it, and waits.
    void PresentThrice(TextureHandle frame) {
        for (int i = 0; i < 3; ++i) {
            SDL_PumpEvents();
            ASSERT_EQ(dev->Present(frame, 0), Result::Ok);
        }
        glFinish();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
    }
    std::unique_ptr<IDevice> dev;

private:
    bool m_sdl = false;
    SDL_Window* m_window = nullptr;
};

}  // namespace

TEST_F(Gl33Window, PresentShowsTheFrameUprightInTheWindow) {
    constexpr int w = 160, h = 120;
    Open(w, h);
    if (IsSkipped() || HasFatalFailure()) return;
    TextureHandle frame = dev->CreateTexture({w, h, TextureFormat::Rgba8, true}, nullptr);
    ASSERT_TRUE(frame);
    // Clear colour over the whole frame, then a red band over its top quarter (rows 0..29).
    dev->SetRenderTarget(frame);
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    dev->Clear(k_clear_colour, colour, 1.0f, 0);
    std::vector<uint8_t> red(size_t(w) * 30 * 4);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
    dev->WriteTexture(frame, 0, 0, w, 30, red.data());
    PresentThrice(frame);
    // The window's buffer counts rows from the bottom: its top row must be red.
    std::array<uint8_t, 4> top{}, bottom{};
    glReadPixels(w / 2, h - 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top.data());
    glReadPixels(w / 2, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom.data());
    EXPECT_EQ(top, (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(bottom, (std::array<uint8_t, 4>{51, 102, 153, 255}));
    // Keeps the window up so a screenshot can be taken from outside.
    if (const char* hold = std::getenv("KILNARY_GPU_WINDOW_HOLD_MS")) SDL_Delay(Uint32(std::atoi(hold)));
}

// Every pixel of the window is the frame's pixel of the mirrored row, and a later frame is
// presented as faithfully (the copy leaves the device's state as it found it).
TEST_F(Gl33Window, PresentCopiesEveryPixelOfTheFrame) {
    constexpr int w = 96, h = 72;
    Open(w, h);
    if (IsSkipped() || HasFatalFailure()) return;
    TextureHandle frame = dev->CreateTexture({w, h, TextureFormat::Rgba8, true}, nullptr);
    ASSERT_TRUE(frame);
    dev->SetRenderTarget(frame);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(testing::Message() << "frame " << pass);
        // Each pixel says where it is, so a row or column out of place shows.
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
                p[0] = uint8_t(x + pass * 50), p[1] = uint8_t(y * 3), p[2] = uint8_t(x * 7 + y * 13), p[3] = 255;
            }
        dev->WriteTexture(frame, 0, 0, w, h, pixels.data());
        PresentThrice(frame);
        std::vector<uint8_t> shown(pixels.size());
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* want = &pixels[(size_t(h - 1 - y) * w + x) * 4];
                const uint8_t* got = &shown[(size_t(y) * w + x) * 4];
                if (std::memcmp(want, got, 3) != 0 && wrong++ < 5)
                    ADD_FAILURE() << "window pixel " << x << "," << y << ": " << int(got[0]) << " " << int(got[1])
                                  << " " << int(got[2]) << ", frame has " << int(want[0]) << " " << int(want[1]) << " "
                                  << int(want[2]);
            }
        EXPECT_EQ(wrong, 0);
    }
}
