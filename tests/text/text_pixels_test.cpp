// Text drawn on the headless GL device and read back: the built-in (baked) font and a FreeType
// font show ink where they should, alignment moves the ink, a missing glyph falls back.
#include "engine/gfx/batcher.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/native_shader.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/texture.h"
#include "engine/gfx/vertex_format.h"
#include "platform/gpu/gl33/gl33_device.h"
#include "tests/text/text_fixture.h"

using namespace text_test;

namespace {

constexpr int k_w = 160, k_h = 96;

struct Ink {
    int left = k_w, right = -1, top = k_h, bottom = -1;
    bool any() const { return right >= 0; }
};

class TextPixels : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        m_window.width = k_w;
        m_window.height = k_h;
        gfx::Window_SetState(&m_window);
        std::string error;
        if (!platform::gpu::CreateGl33HeadlessDevice(&error)) GTEST_SKIP() << "no headless GL context: " << error;
        Gfx_InstallBackEndHooks();
        gfx::Graphics_SetDeviceFactories({{true, [] { return platform::gpu::CreateGl33HeadlessDevice(nullptr); }}});
        ASSERT_TRUE(gfx::Graphics_Init(nullptr, k_w, k_h, 0));
        ASSERT_TRUE(gfx::Graphics_BeginFrame());
        Clear();
        m_up = true;
    }
    void TearDown() override
    {
        if (m_up) {
            Text_Shutdown();
            Font_FreeAll();
            TexturePage_FreeAll();
            Shader_SetCurrent(nullptr);
            gfx::Graphics_Shutdown();
            Texture_FreeAll();
            NativeShader_FreeAll();
            VertexFormat_FreeAll();
            gfx::Gfx_Hooks() = gfx::GfxHooks{};
            gfx::RenderStates().Reset();
            gfx::Matrix_ResetAll();
        }
        gfx::Window_SetState(nullptr);
        TextTest::TearDown();
    }
    void Clear() { Graphics_Clear(0xFF000000u, 1.0f, 3); }

    // The box of pixels whose red channel passes 96 inside a band of rows.
    Ink InkIn(int y0, int y1)
    {
        Batch_Flush();
        int format = 0;
        const std::vector<uint8_t> px = gfx::Graphics_ReadFramePixels(0, 0, k_w, k_h, &format);
        Ink ink;
        if (px.size() < size_t(k_w) * k_h * 4) return ink;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < k_w; ++x)
                if (px[(size_t(y) * k_w + size_t(x)) * 4] > 96) {
                    ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    }

    gfx::WindowState m_window;
    bool m_up = false;
};

TEST_F(TextPixels, BuiltInFontDrawsInTheDrawColour)
{
    TextHost_SetColour(0x00FF00);  // green
    Text_Draw(10, 10, "HI", -1, -1);
    Batch_Flush();
    int format = 0;
    const std::vector<uint8_t> px = gfx::Graphics_ReadFramePixels(0, 0, k_w, k_h, &format);
    ASSERT_EQ(px.size(), size_t(k_w) * k_h * 4);
    int green = 0, other = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        if (px[i + 1] > 200 && px[i] < 40 && px[i + 2] < 40) ++green;
        if (px[i] > 40 || px[i + 2] > 40) ++other;
    }
    EXPECT_GT(green, 20);
    EXPECT_EQ(other, 0);
    TextHost_SetColour(0xFFFFFF);
    Clear();
    Text_Draw(10, 10, "HI", -1, -1);
    const Ink ink = InkIn(0, k_h);
    ASSERT_TRUE(ink.any());
    // Two 9-pixel cells from x = 10; the ink stays inside them and below the pen.
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + 18);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + Text_PrepareFont()->GetLineHeight());
}

TEST_F(TextPixels, AlignmentMovesTheInk)
{
    // Three rows of "HHHH" (36 pixels wide) about x = 80: left, centre and right.
    const int32_t width = Text_StringWidth("HHHH", -1, -1);
    ASSERT_EQ(width, 36);
    for (int align = 0; align < 3; ++align) {
        Text_SetHAlign(align);
        Text_Draw(80, float(4 + 30 * align), "HHHH", -1, -1);
    }
    const Ink left = InkIn(0, 30), centre = InkIn(30, 60), right = InkIn(60, 90);
    ASSERT_TRUE(left.any() && centre.any() && right.any());
    EXPECT_GE(left.left, 80);
    EXPECT_LE(left.left, 83);
    EXPECT_LE(right.right, 80);
    EXPECT_GE(right.right, 76);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 80.0, 2.0);
    EXPECT_EQ(centre.left - left.left, -18);
    EXPECT_EQ(right.left - left.left, -36);
}

TEST_F(TextPixels, FreeTypeFontDrawsFromItsGlyphCache)
{
    const int32_t f = Font_Add("DejaVuSans.ttf", 16, false, false, 32, 127);
    ASSERT_GE(f, 0) << m_console;
    Font_SetCurrent(f);
    Text_Draw(20, 20, "Wg", -1, -1);
    const Ink ink = InkIn(0, k_h);
    ASSERT_TRUE(ink.any());
    EXPECT_GE(ink.left, 19);
    EXPECT_NEAR(ink.right, 20 + Text_StringWidth("Wg", -1, -1), 3);
    EXPECT_GE(ink.top, 20);
    // 'g' descends below the baseline; the ink reaches into the lower part of the line.
    EXPECT_GT(ink.bottom, 20 + Font_AtIndex(f)->GetLineHeight() / 2);

    // A glyph evicted and cached again in another slot still draws the same.
    Clear();
    Font_AtIndex(f)->cache().Rebuild();
    Text_Draw(20, 20, "Wg", -1, -1);
    const Ink again = InkIn(0, k_h);
    EXPECT_EQ(again.left, ink.left);
    EXPECT_EQ(again.right, ink.right);
    EXPECT_EQ(again.bottom, ink.bottom);
}

TEST_F(TextPixels, MissingGlyphDrawsTheWhiteRectangleOrNothing)
{
    const int32_t f = Font_Add("DejaVuSans.ttf", 16, false, false, 32, 127);
    ASSERT_GE(f, 0) << m_console;
    Font_SetCurrent(f);
    Text_Draw(20, 20, "\xEE\x80\x80", -1, -1);  // U+E000, which the face lacks
    const Ink box = InkIn(0, k_h);
    ASSERT_TRUE(box.any());
    EXPECT_GT(box.bottom - box.top, 6);

    // The built-in font has no U+25AF: nothing is drawn.
    Clear();
    Font_SetCurrent(-1);
    Text_Draw(20, 20, "\xEE\x80\x80", -1, -1);
    EXPECT_FALSE(InkIn(0, k_h).any());
}

TEST_F(TextPixels, GradientAndTransformedForms)
{
    // Red on the left, blue on the right of the line.
    Text_DrawColour(10, 10, "HHHHHHHH", -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
    Batch_Flush();
    int format = 0;
    const std::vector<uint8_t> px = gfx::Graphics_ReadFramePixels(0, 0, k_w, k_h, &format);
    auto at = [&](int x, int y) { return &px[(size_t(y) * k_w + size_t(x)) * 4]; };
    int red_left = 0, blue_right = 0;
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 25; ++x) red_left += at(x, y)[0] > 150 && at(x, y)[2] < 100;
        for (int x = 70; x < 82; ++x) blue_right += at(x, y)[2] > 150 && at(x, y)[0] < 100;
    }
    EXPECT_GT(red_left, 5);
    EXPECT_GT(blue_right, 5);

    // Scaled by 2: twice as wide.
    Clear();
    Text_DrawTransformed(10, 10, "HH", -1, -1, 2, 2, 0);
    const Ink wide = InkIn(0, k_h);
    ASSERT_TRUE(wide.any());
    EXPECT_GE(wide.right - wide.left, 26);
    // Rotated 90 degrees: the text runs upwards from the pen.
    Clear();
    Text_DrawTransformed(40, 80, "HHHH", -1, -1, 1, 1, 90);
    const Ink up = InkIn(0, k_h);
    ASSERT_TRUE(up.any());
    EXPECT_LE(up.bottom, 80);
    EXPECT_GE(up.bottom - up.top, 30);
    EXPECT_LE(up.right - up.left, 24);
}

}  // namespace
