// Window and display built-ins over the headless window: caption, colour, cursor and lock,
// size and place, fullscreen and border, limits, timing settings, monitors.
#include <algorithm>

#include "engine/core/timing.h"
#include "tests/draw/display_fixture.h"

using namespace display_test;
using platform::window::CursorShape;
using platform::window::Rect;

namespace {

TEST_F(DisplayTest, CaptionAndColour)
{
    Call("window_set_caption", {"Kilnary \xE2\x9C\xA8"});
    EXPECT_EQ(m_window->Caption(), "Kilnary \xE2\x9C\xA8");
    EXPECT_EQ(Call("window_get_caption").Text(), "Kilnary \xE2\x9C\xA8");
    Call("window_set_colour", {double(0xFF123456u)});
    EXPECT_EQ(Num("window_get_colour"), 0x123456);
    Call("window_set_color", {0x654321});
    EXPECT_EQ(Num("window_get_color"), 0x654321);
}

TEST_F(DisplayTest, CursorConstantsChooseTableEntries)
{
    const struct {
        int32_t constant;
        CursorShape shape;
    } cases[] = {
        {0, CursorShape::Arrow},   {-2, CursorShape::Arrow},   {-1, CursorShape::None},   {-5, CursorShape::None},
        {-3, CursorShape::Cross},  {-4, CursorShape::IBeam},   {-6, CursorShape::SizeNESW}, {-7, CursorShape::SizeNS},
        {-8, CursorShape::SizeNWSE}, {-9, CursorShape::SizeWE}, {-10, CursorShape::UpArrow}, {-11, CursorShape::Wait},
        {-12, CursorShape::Hand},  {-21, CursorShape::Hand},   {-13, CursorShape::No},    {-18, CursorShape::No},
        {-19, CursorShape::AppStarting}, {-22, CursorShape::SizeAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constant);
        Call("window_set_cursor", {c.constant});
        EXPECT_EQ(m_window->Cursor(), c.shape);
        EXPECT_EQ(Num("window_get_cursor"), c.constant);
    }
    // A constant without a table entry is stored and changes nothing else.
    Call("window_set_cursor", {-3});
    Call("window_set_cursor", {-20});
    EXPECT_EQ(Num("window_get_cursor"), -20);
    EXPECT_EQ(m_window->Cursor(), CursorShape::Cross);
}

TEST_F(DisplayTest, MouseLockHidesTheCursorAndRestoresIt)
{
    Call("window_set_cursor", {-4});
    Call("window_mouse_set_locked", {Val::Bool(true)});
    EXPECT_EQ(m_window->Cursor(), CursorShape::None);
    EXPECT_EQ(Window_LockSettleCount(), 10);
    const Val locked = Call("window_mouse_get_locked");
    EXPECT_TRUE(locked.v.Is(RValueKind::Bool));
    EXPECT_EQ(locked.Num(), 1);
    // The stored constant still changes while locked, the cursor stays hidden.
    Call("window_set_cursor", {-3});
    EXPECT_EQ(m_window->Cursor(), CursorShape::None);
    Window_LockSettleCount() = 0;
    Call("window_mouse_set_locked", {Val::Bool(true)});
    EXPECT_EQ(Window_LockSettleCount(), 0) << "an unchanged lock does not settle again";
    Call("window_mouse_set_locked", {Val::Bool(false)});
    EXPECT_EQ(m_window->Cursor(), CursorShape::Cross);
}

TEST_F(DisplayTest, CursorIsLeftAloneWhenTheGameHidesIt)
{
    s_show_cursor = false;
    Call("window_set_cursor", {-3});
    EXPECT_EQ(m_window->Cursor(), CursorShape::Arrow);
    EXPECT_EQ(Num("window_get_cursor"), -3);
}

TEST_F(DisplayTest, SizeAndPosition)
{
    Call("window_set_position", {100, 50});
    EXPECT_EQ(m_window->ClientRect(), (Rect{100, 50, 640, 480}));
    EXPECT_EQ(Num("window_get_x"), 100);
    EXPECT_EQ(Num("window_get_y"), 50);

    Call("window_set_size", {0, 300});
    EXPECT_EQ(m_window->ClientRect().width, 640) << "a zero width changes nothing";
    int32_t w, h;
    Window_GetRequestedSize(&w, &h);
    EXPECT_EQ(w, 0);

    gfx::Graphics_Pacing().display_reset_countdown = 0;
    Call("window_set_size", {800, 600});
    EXPECT_EQ(m_window->ClientRect(), (Rect{100, 50, 800, 600}));
    EXPECT_EQ(Num("window_get_width"), 800);
    EXPECT_EQ(Num("window_get_height"), 600);
    EXPECT_EQ(gfx::Graphics_Pacing().display_reset_countdown, 10);
    EXPECT_TRUE(Window_TakeChangedFlag());

    // A pending device reset is not turned into a resize count.
    gfx::Graphics_Pacing().display_reset_countdown = 1;
    Call("window_set_rectangle", {10, 20, 320, 200});
    EXPECT_EQ(m_window->ClientRect(), (Rect{10, 20, 320, 200}));
    EXPECT_EQ(gfx::Graphics_Pacing().display_reset_countdown, 1);
}

// A window never grows past the display (1920 x 1080 here): a larger size shrinks to fit with its
// shape kept, and the size asked for is still the one reported as asked for.
TEST_F(DisplayTest, ASizeLargerThanTheDisplayShrinksToFitIt)
{
    const struct {
        int32_t w, h, fit_w, fit_h;
    } cases[] = {{2560, 1440, 1920, 1080}, {3000, 1000, 1920, 640}, {1000, 2160, 500, 1080}, {1920, 1080, 1920, 1080}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Call("window_set_size", {c.w, c.h});
        EXPECT_EQ(m_window->ClientRect().width, c.fit_w);
        EXPECT_EQ(m_window->ClientRect().height, c.fit_h);
        int32_t w, h;
        Window_GetRequestedSize(&w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // Centred with its decorations, but never with the client area past the display.
        Call("window_center");
        const platform::window::FrameExtents f = m_window->Frame();
        const int32_t x = (1920 - (c.fit_w + f.left + f.right)) / 2 + f.left;
        const int32_t y = (1080 - (c.fit_h + f.top + f.bottom)) / 2 + f.top;
        EXPECT_EQ(m_window->ClientRect().x, std::clamp(x, 0, 1920 - c.fit_w));
        EXPECT_EQ(m_window->ClientRect().y, std::clamp(y, 0, 1080 - c.fit_h));
        EXPECT_GE(m_window->ClientRect().y, 0);
        EXPECT_LE(m_window->ClientRect().y + c.fit_h, 1080);
    }
}

TEST_F(DisplayTest, FullscreenOnlyStoresSizeAndIgnoresPlacement)
{
    Call("window_set_fullscreen", {Val::Bool(true)});
    EXPECT_EQ(Num("window_get_fullscreen"), 1);
    EXPECT_TRUE(m_state.fullscreen_requested);
    EXPECT_EQ(m_state.windowed_width, 640);
    EXPECT_EQ(gfx::Graphics_Pacing().display_reset_countdown, 10);
    const Rect before = m_window->ClientRect();
    Call("window_set_size", {1024, 768});
    Call("window_set_position", {5, 5});
    Call("window_center");
    EXPECT_EQ(m_window->ClientRect(), before);
    int32_t w, h;
    Window_GetRequestedSize(&w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(m_state.pending_width, 1024);
}

TEST_F(DisplayTest, BorderlessFullscreenRestylesTheWindow)
{
    Call("window_enable_borderless_fullscreen", {Val::Bool(true)});
    EXPECT_EQ(Num("window_get_borderless_fullscreen"), 1);
    const Rect client = m_window->ClientRect();
    Call("window_set_fullscreen", {Val::Bool(true)});
    EXPECT_FALSE(m_window->Style().decorated);
    EXPECT_EQ(m_window->ClientRect(), client) << "the client area stays where it was";
    Call("window_set_fullscreen", {Val::Bool(false)});
    EXPECT_TRUE(m_window->Style().decorated);
    EXPECT_EQ(Num("window_get_showborder"), 1);
}

TEST_F(DisplayTest, BorderFollowsShowBorder)
{
    EXPECT_EQ(Num("window_get_showborder"), 1);
    const Rect client = m_window->ClientRect();
    Call("window_set_showborder", {Val::Bool(false)});
    EXPECT_EQ(Num("window_get_showborder"), 0);
    EXPECT_FALSE(m_window->Style().decorated);
    EXPECT_EQ(m_window->ClientRect(), client);
    Call("window_set_showborder", {Val::Bool(true)});
    EXPECT_TRUE(m_window->Style().decorated);
}

TEST_F(DisplayTest, CentreUsesTheOuterRectangle)
{
    Call("window_center");
    const platform::window::FrameExtents f = m_window->Frame();
    const int32_t outer_w = 640 + f.left + f.right, outer_h = 480 + f.top + f.bottom;
    EXPECT_EQ(m_window->ClientRect().x, (1920 - outer_w) / 2 + f.left);
    EXPECT_EQ(m_window->ClientRect().y, (1080 - outer_h) / 2 + f.top);
}

TEST_F(DisplayTest, SizeLimitsReachTheWindow)
{
    Call("window_set_min_width", {200});
    Call("window_set_min_height", {150});
    Call("window_set_max_width", {1000});
    Call("window_set_max_height", {900});
    EXPECT_EQ(m_window->SizeLimits(), (Rect{200, 150, 1000, 900}));
}

TEST_F(DisplayTest, TimingSettingsAndFixedAnswers)
{
    EXPECT_EQ(Num("display_get_timing_method"), 1);
    Call("display_set_timing_method", {2});
    EXPECT_EQ(Num("display_get_timing_method"), 2);
    Call("display_set_timing_method", {3});
    EXPECT_EQ(Num("display_get_timing_method"), 2);
    EXPECT_EQ(Num("display_get_sleep_margin"), 10);
    Call("display_set_sleep_margin", {4});
    EXPECT_EQ(Num("display_get_sleep_margin"), 4);
    // The margin is the frame loop's own.
    EXPECT_EQ(Timing_GetSleepMargin(), 4);
    Timing_SetSleepMargin(10);
    EXPECT_EQ(Num("display_get_orientation"), 0);
    EXPECT_EQ(Num("display_set_ui_visibility", {7}), 0);
    EXPECT_EQ(Num("window_get_visible"), 1);
    EXPECT_EQ(Num("window_get_sizeable"), 0);
    EXPECT_EQ(Num("display_get_frequency"), 60);
    EXPECT_EQ(Num("display_get_width"), 1920);
    EXPECT_EQ(Num("display_get_height"), 1080);
    EXPECT_EQ(Num("window_get_showicons"), 0);
    EXPECT_EQ(Num("window_get_stayontop"), 0);
}

TEST_F(DisplayTest, DisplayResetAsksForADeviceResetAndReadsNoMissingArgument)
{
    gfx::Graphics_Pacing().display_reset_countdown = 0;
    gfx::Graphics_Pacing().vsync = true;
    // Registered for one argument: the vsync flag it also reads keeps its value when absent.
    Call("display_reset", {0});
    EXPECT_EQ(gfx::Graphics_Pacing().display_reset_countdown, 1);
    EXPECT_TRUE(gfx::Graphics_Pacing().vsync);
    Call("display_reset", {0, Val::Bool(false)});
    EXPECT_FALSE(gfx::Graphics_Pacing().vsync);
}

TEST_F(DisplayTest, MouseFollowsTheDeviceAndMovesOnlyWhenActive)
{
    s_mouse_x = 33;
    s_mouse_y = 44;
    EXPECT_EQ(Num("window_mouse_get_x"), 33);
    EXPECT_EQ(Num("window_mouse_get_y"), 44);
    Call("window_mouse_set", {10, 20});
    int32_t gx, gy;
    ASSERT_TRUE(m_system.GlobalMousePosition(&gx, &gy));
    EXPECT_EQ(gx, m_window->ClientRect().x + 10);
    EXPECT_EQ(gy, m_window->ClientRect().y + 20);
    EXPECT_EQ(Num("display_mouse_get_x"), gx);
    m_window->SetFocus(false);
    Call("window_mouse_set", {1, 2});
    Call("display_mouse_set", {3, 4});
    ASSERT_TRUE(m_system.GlobalMousePosition(&gx, &gy));
    EXPECT_EQ(gx, m_window->ClientRect().x + 10) << "an inactive window keeps the pointer where it is";
}

TEST(DisplayMonitors, FindBestByOverlapThenDistance)
{
    const std::vector<DisplayRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}, {0, 1080, 1920, 2160}};
    const struct {
        int32_t x, y, w, h;
        bool nearest;
        int32_t want;
    } cases[] = {
        {100, 100, 200, 200, false, 0},
        {1800, 100, 400, 200, false, 1},      // 120 wide on the first, 280 on the second
        {1820, 100, 200, 200, false, 0},      // an equal overlap keeps the first
        {4000, 100, 100, 100, false, -1},     // no overlap, no nearest
        {4000, 100, 100, 100, true, 1},
        {100, 2300, 50, 50, true, 2},
        {-500, -500, 100, 100, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Monitor_FindBest(c.x, c.y, c.w, c.h, monitors, c.nearest), c.want);
    }
}

TEST_F(DisplayTest, VisibleRectsClipTheRectangleToEachMonitor)
{
    m_system.SetDisplays({{{0, 0, 1920, 1080}, 60, true}, {{1920, 0, 1280, 1024}, 75, false}});
    const Val inside = Call("window_get_visible_rects", {1800, 100, 2000, 200});
    EXPECT_EQ(inside.Nums(), (std::vector<double>{1800, 100, 1920, 200, 0, 0, 1920, 1080, 1920, 100, 2000, 200, 1920,
                                                  0, 3200, 1024}));
    const Val outside = Call("window_get_visible_rects", {-300, -300, -100, -100});
    EXPECT_EQ(outside.Nums(), (std::vector<double>{0, 0, 0, 0, 0, 0, 1920, 1080, 0, 0, 0, 0, 1920, 0, 3200, 1024}));
}

TEST_F(DisplayTest, KeepOnMonitorBringsALostWindowBack)
{
    m_window->SetClientRect({5000, 300, 640, 480});
    Window_KeepOnMonitor();
    EXPECT_EQ(m_window->ClientRect(), (Rect{1920 - 640, 300, 640, 480}));
    m_window->SetClientRect({100, -900, 640, 480});
    Window_KeepOnMonitor();
    EXPECT_EQ(m_window->ClientRect(), (Rect{100, 0, 640, 480}));
}

}  // namespace
