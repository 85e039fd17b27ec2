// The game window's messages through the headless window system: keys, text, mouse, touch, size, focus and close.
#include <thread>

#include "window_fixture.h"

namespace window_test {
namespace {

using Call = RecordingInputSink::Call;
namespace vk = pw::vk;

class WindowMessagesTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        create();
        sink.log.clear();
    }
};

TEST_F(WindowMessagesTest, ControlAndAltReportTheGenericKeyThenTheSide) {
    struct Case {
        const char* name;
        int32_t key;
        bool extended;
        int32_t side;
    };
    const Case cases[] = {
        {"left control", vk::k_control, false, vk::k_lcontrol},
        {"right control", vk::k_control, true, vk::k_rcontrol},
        {"left alt", vk::k_alt, false, vk::k_lalt},
        {"right alt", vk::k_alt, true, vk::k_ralt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.log.clear();
        const uint32_t mods = c.key == vk::k_alt ? pw::k_mod_alt : pw::k_mod_control;
        pump({pw::KeyMessage(pw::MessageKind::KeyDown, c.key, mods, c.extended),
              pw::KeyMessage(pw::MessageKind::KeyUp, c.key, 0, c.extended)});
        const std::vector<Call> want = {{"IO_OnKeyDown", c.key, int32_t(mods), 0},
                                        {"IO_OnKeyDown", c.side, int32_t(mods), 0},
                                        {"IO_OnKeyUp", c.key, 0},
                                        {"IO_OnKeyUp", c.side, 0}};
        EXPECT_EQ(sink.log, want);
    }
}

TEST_F(WindowMessagesTest, OtherKeysPassStraightThroughWithRepeatAndModifiers) {
    pw::Message shift_a = pw::KeyMessage(pw::MessageKind::KeyDown, 'A', pw::k_mod_shift);
    pw::Message repeat = pw::KeyMessage(pw::MessageKind::KeyDown, 'A', pw::k_mod_shift, false, true);
    pump({pw::KeyMessage(pw::MessageKind::KeyDown, vk::k_shift, pw::k_mod_shift, false, false, vk::k_lshift),
          shift_a, repeat, pw::KeyMessage(pw::MessageKind::KeyUp, 'A', pw::k_mod_shift)});
    const std::vector<Call> want = {{"IO_OnKeyDown", vk::k_shift, 1, 0},
                                    {"IO_OnKeyDown", 'A', 1, 0},
                                    {"IO_OnKeyDown", 'A', 1, 1},
                                    {"IO_OnKeyUp", 'A', 1}};
    EXPECT_EQ(sink.log, want);
    EXPECT_TRUE(sink.key_pressed['A']);
    EXPECT_FALSE(sink.key_down['A']);
    EXPECT_TRUE(sink.key_down[vk::k_shift]);
}

TEST_F(WindowMessagesTest, TextReachesTheInputLayerWithItsControlCharacters) {
    // "héllo", a backspace, then the other control characters the SDL back end makes.
    pump({pw::TextMessage('h'), pw::TextMessage(0xE9), pw::TextMessage('l'), pw::TextMessage('l'),
          pw::TextMessage('o'), pw::TextMessage(0x08), pw::TextMessage(0x1F600), pw::TextMessage(0x0D),
          pw::TextMessage(0x09), pw::TextMessage(0x1B)});
    const std::vector<Call> chars = calls_named("IO_OnChar");
    const int32_t want[] = {'h', 0xE9, 'l', 'l', 'o', 8, 0x1F600, 13, 9, 27};
    ASSERT_EQ(chars.size(), std::size(want));
    for (size_t i = 0; i < chars.size(); ++i) EXPECT_EQ(chars[i].a, want[i]) << i;
    EXPECT_EQ(sink.keyboard_string, "h\xC3\xA9ll\xF0\x9F\x98\x80");
    EXPECT_EQ(sink.last_char, 27u);
    // Backspace takes whole characters, the two-byte one included.
    pump({pw::TextMessage(0x08), pw::TextMessage(0x08), pw::TextMessage(0x08), pw::TextMessage(0x08)});
    EXPECT_EQ(sink.keyboard_string, "h");
}

TEST_F(WindowMessagesTest, CloseRequestPrintsTheGameEndLineAndEndsTheLoop) {
    runner_test::Capture capture;
    system->Push(pw::PlainMessage(pw::MessageKind::CloseRequested));
    system->Push(pw::TextMessage('x'));  // still queued behind the close: handled before the quit
    ProcessMessages();
    EXPECT_EQ(capture.main, "###game_end###254\n");
    EXPECT_EQ(Runner_GameState().running, 0);
    EXPECT_TRUE(Runner_GameState().quit_requested);
    EXPECT_EQ(calls_named("IO_OnChar").size(), 1u);
    EXPECT_NE(Window_Platform(), nullptr);  // the window stays until shutdown
}

TEST_F(WindowMessagesTest, AltF4ClosesWithoutReachingTheGame) {
    runner_test::Capture capture;
    pump({pw::KeyMessage(pw::MessageKind::KeyDown, vk::k_f4, pw::k_mod_alt)});
    EXPECT_EQ(capture.main, "###game_end###254\n");
    EXPECT_EQ(Runner_GameState().running, 0);
    EXPECT_TRUE(calls_named("IO_OnKeyDown").empty());
    // F4 alone is an ordinary key.
    Runner_GameState().running = 1;
    capture.main.clear();
    pump({pw::KeyMessage(pw::MessageKind::KeyDown, vk::k_f4)});
    EXPECT_EQ(capture.main, "");
    EXPECT_EQ(Runner_GameState().running, 1);
    EXPECT_EQ(calls_named("IO_OnKeyDown").size(), 1u);
}

TEST_F(WindowMessagesTest, AltEnterTogglesFullscreenOnlyWhenTheOptionIsOn) {
    const pw::Message alt_enter = pw::KeyMessage(pw::MessageKind::KeyDown, vk::k_return, pw::k_mod_alt);
    Game_Options().alt_enter_fullscreen = false;
    pump({alt_enter});
    EXPECT_FALSE(Window_Record().display.fullscreen_requested);
    EXPECT_EQ(Window_PendingResizeCount(), 0);
    Game_Options().alt_enter_fullscreen = true;
    pump({alt_enter});
    EXPECT_TRUE(Window_Record().display.fullscreen_requested);
    EXPECT_EQ(Window_Record().display.windowed_width, 800);
    EXPECT_EQ(Window_PendingResizeCount(), 10);
    pump({alt_enter});
    EXPECT_FALSE(Window_Record().display.fullscreen_requested);
    // Enter without Alt is only a key; the game saw every Enter.
    pump({pw::KeyMessage(pw::MessageKind::KeyDown, vk::k_return)});
    EXPECT_FALSE(Window_Record().display.fullscreen_requested);
    EXPECT_EQ(calls_named("IO_OnKeyDown").size(), 4u);
}

TEST_F(WindowMessagesTest, FirstSizeMessageOfTheProcessIsIgnoredThenSizesAreRequested) {
    Window_Record().skip_next_size = true;
    pump({pw::SizeMessage(1000, 700)});
    EXPECT_EQ(Window_PendingResizeCount(), 0);
    EXPECT_FALSE(Window_Record().skip_next_size);
    pump({pw::SizeMessage(1000, 700)});
    EXPECT_TRUE(Window_Record().display_resize);
    EXPECT_EQ(Window_Record().display.pending_width, 1000);
    EXPECT_EQ(Window_Record().display.pending_height, 700);
    EXPECT_EQ(Window_PendingResizeCount(), 10);
    // While a resize is pending another size message changes nothing.
    pump({pw::SizeMessage(1200, 900)});
    EXPECT_EQ(Window_Record().display.pending_width, 1000);
    // A restart does not bring the skip back.
    Window_ResetState();
    EXPECT_FALSE(Window_Record().skip_next_size);
}

TEST_F(WindowMessagesTest, MinimisingRequestsNoSizeAndFullscreenIgnoresSizes) {
    pump({pw::PlainMessage(pw::MessageKind::Minimized)});
    EXPECT_EQ(Window_Record().display.pending_width, -1);
    EXPECT_EQ(Window_Record().display.pending_height, -1);
    EXPECT_EQ(Window_PendingResizeCount(), 10);
    Window_PendingResizeCount() = 0;
    Window_Record().display.fullscreen_requested = true;
    Window_Record().display.pending_width = 0;
    pump({pw::SizeMessage(500, 400)});
    EXPECT_EQ(Window_PendingResizeCount(), 0);
    EXPECT_EQ(Window_Record().display.pending_width, 0);
}

TEST_F(WindowMessagesTest, DraggingTheBorderRequestsOnlyTheFinalSizeOnce) {
    pump({pw::PlainMessage(pw::MessageKind::SizingStarted), pw::SizeMessage(900, 650), pw::SizeMessage(950, 700)});
    EXPECT_EQ(Window_PendingResizeCount(), 0);
    EXPECT_FALSE(Window_Record().display_resize);
    // The user let go at 0 x 0: the request is at least 1 x 1.
    window()->SetClientRect({0, 0, 0, 0});
    pump({pw::PlainMessage(pw::MessageKind::SizingEnded)});
    EXPECT_TRUE(Window_Record().display_resize);
    EXPECT_EQ(Window_Record().display.pending_width, 1);
    EXPECT_EQ(Window_Record().display.pending_height, 1);
    EXPECT_EQ(Window_PendingResizeCount(), 10);
    // A second end without a drag does nothing.
    Window_PendingResizeCount() = 0;
    pump({pw::PlainMessage(pw::MessageKind::SizingEnded)});
    EXPECT_EQ(Window_PendingResizeCount(), 0);
}

TEST_F(WindowMessagesTest, LosingFocusClearsInputFreesHeldPointersAndPauses) {
    pump({pw::PointerMessage(pw::MessageKind::PointerDown, 7, 10, 20),
          pw::PointerMessage(pw::MessageKind::PointerDown, 8, 30, 40),
          pw::PointerMessage(pw::MessageKind::PointerUp, 8, 31, 41)});
    sink.log.clear();
    pump({pw::PlainMessage(pw::MessageKind::FocusLost)});
    const std::vector<Call> want = {{"PauseEvent_Register"}, {"IO_ClearAllKeys"}, {"IO_ClearMouseDevice", 0},
                                    {"IO_OnTouchDevice", 0, 10, 0}};
    EXPECT_EQ(sink.log, want);
    EXPECT_FALSE(Window_Record().display.has_focus);
    for (const PointerRecord& p : Window_Record().pointers) {
        EXPECT_EQ(p.flags, 0);
        EXPECT_EQ(p.id, -1);
    }
    // The finger that was still down lets its device go where it was; the lifted one stays up.
    EXPECT_EQ(sink.device_down[0], 0);
    EXPECT_EQ(sink.device_x[0], 10);
    EXPECT_EQ(sink.device_y[0], 20);
    EXPECT_EQ(sink.device_down[1], 0);
    EXPECT_EQ(sink.device_x[1], 31);

    sink.log.clear();
    pump({pw::PlainMessage(pw::MessageKind::FocusGained)});
    const std::vector<Call> back = {{"IO_ClearAllKeys"}, {"IO_ClearMouseDevice", 0}};
    EXPECT_EQ(sink.log, back);
    EXPECT_TRUE(Window_Record().display.has_focus);
}

TEST_F(WindowMessagesTest, ExclusiveFullscreenMinimisesWhenAnotherApplicationIsActivated) {
    runner_test::Capture capture;
    gfx::WindowState& d = Window_Record().display;
    d.fullscreen_requested = true;
    d.fullscreen_active = true;
    pump({pw::PlainMessage(pw::MessageKind::FocusLost)});
    EXPECT_TRUE(window()->Minimized());
    pump({pw::PlainMessage(pw::MessageKind::FocusGained)});
    EXPECT_FALSE(window()->Minimized());
    EXPECT_EQ(capture.debug, "");
    // Borderless fullscreen stays where it is.
    d.borderless = true;
    pump({pw::PlainMessage(pw::MessageKind::FocusLost)});
    EXPECT_FALSE(window()->Minimized());
}

TEST_F(WindowMessagesTest, FullscreenThatLostExclusiveModeAsksForADisplayReset) {
    runner_test::Capture capture;
    gfx::WindowState& d = Window_Record().display;
    d.fullscreen_requested = true;
    d.fullscreen_active = false;
    pump({pw::PlainMessage(pw::MessageKind::FocusGained)});
    EXPECT_EQ(capture.debug, "Trying to reset display as we're not in fullscreen\n");
    EXPECT_EQ(Window_PendingResizeCount(), 10);
}

TEST_F(WindowMessagesTest, MouseButtonsHoldTheCaptureAndReachTheInputLayer) {
    pump({pw::MouseMessage(pw::MessageKind::MouseMove, 12, 34)});
    EXPECT_EQ(Window_Record().mouse_x, 12);
    EXPECT_EQ(Window_Record().mouse_y, 34);
    pump({pw::MouseMessage(pw::MessageKind::MouseButtonDown, 5, 6, 1),
          pw::MouseMessage(pw::MessageKind::MouseButtonDown, 7, 8, 2)});
    EXPECT_TRUE(window()->Captured());
    EXPECT_EQ(Window_Record().capture_count, 2);
    pump({pw::MouseMessage(pw::MessageKind::MouseButtonUp, -3, 9, 1)});
    EXPECT_TRUE(window()->Captured());
    pump({pw::MouseMessage(pw::MessageKind::MouseButtonUp, 4, 9, 2)});
    EXPECT_FALSE(window()->Captured());
    // An up without a down does not take the count below 0.
    pump({pw::MouseMessage(pw::MessageKind::MouseButtonUp, 4, 9, 3)});
    EXPECT_EQ(Window_Record().capture_count, 0);
    const std::vector<Call> want = {{"IO_OnMouseButtonDown", 1, 5, 6},
                                    {"IO_OnMouseButtonDown", 2, 7, 8},
                                    {"IO_OnMouseButtonUp", 1, -3, 9},
                                    {"IO_OnMouseButtonUp", 2, 4, 9},
                                    {"IO_OnMouseButtonUp", 3, 4, 9}};
    EXPECT_EQ(sink.log, want);
}

TEST_F(WindowMessagesTest, WheelGoesUpOrDownByItsSignWithModifiersAndScreenPosition) {
    const uint32_t mods = pw::k_mod_shift | pw::k_mod_control | pw::k_mod_middle_button;
    pump({pw::WheelMessage(120, 1500, 800, mods), pw::WheelMessage(-240, 10, 20), pw::WheelMessage(0, 1, 1)});
    const std::vector<Call> want = {{"IO_OnWheelUp", int32_t(mods), 1500, 800}, {"IO_OnWheelDown", 0, 10, 20}};
    EXPECT_EQ(sink.log, want);
}

TEST_F(WindowMessagesTest, TouchPointersTakeRecordsAndMirrorTheFirstTen) {
    pump({pw::PointerMessage(pw::MessageKind::PointerDown, 42, 100, 200)});
    const PointerRecord& p = Window_Record().pointers[0];
    EXPECT_EQ(p.flags, k_PointerDownNew);
    EXPECT_EQ(p.id, 42);
    pump({pw::PointerMessage(pw::MessageKind::PointerUpdate, 42, 110, 210)});
    EXPECT_EQ(p.flags, k_PointerDownHeld);
    EXPECT_EQ(sink.device_x[0], 110);
    EXPECT_EQ(sink.device_down[0], 1);
    // Unknown ids are passed over.
    pump({pw::PointerMessage(pw::MessageKind::PointerUpdate, 99, 1, 1),
          pw::PointerMessage(pw::MessageKind::PointerUp, 99, 1, 1)});
    EXPECT_EQ(p.x, 110);
    pump({pw::PointerMessage(pw::MessageKind::PointerUp, 42, 120, 220)});
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(p.id, -1);
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(sink.device_down[0], 0);
    // All 128 taken: the next down is not recorded, and records past ten leave the arrays alone.
    for (int i = 0; i < k_PointerRecords; ++i) system->Push(pw::PointerMessage(pw::MessageKind::PointerDown, i, i, i));
    system->Push(pw::PointerMessage(pw::MessageKind::PointerDown, 1000, 5, 5));
    ProcessMessages();
    EXPECT_EQ(Window_Record().pointers[k_PointerRecords - 1].id, k_PointerRecords - 1);
    for (const PointerRecord& r : Window_Record().pointers) EXPECT_NE(r.id, 1000);
    EXPECT_EQ(sink.device_x[9], 9);
}

TEST_F(WindowMessagesTest, DeviceChangesRescanEveryPadLayerUnlessDirectInputIsOff) {
    pump({pw::PlainMessage(pw::MessageKind::DevicesChanged)});
    const std::vector<Call> all = {{"Joystick_Rescan"}, {"XInput_DeviceChanged"}, {"DirectInput_DevicesChanged"}};
    EXPECT_EQ(sink.log, all);
    sink.log.clear();
    Launch_Options().no_direct_input = true;
    pump({pw::PlainMessage(pw::MessageKind::DevicesChanged)});
    const std::vector<Call> without = {{"Joystick_Rescan"}, {"XInput_DeviceChanged"}};
    EXPECT_EQ(sink.log, without);
}

// The present asks for the refresh rate every frame: the window system is asked again only
// once a display changed, the window moved or was sized, or its style changed.
TEST_F(WindowMessagesTest, TheRefreshRateIsAskedAgainOnlyWhenTheDisplayCanHaveChanged) {
    gfx::WindowHooks& h = gfx::Graphics_WindowHooks();
    const pw::Rect start = window()->ClientRect();
    auto refresh = [&] {
        double composition = -1;
        int frequency = 0, monitor = -1;
        h.refresh_info(&composition, &frequency, &monitor);
        return std::pair<int, int>{frequency, monitor};
    };
    EXPECT_EQ(refresh(), (std::pair<int, int>{60, 0}));
    const int asked = system->DisplayQueries();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(refresh(), (std::pair<int, int>{60, 0}));
    EXPECT_EQ(Display_GetFrequency(), 60.0f);
    EXPECT_EQ(system->DisplayQueries(), asked);

    // A second display at 75 Hz to the right of the first, and the first at 50 Hz.
    system->SetDisplays({{{0, 0, 1920, 1080}, 50, true}, {{1920, 0, 1280, 1024}, 75, false}});
    ProcessMessages();
    EXPECT_EQ(refresh(), (std::pair<int, int>{50, 0}));
    window()->SetClientRect({2200, 100, start.width, start.height});
    EXPECT_EQ(refresh(), (std::pair<int, int>{75, 1}));
    EXPECT_EQ(Display_GetFrequency(), 75.0f);
    const int moved = system->DisplayQueries();
    EXPECT_EQ(refresh(), (std::pair<int, int>{75, 1}));
    EXPECT_EQ(system->DisplayQueries(), moved);

    // Fullscreen can change the display's mode.
    h.apply_window_mode(true, 1280, 1024, false);
    refresh();
    EXPECT_GT(system->DisplayQueries(), moved);
}

TEST_F(WindowMessagesTest, ThreadMessagesAndTheQuitComeThroughThePump) {
    Window_PostThreadMessage({ThreadMessageKind::KeyDown, 'Z', 4, 1});
    Window_PostThreadMessage({ThreadMessageKind::ButtonDown, 2, 30, 40});
    Window_PostQuit();
    ProcessMessages();
    const std::vector<Call> want = {{"IO_OnKeyDown", 'Z', 4, 1}, {"IO_OnMouseButtonDown", 2, 30, 40}};
    EXPECT_EQ(sink.log, want);
    EXPECT_EQ(Runner_GameState().running, 0);
    EXPECT_TRUE(Runner_GameState().quit_requested);
    EXPECT_FALSE(Window_Record().quit_posted);
}

TEST_F(WindowMessagesTest, PumpDoesNothingOffTheMainThread) {
    system->Push(pw::TextMessage('a'));
    std::thread other([] {
        Thread_ClearMark();
        ProcessMessages();
    });
    other.join();
    EXPECT_EQ(system->Pending(), 1u);
    ProcessMessages();
    EXPECT_EQ(system->Pending(), 0u);
}

TEST_F(WindowMessagesTest, GraphicsHooksDriveTheWindow) {
    gfx::WindowHooks& h = gfx::Graphics_WindowHooks();
    h.show_window();
    EXPECT_TRUE(window()->Visible());
    const pw::Rect before = window()->ClientRect();
    h.resize_client(1000, 700);
    EXPECT_EQ(window()->ClientRect(), (pw::Rect{before.x, before.y, 1000, 700}));
    h.apply_window_mode(true, 1920, 1080, false);
    EXPECT_TRUE(window()->Style().fullscreen);
    h.apply_window_mode(false, 640, 480, true);
    EXPECT_EQ(window()->Style(), (pw::WindowStyle{true, false, false}));
    EXPECT_EQ(window()->ClientRect(), (pw::Rect{(1920 - 640) / 2, (1080 - 480) / 2, 640, 480}));
    int w = 0, hgt = 0;
    h.monitor_size(&w, &hgt);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(hgt, 1080);
    double composition = -1;
    int frequency = 0, monitor = -1;
    h.refresh_info(&composition, &frequency, &monitor);
    EXPECT_EQ(frequency, 60);
    EXPECT_EQ(monitor, 0);
}

}  // namespace
}  // namespace window_test
