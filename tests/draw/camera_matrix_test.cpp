// Tests of camera matrices: orthographic and perspective views of a room rectangle, the
// is 2-D test, rebuilding, applying to the graphics matrices, and the script-facing matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/draw/camera.h"
#include "engine/gfx/matrix_state.h"

namespace {

// A room point through view x device projection, divided by w: normalised device x and y.
void to_ndc(const CCamera& c, float x, float y, float out[2])
{
    gfx::Matrix vp;
    const gfx::Matrix device = c.DeviceProjection();
    gfx::Matrix_Multiply(&vp, c.GetViewMat(), device);
    float p[4];
    gfx::Matrix_TransformPoint(vp, x, y, 0.0f, 1.0f, p);
    out[0] = p[0] / p[3];
    out[1] = p[1] / p[3];
}

class CameraMatrices : public ::testing::Test {
protected:
    void TearDown() override { CameraManager().Clear(); }
};

TEST_F(CameraMatrices, BothProjectionsFillTheViewWithTheRectangle)
{
    struct Case {
        const char* name;
        bool perspective;
        float angle;
    };
    const Case cases[] = {{"orthographic", false, 0.0f}, {"perspective", true, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCamera cam;
        cam.SetX(100);
        cam.SetY(50);
        cam.SetWidth(200);
        cam.SetHeight(100);
        if (c.perspective)
            cam.BuildPerspectiveView(200, 100);
        else
            cam.BuildOrthoView(200, 100);
        EXPECT_EQ(cam.Is2D(), !c.perspective);
        EXPECT_EQ(cam.GetProjMat().m[11] != 0.0f, c.perspective);
        // The rectangle's corners land on the view's corners and its centre in the middle, the
        // top-left at the top (device y up) for both kinds of view.
        const float ysign = 1.0f;
        const struct { float x, y, nx, ny; } probes[] = {
            {100, 50, -1, 1}, {300, 150, 1, -1}, {200, 100, 0, 0}, {150, 125, -0.5f, -0.5f}};
        for (const auto& p : probes) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            float ndc[2];
            to_ndc(cam, p.x, p.y, ndc);
            EXPECT_NEAR(ndc[0], p.nx, 1e-4);
            EXPECT_NEAR(ndc[1], ysign * p.ny, 1e-4);
        }
    }
}

TEST_F(CameraMatrices, AngleTurnsTheView)
{
    CCamera cam;
    cam.SetWidth(100);
    cam.SetHeight(100);
    cam.SetAngle(90);
    cam.BuildOrthoView(50, 50);
    EXPECT_TRUE(cam.Is2D());  // a turn about z keeps the view 2-D
    // Turned by 90 degrees, the rectangle's right edge is at the view's top or bottom.
    float ndc[2];
    to_ndc(cam, 100, 50, ndc);
    EXPECT_NEAR(ndc[0], 0.0f, 1e-4);
    EXPECT_NEAR(std::fabs(ndc[1]), 1.0f, 1e-4);
}

TEST_F(CameraMatrices, InversesAndProductStayConsistent)
{
    CCamera cam;
    cam.SetWidth(320);
    cam.SetHeight(240);
    cam.SetAngle(30);
    cam.BuildPerspectiveView(10, 20);
    gfx::Matrix vp, id;
    gfx::Matrix_Multiply(&vp, cam.GetViewMat(), cam.GetProjMat());
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(vp.m[i], cam.GetViewProjMat().m[i], 1e-5);
    gfx::Matrix_Multiply(&id, cam.GetViewProjMat(), cam.GetInvViewProjMat());
    // The far plane at 32000 costs the product some single-precision digits.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(id.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-2) << i;
    gfx::Matrix_Multiply(&id, cam.GetViewMat(), cam.GetInvViewMat());
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(id.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-4) << i;
}

TEST_F(CameraMatrices, RebuildKeepsTheKindOfProjection)
{
    CCamera cam;
    cam.SetX(0);
    cam.SetY(0);
    cam.SetWidth(64);
    cam.SetHeight(32);
    cam.BuildPerspectiveView(32, 16);
    cam.SetX(64);
    cam.SetDirty(true);
    cam.Rebuild();
    EXPECT_FALSE(cam.IsDirty());
    EXPECT_NE(cam.GetProjMat().m[11], 0.0f);
    float ndc[2];
    to_ndc(cam, 64, 0, ndc);  // the new top-left corner
    EXPECT_NEAR(ndc[0], -1.0f, 1e-4);
    EXPECT_NEAR(std::fabs(ndc[1]), 1.0f, 1e-4);
}

TEST_F(CameraMatrices, ApplySetsTheGraphicsMatrices)
{
    gfx::Matrix_ResetAll();
    CCamera cam;
    cam.SetX(10);
    cam.SetY(20);
    cam.SetWidth(100);
    cam.SetHeight(50);
    cam.SetDirty(true);  // a fresh camera has an identity projection: orthographic
    cam.Apply();
    EXPECT_FALSE(cam.IsDirty());
    const gfx::Matrix view = gfx::Matrix_Get(gfx::k_matrix_view);
    const gfx::Matrix proj = gfx::Matrix_Get(gfx::k_matrix_projection);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(view.m[i], cam.GetViewMat().m[i]) << i;
        const bool negated = i % 4 == 1;
        EXPECT_FLOAT_EQ(proj.m[i], negated ? -cam.GetProjMat().m[i] : cam.GetProjMat().m[i]) << i;
    }
}

TEST_F(CameraMatrices, Is2DLooksAtTheNamedElements)
{
    for (int element : {11, 4, 8, 1, 9, 2, 6}) {
        SCOPED_TRACE(element);
        CCamera cam;
        gfx::Matrix p = gfx::Matrix_Identity();
        p.m[element] = 0.5f;
        cam.SetProjMat(p);
        EXPECT_FALSE(cam.Is2D());
        cam.SetProjMat(gfx::Matrix_Identity());
        EXPECT_TRUE(cam.Is2D());
    }
    CCamera cam;
    gfx::Matrix v = gfx::Matrix_Identity();
    v.m[3] = 0.25f;  // not one of the tested elements
    cam.SetViewMat(v);
    EXPECT_TRUE(cam.Is2D());
    v.m[6] = 0.25f;
    cam.SetViewMat(v);
    EXPECT_FALSE(cam.Is2D());
}

TEST_F(CameraMatrices, ScriptMatricesRebuildADirtyCameraFirst)
{
    const int32_t id = CameraFn_CreateView(0, 0, 100, 100);
    CCamera* cam = CameraManager().Find(id);
    ASSERT_NE(cam, nullptr);
    const gfx::Matrix before = *CameraFn_GetViewMat(id);
    cam->SetX(50);
    cam->SetDirty(true);  // camera_set_view_pos
    const gfx::Matrix after = *CameraFn_GetViewMat(id);
    EXPECT_FLOAT_EQ(after.m[12], before.m[12] - 50.0f);

    gfx::Matrix m;
    for (int i = 0; i < 16; ++i) m.m[i] = float(i + 1);
    ASSERT_TRUE(CameraFn_SetProjMat(id, m));
    const gfx::Matrix got = *CameraFn_GetProjMat(id);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], (i % 4 == 1) ? -m.m[i] : m.m[i]) << i;
    EXPECT_FALSE(CameraFn_GetViewMat(id + 1).has_value());
}

}  // namespace
