// The gl33 device on an SDL2 window: the frame texture is copied to the window the right way up.
// Runs only with a display (for example under xvfb-run); skips otherwise.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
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

namespace {

struct Vertex {
    float x, y, z;
    uint8_t rgba[4];
};
using Px = std::array<uint8_t, 4>;

const char* k_colour_vs = R"(#version 330 core
in vec3 in_pos;
in vec4 in_colour;
out vec4 v_colour;
void main() { gl_Position = vec4(in_pos, 1.0); v_colour = in_colour; }
)";
const char* k_colour_ps = R"(#version 330 core
in vec4 v_colour;
out vec4 out_colour;
void main() { out_colour = v_colour; }
)";
// Colours each pixel by its window position, rows counted as the target counts them.
const char* k_position_ps = R"(#version 330 core
in vec4 v_colour;
out vec4 out_colour;
void main() { out_colour = vec4(fract(gl_FragCoord.x / 16.0), fract(gl_FragCoord.y / 16.0), v_colour.b, 1.0); }
)";

// Draws scenes the same way into any target: pixel positions made into clip space over the
// viewport, and the state objects the scenes switch between.
class SceneDrawer {
public:
    SceneDrawer(IDevice& dev, int w, int h) : m_dev(dev), m_w(w), m_h(h) {
        std::string error;
        ProgramDesc pd;
        pd.vertex_source = k_colour_vs;
        pd.pixel_source = k_colour_ps;
        pd.attributes = {{"in_pos", AttributeType::Float, 3, 0}, {"in_colour", AttributeType::UByteNorm, 4, 12}};
        pd.stride = sizeof(Vertex);
        colour = dev.CreateProgram(pd, &error);
        EXPECT_TRUE(colour) << error;
        pd.pixel_source = k_position_ps;
        position = dev.CreateProgram(pd, &error);
        EXPECT_TRUE(position) << error;
        m_vb = dev.CreateBuffer(BufferKind::Vertex, sizeof(Vertex) * 256, nullptr);
        RasterizerDesc cull_back;
        cull_back.cull = CullMode::Back;
        m_cull_back = dev.CreateRasterizerState(cull_back);
        DepthStencilDesc depth;
        depth.depth_enable = true;
        m_depth = dev.CreateDepthStencilState(depth);
        DepthStencilDesc mark;
        mark.stencil_enable = true;
        mark.front.pass = mark.back.pass = StencilOp::Replace;
        m_stencil_mark = dev.CreateDepthStencilState(mark);
        DepthStencilDesc test;
        test.stencil_enable = true;
        test.front.func = test.back.func = Comparison::Equal;
        m_stencil_test = dev.CreateDepthStencilState(test);
        BlendDesc blend;
        blend.enable = true;
        blend.src = BlendFactor::SrcAlpha;
        blend.dest = BlendFactor::InvSrcAlpha;
        blend.src_alpha = BlendFactor::One;
        blend.dest_alpha = BlendFactor::InvSrcAlpha;
        m_blend = dev.CreateBlendState(blend);
        m_opaque = dev.CreateBlendState(BlendDesc{});
    }

    // The whole scene: a clear, then under a viewport and a scissor that leave borders out,
    // triangles whose edges run through pixel centres (both windings, back faces culled),
    // depth-tested and blended ones, and a stencil mark with a quad drawn only inside it.
    void Scene(int pass) {
        const float clear[4] = {0.1f, 0.2f, 0.3f, 0.6f};
        m_dev.Clear(k_clear_colour | k_clear_depth | k_clear_stencil, clear, 1.0f, 0);
        m_dev.SetViewport({3, 5, float(m_w - 7), float(m_h - 9), 0, 1});
        m_dev.SetScissor({2, 4, m_w - 5, m_h - 3});
        Bind(colour, m_cull_back, m_depth, 0, m_opaque);
        const float o = 0.5f + float(pass);
        // Clockwise on screen (drawn) and counter-clockwise (culled).
        Triangles({V(4 + o, 3.5f, 0.5f, {255, 0, 0, 255}), V(30.5f, 9 + o, 0.5f, {255, 0, 0, 255}),
                   V(10.5f, 27.5f, 0.5f, {255, 0, 0, 255}), V(40.5f, 3.5f, 0.5f, {0, 0, 255, 255}),
                   V(44.5f, 30.5f, 0.5f, {0, 0, 255, 255}), V(60.5f, 10 + o, 0.5f, {0, 0, 255, 255})});
        // Nearer and farther than the red triangle.
        Triangles(Rect(12.5f, 6.5f, 24.5f, 20.5f, 0.25f, {0, 255, 0, 255}));
        Triangles(Rect(14.5f, 2.5f, 34.5f, 16.5f, 0.75f, {255, 255, 0, 255}));
        Bind(colour, {}, {}, 0, m_blend);
        Triangles(Rect(20 + o, 22.5f, 50.5f, 40.5f, 0.5f, {255, 255, 255, 96}));
        Bind(colour, {}, m_stencil_mark, 1, m_opaque);
        Triangles(Rect(50.5f, 30.5f, 70.5f, 45.5f, 0.5f, {0, 128, 128, 255}));
        Bind(colour, {}, m_stencil_test, 1, m_opaque);
        Triangles(Rect(60.5f, 35.5f, 80.5f, 52.5f, 0.5f, {255, 0, 255, 255}));
        m_dev.SetViewport({0, 0, float(m_w), float(m_h), 0, 1});
        m_dev.SetScissor({0, 0, m_w, m_h});
    }
    // A quad drawn only where it is nearer than the depth buffer holds.
    void DepthTested(Px c, float z, float right) {
        Bind(colour, {}, m_depth, 0, m_opaque);
        Triangles(Rect(8.5f, 8.5f, right, 30.5f, z, c));
    }
    // A quad over part of the target drawn without clearing, by pixel position when asked.
    void Patch(bool by_position, Px c) {
        Bind(by_position ? position : colour, {}, {}, 0, m_blend);
        Triangles(Rect(5.5f, 40.5f, 45.5f, 58.5f, 0.5f, c));
    }

    ProgramHandle colour, position;

private:
    Vertex V(float px, float py, float z, Px c) const {
        return {px / float(m_w - 7) * 2 - 1, 1 - py / float(m_h - 9) * 2, z, {c[0], c[1], c[2], c[3]}};
    }
    std::vector<Vertex> Rect(float x0, float y0, float x1, float y1, float z, Px c) const {
        const Vertex a = V(x0, y0, z, c), b = V(x1, y0, z, c), d = V(x1, y1, z, c), e = V(x0, y1, z, c);
        return {a, b, d, a, d, e};
    }
    void Bind(ProgramHandle p, RasterizerStateHandle r, DepthStencilStateHandle d, uint32_t ref, BlendStateHandle b) {
        m_dev.BindProgram(p);
        m_dev.BindVertexBuffer(m_vb);
        m_dev.BindRasterizerState(r ? r : m_no_cull);
        DepthStencilDesc none;
        if (!m_no_depth) m_no_depth = m_dev.CreateDepthStencilState(none);
        m_dev.BindDepthStencilState(d ? d : m_no_depth, ref);
        const float factor[4] = {};
        m_dev.BindBlendState(b, factor, 0xFFFFFFFF);
    }
    void Triangles(const std::vector<Vertex>& v) {
        m_dev.UpdateBuffer(m_vb, 0, v.data(), uint32_t(v.size() * sizeof(Vertex)));
        m_dev.Draw(Primitive::TriangleList, 0, int(v.size()));
    }

    IDevice& m_dev;
    int m_w, m_h;
    BufferHandle m_vb;
    RasterizerStateHandle m_cull_back, m_no_cull;
    DepthStencilStateHandle m_depth, m_stencil_mark, m_stencil_test, m_no_depth;
    BlendStateHandle m_blend, m_opaque;
};

std::vector<uint8_t> ReadAll(IDevice& dev, TextureHandle t, int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    EXPECT_TRUE(dev.ReadTexture(t, 0, 0, w, h, px.data()));
    return px;
}

// The window's buffer, rows turned to run from the top.
std::vector<uint8_t> ReadWindow(int w, int h) {
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    std::vector<uint8_t> up(size_t(w) * h * 4), down(up.size());
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    for (int y = 0; y < h; ++y) std::memcpy(&down[size_t(y) * w * 4], &up[size_t(h - 1 - y) * w * 4], size_t(w) * 4);
    return down;
}

// Counts differing pixels (colour only when alpha is false), naming the first few.
int Differences(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int w, bool alpha) {
    int wrong = 0;
    for (size_t i = 0; i + 3 < want.size() && i + 3 < got.size(); i += 4) {
        if (std::memcmp(&got[i], &want[i], alpha ? 4 : 3) == 0) continue;
        if (wrong++ < 5)
            ADD_FAILURE() << "pixel " << (i / 4) % size_t(w) << "," << (i / 4) / size_t(w) << ": " << int(got[i]) << " "
                          << int(got[i + 1]) << " " << int(got[i + 2]) << " " << int(got[i + 3]) << ", want "
                          << int(want[i]) << " " << int(want[i + 1]) << " " << int(want[i + 2]) << " " << int(want[i + 3]);
    }
    return wrong;
}

}  // namespace

// The application surface's way through a frame: drawn, put on the frame by a waiting copy and
// shown. Once shown so, it is drawn in the window's buffer from its next clear; every scene
// must come out as the same drawing into a texture of its own (the reference) does, in the
// window and when read back, over frames that draw on without clearing, read it in the middle
// of drawing, draw with a program that sees pixel positions, and sample it.
TEST_F(Gl33Window, ASurfaceDrawnInTheWindowComesOutAsInItsOwnStorage) {
    constexpr int w = 97, h = 61;
    Open(w, h);
    if (IsSkipped() || HasFatalFailure()) return;
    SceneDrawer draw(*dev, w, h);
    const TextureHandle surface = dev->CreateTexture({w, h, TextureFormat::Rgba8, true}, nullptr);
    const TextureHandle frame = dev->CreateTexture({w, h, TextureFormat::Rgba8, true}, nullptr);
    const TextureHandle reference = dev->CreateTexture({w, h, TextureFormat::Rgba8, true}, nullptr);
    const TextureHandle other = dev->CreateTexture({w, h, TextureFormat::Rgba8, true}, nullptr);
    ASSERT_TRUE(surface && frame && reference && other);
    // Each step does the same to the surface and the reference, then shows the surface.
    struct Step {
        const char* what;
        std::function<void(TextureHandle)> drawing;
        bool in_window;  // where the surface must be once it is shown
    };
    const std::vector<Step> steps = {
        {"the first frame, shown by a copy", [&](TextureHandle) { draw.Scene(0); }, false},
        {"a frame drawn in the window", [&](TextureHandle) { draw.Scene(1); }, true},
        {"drawing on without a clear", [&](TextureHandle) { draw.Patch(false, {0, 255, 0, 128}); }, true},
        {"a program that sees pixel positions", [&](TextureHandle) { draw.Patch(true, {0, 0, 200, 255}); }, false},
        {"back in the window", [&](TextureHandle) { draw.Scene(2); }, true},
        {"read in the middle of drawing", [&](TextureHandle t) {
             draw.Patch(false, {255, 0, 0, 200});
             std::vector<uint8_t> px(4);
             EXPECT_TRUE(dev->ReadTexture(t, 0, 0, 1, 1, px.data()));
             draw.Patch(false, {0, 0, 255, 100});
         }, false},
        {"back in the window again", [&](TextureHandle) { draw.Scene(3); }, true},
        {"sampled while in the window", [&](TextureHandle t) {
             // Another target samples the surface (the colour program ignores the texture);
             // the surface then goes on being drawn.
             dev->SetRenderTarget(other);
             dev->BindTexture(0, t);
             draw.Patch(false, {10, 20, 30, 255});
             dev->BindTexture(0, {});
             dev->SetRenderTarget(t);
             draw.Patch(false, {200, 100, 0, 150});
         }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        dev->SetRenderTarget(reference);
        step.drawing(reference);
        // The frame's old pixels are not needed (as when the engine is to clear it).
        dev->DiscardTexture(frame);
        dev->SetRenderTarget(surface);
        step.drawing(surface);
        dev->SetRenderTarget(frame);
        ASSERT_TRUE(dev->CopyTexture(frame, surface));
        SDL_PumpEvents();
        ASSERT_EQ(dev->Present(frame, 0), Result::Ok);
        EXPECT_EQ(Gl33_TextureIsInWindow(*dev, surface), step.in_window);
        const std::vector<uint8_t> want = ReadAll(*dev, reference, w, h);
        const std::vector<uint8_t> got = ReadWindow(w, h);
        EXPECT_EQ(Differences(got, want, w, false), 0) << "in the window";
        dev->SetRenderTarget(frame);
    }
    // What the surface holds, read back, and the frame's copy of it, alpha included.
    const std::vector<uint8_t> want = ReadAll(*dev, reference, w, h);
    EXPECT_EQ(Differences(ReadAll(*dev, frame, w, h), want, w, true), 0) << "the frame";
    EXPECT_EQ(Differences(ReadAll(*dev, surface, w, h), want, w, true), 0) << "the surface";
    EXPECT_FALSE(Gl33_TextureIsInWindow(*dev, surface)) << "a read takes it out of the window";
}

// A copy of the surface waiting to be made when the surface is drawn again keeps what the
// surface held, whether that is in the surface's own storage or in the window's buffer; a
// discarded copy is not kept, and the surface then stays in the window.
TEST_F(Gl33Window, ACopyOfTheSurfaceKeepsItsPixelsWhenTheSurfaceIsDrawnInTheWindow) {
    constexpr int w = 64, h = 48;
    Open(w, h);
    if (IsSkipped() || HasFatalFailure()) return;
    SceneDrawer draw(*dev, w, h);
    const TextureHandle surface = dev->CreateTexture({w, h, TextureFormat::Rgba8, true}, nullptr);
    const TextureHandle frame = dev->CreateTexture({w, h, TextureFormat::Rgba8, true}, nullptr);
    const TextureHandle reference = dev->CreateTexture({w, h, TextureFormat::Rgba8, true}, nullptr);
    ASSERT_TRUE(surface && frame && reference);
    // Draws scene `pass` into the surface (and the reference), returning the reference's pixels.
    auto scene = [&](int pass) {
        dev->SetRenderTarget(reference);
        draw.Scene(pass);
        dev->SetRenderTarget(surface);
        draw.Scene(pass);
        return ReadAll(*dev, reference, w, h);
    };
    auto show = [&] {
        dev->SetRenderTarget(frame);
        ASSERT_TRUE(dev->CopyTexture(frame, surface));
        ASSERT_EQ(dev->Present(frame, 0), Result::Ok);
    };
    const std::vector<uint8_t> first = scene(0);
    show();
    EXPECT_FALSE(Gl33_TextureIsInWindow(*dev, surface)) << "shown by a copy onto the window";
    const std::vector<uint8_t> second = scene(1);
    EXPECT_TRUE(Gl33_TextureIsInWindow(*dev, surface)) << "drawn in the window from its clear";
    EXPECT_EQ(Differences(ReadAll(*dev, frame, w, h), first, w, true), 0) << "the copy from its own storage";
    EXPECT_TRUE(Gl33_TextureIsInWindow(*dev, surface)) << "reading the frame leaves the surface where it is";
    show();
    EXPECT_TRUE(Gl33_TextureIsInWindow(*dev, surface)) << "shown from the window";
    EXPECT_EQ(Differences(ReadWindow(w, h), second, w, false), 0);
    scene(2);
    EXPECT_FALSE(Gl33_TextureIsInWindow(*dev, surface)) << "the waiting copy needs the window's pixels";
    EXPECT_EQ(Differences(ReadAll(*dev, frame, w, h), second, w, true), 0) << "the copy from the window";
    show();
    const std::vector<uint8_t> fourth = scene(3);
    show();
    EXPECT_TRUE(Gl33_TextureIsInWindow(*dev, surface));
    dev->DiscardTexture(frame);
    const std::vector<uint8_t> fifth = scene(4);
    EXPECT_TRUE(Gl33_TextureIsInWindow(*dev, surface)) << "nothing waits for the old pixels";
    show();
    EXPECT_EQ(Differences(ReadWindow(w, h), fifth, w, false), 0);
    EXPECT_EQ(Differences(ReadAll(*dev, surface, w, h), fifth, w, true), 0);
}

// The frame's way when the GUI is drawn over the application surface's copy: once the frame
// itself was shown, its waiting copy is made onto the window at the first draw on it and the
// GUI drawn there, so the present copies nothing. The window shows the surface with the GUI
// over it, and the surface keeps its own pixels without the GUI (a pause reads them); a draw
// that tests depth, a clear of depth, a read of the frame or drawing with a program that sees
// pixel positions takes the frame out of the window with the same picture.
TEST_F(Gl33Window, AFrameWithTheGuiOverTheSurfacesCopyIsDrawnInTheWindow) {
    constexpr int w = 90, h = 64;
    Open(w, h);
    if (IsSkipped() || HasFatalFailure()) return;
    SceneDrawer draw(*dev, w, h);
    auto target = [&] { return dev->CreateTexture({w, h, TextureFormat::Rgba8, true}, nullptr); };
    const TextureHandle surface = target(), frame = target(), surface_ref = target(), frame_ref = target();
    ASSERT_TRUE(surface && frame && surface_ref && frame_ref);
    const float depth_clear[4] = {};
    struct Step {
        const char* what;
        std::function<void()> gui;  // drawn on the frame (and its reference) after the copy
        bool in_window;             // where the frame must be once it is shown
    };
    const std::vector<Step> steps = {
        {"the first frame, shown by a copy", [&] { draw.Patch(false, {0, 255, 0, 128}); }, false},
        {"the GUI drawn in the window", [&] { draw.Patch(false, {255, 0, 0, 160}); }, true},
        {"a depth clear and a draw that tests depth", [&] {
             draw.Patch(false, {0, 0, 255, 90});
             dev->Clear(k_clear_depth | k_clear_stencil, depth_clear, 0.75f, 0);
             draw.DepthTested({255, 255, 0, 255}, 0.5f, 40.5f);
         }, false},
        {"back in the window", [&] { draw.Patch(false, {40, 200, 90, 200}); }, true},
        {"a draw that tests the depth a frame before left", [&] {
             // Where the last draw that tested depth wrote 0.5 it fails; beside that it passes.
             draw.Patch(false, {0, 90, 190, 120});
             draw.DepthTested({0, 255, 255, 255}, 0.6f, 70.5f);
         }, false},
        {"a program that sees pixel positions", [&] { draw.Patch(true, {0, 0, 200, 255}); }, false},
        {"in the window again", [&] { draw.Patch(false, {250, 120, 10, 100}); }, true},
        {"nothing drawn over the copy", [] {}, false},
        {"the GUI over the copy of a surface drawn in the window", [&] { draw.Patch(false, {9, 99, 199, 99}); }, false},
        {"the frame read after its present", [&] { draw.Patch(false, {90, 90, 250, 180}); }, true},
        {"in the window after the read", [&] { draw.Patch(false, {200, 30, 30, 220}); }, true},
    };
    int pass = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The references: the surface's scene alone, and its copy with the GUI over it (the
        // copy brings colour only, so the frame's reference keeps its own depth, as the frame).
        dev->SetRenderTarget(surface_ref);
        draw.Scene(pass);
        dev->SetRenderTarget(frame_ref);
        ASSERT_TRUE(dev->CopyTexture(frame_ref, surface_ref));
        step.gui();
        // The frame: discarded, the surface drawn and copied onto it, the GUI drawn, shown.
        dev->DiscardTexture(frame);
        dev->SetRenderTarget(surface);
        draw.Scene(pass);
        dev->SetRenderTarget(frame);
        ASSERT_TRUE(dev->CopyTexture(frame, surface));
        step.gui();
        SDL_PumpEvents();
        ASSERT_EQ(dev->Present(frame, 0), Result::Ok);
        EXPECT_EQ(Gl33_TextureIsInWindow(*dev, frame), step.in_window);
        const std::vector<uint8_t> want = ReadAll(*dev, frame_ref, w, h);
        EXPECT_EQ(Differences(ReadWindow(w, h), want, w, false), 0) << "in the window";
        EXPECT_EQ(Differences(ReadAll(*dev, surface, w, h), ReadAll(*dev, surface_ref, w, h), w, true), 0)
            << "the surface without the GUI";
        if (std::strcmp(step.what, "the frame read after its present") == 0) {
            EXPECT_EQ(Differences(ReadAll(*dev, frame, w, h), want, w, true), 0) << "the frame read back";
            EXPECT_FALSE(Gl33_TextureIsInWindow(*dev, frame)) << "a read takes it out of the window";
        }
        ++pass;
    }
}
