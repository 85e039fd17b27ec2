// The keyboard and mouse as the app wires them: messages pushed into the headless window system
// reach the input state through the real window procedure, IO_Update runs between frames, and
// the built-ins and built-in variables are read by name through the registries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/main_thread.h"
#include "engine/core/rvalue.h"
#include "engine/core/value_text.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/display.h"
#include "engine/input/input_recorder.h"
#include "engine/input/io_state.h"
#include "engine/input/virtual_keys.h"
#include "engine/io/buffer.h"
#include "engine/input/pause_event.h"
#include "engine/layer/room_draw.h"
#include "engine/runner/frame.h"
#include "engine/runner/window.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/calls.h"
#include "platform/window/headless/headless_window.h"

namespace {

namespace pw = platform::window;
using pw::MessageKind;

std::vector<std::string> g_errors;
void capture_error(const char* message) { g_errors.push_back(message); }

// A value the test owns.
struct Value {
    RValue v;
    Value() { value_from_undefined(&v), v.flags = 0; }
    Value(double d) { value_from_real(&v, d), v.flags = 0; }
    Value(const char* s) { RValue_InitString(&v, s), v.flags = 0; }
    Value(const Value&) = delete;
    ~Value() { free_value(&v); }
    double num() const { return v.Is(RValueKind::Number) || v.Is(RValueKind::Bool) ? v.real : NAN; }
    std::string text() const { return RValue_TextOf(&v); }
};

class InputAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        App_Install();
    }

    void SetUp() override
    {
        Thread_MarkMain();
        GC_Init();
        g_errors.clear();
        SetRaiseErrorHandler(capture_error);
        Builtin_FreeTable();
        InitKNLFunctions(nullptr);
        BuiltinVars_Init();
        Window_ResetState();
        RoomFrame_Reset();
        Window_Record().skip_next_size = false;
        Window_SetSystem(&system);
        // A game run before this test leaves its header (keep-aspect and other flags) behind.
        GameData().header = GeneralHeader{};
        GameData().header.window_width = 200;
        GameData().header.window_height = 100;
        ASSERT_TRUE(Window_Create(200, 100));
        IO_Init();
        // The first update starts the pending copy from the frame copy.
        frame();
    }

    void TearDown() override
    {
        Window_Destroy();
        Window_ResetState();
        Window_SetSystem(nullptr);
        GameData().header = GeneralHeader{};
        SetRaiseErrorHandler(nullptr);
        Builtin_FreeTable();
        BuiltinVar_ClearAll();
    }

    // Messages arrive between two frames: the main loop pumps them, then the next frame's
    // update makes them visible.
    void frame(std::initializer_list<pw::Message> messages = {})
    {
        for (const pw::Message& m : messages) system.Push(m);
        ProcessMessages();
        IO_Update();
    }

    static pw::Message key(MessageKind kind, int32_t code, bool extended = false, int32_t side = 0,
                           bool repeat = false)
    {
        return pw::KeyMessage(kind, code, 0, extended, repeat, side);
    }
    static pw::Message down(int32_t code) { return key(MessageKind::KeyDown, code); }
    static pw::Message up(int32_t code) { return key(MessageKind::KeyUp, code); }
    static pw::Message text(uint32_t c) { return pw::TextMessage(c); }
    static pw::Message button(MessageKind kind, int32_t b, int32_t x = 10, int32_t y = 10)
    {
        return pw::MouseMessage(kind, x, y, b);
    }

    // A built-in called by name, as compiled code calls it.
    double call(const char* name, std::vector<double> args = {})
    {
        Value result;
        call_into(name, args, &result);
        return result.num();
    }
    void call_into(const char* name, const std::vector<double>& args, Value* result)
    {
        const int32_t index = Builtin_IndexOf(name);
        EXPECT_GE(index, 0) << name;
        std::vector<Value> values(args.size());
        std::vector<RValue*> pointers;
        for (size_t i = 0; i < args.size(); ++i) {
            value_from_real(&values[i].v, args[i]);
            pointers.push_back(&values[i].v);
        }
        Builtin_Call(nullptr, nullptr, result->v, int(pointers.size()), index, pointers.data());
    }
    // A built-in variable by name.
    double var(const char* name)
    {
        Value out;
        EXPECT_TRUE(BuiltinVar_Get(nullptr, BuiltinVar_Find(name), -1, &out.v)) << name;
        return out.num();
    }
    std::string var_text(const char* name)
    {
        Value out;
        EXPECT_TRUE(BuiltinVar_Get(nullptr, BuiltinVar_Find(name), -1, &out.v)) << name;
        return out.text();
    }
    void set_var(const char* name, Value&& value)
    {
        EXPECT_TRUE(BuiltinVar_Set(nullptr, BuiltinVar_Find(name), -1, &value.v)) << name;
    }
    // held, pressed, released of a key through the three check built-ins.
    std::vector<double> key_checks(int32_t k)
    {
        return {call("keyboard_check", {double(k)}), call("keyboard_check_pressed", {double(k)}),
                call("keyboard_check_released", {double(k)})};
    }
    std::vector<double> button_checks(int32_t b)
    {
        return {call("mouse_check_button", {double(b)}), call("mouse_check_button_pressed", {double(b)}),
                call("mouse_check_button_released", {double(b)})};
    }

    pw::HeadlessWindowSystem system;
};

using Checks = std::vector<double>;

TEST_F(InputAppTest, KeyEdgesAcrossFrames)
{
    // Down and up between two frames: pressed and released, not held.
    frame({down('A'), up('A')});
    EXPECT_EQ(key_checks('A'), (Checks{0, 1, 1}));
    frame();
    EXPECT_EQ(key_checks('A'), (Checks{0, 0, 0}));
    // A held key with auto-repeat is pressed in its first frame only.
    frame({down('B')});
    EXPECT_EQ(key_checks('B'), (Checks{1, 1, 0}));
    frame({key(MessageKind::KeyDown, 'B', false, 0, true), key(MessageKind::KeyDown, 'B', false, 0, true)});
    EXPECT_EQ(key_checks('B'), (Checks{1, 0, 0}));
    frame({up('B')});
    EXPECT_EQ(key_checks('B'), (Checks{0, 0, 1}));
    // Any key and no key follow the same states.
    frame({down('C')});
    EXPECT_EQ(call("keyboard_check_pressed", {1}), 1);
    EXPECT_EQ(call("keyboard_check", {0}), 0);
    frame();
    EXPECT_EQ(call("keyboard_check_pressed", {1}), 0);
    EXPECT_EQ(call("keyboard_check", {1}), 1);
}

TEST_F(InputAppTest, CheckFamilyAnswersForNoKeyAnyKeyAndCodesOutOfRange)
{
    frame();
    struct Case {
        double key;
        double want;
    } const cases[] = {{0, 1}, {1, 0}, {256, 0}, {-5, 0}, {65, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(call("keyboard_check", {c.key}), c.want);
    }
    // Code 0 held counts for "no key" too.
    IO_SetFrameKey(0, true, false, false);
    EXPECT_EQ(call("keyboard_check", {0}), 0);
    EXPECT_EQ(call("keyboard_check", {1}), 1);
}

// Whether any code from a first one on is down, pressed or released: one flag of one kind at a
// time, at the codes around the eight-code boundaries the question is read by, asked from
// first codes on and off a boundary.
TEST_F(InputAppTest, AnyKeyFlagFromAFirstCodeSeesEachFlagOfEachCodeFromThereOn)
{
    frame();
    IO_Clear();
    ASSERT_FALSE(IO_AnyKeyFlagFrom(0));
    const int32_t codes[] = {0, 7, 8, 9, 15, 16, 100, 247, 248, 254, 255};
    const int32_t firsts[] = {-3, 0, 1, 8, 9, 16, 100, 101, 249, 255, 256};
    for (int kind = 0; kind < 3; ++kind) {
        for (int32_t code : codes) {
            IO_Clear();
            IO_SetFrameKey(code, kind == 0, kind == 1, kind == 2);
            for (int32_t first : firsts) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " code " << code << " first " << first);
                EXPECT_EQ(IO_AnyKeyFlagFrom(first), code >= first);
            }
        }
    }
    IO_Clear();
}

TEST_F(InputAppTest, ClickBetweenFramesIsReleasedOnlyAndAHeldClickHasItsEdges)
{
    frame({button(MessageKind::MouseButtonDown, 1), button(MessageKind::MouseButtonUp, 1)});
    EXPECT_EQ(button_checks(1), (Checks{0, 0, 1}));
    frame({button(MessageKind::MouseButtonDown, 1)});
    EXPECT_EQ(button_checks(1), (Checks{1, 1, 0}));
    EXPECT_EQ(var("mouse_button"), 1);
    frame();
    EXPECT_EQ(button_checks(1), (Checks{1, 0, 0}));
    frame({button(MessageKind::MouseButtonUp, 1)});
    EXPECT_EQ(button_checks(1), (Checks{0, 0, 1}));
    EXPECT_EQ(var("mouse_button"), 0);
    EXPECT_EQ(var("mouse_lastbutton"), 1);
    frame();
    EXPECT_EQ(button_checks(1), (Checks{0, 0, 0}));
    // The right button has no touch point and the same edges.
    frame({button(MessageKind::MouseButtonDown, 2)});
    EXPECT_EQ(button_checks(2), (Checks{1, 1, 0}));
    EXPECT_EQ(call("mouse_check_button", {-1}), 1);
    EXPECT_EQ(call("mouse_check_button", {0}), 0);
    EXPECT_EQ(call("mouse_check_button", {6}), 0);
    frame({button(MessageKind::MouseButtonUp, 2)});
    EXPECT_EQ(call("mouse_check_button", {0}), 1);
    EXPECT_EQ(call("mouse_check_button", {-1}), 0);
}

TEST_F(InputAppTest, KeyboardKeyFollowsTheKeysStillHeld)
{
    frame({down('A')});
    frame({down('B')});
    EXPECT_EQ(var("keyboard_key"), 66);
    EXPECT_EQ(var("keyboard_lastkey"), 66);
    frame({up('B')});
    EXPECT_EQ(var("keyboard_key"), 65);
    frame({up('A')});
    EXPECT_EQ(var("keyboard_key"), 0);
    EXPECT_EQ(var("keyboard_lastkey"), 66);
    // Setting keyboard_lastkey makes keyboard_key read 0 from the next frame on.
    frame({down('C')});
    set_var("keyboard_lastkey", Value(70.0));
    EXPECT_EQ(var("keyboard_lastkey"), 70);
    EXPECT_EQ(var("keyboard_key"), 67);
    frame();
    EXPECT_EQ(var("keyboard_key"), 0);
    // keyboard_key takes 0..255 for this frame only.
    frame({down('D')});
    set_var("keyboard_key", Value(300.0));
    EXPECT_EQ(var("keyboard_key"), 68);
    set_var("keyboard_key", Value(90.0));
    EXPECT_EQ(var("keyboard_key"), 90);
    frame();
    EXPECT_EQ(var("keyboard_key"), 68);
}

TEST_F(InputAppTest, ControlAndAltBySideAndShiftSidesFromTheKeyboard)
{
    frame({key(MessageKind::KeyDown, pw::vk::k_control, true, pw::vk::k_rcontrol)});
    EXPECT_EQ(call("keyboard_check", {17}), 1);
    EXPECT_EQ(call("keyboard_check", {163}), 1);
    EXPECT_EQ(call("keyboard_check", {162}), 0);
    frame({key(MessageKind::KeyUp, pw::vk::k_control, true, pw::vk::k_rcontrol)});
    EXPECT_EQ(key_checks(163), (Checks{0, 0, 1}));

    // Shift arrives as 16 only; its side shows in the same update, from the keyboard's own
    // state of the left and right keys.
    for (int32_t side : {pw::vk::k_lshift, pw::vk::k_rshift}) {
        SCOPED_TRACE(side);
        const int32_t other = side == pw::vk::k_lshift ? pw::vk::k_rshift : pw::vk::k_lshift;
        frame({key(MessageKind::KeyDown, pw::vk::k_shift, false, side)});
        EXPECT_EQ(key_checks(16), (Checks{1, 1, 0}));
        EXPECT_EQ(key_checks(side), (Checks{1, 1, 0}));
        EXPECT_EQ(key_checks(other), (Checks{0, 0, 0}));
        frame();
        EXPECT_EQ(key_checks(side), (Checks{1, 0, 0}));
        frame({key(MessageKind::KeyUp, pw::vk::k_shift, false, side)});
        EXPECT_EQ(key_checks(side), (Checks{0, 0, 1}));
        frame();
        EXPECT_EQ(key_checks(side), (Checks{0, 0, 0}));
    }
    // A side key held on the keyboard counts only while Shift itself is down.
    system.SetKeyState(pw::vk::k_lshift, true);
    frame();
    EXPECT_EQ(call("keyboard_check", {160}), 0);
    system.SetKeyState(pw::vk::k_lshift, false);
}

TEST_F(InputAppTest, KeyMapRecordsAKeyUnderItsMappedCode)
{
    call("keyboard_set_map", {65, 66});
    EXPECT_EQ(call("keyboard_get_map", {65}), 66);
    EXPECT_EQ(call("keyboard_get_map", {300}), 300);
    EXPECT_EQ(call("keyboard_get_map", {-2}), -2);
    frame({down('A')});
    EXPECT_EQ(call("keyboard_check", {66}), 1);
    EXPECT_EQ(call("keyboard_check", {65}), 0);
    frame({up('A')});
    call("keyboard_unset_map");
    EXPECT_EQ(call("keyboard_get_map", {65}), 65);
    frame({down('A')});
    EXPECT_EQ(call("keyboard_check", {65}), 1);
    // A map to a code outside 0..255 drops the key.
    call("keyboard_set_map", {67, 400});
    frame({down('C')});
    EXPECT_EQ(call("keyboard_check", {67}), 0);
    EXPECT_EQ(var("keyboard_lastkey"), 65);
}

TEST_F(InputAppTest, KeyboardStringKeepsWholeCharacters)
{
    // 1,023 characters and one more leave the 1,023rd and the new one.
    for (int i = 0; i < 1022; ++i) system.Push(text('a'));
    system.Push(text('b'));
    frame({text('c')});
    EXPECT_EQ(var_text("keyboard_string"), "bc");

    // At the limit, backspace and control characters only edit the text; they never restart it.
    set_var("keyboard_string", Value(std::string(1023, 'q').c_str()));
    frame({text(8), text(13)});
    EXPECT_EQ(IO_KeyboardStringLength(), 1022);

    // Backspace on an empty text stores nothing and is the last character.
    set_var("keyboard_string", Value(""));
    frame({text(8)});
    EXPECT_EQ(var_text("keyboard_string"), "");
    EXPECT_EQ(var_text("keyboard_lastchar"), "\b");
    // Enter and Tab are not stored; a character beyond the 16-bit range is one character, and
    // backspace takes it whole.
    frame({text('a'), text(13), text(9), text(0x1F600)});
    EXPECT_EQ(var_text("keyboard_string"), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(IO_KeyboardStringLength(), 2);
    frame({text(8)});
    EXPECT_EQ(var_text("keyboard_string"), "a");
    frame({text(0xE9), text(0x1F600)});
    EXPECT_EQ(var_text("keyboard_string"), "a\xC3\xA9\xF0\x9F\x98\x80");

    // Assigning 1,500 characters keeps the first 1,024.
    set_var("keyboard_string", Value(std::string(1500, 'x').c_str()));
    EXPECT_EQ(var_text("keyboard_string"), std::string(1024, 'x'));
    // The next frame keeps what was assigned.
    frame();
    EXPECT_EQ(var_text("keyboard_string").size(), 1024u);
}

TEST_F(InputAppTest, FocusChangeClearsTheKeysButKeepsTheText)
{
    frame({down('A'), text('h'), text('i'), button(MessageKind::MouseButtonDown, 1)});
    EXPECT_EQ(call("keyboard_check", {65}), 1);
    frame({pw::PlainMessage(MessageKind::FocusLost)});
    EXPECT_EQ(key_checks('A'), (Checks{0, 0, 0}));
    EXPECT_EQ(var("keyboard_key"), 0);
    EXPECT_EQ(var("keyboard_lastkey"), 0);
    EXPECT_EQ(button_checks(1), (Checks{0, 0, 0}));
    EXPECT_EQ(var_text("keyboard_string"), "hi");
    // Another application took the activation: the game is paused for exactly one frame.
    Frame_Hooks().pause_event_update();
    EXPECT_TRUE(PauseEvent_IsPaused());
    Frame_Hooks().pause_event_update();
    EXPECT_FALSE(PauseEvent_IsPaused());
}

TEST_F(InputAppTest, ClearsTakeTheMessagesAlreadyWaiting)
{
    frame({down('A')});
    // A release waiting in the queue is taken before the clear, so it cannot show afterwards.
    system.Push(up('A'));
    call("keyboard_clear", {65});
    IO_Update();
    EXPECT_EQ(key_checks('A'), (Checks{0, 0, 0}));

    // mouse_clear(-1) clears the mouse's buttons; a touch device keeps its own.
    frame({button(MessageKind::MouseButtonDown, 1), button(MessageKind::MouseButtonDown, 3),
           pw::PointerMessage(MessageKind::PointerDown, 7, 50, 60)});
    EXPECT_EQ(call("device_mouse_check_button", {1, 1}), 1);
    call("mouse_clear", {-1});
    EXPECT_EQ(call("mouse_check_button", {-1}), 0);
    EXPECT_EQ(call("device_mouse_check_button", {1, 1}), 1);
    frame();
    EXPECT_EQ(call("mouse_check_button", {1}), 0);
    EXPECT_EQ(call("mouse_check_button", {3}), 0);

    frame({down('B'), text('z')});
    call("io_clear");
    EXPECT_EQ(call("keyboard_check", {66}), 0);
    EXPECT_EQ(var_text("keyboard_string"), "");
    EXPECT_EQ(call("device_mouse_check_button", {1, 1}), 1);
}

TEST_F(InputAppTest, DevicesAndTheirPositions)
{
    frame({pw::MouseMessage(MessageKind::MouseMove, 30, 40), pw::PointerMessage(MessageKind::PointerDown, 5, 11, 12),
           pw::PointerMessage(MessageKind::PointerDown, 6, 21, 22)});
    // The touches hold touch points 0 and 1; the mouse moves device 0's own position only
    // while it holds a touch point, and touch point 0 is a finger's now.
    EXPECT_EQ(call("device_mouse_check_button_pressed", {1, 1}), 1);
    EXPECT_EQ(call("device_mouse_raw_x", {1}), 21);
    EXPECT_EQ(call("device_mouse_raw_y", {1}), 22);
    EXPECT_EQ(call("device_mouse_raw_x", {0}), 11);
    EXPECT_EQ(call("window_mouse_get_x"), 30);
    frame({pw::PointerMessage(MessageKind::PointerUp, 6, 25, 26)});
    EXPECT_EQ(call("device_mouse_check_button_released", {1, 1}), 1);
    EXPECT_EQ(call("device_mouse_check_button", {1, 1}), 0);

    struct Case {
        const char* name;
        std::vector<double> args;
        double want;
    } const cases[] = {
        {"device_mouse_check_button", {12, 1}, 0},
        {"device_mouse_check_button", {-1, 1}, 0},
        {"device_mouse_raw_x", {10}, 0},
        {"device_mouse_raw_y", {-1}, 0},
        {"device_mouse_x", {10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(c.name, c.args), c.want);
    }
    Value result;
    call_into("device_mouse_x_to_gui", {10}, &result);
    EXPECT_TRUE(result.v.Is(RValueKind::Undefined));
    // Without a GUI size the GUI is the window, pixel for pixel.
    EXPECT_EQ(call("device_mouse_x_to_gui", {0}), 11);
    EXPECT_EQ(call("device_mouse_y_to_gui", {0}), 12);
}

TEST_F(InputAppTest, WheelFlagsLastOneFrame)
{
    frame({pw::WheelMessage(120, 0, 0)});
    EXPECT_EQ(call("mouse_wheel_up"), 1);
    EXPECT_EQ(call("mouse_wheel_down"), 0);
    frame({pw::WheelMessage(-120, 0, 0)});
    EXPECT_EQ(call("mouse_wheel_up"), 0);
    EXPECT_EQ(call("mouse_wheel_down"), 1);
    frame();
    EXPECT_EQ(call("mouse_wheel_down"), 0);
}

TEST_F(InputAppTest, VirtualKeyHandlesAndAFullTable)
{
    const char* const names[] = {"virtual_key_show", "virtual_key_hide", "virtual_key_delete"};
    for (const char* name : names) {
        for (double handle : {0.0, 129.0, -3.0}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(handle));
            g_errors.clear();
            call(name, {handle});
            ASSERT_EQ(g_errors.size(), 1u);
            EXPECT_EQ(g_errors[0], "Illegal virtual key handle");
        }
    }
    for (int i = 1; i <= 128; ++i) ASSERT_EQ(call("virtual_key_add", {0, 0, 10, 10, 65}), i);
    EXPECT_EQ(call("virtual_key_add", {0, 0, 10, 10, 65}), -1);
    g_errors.clear();
    call("virtual_key_delete", {7});
    EXPECT_TRUE(g_errors.empty());
    EXPECT_EQ(call("virtual_key_add", {0, 0, 10, 10, 65}), 7);
}

// The virtual keys in a whole-game save: every slot written, read back into place; a record of
// another version, too many slots or cut short is refused and the table stays as it was.
TEST_F(InputAppTest, VirtualKeysSaveAndLoadThroughABuffer)
{
    ASSERT_EQ(call("virtual_key_add", {4, 6, 10, 20, 65}), 1);
    ASSERT_EQ(call("virtual_key_add", {30, 40, 5, 5, 90}), 2);
    call("virtual_key_show", {2});
    Buffer_Standard saved(64, BufferType::Grow, 1);
    IOState_SaveToBuffer(&saved);
    // 852, the count, then 128 slots of two 16-bit and ten 32-bit words.
    ASSERT_EQ(saved.m_used, 8 + 128 * 44);
    int32_t words[2];
    std::memcpy(words, saved.m_data, 8);
    EXPECT_EQ(words[0], 852);
    EXPECT_EQ(words[1], 128);
    const auto key_state = [] {
        std::vector<int32_t> out;
        for (int i = 0; i < k_VirtualKeyCount; ++i) {
            const VirtualKey& k = *VirtualKey_At(i);
            out.insert(out.end(), {k.flags, k.slot, k.x, k.y, k.right, k.bottom, k.width, k.height, k.key});
        }
        return out;
    };
    const std::vector<int32_t> before = key_state();

    // A copy of the saved bytes with one word changed, or cut to a length.
    const auto variant = [&](int32_t offset, int32_t word, int32_t length) {
        auto b = std::make_unique<Buffer_Standard>(saved.m_used, BufferType::Fixed, 1);
        std::memcpy(b->m_data, saved.m_data, size_t(saved.m_used));
        if (offset >= 0) std::memcpy(b->m_data + offset, &word, 4);
        if (length >= 0) b->Resize(length);
        b->m_used = b->m_size;
        return b;
    };
    struct Case {
        const char* what;
        int32_t offset, word, length;
    };
    const Case refused[] = {{"another version", 0, 851, -1},
                            {"more slots than the table", 4, 129, -1},
                            {"a negative count", 4, -1, -1},
                            {"cut inside the last slot", -1, 0, saved.m_used - 10},
                            {"nothing", -1, 0, 0}};
    call("virtual_key_delete", {1});
    call("virtual_key_add", {1, 1, 1, 1, 66});
    const std::vector<int32_t> changed = key_state();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        auto b = variant(c.offset, c.word, c.length);
        EXPECT_FALSE(IOState_LoadFromBuffer(b.get()));
        EXPECT_EQ(key_state(), changed);
    }
    auto whole = variant(-1, 0, -1);
    EXPECT_TRUE(IOState_LoadFromBuffer(whole.get()));
    EXPECT_EQ(key_state(), before);
    // Each slot takes its own record back.
    EXPECT_EQ(VirtualKey_At(0)->key, 65);
    EXPECT_EQ(VirtualKey_At(1)->flags, k_VirtualKeyInUse | k_VirtualKeyShown);
}

TEST_F(InputAppTest, KeysReachTheOperatingSystemAndNumLock)
{
    // Injected keys arrive as ordinary messages; backspace brings its character too.
    call("keyboard_key_press", {65});
    frame();
    EXPECT_EQ(key_checks('A'), (Checks{1, 1, 0}));
    EXPECT_EQ(call("keyboard_check_direct", {65}), 1);
    call("keyboard_key_release", {65});
    call("keyboard_key_press", {8});
    frame();
    EXPECT_EQ(key_checks('A'), (Checks{0, 0, 1}));
    EXPECT_EQ(var_text("keyboard_lastchar"), "\b");
    EXPECT_EQ(call("keyboard_check_direct", {65}), 0);
    EXPECT_EQ(call("keyboard_check_direct", {1}), 1);  // backspace is still down
    // The direct check asks the keyboard, not the key map.
    call("keyboard_set_map", {66, 67});
    system.SetKeyState(66, true);
    EXPECT_EQ(call("keyboard_check_direct", {66}), 1);
    EXPECT_EQ(call("keyboard_check_direct", {67}), 0);

    // Num Lock: setting it as it is synthesises nothing; otherwise the key goes down and up.
    system.SetNumLock(true);
    EXPECT_EQ(call("keyboard_get_numlock"), 1);
    call("keyboard_set_numlock", {1});
    EXPECT_EQ(system.Pending(), 0u);
    call("keyboard_set_numlock", {0});
    EXPECT_EQ(system.Pending(), 2u);
    EXPECT_EQ(call("keyboard_get_numlock"), 0);
    frame();
    EXPECT_EQ(key_checks(0x90), (Checks{0, 1, 1}));
}

TEST_F(InputAppTest, LockedMouseReportsNoDeltaWhileItSettles)
{
    frame({pw::MouseMessage(MessageKind::MouseMove, 50, 20)});
    frame({pw::MouseMessage(MessageKind::MouseMove, 53, 24)});
    EXPECT_EQ(call("window_mouse_get_delta_x"), 3);
    EXPECT_EQ(call("window_mouse_get_delta_y"), 4);
    Window_SetMouseLocked(true);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        frame({pw::MouseMessage(MessageKind::MouseMove, 120 + i, 60)});
        EXPECT_EQ(call("window_mouse_get_delta_x"), 0);
        EXPECT_EQ(call("window_mouse_get_delta_y"), 0);
    }
    // Settled: the movement away from the window's centre (100, 50), and the pointer goes back.
    frame({pw::MouseMessage(MessageKind::MouseMove, 107, 45)});
    EXPECT_EQ(call("window_mouse_get_delta_x"), 7);
    EXPECT_EQ(call("window_mouse_get_delta_y"), -5);
    int32_t sx = 0, sy = 0;
    system.GlobalMousePosition(&sx, &sy);
    const pw::Rect client = Window_Platform()->ClientRect();
    EXPECT_EQ(sx - client.x, 100);
    EXPECT_EQ(sy - client.y, 50);
    Window_SetMouseLocked(false);
}

TEST_F(InputAppTest, MouseVariablesAndTheirSetters)
{
    frame({pw::MouseMessage(MessageKind::MouseMove, 31, 17), button(MessageKind::MouseButtonDown, 3)});
    EXPECT_EQ(var("mouse_x"), 31);
    EXPECT_EQ(var("mouse_y"), 17);
    EXPECT_EQ(var("mouse_button"), 3);
    set_var("mouse_button", Value(2.0));
    EXPECT_EQ(var("mouse_button"), 2);
    set_var("mouse_button", Value(9.0));
    EXPECT_EQ(var("mouse_button"), 2);
    set_var("keyboard_lastchar", Value("xyz"));
    EXPECT_EQ(var_text("keyboard_lastchar"), "x");
}

TEST_F(InputAppTest, EveryRowOfTheInteractionGroupIsSupplied)
{
    // The dialogs, high scores, file dialogs, keyboard, mouse and gestures: nothing of the
    // group says "not available yet".
    const BuiltinRowList rows = BuiltinRows_Of(BuiltinRegistrar::Interaction);
    ASSERT_GT(rows.count, 0);
    for (int32_t i = 0; i < rows.count; ++i) {
        SCOPED_TRACE(rows.rows[i].name);
        const int32_t index = Builtin_IndexOf(rows.rows[i].name);
        ASSERT_GE(index, 0);
        EXPECT_FALSE(Builtin_IsPending(index));
    }
}

}  // namespace
