// Surfaces drawn through cameras: an orthographic camera and a perspective camera following a
// stand-in instance each draw a page into half of a surface, which is saved and compared with
// a golden; nested targets give back the viewport, the camera and its matrices.
#include "tests/draw/draw_fixture.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/draw/surface_script.h"
#include "engine/gfx/matrix_state.h"

using namespace draw_test;

namespace {

// The stand-in instance the perspective camera follows.
constexpr int32_t k_instance = 100001;
float g_instance_x = 100.0f, g_instance_y = 100.0f;

class SurfaceCameraTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CameraWorld world;
        world.target_position = [](int32_t target, float* x, float* y) {
            if (target != k_instance) return false;
            *x = g_instance_x;
            *y = g_instance_y;
            return true;
        };
        world.surface_forget_camera = SurfaceStack_ForgetCamera;
        Camera_SetWorld(world);
        m_dir = std::filesystem::temp_directory_path() / ("kilnary_surface_cam_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        Surface_SetSaveDirectory(m_dir.string());
    }
    void TearDown() override {
        Camera_SetWorld(CameraWorld{});
        Surface_SetSaveDirectory(".");
        std::filesystem::remove_all(m_dir);
        DrawTest::TearDown();
    }
    CCamera* Ortho(float x, float y, float w, float h) {
        CCamera* c = CameraManager().CreateCamera();
        c->SetX(x), c->SetY(y), c->SetWidth(w), c->SetHeight(h);
        c->BuildOrthoView(x + w / 2, y + h / 2);
        return c;
    }
    static bool SameMatrix(const gfx::Matrix& a, const gfx::Matrix& b) {
        for (int i = 0; i < 16; ++i)
            if (std::fabs(a.m[i] - b.m[i]) > 1e-5f) return false;
        return true;
    }
    std::filesystem::path m_dir;
};

TEST_F(SurfaceCameraTest, OrthographicAndFollowingPerspectiveCamerasDrawIntoASavedSurface) {
    const int32_t page = QuarterPage();
    CCamera* ortho = Ortho(0, 0, 32, 32);
    CCamera* follow = CameraManager().CreateCamera();
    follow->SetWidth(32), follow->SetHeight(32);
    follow->BuildPerspectiveView(16, 16);
    follow->SetTarget(k_instance);
    follow->SetBorder(16, 16);
    follow->SetSpeed(-1, -1);
    follow->Update();
    // A border of half the view keeps the instance in the middle.
    EXPECT_EQ(follow->GetX(), 84.0f);
    EXPECT_EQ(follow->GetY(), 84.0f);
    EXPECT_FALSE(follow->Is2D());

    const int32_t s = SurfaceFn_Create(64, 32);
    ASSERT_TRUE(Surface_SetTargetExt(0, s));
    Draw_Clear(k_black);
    const struct { CCamera* camera; int port_x; } views[] = {{ortho, 0}, {follow, 32}};
    for (const auto& v : views) {
        gfx::Graphics_SetViewport(v.port_x, 0, 32, 32);
        CameraManager().SetActive(v.camera->GetID());
        v.camera->Apply();
        TexturePage_Draw(page, 0, 0, 4, 4, 4, 4, 0, 0xFFFFFF, 1);     // room 4..20
        TexturePage_Draw(page, 0, 0, 92, 92, 4, 4, 0, 0xFFFFFF, 1);   // room 92..108, by the instance
        Draw_SetColour(0x00FFFF);
        Draw_Rectangle(g_instance_x - 1, g_instance_y - 1, g_instance_x, g_instance_y, false);
        Draw_SetColour(0xFFFFFF);
        Batch_Flush();
    }
    CameraManager().SetActive(-1);
    ASSERT_TRUE(Surface_ResetTarget());
    ASSERT_TRUE(SurfaceFn_Save(s, "cameras.png"));

    const std::vector<uint8_t> blob = ReadFile((m_dir / "cameras.png").string());
    int32_t w = 0, h = 0;
    const uint8_t* decoded = PNG_DecodeToRGBA(blob.data(), uint32_t(blob.size()), &w, &h, false);
    ASSERT_NE(decoded, nullptr);
    const std::vector<uint8_t> saved(decoded, decoded + size_t(w) * size_t(h) * 4);
    PNG_ReleaseDecoder();
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 32);
    auto at = [&](int x, int y) {
        const uint8_t* p = &saved[(size_t(y) * 64 + size_t(x)) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    // Both views show the page the same way up: red at the top-left, blue at the bottom-left.
    const struct { const char* what; int x, y; uint32_t want; } probes[] = {
        {"ortho red", 5, 5, k_red}, {"ortho green", 18, 5, k_green}, {"ortho blue", 5, 18, k_blue},
        {"ortho white", 18, 18, k_white}, {"ortho outside", 21, 21, k_black},
        {"perspective red", 41, 9, k_red}, {"perspective green", 54, 9, k_green},
        {"perspective blue", 41, 22, k_blue}, {"perspective instance", 48, 16, k_yellow},
        {"perspective outside", 39, 9, k_black}};
    for (const auto& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(at(p.x, p.y), p.want);
    }
    ExpectGolden("surface_cameras.png", saved, 64, 32, 0);
}

TEST_F(SurfaceCameraTest, NestedTargetsGiveBackViewportCameraAndMatrices) {
    CCamera* room = Ortho(10, 20, 64, 48);
    CameraManager().SetActive(room->GetID());
    room->Apply();
    gfx::Graphics_SetViewport(0, 0, 64, 48);
    const gfx::Matrix view = room->GetViewMat(), projection = room->GetProjMat();
    const gfx::Matrix device_view = gfx::Matrix_Get(gfx::k_matrix_view);

    const int32_t outer = SurfaceFn_Create(16, 8), inner = SurfaceFn_Create(8, 4);
    ASSERT_TRUE(Surface_SetTargetExt(0, outer));
    ASSERT_TRUE(Surface_SetTargetExt(0, inner));
    ASSERT_TRUE(Surface_SetTargetExt(0, inner));  // the same again: an entry, nothing else changes
    int vx, vy, vw, vh;
    gfx::Graphics_GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 8);
    // Drawing in the inner surface uses its own 8 x 4 view from (0, 0).
    Draw_SetColour(0x00FF00);
    Draw_Rectangle(0, 0, 1, 1, false);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_GetTarget(), inner);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_GetTarget(), outer);
    gfx::Graphics_GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 16);
    EXPECT_EQ(vh, 8);
    const CCamera* surface_camera = CameraManager().GetActive();
    ASSERT_NE(surface_camera, nullptr);
    EXPECT_EQ(surface_camera->GetWidth(), 16.0f);
    ASSERT_TRUE(Surface_ResetTarget());

    EXPECT_EQ(Surface_GetTarget(), -1);
    gfx::Graphics_GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vw, 64);
    EXPECT_EQ(vh, 48);
    ASSERT_EQ(CameraManager().GetActive(), room);
    EXPECT_TRUE(SameMatrix(room->GetViewMat(), view));
    EXPECT_TRUE(SameMatrix(room->GetProjMat(), projection));
    EXPECT_TRUE(SameMatrix(gfx::Matrix_Get(gfx::k_matrix_view), device_view));
    EXPECT_EQ(room->GetX(), 10.0f);
    EXPECT_EQ(SurfaceAt(inner, 0, 0), k_green);
    EXPECT_EQ(SurfaceAt(inner, 2, 2), 0u);
}

TEST_F(SurfaceCameraTest, ADestroyedCameraIsForgottenByTheStack) {
    CCamera* room = Ortho(0, 0, 64, 48);
    const int32_t id = room->GetID();
    CameraManager().SetActive(id);
    room->Apply();
    const int32_t s = SurfaceFn_Create(8, 8);
    ASSERT_TRUE(Surface_SetTargetExt(0, s));
    CameraFn_Destroy(id);
    EXPECT_EQ(CameraManager().Find(id), nullptr);
    // The pop restores the saved rectangle through the surface camera instead.
    ASSERT_TRUE(Surface_ResetTarget());
    const CCamera* active = CameraManager().GetActive();
    ASSERT_NE(active, nullptr);
    EXPECT_NE(active->GetID(), id);
    EXPECT_EQ(active->GetWidth(), 64.0f);
    EXPECT_EQ(active->GetHeight(), 48.0f);
}

}  // namespace
