// Creating the game window: fitting the header size to the screen, centring, styles, cursor, failures.
#include "window_fixture.h"

namespace window_test {
namespace {

TEST(WindowFitTest, HeaderSizesAgainstTheScreen) {
    struct Case {
        int32_t w, h, sw, sh, caption;
        bool keep_aspect;
        int32_t want_w, want_h;
    };
    // 3000 x 2000 on 1920 x 1080 with a 39-pixel caption: 1920 x 1280 first, then 1041 high
    // and 1920 * (1041 / 1280) wide, single precision and truncated.
    const int32_t keep_w = int32_t(1920.0f * (1041.0f / 1280.0f));
    const Case cases[] = {
        {3000, 2000, 1920, 1080, 39, true, keep_w, 1041},
        {3000, 2000, 1920, 1080, 39, false, 1920, 1041},
        {800, 600, 1920, 1080, 39, true, 800, 600},       // fits: unchanged
        {1920, 1080, 1920, 1080, 0, true, 1920, 1080},    // borderless: no caption room needed
        {1920, 1080, 1920, 1080, 39, false, 1920, 1041},
        {1000, 2000, 1920, 1080, 39, true, int32_t(1000.0f * (1041.0f / 2000.0f)), 1041},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " caption " << c.caption << " keep " << c.keep_aspect);
        int32_t w = c.w, h = c.h;
        Window_FitToScreen(&w, &h, c.sw, c.sh, c.caption, c.keep_aspect);
        EXPECT_EQ(w, c.want_w);
        EXPECT_EQ(h, c.want_h);
    }
    EXPECT_EQ(keep_w, 1561);
}

TEST_F(WindowTest, NormalStartCentresTheClientAreaAndRecordsTheOuterRectangle) {
    runner_test::Capture capture;
    Console_SetTraceToDebug(true);
    create();
    Console_SetTraceToDebug(false);
    EXPECT_TRUE(runner_test::lines_in_order(capture.debug, {"AdjustWindowRectEx", "CreateWindowEx"}));
    EXPECT_EQ(capture.main, "");
    // A fixed (not resizable) window: a 3-pixel border and a 23-pixel caption.
    const pw::FrameExtents f = pw::NominalFrame({true, false, false});
    const WindowBlock& b = Window_Record().block;
    EXPECT_EQ(b.outer_width, 800 + f.left + f.right);
    EXPECT_EQ(b.outer_height, 600 + f.top + f.bottom);
    const int32_t left = (1920 - 800) / 2, top = (1080 - 600) / 2;
    EXPECT_EQ(b.x, (left - f.left + 1920 - (left + 800 + f.right)) / 2);
    EXPECT_EQ(b.y, (top - f.top + 1080 - (top + 600 + f.bottom)) / 2);
    EXPECT_EQ(window()->ClientRect(), (pw::Rect{b.x + f.left, b.y + f.top, 800, 600}));
    EXPECT_EQ(b.current_style, k_WS_FIXEDWINDOW);
    EXPECT_EQ(b.windowed_style, k_WS_FIXEDWINDOW);
    EXPECT_EQ(b.borderless_style, k_WS_POPUP_SYSMENU);
    EXPECT_EQ(b.creation_style, k_WS_FIXEDWINDOW);
    EXPECT_EQ(window()->Style(), (pw::WindowStyle{true, false, false}));
    EXPECT_EQ(window()->Caption(), "Card Game");
    EXPECT_FALSE(window()->Visible());  // shown by the graphics layer at its first present
    EXPECT_EQ(Window_Record().initial_width, 800);
    EXPECT_EQ(Window_Record().initial_height, 600);
    EXPECT_EQ(Window_Record().display.width, 800);
    EXPECT_EQ(gfx::Window_GetState(), &Window_Record().display);
    EXPECT_EQ(calls_named("Gamepads_Init").size(), 1u);
}

TEST_F(WindowTest, StylesFollowTheHeaderFlags) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t current, creation;
        pw::WindowStyle platform;
        bool saved_size;
    };
    const Case cases[] = {
        {"fixed", 0, k_WS_FIXEDWINDOW, k_WS_FIXEDWINDOW, {true, false, false}, false},
        {"resizable", flag::k_flag_resizable, k_WS_OVERLAPPEDWINDOW, k_WS_OVERLAPPEDWINDOW, {true, true, false}, false},
        {"borderless", flag::k_flag_borderless, k_WS_POPUP_SYSMENU, k_WS_POPUP_SYSMENU, {false, false, false}, false},
        {"fullscreen", flag::k_flag_fullscreen | flag::k_flag_resizable, k_WS_OVERLAPPEDWINDOW, k_WS_POPUP,
         {false, false, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window_Destroy();
        Window_ResetState();
        GameData().header.info_flags = c.flags;
        create();
        const WindowBlock& b = Window_Record().block;
        EXPECT_EQ(b.current_style, c.current);
        EXPECT_EQ(b.creation_style, c.creation);
        EXPECT_EQ(window()->Style(), c.platform);
        EXPECT_EQ(Window_Record().display.windowed_width, c.saved_size ? 800 : 0);
        EXPECT_EQ(Window_Record().display.windowed_height, c.saved_size ? 600 : 0);
    }
}

TEST_F(WindowTest, ATooLargeHeaderSizeIsFittedButTheInitialSizeStaysTheHeaders) {
    GeneralHeader& h = GameData().header;
    h.window_width = 3000;
    h.window_height = 2000;
    h.info_flags = flag::k_flag_keep_aspect | flag::k_flag_resizable;
    create();
    // The caption room is that of a resizable decorated window, whatever the window's style.
    const pw::FrameExtents f = pw::NominalFrame({true, true, false});
    const int32_t room = 1080 - (f.top + f.bottom);
    EXPECT_EQ(window()->ClientRect().height, room);
    EXPECT_EQ(window()->ClientRect().width, int32_t(1920.0f * (float(room) / 1280.0f)));
    EXPECT_EQ(Window_Record().initial_width, 3000);
    EXPECT_EQ(Window_Record().initial_height, 2000);
}

TEST_F(WindowTest, CursorShowsOnlyWithTheHeaderFlagAndTheOption) {
    struct Case {
        bool header_flag, option;
        pw::CursorShape shape;
        int32_t type;
    };
    const Case cases[] = {{true, true, pw::CursorShape::Arrow, 0},
                          {true, false, pw::CursorShape::None, -1},
                          {false, true, pw::CursorShape::None, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.header_flag << c.option);
        Window_Destroy();
        GameData().header.info_flags = c.header_flag ? flag::k_flag_show_cursor : 0;
        Game_Options().show_cursor = c.option;
        create();
        EXPECT_EQ(window()->Cursor(), c.shape);
        EXPECT_EQ(Window_Record().cursor_type, c.type);
    }
}

TEST_F(WindowTest, FailedCreationIsReportedAndLeavesNoWindow) {
    runner_test::Capture capture;
    system->FailNextCreate("no display");
    EXPECT_FALSE(Window_Create(800, 600));
    EXPECT_EQ(Window_Platform(), nullptr);
    EXPECT_EQ(Window_NativeHandle(), nullptr);
    EXPECT_EQ(capture.main, "Failed to create mainwindow\n");
    // Without a window system there is nothing to create it on either.
    Window_SetSystem(nullptr);
    capture.main.clear();
    EXPECT_FALSE(Window_Create(800, 600));
    EXPECT_EQ(capture.main, "Failed to create mainwindow\n");
}

TEST_F(WindowTest, ChildRunnerTakesItsParentsClientRectangle) {
    WindowBlock& b = Window_Record().block;
    Window_Record().block_inherited = true;
    b.client_width = 1024;
    b.client_height = 768;
    b.x = 100;
    b.y = 50;
    b.saved_width = 640;
    b.saved_height = 480;
    b.creation_style = k_WS_OVERLAPPEDWINDOW;
    b.current_style = k_WS_OVERLAPPEDWINDOW;
    create();
    EXPECT_EQ(window()->ClientRect(), (pw::Rect{100, 50, 1024, 768}));
    const pw::FrameExtents f = pw::NominalFrame({true, true, false});
    EXPECT_EQ(b.outer_width, 1024 + f.left + f.right);
    EXPECT_EQ(GameData().header.window_width, 1024u);
    EXPECT_EQ(Window_Record().initial_height, 768);
    EXPECT_EQ(Window_Record().display.windowed_width, 640);
    EXPECT_EQ(b.window_handle, 0u);  // only a normal start records its handle
}

TEST_F(WindowTest, WallpaperModeCoversTheChosenMonitors) {
    pw::DisplayInfo left, right;
    left.bounds = {-1280, 0, 1280, 1024};
    right.bounds = {0, 0, 1920, 1080};
    right.primary = true;
    system->SetDisplays({left, right});
    Launch_Options().wallpaper = true;
    struct Case {
        int32_t mode, index;
        pw::Rect want;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 1920, 1080}},          // the primary monitor
        {1, 0, {-1280, 0, 1280, 1024}},      // the numbered one
        {1, 5, {0, 0, 1920, 1080}},          // out of range: the primary one
        {2, 0, {-1280, 0, 3200, 1080}},      // all of them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " index " << c.index);
        Window_Destroy();
        Launch_Options().monitor_mode = c.mode;
        Launch_Options().monitor_index = c.index;
        create();
        EXPECT_EQ(window()->ClientRect(), c.want);
        EXPECT_EQ(Window_Record().block.current_style, k_WS_POPUP_SYSMENU);
        EXPECT_EQ(Window_Record().block.creation_style, k_WS_POPUP);
        EXPECT_EQ(GameData().header.window_width, uint32_t(c.want.width));
        EXPECT_EQ(Window_Record().monitors.size(), 2u);
        EXPECT_EQ(Window_Record().primary_monitor, 1);
    }
}

TEST_F(WindowTest, SizeLimitsOfTheBlockReachTheWindow) {
    WindowBlock& b = Window_Record().block;
    b.min_width = 320;
    b.min_height = 240;
    create();
    EXPECT_EQ(window()->SizeLimits(), (pw::Rect{320, 240, -1, -1}));
    b.max_width = 1280;
    Window_ApplySizeLimits();
    EXPECT_EQ(window()->SizeLimits(), (pw::Rect{320, 240, 1280, -1}));
}

TEST_F(WindowTest, DestroyUnhooksTheGraphicsLayerAndBringToFrontShows) {
    create();
    Window_BringToFront();
    EXPECT_TRUE(window()->Visible());
    EXPECT_EQ(window()->RaiseCalls(), 1);
    EXPECT_EQ(Display_GetFrequency(), 60.0f);
    ASSERT_TRUE(gfx::Graphics_WindowHooks().show_window);
    Window_Destroy();
    EXPECT_EQ(system->Window(), nullptr);
    EXPECT_EQ(gfx::Window_GetState(), nullptr);
    EXPECT_FALSE(gfx::Graphics_WindowHooks().show_window);
    Window_BringToFront();  // no window: nothing happens
}

}  // namespace
}  // namespace window_test
