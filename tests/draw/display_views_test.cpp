// Letterboxing of the application surface and window points turned into room points through
// the registered views, their cameras and the whole-room fallback.
#include "tests/draw/display_fixture.h"

using namespace display_test;

namespace {

TEST_F(DisplayTest, AppSurfaceRectangleKeepsTheAspect)
{
    const struct {
        bool keep, enabled;
        int32_t aw, ah, bw, bh;
        DisplayRect want;
        int32_t ox, oy;
    } cases[] = {
        {true, true, 640, 360, 1280, 1024, {0, 152, 1280, 872}, 0, 152},
        {true, true, 640, 360, 1920, 1080, {0, 0, 1920, 1080}, 0, 0},   // equal aspect: second branch, left 0
        {true, true, 640, 480, 1280, 480, {320, 0, 960, 480}, 320, 0},  // pillars
        {false, true, 640, 360, 1280, 1024, {0, 0, 1280, 1024}, 0, 0},
        {true, false, 640, 360, 1280, 1024, {0, 0, 1280, 1024}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aw << "x" << c.ah << " in " << c.bw << "x" << c.bh);
        s_keep_aspect = c.keep;
        s_app_enabled = c.enabled;
        s_app_w = c.aw;
        s_app_h = c.ah;
        SetClient(c.bw, c.bh);
        EXPECT_EQ(Window_GetAppSurfaceRect(), c.want);
        int32_t ox, oy;
        Window_GetLetterboxOffsets(&ox, &oy);
        EXPECT_EQ(ox, c.ox);
        EXPECT_EQ(oy, c.oy);
    }
}

TEST_F(DisplayTest, WithoutARoomPointsOnlyLoseTheLetterbox)
{
    s_keep_aspect = s_app_enabled = true;
    s_app_w = 640;
    s_app_h = 480;
    SetClient(1280, 480);
    int32_t x, y;
    Window_ToRoom(400, 30, &x, &y);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(Window_ViewAtPoint(400, 30), -1);
}

TEST_F(DisplayTest, WithoutViewsTheWholeRoomIsScaledOverTheWindow)
{
    s_room = true;
    s_room_w = 320;
    s_room_h = 240;
    int32_t x, y;
    Window_ToRoom(320, 120, &x, &y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 60);
}

TEST_F(DisplayTest, LeftBarPointFallsBackToTheRoomScale)
{
    s_room = true;
    s_room_w = 640;
    s_room_h = 480;
    s_keep_aspect = s_app_enabled = true;
    s_app_w = 640;
    s_app_h = 480;
    SetClient(1280, 480);  // bars of 320 on both sides
    Window_SetViewPort(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, 0, -1);
    EXPECT_EQ(Window_ViewAtPoint(100, 10), -1);
    int32_t x, y;
    Window_ToRoom(100, 10, &x, &y);
    EXPECT_LT(x, 0);
    EXPECT_EQ(x, (100 - 320) * 640 / 640);
    // Inside the surface the view takes the point, relative to its port (no camera).
    Window_ToRoom(330, 10, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
}

TEST_F(DisplayTest, OverlappingViewsGiveTheHigherIndex)
{
    s_room = true;
    s_room_w = s_room_h = 1000;
    Window_SetViewPort(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, 0, -1);
    Window_SetViewPort(3, 100, 100, 200, 200, 0, 0, 200, 200, 0, 0, -1);
    EXPECT_EQ(Window_ActiveViewPorts(), 2);
    EXPECT_EQ(Window_ViewAtPoint(150, 150), 3);
    EXPECT_EQ(Window_ViewAtPoint(50, 50), 0);
    int32_t x, y;
    Window_ToRoom(150, 160, &x, &y);
    EXPECT_EQ(x, 50);  // port-relative through view 3
    EXPECT_EQ(y, 60);
    // A view that is not on screen is no candidate.
    s_view_on_screen[3] = false;
    EXPECT_EQ(Window_ViewAtPoint(150, 150), 0);
    Window_ClearViewPort(3);
    Window_ClearViewPort(3);
    EXPECT_EQ(Window_ActiveViewPorts(), 1);
}

TEST_F(DisplayTest, PointToRoomGoesThroughTheViewsCamera)
{
    const int32_t camera = CameraFn_CreateView(100, 200, 320, 240);
    Window_SetViewPort(0, 0, 0, 640, 480, 100, 200, 320, 240, 0, 0, camera);
    const struct {
        int32_t x, y, rx, ry;
    } cases[] = {{0, 0, 100, 200}, {320, 240, 260, 320}, {640, 480, 420, 440}, {64, 48, 132, 224}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        int32_t x = -1, y = -1;
        ASSERT_TRUE(Window_PointToRoom(0, c.x, c.y, &x, &y));
        EXPECT_EQ(x, c.rx);
        EXPECT_EQ(y, c.ry);
    }
    // Back again: the room point lands on the port pixel it came from.
    int32_t px, py;
    Window_RoomToPort(0, 260, 320, &px, &py);
    EXPECT_EQ(px, 320);
    EXPECT_EQ(py, 240);
}

// Through a perspective camera (a 3-D view of the room plane, as the card game's board and title
// have) a window point is the room point where the pointer's ray meets the plane z = 0, and the
// room point goes back to the pixel it came from.
TEST_F(DisplayTest, PointToRoomThroughAPerspectiveCameraMeetsTheRoomPlane)
{
    const int32_t camera = CameraFn_CreateView(100, 200, 320, 240);
    gfx::Matrix view, projection;
    gfx::Matrix_BuildLookAt(&view, {260, 320, -500}, {260, 320, 0}, {0, 1, 0});
    gfx::Matrix_BuildPerspectiveFov(&projection, 90.0f * gfx::k_deg_to_rad, 320.0f / 240.0f, 3, 30000);
    ASSERT_TRUE(CameraFn_SetViewMat(camera, view));
    ASSERT_TRUE(CameraFn_SetProjMat(camera, projection));
    Window_SetViewPort(0, 0, 0, 640, 480, 100, 200, 320, 240, 0, 0, camera);
    // At 500 from the plane a 90-degree view is 1000 high and 1333 wide there.
    const struct {
        int32_t x, y, rx, ry;
    } cases[] = {{320, 240, 260, 320}, {0, 0, -407, -180}, {640, 480, 927, 820}, {480, 120, 593, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        int32_t x = -1, y = -1;
        ASSERT_TRUE(Window_PointToRoom(0, c.x, c.y, &x, &y));
        EXPECT_NEAR(x, c.rx, 1);
        EXPECT_NEAR(y, c.ry, 1);
        int32_t px, py;
        Window_RoomToPort(0, float(c.rx), float(c.ry), &px, &py);
        EXPECT_NEAR(px, c.x, 1);
        EXPECT_NEAR(py, c.y, 1);
    }
}

TEST_F(DisplayTest, DestroyedCameraLeavesThePortRelativePoint)
{
    const int32_t camera = CameraFn_CreateView(100, 200, 320, 240);
    Window_SetViewPort(1, 40, 30, 320, 240, 100, 200, 320, 240, 0, 0, camera);
    CameraFn_Destroy(camera);
    int32_t x, y;
    ASSERT_TRUE(Window_PointToRoom(1, 100, 100, &x, &y));
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 70);
}

TEST_F(DisplayTest, UnusableViewsWriteNothing)
{
    Window_SetViewPort(2, 0, 0, 0, 100, 0, 0, 100, 100, 0, 0, -1);  // zero port width
    int32_t x = 7, y = 8;
    EXPECT_FALSE(Window_PointToRoom(2, 10, 10, &x, &y));
    EXPECT_FALSE(Window_PointToRoom(5, 10, 10, &x, &y));   // never registered
    EXPECT_FALSE(Window_PointToRoom(40, 10, 10, &x, &y));  // outside the table
    Window_SetViewPort(40, 0, 0, 10, 10, 0, 0, 10, 10, 0, 0, -1);  // ignored
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(Window_ActiveViewPorts(), 1);
    // The built-in answers 0 for such a view.
    s_mouse_x = s_mouse_y = 10;
    EXPECT_EQ(Num("window_view_mouse_get_x", {5}), 0);
}

TEST_F(DisplayTest, RoomToPortLeavesInactiveViewsAlone)
{
    int32_t x, y;
    Window_RoomToPort(0, 12.6f, 7.4f, &x, &y);
    EXPECT_EQ(x, 13);
    EXPECT_EQ(y, 7);
}

TEST_F(DisplayTest, MouseBuiltinsConvertThroughTheViews)
{
    s_room = true;
    s_room_w = s_room_h = 2000;
    const int32_t camera = CameraFn_CreateView(1000, 500, 640, 480);
    Window_SetViewPort(0, 0, 0, 640, 480, 1000, 500, 640, 480, 0, 0, camera);
    s_mouse_x = 10;
    s_mouse_y = 20;
    EXPECT_EQ(Num("window_views_mouse_get_x"), 1010);
    EXPECT_EQ(Num("window_views_mouse_get_y"), 520);
    EXPECT_EQ(Num("window_view_mouse_get_x", {0}), 1010);
    EXPECT_EQ(Num("window_view_mouse_get_y", {0}), 520);
    EXPECT_EQ(Window_DeviceMouseRoomX(10), 0) << "devices above 9 are ignored";
    s_room = false;
    EXPECT_EQ(Window_DeviceMouseRoomX(0), 10);
}

}  // namespace
