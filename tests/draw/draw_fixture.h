// Drawing tests on a headless GL device: texture pages over device textures, a 2-D view of
// the 64 x 48 frame, clean draw state, cameras and surfaces, pixel probes and small goldens.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/draw/camera.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/page_draw.h"
#include "engine/draw/surface.h"
#include "engine/draw/texture_formats/png_decoder.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_services.h"
#include "tests/gfx/backend_fixture.h"
#include "tools/datapack/lib/image_encode.h"
#include "tests/support/source_tree.h"

namespace draw_test {

constexpr uint32_t k_red = 0xFF0000FFu, k_green = 0xFF00FF00u, k_blue = 0xFFFF0000u, k_black = 0xFF000000u,
                   k_white = 0xFFFFFFFFu, k_yellow = 0xFF00FFFFu;

class DrawTest : public gfx_test::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        TexturePage_FreeAll();
        TexturePage_UseDeviceTextures();
        TexturePage_SetLoader(nullptr);
        gfx::RenderStates().SetTextureInterpolation(false);
        Draw_SetAlpha(1.0f);
        Draw_SetColour(0xFFFFFF);
        Draw_ResetCirclePrecision();
        Draw_SetShaderCornerIds(false);
        Draw_SetDepthRaw(0.0f);
        // As a game's load does: the table emptied, then the default camera that surfaces use.
        CameraManager().Clear();
        Camera_CreateDefault();
        CameraManager().SetActive(-1);
        Surface_SetHooks(SurfaceHooks{});
        Surface_SetGuiDrawing(false);
        gfx::Graphics_SetViewport(0, 0, gfx_test::k_w, gfx_test::k_h);
        gfx::Graphics_SetView2D(0, 0, float(gfx_test::k_w), float(gfx_test::k_h), 0);
    }
    void TearDown() override {
        if (gfx::Graphics_Device()) {
            while (SurfaceStack_Depth() > 0) Surface_ResetTarget();
        }
        Surface_FreeAll();
        TexturePage_FreeAll();
        TextureEntry_ForgetDataFile();
        TexturePage_SetTextureServices(PageTextureServices{});
        CameraManager().Clear();
        CameraManager().SetActive(-1);
        BackendTest::TearDown();
    }

    // A page of w x h pixels given as 0xAABBGGRR values, rows from the top.
    int32_t MakePage(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
        return TexturePage_CreateFromBitmap(w, h, reinterpret_cast<const uint8_t*>(pixels.data()));
    }
    // A 4 x 4 page: red top-left quarter, green top-right, blue bottom-left, white bottom-right.
    int32_t QuarterPage() {
        std::vector<uint32_t> px(16);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) px[size_t(y * 4 + x)] = y < 2 ? (x < 2 ? k_red : k_green) : (x < 2 ? k_blue : k_white);
        return MakePage(4, 4, px);
    }

    // A surface's pixel as 0xAABBGGRR.
    uint32_t SurfaceAt(int32_t id, int x, int y) {
        const std::vector<uint8_t> px = Surface_ReadPixels(id, x, y, 1, 1);
        if (px.size() < 4) return 0xDEADBEEFu;
        return uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | uint32_t(px[3]) << 24;
    }

    static std::string GoldenPath(const std::string& name) {
        return kilnary_test::SourcePath("tests/golden/draw/" + name);
    }
    static std::vector<uint8_t> ReadFile(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    // Compares RGBA pixels with a PNG golden, each channel within the tolerance. With
    // KILNARY_UPDATE_GOLDENS set the golden is written from the pixels instead.
    void ExpectGolden(const std::string& name, const std::vector<uint8_t>& rgba, int w, int h, int tolerance) {
        const std::string path = GoldenPath(name);
        if (std::getenv("KILNARY_UPDATE_GOLDENS")) {
            const std::vector<uint8_t> png = EncodePng(rgba, w, h);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
            return;
        }
        const std::vector<uint8_t> blob = ReadFile(path);
        ASSERT_FALSE(blob.empty()) << "missing golden " << path;
        int32_t gw = 0, gh = 0;
        const uint8_t* golden = PNG_DecodeToRGBA(blob.data(), uint32_t(blob.size()), &gw, &gh, false);
        ASSERT_NE(golden, nullptr);
        EXPECT_EQ(gw, w);
        EXPECT_EQ(gh, h);
        int mismatches = 0;
        if (gw == w && gh == h) {
            for (size_t i = 0; i < rgba.size() && mismatches < 8; ++i) {
                if (std::abs(int(rgba[i]) - int(golden[i])) > tolerance) {
                    ++mismatches;
                    ADD_FAILURE() << name << ": pixel (" << (i / 4) % size_t(w) << ", " << (i / 4) / size_t(w)
                                  << ") channel " << i % 4 << " is " << int(rgba[i]) << ", golden "
                                  << int(golden[i]);
                }
            }
        }
        PNG_ReleaseDecoder();
    }
    static std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int w, int h) {
        std::vector<uint8_t> png;
        datapack::encode_png(rgba.data(), w, h, &png);
        return png;
    }
};

}  // namespace draw_test
