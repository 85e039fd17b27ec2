// A headless GL device with the batcher, textures and shaders hooked in, and drawing helpers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/batcher.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/native_shader.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/state_cache.h"
#include "engine/gfx/texture.h"
#include "engine/gfx/vertex_format.h"
#include "platform/gpu/gl33/gl33_device.h"
#include "tests/gfx/gfx_test_support.h"

namespace gfx_test {

struct V16 {
    float x, y, z;
    uint32_t colour;
};
struct V24 {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
struct V36 {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};

constexpr int k_w = 64, k_h = 48;

class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.width = k_w;
        m_window.height = k_h;
        gfx::Window_SetState(&m_window);
        gfx::Graphics_SetErrorBoxHook([this](const std::string& text) { m_boxes.push_back(text); });
        std::string error;
        if (!platform::gpu::CreateGl33HeadlessDevice(&error)) GTEST_SKIP() << "no headless GL context: " << error;
        Gfx_InstallBackEndHooks();
        gfx::Graphics_SetDeviceFactories({{true, [] { return platform::gpu::CreateGl33HeadlessDevice(nullptr); }}});
        ASSERT_TRUE(gfx::Graphics_Init(nullptr, k_w, k_h, 0));
        ASSERT_TRUE(gfx::Graphics_BeginFrame());
        Graphics_Clear(0xFF000000u, 1.0f, 3);  // opaque black
        m_capture.ClearConsole();
    }
    void TearDown() override {
        Shader_SetCurrent(nullptr);
        gfx::Graphics_Shutdown();
        Texture_FreeAll();
        NativeShader_FreeAll();
        VertexFormat_FreeAll();
        gfx::Graphics_SetAntialias(0);
        gfx::Graphics_SetErrorBoxHook(nullptr);
        gfx::Gfx_Hooks() = gfx::GfxHooks{};
        gfx::Window_SetState(nullptr);
        gfx::RenderStates().Reset();
        gfx::Matrix_ResetAll();
    }

    // The frame's pixel at (x, y) as red | green << 8 | blue << 16 | alpha << 24.
    uint32_t Pixel(int x, int y) {
        Batch_Flush();
        uint32_t p = 0;
        EXPECT_TRUE(gfx::Graphics_GetPixel(x, y, &p));
        return p;
    }
    static int Channel(uint32_t p, int c) { return int((p >> (8 * c)) & 0xFF); }
    void ExpectNear(uint32_t got, uint32_t want, int tolerance, const char* what) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(Channel(got, c), Channel(want, c), tolerance) << what << " channel " << c << std::hex
                                                                       << " got 0x" << got << " want 0x" << want;
    }

    void Rect16(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0) {
        auto* v = reinterpret_cast<V16*>(Batch_AllocVerts(k_prim_triangle_list, nullptr, k_format_colour, 6));
        const V16 a{x0, y0, z, colour}, b{x1, y0, z, colour}, c{x1, y1, z, colour}, d{x0, y1, z, colour};
        v[0] = a, v[1] = b, v[2] = c, v[3] = a, v[4] = c, v[5] = d;
    }
    void Quad24(GRTexture* t, float x0, float y0, float x1, float y1, uint32_t colour = 0xFFFFFFFFu) {
        auto* v = reinterpret_cast<V24*>(Batch_AllocVerts(k_prim_triangle_list, t, k_format_textured, 6));
        const V24 a{0, 0, colour, x0, y0, 0}, b{1, 0, colour, x1, y0, 0}, c{1, 1, colour, x1, y1, 0},
            d{0, 1, colour, x0, y1, 0};
        v[0] = a, v[1] = b, v[2] = c, v[3] = a, v[4] = c, v[5] = d;
    }
    GRTexture* MakeRgba(int w, int h, const std::vector<uint32_t>& pixels) {
        return GRTexture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), uint32_t(pixels.size() * 4),
                                          w, h, nullptr, 6);
    }

    gfx::WindowState m_window;
    std::vector<std::string> m_boxes;
    Capture m_capture;
};

}  // namespace gfx_test
