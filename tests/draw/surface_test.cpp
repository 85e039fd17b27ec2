// Surfaces on headless GL: the table and its ids, creation messages, the target stack with its
// limits and messages, restoring viewport and camera, copies, read-backs and PNG saves.
#include "tests/draw/draw_fixture.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "engine/draw/surface_script.h"
#include "engine/gfx/image/bitmap.h"

using namespace draw_test;

namespace {

class SurfaceTest : public DrawTest {
protected:
    std::vector<std::string>& Errors() { return m_capture.Errors(); }
    std::string LastError() { return Errors().empty() ? "" : Errors().back(); }
    // A surface cleared to a colour.
    int32_t Filled(int32_t w, int32_t h, uint32_t colour) {
        const int32_t id = SurfaceFn_Create(w, h);
        EXPECT_TRUE(Surface_SetTargetExt(0, id));
        Draw_Clear(colour);
        EXPECT_TRUE(Surface_ResetTarget());
        return id;
    }
};

TEST_F(SurfaceTest, IdsGrowAndAreNeverReused) {
    const int32_t a = SurfaceFn_Create(8, 4);
    const int32_t b = SurfaceFn_Create(2, 2);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(Surface_GetWidth(a), 8);
    EXPECT_EQ(Surface_GetHeight(a), 4);
    EXPECT_EQ(Surface_GetFormat(a), 6);
    SurfaceFn_Free(a);
    EXPECT_FALSE(Surface_Exists(a));
    EXPECT_EQ(Surface_GetWidth(a), -1);
    EXPECT_EQ(Surface_GetTexture(a), -1);
    EXPECT_GT(SurfaceFn_Create(8, 4), b);
}

TEST_F(SurfaceTest, CreationMessagesAndFormats) {
    const struct { int32_t w, h; std::optional<int32_t> format; const char* message; } cases[] = {
        {0, 4, std::nullopt, "Can't create a surface with either a width or height with a value less than or equal to zero"},
        {4, -1, 6, "Can't create a surface with either a width or height with a value less than or equal to zero"},
        {4, 4, 7, "Surface can't be created with format 7\n"},
        {4, 4, 16, "Surface can't be created with format 16\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Errors().clear();
        EXPECT_EQ(SurfaceFn_Create(c.w, c.h, c.format), -1);
        EXPECT_EQ(LastError(), c.message);
    }
    EXPECT_TRUE(Surface_Ids().empty());
    const struct { int32_t format; const char* name; bool valid; } formats[] = {
        {6, "surface_rgba8unorm", true}, {9, "surface_r16float", true}, {11, "surface_rgba4unorm", true},
        {12, "surface_r8unorm", true}, {15, "surface_rgba32float", true}, {7, "surface_unknown", false},
        {8, "surface_unknown", false}};
    for (const auto& f : formats) {
        EXPECT_STREQ(Surface_FormatName(f.format), f.name);
        EXPECT_EQ(Surface_IsValidFormat(f.format), f.valid);
    }
}

TEST_F(SurfaceTest, DrawingGoesIntoTheTargetAndViewportComesBack) {
    const int32_t s = SurfaceFn_Create(16, 8);
    gfx::Graphics_SetViewport(0, 0, 64, 48);
    ASSERT_TRUE(Surface_SetTargetExt(0, s));
    EXPECT_EQ(Surface_GetTarget(), s);
    int vx, vy, vw, vh;
    gfx::Graphics_GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 16);
    EXPECT_EQ(vh, 8);
    Draw_Clear(k_black);
    Draw_SetColour(0x0000FF);
    Draw_Rectangle(2, 2, 5, 5, false);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_GetTarget(), -1);
    gfx::Graphics_GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 64);
    EXPECT_EQ(vh, 48);
    EXPECT_EQ(SurfaceAt(s, 2, 2), k_red);
    EXPECT_EQ(SurfaceAt(s, 5, 5), k_red);
    EXPECT_EQ(SurfaceAt(s, 6, 5), k_black);
    EXPECT_EQ(Pixel(3, 3), k_black);  // the frame was not drawn into
    // The surface draws back onto the frame as a page.
    Surface_Draw(s, 40, 0);
    EXPECT_EQ(Pixel(42, 2), k_red);
    Surface_DrawStretched(s, 0, 20, 32, 16, 0xFFFFFF, 1);
    EXPECT_EQ(Pixel(4, 24), k_red);
    EXPECT_EQ(Pixel(12, 24), k_black);
}

TEST_F(SurfaceTest, StackLimitsAndUnbalancedPops) {
    // Seventeen pushes of one surface fit; the eighteenth is refused.
    const int32_t s = SurfaceFn_Create(4, 4);
    for (int i = 0; i < 17; ++i) ASSERT_TRUE(Surface_SetTargetExt(0, s)) << i;
    Errors().clear();
    EXPECT_FALSE(Surface_SetTargetExt(0, s));
    EXPECT_EQ(LastError(), "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    Errors().clear();
    EXPECT_FALSE(SurfaceStack_CheckBalanced());
    EXPECT_EQ(LastError(), "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    for (int i = 0; i < 17; ++i) ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_TRUE(SurfaceStack_CheckBalanced());
    Errors().clear();
    EXPECT_FALSE(Surface_ResetTarget());
    EXPECT_EQ(LastError(), "Unbalanced surface stack. you are trying to pop a surface that has not been set.");

    // Nine different surfaces: the device's render-target stack takes eight.
    std::vector<int32_t> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(SurfaceFn_Create(4, 4));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(Surface_SetTargetExt(0, ids[size_t(i)])) << i;
    Errors().clear();
    EXPECT_FALSE(Surface_SetTargetExt(0, ids[8]));
    EXPECT_EQ(LastError(), "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    Errors().clear();
    EXPECT_FALSE(Surface_SetTargetExt(0, 999));
    EXPECT_EQ(LastError(), "Trying to set a surface target that does not exist.");
    EXPECT_FALSE(Surface_SetTargetExt(4, ids[0]));
}

TEST_F(SurfaceTest, TargetsInUseCannotBeFreedOrResized) {
    const int32_t s = SurfaceFn_Create(4, 4);
    ASSERT_TRUE(Surface_SetTargetExt(0, s));
    Errors().clear();
    SurfaceFn_Free(s);
    EXPECT_EQ(LastError(), "Surface in use via surface_set_target(). It can not be freed until it has been removed from the surface stack.");
    EXPECT_TRUE(Surface_Exists(s));
    EXPECT_FALSE(SurfaceFn_Resize(s, 8, 8));
    EXPECT_EQ(LastError(), "Surface in use via surface_set_target(). It can not be resized until it has been removed from the surface stack.");
    ASSERT_TRUE(Surface_ResetTarget());
    SurfaceFn_Free(s);
    EXPECT_FALSE(Surface_Exists(s));
}

TEST_F(SurfaceTest, ResizeChecksAndFormats) {
    Errors().clear();
    EXPECT_FALSE(SurfaceFn_Resize(0, 8193, 4));
    EXPECT_EQ(LastError(), "Invalid surface dimensions");
    EXPECT_FALSE(SurfaceFn_Resize(77, 8, 8));
    EXPECT_EQ(LastError(), "Surface does not exist");
    if (SurfaceFn_FormatIsSupported(9)) {
        const int32_t s = SurfaceFn_Create(4, 4, 9);
        EXPECT_EQ(Surface_GetFormat(s), 9);
        EXPECT_TRUE(SurfaceFn_Resize(s, 10, 6));
        EXPECT_EQ(Surface_GetFormat(s), 6);
        EXPECT_EQ(Surface_GetWidth(s), 10);
    }
    // The application surface only records the request; its size changes at the next frame.
    // As the frame makes it: created at the current size, which then answers for its width.
    Surface_SetApplicationSize(32, 16);
    const int32_t app = Surface_Create(32, 16, -1, 6);
    Surface_SetApplicationSurface(app);
    EXPECT_EQ(Surface_GetWidth(app), 32);
    EXPECT_TRUE(SurfaceFn_Resize(app, 640, 360));
    EXPECT_EQ(Surface_GetWidth(app), 32);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(Surface_TakeApplicationResize(&w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    Surface_Free(app, false);  // scripts cannot free it
    EXPECT_TRUE(Surface_Exists(app));
    Surface_Free(app, true);
    EXPECT_EQ(Surface_GetApplicationSurface(), k_no_application_surface);
}

TEST_F(SurfaceTest, CopyPartDrawsTheSourceRegionWithoutBlending) {
    const int32_t from = Filled(8, 8, k_green);
    ASSERT_TRUE(Surface_SetTargetExt(0, from));
    Draw_ClearAlpha(0x0000FF, 0.0f);  // transparent red must arrive as it is
    Draw_SetColour(0xFF0000);
    Draw_Rectangle(4, 4, 7, 7, false);
    ASSERT_TRUE(Surface_ResetTarget());
    const int32_t to = Filled(16, 16, k_white);
    SurfaceFn_CopyPart(to, 2, 3, from, 3, 3, 3, 3);
    EXPECT_EQ(SurfaceAt(to, 2, 3), 0x000000FFu);
    EXPECT_EQ(SurfaceAt(to, 3, 4), k_blue);
    EXPECT_EQ(SurfaceAt(to, 4, 5), k_blue);
    EXPECT_EQ(SurfaceAt(to, 5, 5), k_white);
    EXPECT_EQ(SurfaceAt(to, 1, 3), k_white);
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    Errors().clear();
    SurfaceFn_Copy(to, 0, 0, 555);
    EXPECT_EQ(LastError(), "Trying to use non-existing surface.");
}

TEST_F(SurfaceTest, ScreenshotOutsideTheSurfaceIsTransparentBlack) {
    const int32_t s = Filled(16, 4, k_red);
    TBitmap* b = GR_Surface_Screenshot_Part(s, -10, 0, 16, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(m_capture.Console().find("Trying to grab data from outside surface bounds: x = -10, y = 0, w = 16, h = 4"),
              std::string::npos);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    ASSERT_NE(b->LockPixels(2, &row, &stride), nullptr);
    uint32_t px[16];
    std::memcpy(px, row, sizeof px);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(px[x], 0u) << x;
    for (int x = 10; x < 16; ++x) EXPECT_EQ(px[x], k_red) << x;
    delete b;
}

TEST_F(SurfaceTest, GetPixelByFormat) {
    const int32_t s = Filled(4, 4, 0x80336699u);
    ::SurfacePixel ext = SurfaceFn_GetPixel(s, 1, 1, true);
    EXPECT_FALSE(ext.is_array);
    EXPECT_EQ(ext.number, double(0x80336699u));
    EXPECT_EQ(SurfaceFn_GetPixel(s, 1, 1, false).number, double(0x336699));
    if (SurfaceFn_FormatIsSupported(14)) {
        const int32_t f = SurfaceFn_Create(2, 2, 14);
        ASSERT_TRUE(Surface_SetTargetExt(0, f));
        Draw_Clear(0xFF00FF00u);
        ASSERT_TRUE(Surface_ResetTarget());
        ::SurfacePixel p = SurfaceFn_GetPixel(f, 0, 0, false);
        ASSERT_TRUE(p.is_array);
        EXPECT_EQ(p.values, (std::vector<double>{0.0, 1.0, 0.0}));
        EXPECT_EQ(SurfaceFn_GetPixel(f, 0, 0, true).values.size(), 4u);
        Errors().clear();
        EXPECT_FALSE(SurfaceFn_Save(f, "x.png"));
        EXPECT_EQ(LastError(), "F_SurfaceSave: surface format is surface_rgba16float but must be surface_rgba8unorm");
    }
    Errors().clear();
    SurfaceFn_GetPixel(99, 0, 0, true);
    EXPECT_EQ(LastError(), "Trying to use non-existing surface.");
}

class SurfaceSaveTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        m_dir = std::filesystem::temp_directory_path() / ("kilnary_surface_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        Surface_SetSaveDirectory(m_dir.string());
    }
    void TearDown() override {
        Surface_SetSaveDirectory(".");
        std::filesystem::remove_all(m_dir);
        SurfaceTest::TearDown();
    }
    std::vector<uint8_t> Decode(const std::string& name, int32_t* w, int32_t* h) {
        const std::vector<uint8_t> blob = ReadFile((m_dir / name).string());
        const uint8_t* px = blob.empty() ? nullptr : PNG_DecodeToRGBA(blob.data(), uint32_t(blob.size()), w, h, false);
        std::vector<uint8_t> out;
        if (px) out.assign(px, px + size_t(*w) * size_t(*h) * 4);
        PNG_ReleaseDecoder();
        return out;
    }
    std::filesystem::path m_dir;
};

TEST_F(SurfaceSaveTest, SavesKeepAlphaAndScreenSavesAreOpaque) {
    const int32_t s = Filled(6, 3, 0x40FF0000u);
    ASSERT_TRUE(SurfaceFn_Save(s, "shots/surface.png"));
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px = Decode("shots/surface.png", &w, &h);
    ASSERT_EQ(px.size(), 6u * 3u * 4u);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(px[0], 0x00);
    EXPECT_EQ(px[2], 0xFF);
    EXPECT_EQ(px[3], 0x40);
    ASSERT_TRUE(SurfaceFn_SavePart(s, "part.png", 4, 1, 4, 2));
    px = Decode("part.png", &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(px[4 * 2 + 3], 0u);  // column 2 of the part lies outside the surface

    Draw_ClearAlpha(0x00FF00, 0.25f);
    ASSERT_TRUE(ScreenFn_Save("screen.png"));
    px = Decode("screen.png", &w, &h);
    EXPECT_EQ(w, gfx_test::k_w);
    EXPECT_EQ(h, gfx_test::k_h);
    for (size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 255) << i;
    EXPECT_EQ(px[1], 0xFF);
    ASSERT_TRUE(ScreenFn_SavePart("screen_part.png", -4, 2, 10, 100));
    px = Decode("screen_part.png", &w, &h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, gfx_test::k_h - 2);
    // Names that would leave the save area are refused.
    EXPECT_FALSE(SurfaceFn_Save(s, "../escape.png"));
    EXPECT_FALSE(SurfaceFn_Save(s, "/tmp/escape.png"));
}

}  // namespace
