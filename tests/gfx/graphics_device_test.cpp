// The device record on the null device and on headless OpenGL: frames, read-back, present,
// recovery, render size and failed-call reports; cull, depth and blend through the state chain.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/gfx/batcher.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/state_cache.h"
#include "platform/gpu/gl33/gl33_device.h"
#include "tests/gfx/gfx_test_support.h"

using namespace gfx;
using namespace platform::gpu;

namespace {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.width = 64;
        m_window.height = 48;
        Window_SetState(&m_window);
        Graphics_SetErrorBoxHook([this](const std::string& text) { m_boxes.push_back(text); });
    }
    void TearDown() override {
        Graphics_Shutdown();
        Graphics_Pacing().SetClock(nullptr);
        Graphics_SetErrorBoxHook(nullptr);
        Graphics_WindowHooks() = WindowHooks{};
        Gfx_Hooks() = GfxHooks{};
        Window_SetState(nullptr);
        RenderStates().Reset();
    }
    void InitNull(uint32_t flags = 0) {
        Graphics_SetDeviceFactories({{false, [] { return CreateNullDevice(); }}});
        ASSERT_TRUE(Graphics_Init(nullptr, 64, 48, flags));
    }
    WindowState m_window;
    std::vector<std::string> m_boxes;
    gfx_test::Capture m_capture;
};

class FakeClock : public FrameClock {
public:
    int64_t now = 0;
    std::vector<int64_t> sleeps;
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override { sleeps.push_back(micros); }
};

}  // namespace

TEST_F(DeviceTest, WithoutADeviceFramesDoNothing) {
    EXPECT_FALSE(Graphics_BeginFrame());
    EXPECT_FALSE(Graphics_EndFrame(true));
    EXPECT_TRUE(Graphics_ReadFramePixels(0, 0, 1, 1, nullptr).empty());
}

// A game on the null device draws through the built-in programs as on a real one: the batch
// reaches the device instead of failing for want of an input layout on every flush.
TEST_F(DeviceTest, BuiltInProgramsDrawOnTheNullDevice) {
    Gfx_InstallBackEndHooks();
    InitNull();
    ASSERT_TRUE(Graphics_BeginFrame());
    const int before = NullDevice_Stats(*Graphics_Device()).draws;
    struct V24 {
        float u, v;
        uint32_t colour;
        float x, y, z;
    };
    auto* v = reinterpret_cast<V24*>(Batch_AllocVerts(k_prim_triangle_list, nullptr, k_format_textured, 3));
    ASSERT_NE(v, nullptr);
    v[0] = {0, 0, 0xFFFFFFFFu, 0, 0, 0};
    v[1] = {1, 0, 0xFFFFFFFFu, 8, 0, 0};
    v[2] = {1, 1, 0xFFFFFFFFu, 8, 8, 0};
    Batch_Flush();
    EXPECT_EQ(NullDevice_Stats(*Graphics_Device()).draws, before + 1);
    EXPECT_EQ(m_capture.Console().find("Draw failed"), std::string::npos) << m_capture.Console();
    Batch_EndFrame();
}

TEST_F(DeviceTest, FirstPresentShowsTheWindowTenTimesAndTheSecondUncloaksIt) {
    for (uint32_t flags : {0u, k_gfx_quick_show}) {
        SCOPED_TRACE(flags);
        m_window = WindowState{};
        m_window.width = 64;
        m_window.height = 48;
        int shows = 0, pumps = 0;
        Graphics_WindowHooks().show_window = [&] { ++shows; };
        Graphics_WindowHooks().process_messages = [&] { ++pumps; };
        InitNull(flags);
        Graphics_BeginFrame();
        Graphics_EndFrame(true);
        EXPECT_EQ(shows, flags ? 1 : 10);
        EXPECT_EQ(pumps, shows);
        EXPECT_EQ(m_window.uncloak_counter, 0);
        Graphics_BeginFrame();
        Graphics_EndFrame(true);
        EXPECT_EQ(shows, flags ? 1 : 10);
        EXPECT_EQ(m_window.uncloak_counter, 1);
        Graphics_BeginFrame();
        Graphics_EndFrame(true);
        EXPECT_EQ(m_window.uncloak_counter, 1);
        EXPECT_EQ(Graphics_Counters().presents, 3);
        Graphics_Shutdown();
    }
}

TEST_F(DeviceTest, ALostDeviceIsRebuiltAtThePresent) {
    InitNull();
    EXPECT_EQ(m_capture.Console(), "DirectX11: Using warp device\n");
    IDevice* before = Graphics_Device();
    Graphics_BeginFrame();
    StateCache().Apply(true);
    NullDevice_FailNextPresent(*before, Result::DeviceRemoved);
    Graphics_EndFrame(true);
    EXPECT_EQ(Graphics_Counters().recoveries, 1);
    ASSERT_NE(Graphics_Device(), nullptr);
    EXPECT_TRUE(Graphics_IsDeviceReady());
    EXPECT_EQ(StateCache().Flags(), k_cache_all);  // every object is made again at the next draw
    int w = 0, h = 0;
    EXPECT_TRUE(Graphics_Device()->TextureSize(Graphics_FrameTexture(), &w, &h, nullptr));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(m_capture.Console(), "DirectX11: Using warp device\nDirectX11: Using warp device\n");
    // The new device draws: a clear reads back.
    Graphics_BeginFrame();
    Graphics_ClearDevice(0x0000FF, 1.0f, 1.0f, k_clear_colour);
    uint32_t px = 0;
    ASSERT_TRUE(Graphics_GetPixel(3, 3, &px));
    EXPECT_EQ(px, 0xFF0000FFu);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DeviceTest, InvalidCallWithFocusRecreatesTheSwapChainAndWaitsASecond) {
    FakeClock clock;
    InitNull();
    Graphics_Pacing().SetClock(&clock);
    m_capture.ClearConsole();
    NullDevice_FailNextPresent(*Graphics_Device(), Result::InvalidCall);
    Graphics_BeginFrame();
    Graphics_EndFrame(true);
    EXPECT_EQ(m_capture.Console(), "Resizing swap chain...\n");
    EXPECT_EQ(clock.sleeps, std::vector<int64_t>{1000000});
    EXPECT_EQ(Graphics_Counters().recoveries, 0);
}

TEST_F(DeviceTest, ReadBackClipsToTheTextureAndZeroesTheRest) {
    InitNull();
    IDevice* dev = Graphics_Device();
    uint8_t pixels[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) std::memset(&pixels[i * 4], i + 1, 4);  // pixel value = 1 + y * 4 + x
    TextureHandle t = dev->CreateTexture({4, 4, TextureFormat::Rgba8, false}, pixels);
    struct Case {
        int x, y, w, h;
        std::vector<int> expect;  // first byte of each pixel, 0 = outside
    } cases[] = {
        {1, 1, 2, 2, {6, 7, 10, 11}},
        {-1, 0, 2, 1, {0, 1}},
        {0, -1, 1, 2, {0, 1}},
        {3, 3, 2, 2, {16, 0, 0, 0}},
        {2, 0, 4, 1, {3, 4, 0, 0}},
        {4, 0, 1, 1, {}},
        {-2, -2, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        std::vector<uint8_t> block = Graphics_ReadTexturePixels(t, c.x, c.y, c.w, c.h);
        ASSERT_EQ(block.size(), c.expect.size() * 4);
        for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(block[i * 4], c.expect[i]) << i;
    }
    // Writing clips the same way: only the part inside lands, from the matching source place.
    const uint8_t src[2 * 2 * 4] = {50, 50, 50, 50, 51, 51, 51, 51, 52, 52, 52, 52, 53, 53, 53, 53};
    Graphics_WriteTexturePixels(src, t, -1, -1, 2, 2);
    std::vector<uint8_t> back = Graphics_ReadTexturePixels(t, 0, 0, 2, 1);
    ASSERT_EQ(back.size(), 8u);
    EXPECT_EQ(back[0], 53);
    EXPECT_EQ(back[4], 2);
}

TEST_F(DeviceTest, RenderSizeIsCappedByTheWindowAndRepeatsDoNothing) {
    int views = 0;
    Gfx_Hooks().set_view_2d = [&](int, int, int, int, float) { ++views; };
    InitNull();
    views = 0;
    Graphics_SetRenderSize(800, 20);
    int w, h, x, y;
    Graphics_GetRenderSize(&w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 20);
    Graphics_GetDeviceViewport(&x, &y, &w, &h);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(views, 1);
    Graphics_SetRenderSize(64, 20);
    EXPECT_EQ(views, 1);
    Graphics_SetViewport(8, 4, 16, 12);
    Graphics_GetViewport(&x, &y, &w, &h);
    EXPECT_EQ((std::array<int, 4>{x, y, w, h}), (std::array<int, 4>{8, 4, 16, 12}));
}

TEST_F(DeviceTest, SurfaceFormatsWithAndWithoutADevice) {
    for (int code = 0; code <= 16; ++code) {
        const bool listed = code == 6 || (code >= 9 && code <= 15 && code != 11);
        EXPECT_EQ(Graphics_IsSurfaceFormatSupported(code), listed) << code;
    }
    InitNull();
    EXPECT_TRUE(Graphics_IsSurfaceFormatSupported(14));
    EXPECT_FALSE(Graphics_IsSurfaceFormatSupported(11));
    EXPECT_FALSE(Graphics_IsSurfaceFormatSupported(5));
}

TEST_F(DeviceTest, FailedCallsAreReportedUntilTheDeviceIsLost) {
    InitNull();
    Graphics_CheckResult(Result::Ok, "GR_D3D_Device->CreateBuffer", "a/b/StateManager.cpp", 10);
    EXPECT_TRUE(m_boxes.empty());
    Graphics_CheckResult(Result::Failed, "GR_D3D_Device->CreateBuffer", "a/b/StateManager.cpp", 10);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Win32 function failed: HRESULT: 0x4\n\nCall: GR_D3D_Device->CreateBuffer at line 10 in file "
                          "/StateManager.cpp");
    m_capture.ClearConsole();
    Graphics_CheckResult(Result::DeviceRemoved, "g_SwapChain->GetBuffer", "x.cpp", 3);
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_capture.Console().find("\nDevice lost - reason: 0x1\n"), std::string::npos);
    Graphics_CheckResult(Result::Failed, "later", "x.cpp", 4);
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST(DeviceUtilities, MurmurHashMatchesPublishedValues) {
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(MurmurHash3_x86_32("", 0, 0), 0u);
    EXPECT_EQ(MurmurHash3_x86_32("", 0, 1), 0x514E28B7u);
    EXPECT_EQ(MurmurHash3_x86_32(fox, int(std::strlen(fox)), 0), 0x2E4FF723u);
    EXPECT_EQ(MurmurHash3_x86_32("Hello, world!", 13, 1234), 0xFAF6CDB3u);
    EXPECT_TRUE(Graphics_ShadersSupported());
}

// Headless OpenGL through the whole chain: render states -> cache -> device -> pixels.
namespace {

struct Vertex {
    float x, y, z;
    uint8_t rgba[4];
};
using Px = std::array<uint8_t, 4>;
const Px k_black{0, 0, 0, 255}, k_red{255, 0, 0, 255}, k_green{0, 255, 0, 255}, k_yellow{255, 255, 0, 255};

std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z, Px c) {
    Vertex a{x0, y0, z, {c[0], c[1], c[2], c[3]}}, b{x1, y0, z, {c[0], c[1], c[2], c[3]}};
    Vertex d{x1, y1, z, {c[0], c[1], c[2], c[3]}}, e{x0, y1, z, {c[0], c[1], c[2], c[3]}};
    return {a, b, d, a, d, e};
}

class GlFrameTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        std::string error;
        if (!CreateGl33HeadlessDevice(&error)) GTEST_SKIP() << "no headless GL context: " << error;
        Graphics_SetDeviceFactories({{true, [] { return CreateGl33HeadlessDevice(nullptr); }}});
        ASSERT_TRUE(Graphics_Init(nullptr, 64, 48, 0));
        ASSERT_EQ(Graphics_Device()->Info().name, "gl33");
        ASSERT_TRUE(Graphics_BeginFrame());
    }
    void MakeProgram() {
        ProgramDesc pd;
        pd.vertex_source =
            "#version 330 core\nin vec3 in_pos;\nin vec4 in_colour;\nout vec4 v_colour;\n"
            "void main() { gl_Position = vec4(in_pos, 1.0); v_colour = in_colour; }\n";
        pd.pixel_source = "#version 330 core\nin vec4 v_colour;\nout vec4 out_colour;\n"
                          "void main() { out_colour = v_colour; }\n";
        pd.attributes = {{"in_pos", AttributeType::Float, 3, 0}, {"in_colour", AttributeType::UByteNorm, 4, 12}};
        pd.stride = sizeof(Vertex);
        std::string error;
        IDevice* dev = Graphics_Device();
        ProgramHandle p = dev->CreateProgram(pd, &error);
        ASSERT_TRUE(p) << error;
        dev->BindProgram(p);
        m_vb = dev->CreateBuffer(BufferKind::Vertex, sizeof(Vertex) * 64, nullptr);
        dev->BindVertexBuffer(m_vb);
    }
    // What the batcher does before a draw: hand on the marked states, rebuild, draw.
    void Draw(const std::vector<Vertex>& v) {
        RenderStates().FlushDirty();
        StateCache().Apply(false);
        Graphics_Device()->UpdateBuffer(m_vb, 0, v.data(), uint32_t(v.size() * sizeof(Vertex)));
        Graphics_Device()->Draw(Primitive::TriangleList, 0, int(v.size()));
    }
    Px Pixel(int x, int y) {
        uint32_t v = 0;
        EXPECT_TRUE(Graphics_GetPixel(x, y, &v));
        return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    }
    BufferHandle m_vb;
};

}  // namespace

TEST_F(GlFrameTest, ClearsTheFrameToAColourAndReadsBackExactPixels) {
    Graphics_ClearDevice(0x996633, 1.0f, 1.0f, k_clear_colour | k_clear_depth | k_clear_stencil);
    int format = 0;
    std::vector<uint8_t> all = Graphics_ReadFramePixels(0, 0, 64, 48, &format);
    EXPECT_EQ(format, 6);
    ASSERT_EQ(all.size(), 64u * 48 * 4);
    for (size_t i = 0; i < all.size(); i += 4) {
        ASSERT_EQ((Px{all[i], all[i + 1], all[i + 2], all[i + 3]}), (Px{0x33, 0x66, 0x99, 255})) << i / 4;
    }
    EXPECT_TRUE(Graphics_EndFrame(true));
    EXPECT_EQ(Graphics_Counters().presents, 1);
}

TEST_F(GlFrameTest, CullModeStatesCullByClockwiseFrontFaces) {
    MakeProgram();
    // Left: clockwise on screen. Right: counter-clockwise.
    const std::vector<Vertex> tris = {
        {-0.9f, 0.9f, 0.5f, {255, 0, 0, 255}}, {-0.1f, 0.9f, 0.5f, {255, 0, 0, 255}}, {-0.5f, -0.9f, 0.5f, {255, 0, 0, 255}},
        {0.1f, 0.9f, 0.5f, {0, 255, 0, 255}},  {0.5f, -0.9f, 0.5f, {0, 255, 0, 255}}, {0.9f, 0.9f, 0.5f, {0, 255, 0, 255}}};
    RenderStates().SetRenderState(k_rs_blendenable, 0);
    struct Case {
        uint32_t cullmode;
        Px left, right;
    } cases[] = {{0, k_red, k_green}, {2, k_red, k_black}, {1, k_black, k_green}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cullmode);
        RenderStates().SetRenderState(k_rs_cullmode, c.cullmode);
        Graphics_ClearDevice(0, 1.0f, 1.0f, k_clear_colour | k_clear_depth);
        Draw(tris);
        EXPECT_EQ(Pixel(16, 12), c.left);
        EXPECT_EQ(Pixel(48, 12), c.right);
    }
}

TEST_F(GlFrameTest, DepthStatesAndTheZeroToOneRange) {
    MakeProgram();
    RenderStates().SetRenderState(k_rs_blendenable, 0);
    RenderStates().SetRenderState(k_rs_ztestenable, 1);
    RenderStates().SetRenderState(k_rs_zfunc, 2);  // less
    Graphics_ClearDevice(0, 1.0f, 1.0f, k_clear_colour | k_clear_depth);
    Draw(Quad(-1, 1, 1, -1, 0.8f, k_red));
    Draw(Quad(-1, 1, 0, -1, 0.2f, k_green));
    Draw(Quad(0, 1, 1, -1, 0.9f, k_green));
    EXPECT_EQ(Pixel(16, 24), k_green);
    EXPECT_EQ(Pixel(48, 24), k_red);

    // Cleared to depth 0.5: z 0.4 passes and z 0.6 fails only if clip z 0..1 maps to depth 0..1.
    Graphics_ClearDevice(0, 1.0f, 0.5f, k_clear_colour | k_clear_depth);
    Draw(Quad(-1, 1, 0, -1, 0.4f, k_green));
    Draw(Quad(0, 1, 1, -1, 0.6f, k_green));
    EXPECT_EQ(Pixel(16, 24), k_green);
    EXPECT_EQ(Pixel(48, 24), k_black);

    // Without depth writes a nearer quad leaves the depth as it was.
    Graphics_ClearDevice(0, 1.0f, 1.0f, k_clear_colour | k_clear_depth);
    RenderStates().SetRenderState(k_rs_zwriteenable, 0);
    Draw(Quad(-1, 1, 1, -1, 0.3f, k_red));
    RenderStates().SetRenderState(k_rs_zwriteenable, 1);
    Draw(Quad(-1, 1, 1, -1, 0.7f, k_green));
    EXPECT_EQ(Pixel(32, 24), k_green);
}

TEST_F(GlFrameTest, BlendAndWriteMaskStates) {
    MakeProgram();
    Graphics_SetBlendMode(1);  // additive: source alpha, one
    Graphics_ClearDevice(0, 1.0f, 1.0f, k_clear_colour);
    Draw(Quad(-1, 1, 1, -1, 0.5f, k_red));
    Draw(Quad(-1, 1, 1, -1, 0.5f, k_green));
    EXPECT_EQ(Pixel(10, 10), k_yellow);
    Graphics_SetBlendMode(0);
    RenderStates().SetRenderState(k_rs_colorwriteenable, 0x2 | 0x8);  // green and alpha only
    Graphics_ClearDevice(0, 1.0f, 1.0f, k_clear_colour);
    Draw(Quad(-1, 1, 1, -1, 0.5f, k_yellow));
    EXPECT_EQ(Pixel(10, 10), k_green);
}
