// A datapack-built game in the real frame loop with input: a driver object pushes window
// messages into the headless window system from its Begin Step (the main loop pumps them after
// the frame, so the next frame sees them), and a target object logs its keyboard and mouse
// events. Also an on-screen virtual key touched for three frames, a touch on its right edge,
// its quad on screen, and the room end that frees it. Built-ins are called by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/instance.h"
#include "engine/core/rvalue.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/gfx/graphics_device.h"
#include "engine/input/virtual_keys.h"
#include "engine/layer/room_draw.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/runner/window.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "platform/window/headless/headless_window.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

namespace {

namespace pw = platform::window;
using pw::MessageKind;

// 200 x 100 window and rooms. oTarget's 16 x 16 sprite stands at (40, 40); a virtual key for
// V (86) covers the window's (100, 10) to (120, 30). oDriver is persistent and goes on into rmTwo.
constexpr const char* k_manifest = R"({
  "game": {"name": "inputgame", "speed": 60, "window_width": 200, "window_height": 100},
  "textures": {
    "pages": [{"width": 16, "height": 16, "encoding": "png", "colour": [0, 255, 0, 255]}],
    "entries": [[0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0]]
  },
  "sprites": [{"index": 0, "name": "sprBox", "frames": [0]}],
  "objects": [
    {"index": 0, "name": "oDriver", "persistent": true, "events": [{"event": "Step", "number": 1}]},
    {"index": 1, "name": "oTarget", "sprite": 0,
     "events": [{"event": "Mouse", "number": 0}, {"event": "Mouse", "number": 3}, {"event": "Mouse", "number": 4},
                {"event": "Mouse", "number": 7}, {"event": "Mouse", "number": 10}, {"event": "Mouse", "number": 11},
                {"event": "Mouse", "number": 12}, {"event": "Mouse", "number": 13}, {"event": "Mouse", "number": 50},
                {"event": "Mouse", "number": 53}, {"event": "Mouse", "number": 56},
                {"event": "Keyboard", "number": 0}, {"event": "Keyboard", "number": 1},
                {"event": "Keyboard", "number": 86}, {"event": "Keyboard", "number": 160},
                {"event": "KeyPress", "number": 0}, {"event": "KeyPress", "number": 1},
                {"event": "KeyPress", "number": 86},
                {"event": "KeyRelease", "number": 0}, {"event": "KeyRelease", "number": 1},
                {"event": "KeyRelease", "number": 86}]}
  ],
  "rooms": [
    {"index": 0, "name": "rmOne", "width": 200, "height": 100, "speed": 60, "colour": 0,
     "instances": [{"object": "oDriver", "x": 0, "y": 0}, {"object": "oTarget", "x": 40, "y": 40}]},
    {"index": 1, "name": "rmTwo", "width": 200, "height": 100, "speed": 60, "colour": 0}
  ]
})";

struct GameLog {
    int frame = 0;
    std::map<int, std::vector<std::string>> events;  // per frame, in the order performed
    std::map<int, double> key_v;                      // keyboard_check(86) at each begin step
    std::map<int, uint32_t> pixel_on_key, pixel_off_key;
    int32_t handle = 0;
    int32_t handle_after_room_end = 0;
    bool slot_free_after_room_end = false;
};
GameLog g_run;

// Without a display the app runs on the headless window system, whose queue the test fills.
pw::HeadlessWindowSystem* headless() { return dynamic_cast<pw::HeadlessWindowSystem*>(Window_Record().system); }

double call(const char* name, std::vector<double> args = {})
{
    std::vector<RValue> values(args.size());
    std::vector<RValue*> pointers;
    for (size_t i = 0; i < args.size(); ++i) {
        value_from_real(&values[i], args[i]);
        values[i].flags = 0;
        pointers.push_back(&values[i]);
    }
    RValue result;
    value_from_undefined(&result);
    Builtin_Call(nullptr, nullptr, result, int(pointers.size()), Builtin_IndexOf(name), pointers.data());
    const double out = result.Is(RValueKind::Number) ? result.real : -999;
    free_value(&result);
    return out;
}

void driver_begin_step(CInstance*, CInstance*)
{
    const int f = ++g_run.frame;
    g_run.key_v[f] = call("keyboard_check", {86});
    uint32_t rgba = 0;
    if (gfx::Graphics_GetPixel(110, 20, &rgba)) g_run.pixel_on_key[f] = rgba;
    if (gfx::Graphics_GetPixel(150, 60, &rgba)) g_run.pixel_off_key[f] = rgba;
    pw::HeadlessWindowSystem* s = headless();
    if (s == nullptr) {
        ADD_FAILURE() << "the app did not fall back to the headless window system";
        Game_RequestEnd();
        return;
    }
    switch (f) {
    case 1:
        // The GUI is half the window's size: the key's GUI rectangle (50, 5)-(60, 15) covers the
        // window's (100, 10)-(120, 30).
        Display_SetGuiSize(100, 50);
        g_run.handle = int32_t(call("virtual_key_add", {50, 5, 10, 10, 86}));
        call("virtual_key_show", {double(g_run.handle)});
        break;
    case 2: s->Push(pw::MouseMessage(MessageKind::MouseMove, 45, 45)); break;
    case 3: s->Push(pw::MouseMessage(MessageKind::MouseButtonDown, 45, 45, 1)); break;
    case 4: s->Push(pw::MouseMessage(MessageKind::MouseButtonUp, 45, 45, 1)); break;
    case 5: s->Push(pw::MouseMessage(MessageKind::MouseMove, 150, 80)); break;
    case 6: s->Push(pw::PointerMessage(MessageKind::PointerDown, 9, 110, 20)); break;
    case 9: s->Push(pw::PointerMessage(MessageKind::PointerUp, 9, 110, 20)); break;
    case 11: s->Push(pw::PointerMessage(MessageKind::PointerDown, 9, 120, 20)); break;
    case 12:
        s->Push(pw::PointerMessage(MessageKind::PointerUp, 9, 120, 20));
        s->Push(pw::KeyMessage(MessageKind::KeyDown, pw::vk::k_shift, pw::k_mod_shift, false, false, pw::vk::k_lshift));
        break;
    case 13: s->Push(pw::KeyMessage(MessageKind::KeyUp, pw::vk::k_shift, 0, false, false, pw::vk::k_lshift)); break;
    // A room change ends the update of its frame early; the next frame is in rmTwo.
    case 14: Room_Goto(1); break;
    case 15:
        g_run.slot_free_after_room_end = VirtualKey_At(g_run.handle - 1)->flags == 0;
        s->Push(pw::PointerMessage(MessageKind::PointerDown, 9, 110, 20));
        break;
    case 16: g_run.handle_after_room_end = int32_t(call("virtual_key_add", {0, 0, 5, 5, 87})); break;
    case 17: Game_RequestEnd(); break;
    default: break;
    }
}

void log_event(const char* kind, int subtype)
{
    g_run.events[g_run.frame].push_back(std::string(kind) + " " + std::to_string(subtype));
}

// Mouse subtypes below 12 are performed on the instance under the mouse, the rest on all.
template <int S> void mouse_event(CInstance*, CInstance*) { log_event(S < 12 ? "local" : "global", S); }
template <int S> void keyboard_event(CInstance*, CInstance*) { log_event("keyboard", S); }
template <int S> void key_press_event(CInstance*, CInstance*) { log_event("keypress", S); }
template <int S> void key_release_event(CInstance*, CInstance*) { log_event("keyrelease", S); }

KnlFunction ev(void (*f)(CInstance*, CInstance*)) { return reinterpret_cast<KnlFunction>(f); }

class InputGameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        App_Install();
    }

    void SetUp() override
    {
        g_run = GameLog{};
        std::string error;
        ASSERT_TRUE(datapack::parse_manifest(k_manifest, m_manifest, &error)) << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(datapack::build_data_file(m_manifest, &bytes, &error)) << error;
        m_path = (std::filesystem::temp_directory_path() / ("kilnary_input_" + std::to_string(::getpid()) + ".win"))
                     .string();
        FILE* f = std::fopen(m_path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);

        const std::map<std::string, KnlFunction> functions = {
            {"knl_Object_oDriver_Step_1", ev(driver_begin_step)},
            {"knl_Object_oTarget_Mouse_0", ev(mouse_event<0>)},
            {"knl_Object_oTarget_Mouse_3", ev(mouse_event<3>)},
            {"knl_Object_oTarget_Mouse_4", ev(mouse_event<4>)},
            {"knl_Object_oTarget_Mouse_7", ev(mouse_event<7>)},
            {"knl_Object_oTarget_Mouse_10", ev(mouse_event<10>)},
            {"knl_Object_oTarget_Mouse_11", ev(mouse_event<11>)},
            {"knl_Object_oTarget_Mouse_12", ev(mouse_event<12>)},
            {"knl_Object_oTarget_Mouse_13", ev(mouse_event<13>)},
            {"knl_Object_oTarget_Mouse_50", ev(mouse_event<50>)},
            {"knl_Object_oTarget_Mouse_53", ev(mouse_event<53>)},
            {"knl_Object_oTarget_Mouse_56", ev(mouse_event<56>)},
            {"knl_Object_oTarget_Keyboard_0", ev(keyboard_event<0>)},
            {"knl_Object_oTarget_Keyboard_1", ev(keyboard_event<1>)},
            {"knl_Object_oTarget_Keyboard_86", ev(keyboard_event<86>)},
            {"knl_Object_oTarget_Keyboard_160", ev(keyboard_event<160>)},
            {"knl_Object_oTarget_KeyPress_0", ev(key_press_event<0>)},
            {"knl_Object_oTarget_KeyPress_1", ev(key_press_event<1>)},
            {"knl_Object_oTarget_KeyPress_86", ev(key_press_event<86>)},
            {"knl_Object_oTarget_KeyRelease_0", ev(key_release_event<0>)},
            {"knl_Object_oTarget_KeyRelease_1", ev(key_release_event<1>)},
            {"knl_Object_oTarget_KeyRelease_86", ev(key_release_event<86>)},
        };
        for (const datapack::ManifestFunction& fn : m_manifest.functions) m_names.push_back(fn.name);
        for (const std::string& name : m_names) {
            auto it = functions.find(name);
            ASSERT_NE(it, functions.end()) << name;
            m_rows.push_back({name.c_str(), it->second});
        }
    }

    void TearDown() override
    {
        Display_SetGuiSize(-1, -1);
        std::filesystem::remove(m_path);
    }

    int32_t run()
    {
        CompiledGameInfo_Init(m_rows.data(), int(m_rows.size()), nullptr, 0, nullptr);
        return Runner_RunPasses({"kilnary", "-noerrors", "-game", m_path});
    }

    // The frame's events of one kind ("local"/"global" for the mouse, "key" for the three key
    // events), in order.
    static std::vector<std::string> of(int frame, const std::string& kind)
    {
        std::vector<std::string> out;
        for (const std::string& e : g_run.events[frame]) {
            const bool mouse = e.rfind("local", 0) == 0 || e.rfind("global", 0) == 0;
            if ((kind == "mouse") == mouse) out.push_back(e);
        }
        return out;
    }

    datapack::Manifest m_manifest;
    std::string m_path;
    std::vector<std::string> m_names;
    std::vector<CompiledFunctionRow> m_rows;
};

using Log = std::vector<std::string>;

TEST_F(InputGameTest, KeyboardMouseAndVirtualKeyEventsInTheFrameLoop)
{
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(g_run.frame, 17);

    // The mouse away from the instance: the local "no button" event finds no instance.
    EXPECT_EQ(of(2, "mouse"), Log{});
    // Moved onto it: no button, then mouse enter.
    EXPECT_EQ(of(3, "mouse"), (Log{"local 3", "local 10"}));
    // The frame that reports the press, then the one that reports the release.
    EXPECT_EQ(of(4, "mouse"), (Log{"local 4", "global 12", "global 53", "local 0", "global 50"}));
    EXPECT_EQ(of(5, "mouse"), (Log{"local 3", "local 7", "global 13", "global 56"}));
    // Moved away: mouse leave.
    EXPECT_EQ(of(6, "mouse"), (Log{"local 11"}));

    // An idle frame performs key-press and key-release subtype 0 and keyboard "no key".
    EXPECT_EQ(of(5, "key"), (Log{"keyboard 0", "keypress 0", "keyrelease 0"}));

    // The virtual key held three frames: pressed in the first, released in the frame after.
    EXPECT_EQ(of(7, "key"), (Log{"keyboard 86", "keypress 86", "keyboard 1", "keypress 1", "keyrelease 0"}));
    EXPECT_EQ(of(8, "key"), (Log{"keyboard 86", "keyboard 1", "keypress 0", "keyrelease 0"}));
    EXPECT_EQ(of(9, "key"), (Log{"keyboard 86", "keyboard 1", "keypress 0", "keyrelease 0"}));
    EXPECT_EQ(of(10, "key"), (Log{"keyrelease 86", "keyboard 0", "keypress 0", "keyrelease 1"}));
    const std::map<int, double> held = {{6, 0}, {7, 1}, {8, 1}, {9, 1}, {10, 0}, {12, 0}, {16, 0}};
    for (const auto& [frame, want] : held) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(g_run.key_v.at(frame), want);
    }
    // A touch on the key's right edge misses it.
    EXPECT_EQ(of(12, "key"), (Log{"keyboard 0", "keypress 0", "keyrelease 0"}));
    // Left Shift raises the events of its side's code, 160.
    EXPECT_EQ(of(13, "key"), (Log{"keyboard 160", "keyboard 1", "keypress 1", "keyrelease 0"}));

    // The room end freed the key: its slot is free and the next key takes handle 1 again.
    EXPECT_EQ(g_run.handle, 1);
    EXPECT_TRUE(g_run.slot_free_after_room_end);
    EXPECT_EQ(g_run.handle_after_room_end, 1);

    // The shown key is a white quad over the game; beside it the room's black.
    ASSERT_TRUE(g_run.pixel_on_key.count(4));
    EXPECT_EQ(g_run.pixel_on_key[4] & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(g_run.pixel_off_key[4] & 0xFFFFFFu, 0u);
}

}  // namespace
