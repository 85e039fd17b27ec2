// The debug overlay in the running game: a datapack-built game opens it with
// show_debug_overlay, builds a debug view with a slider bound to a global variable through
// ref_create, and a driver pushes mouse messages into the headless window system. The menu bar
// reaches the frame (pixel probe), the pointer over the view is the overlay's
// (is_mouse_over_debug_overlay) and the mouse's own events stop there, a click on the slider
// writes the variable, and the console's log captured the game's prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/debug/debug_overlay.h"
#include "engine/debug/debug_views.h"
#include "engine/gfx/graphics_device.h"
#include "engine/object/room_commands.h"
#include "engine/runner/window.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "platform/window/headless/headless_window.h"
#include "tests/app/app_fixture.h"

namespace {

namespace pw = platform::window;
using pw::MessageKind;
using app_test::CallBuiltin;
using builtintest::Val;

// A 400 x 300 window; oDriver runs the script of the test from its Begin Step, oTarget counts
// the global left-button presses it receives.
constexpr const char* k_manifest = R"({
  "game": {"name": "overlaygame", "speed": 60, "window_width": 400, "window_height": 300},
  "objects": [
    {"index": 0, "name": "oDriver", "events": [{"event": "Step", "number": 1}]},
    {"index": 1, "name": "oTarget", "events": [{"event": "Mouse", "number": 53}]}
  ],
  "rooms": [{"index": 0, "name": "rmOverlay", "width": 400, "height": 300, "speed": 60, "colour": 0,
             "instances": [{"object": "oDriver", "x": 0, "y": 0}, {"object": "oTarget", "x": 0, "y": 0}]}]
})";

// Where the view of the test sits, and a point on its slider's right part.
constexpr int k_ViewX = 20, k_ViewY = 40, k_ViewW = 300, k_ViewH = 200;

struct OverlayRun {
    int frame = 0;
    std::map<int, double> mouse_over;
    std::map<int, double> hp;
    uint32_t menu_pixel = 0, outside_pixel = 0;
    bool pixels_read = false;
    std::string element_name;
    double element_value = -1;
    double view_exists = -1, view_exists_after_delete = -1, forged_ref_added = -1;
    int global_presses = 0;
    std::map<int, int> presses_at;
};
OverlayRun g_run;

pw::HeadlessWindowSystem* headless() { return dynamic_cast<pw::HeadlessWindowSystem*>(Window_Record().system); }

double global_hp()
{
    RValue v;
    value_from_undefined(&v);
    Variable_GetFromObject(g_GlobalObject, Variable_FindOrAddSlot(nullptr, "hp"), INT32_MIN, &v);
    const double d = v.Is(RValueKind::Number) ? v.real : -1;
    free_value(&v);
    return d;
}

void driver_begin_step(CInstance* self, CInstance*)
{
    const int f = ++g_run.frame;
    pw::HeadlessWindowSystem* s = headless();
    if (s == nullptr) {
        ADD_FAILURE() << "the app did not fall back to the headless window system";
        Game_RequestEnd();
        return;
    }
    g_run.mouse_over[f] = CallBuiltin(self, "is_mouse_over_debug_overlay").Num();
    g_run.hp[f] = global_hp();
    g_run.presses_at[f] = g_run.global_presses;
    // A point on the slider's row, near the right end of the widget column.
    const int slider_x = k_ViewX + k_ViewW - 70, slider_y = k_ViewY + 58;
    switch (f) {
    case 1: {
        CallBuiltin(self, "show_debug_overlay", {Val::Bool(true)});
        CallBuiltin(self, "variable_global_set", {"hp", 10});
        const Val ref = CallBuiltin(self, "ref_create", {-5, "hp"});
        const Val view = CallBuiltin(self, "dbg_view", {"Tuning", Val::Bool(true), k_ViewX, k_ViewY, k_ViewW, k_ViewH});
        CallBuiltin(self, "dbg_slider", {ref, 0, 100, "hp"});
        // Element 2 of the array a reference names, watched, and read through its reference.
        CallBuiltin(self, "variable_global_set", {"arr", Val::Array({4, 5, 6})});
        const Val arr = CallBuiltin(self, "ref_create", {-5, "arr"});
        const Val element = CallBuiltin(self, "ref_create", {arr, 2});
        CallBuiltin(self, "dbg_watch", {element});
        if (const DBGRef* r = DBGRef_Get(Ref_Index(element.v.v64))) {
            g_run.element_name = r->name;
            RValue v;
            value_from_undefined(&v);
            if (DBGRef_Read(r, &v) && v.Is(RValueKind::Number)) g_run.element_value = v.real;
            free_value(&v);
        }
        CallBuiltin(self, "show_debug_message", {"overlay hello"});
        g_run.view_exists = CallBuiltin(self, "dbg_view_exists", {view}).Num();
        // A second view that goes again: its handle names nothing afterwards.
        const Val gone = CallBuiltin(self, "dbg_view", {"Gone", Val::Bool(false)});
        CallBuiltin(self, "dbg_view_delete", {gone});
        g_run.view_exists_after_delete = CallBuiltin(self, "dbg_view_exists", {gone}).Num();
        // The pointer starts at the corner, over the menu bar: away from the overlay first.
        s->Push(pw::MouseMessage(MessageKind::MouseMove, 390, 290));
        break;
    }
    case 5: s->Push(pw::MouseMessage(MessageKind::MouseMove, slider_x, slider_y)); break;
    case 8: s->Push(pw::MouseMessage(MessageKind::MouseButtonDown, slider_x, slider_y, 1)); break;
    case 10: s->Push(pw::MouseMessage(MessageKind::MouseButtonUp, slider_x, slider_y, 1)); break;
    case 12: s->Push(pw::MouseMessage(MessageKind::MouseMove, 390, 290)); break;
    case 14: s->Push(pw::MouseMessage(MessageKind::MouseButtonDown, 390, 290, 1)); break;
    case 16: {
        s->Push(pw::MouseMessage(MessageKind::MouseButtonUp, 390, 290, 1));
        uint32_t rgba = 0;
        g_run.pixels_read = gfx::Graphics_GetPixel(5, 5, &g_run.menu_pixel) && gfx::Graphics_GetPixel(380, 280, &rgba);
        g_run.outside_pixel = rgba;
        break;
    }
    case 18: Game_RequestEnd(); break;
    default: break;
    }
}

void target_global_press(CInstance*, CInstance*) { ++g_run.global_presses; }

class AppOverlayTest : public app_test::ProbeTest {};

TEST_F(AppOverlayTest, TheOverlayDrawsTakesThePointerAndItsSliderWritesTheVariable)
{
    g_run = OverlayRun{};
    app_test::FixtureGame game;
    Build(game, k_manifest,
          {{"knl_Object_oDriver_Step_1", app_test::Event(driver_begin_step)},
           {"knl_Object_oTarget_Mouse_53", app_test::Event(target_global_press)}});
    ASSERT_EQ(game.Run({"-noerrors"}), 0);
    ASSERT_EQ(g_run.frame, 18);

    EXPECT_EQ(g_run.view_exists, 1);
    EXPECT_EQ(g_run.view_exists_after_delete, 0);
    EXPECT_EQ(g_run.element_name, "arr@2");
    EXPECT_EQ(g_run.element_value, 6);
    // The console's log holds what the game printed.
    EXPECT_NE(DebugOverlay_LogText().find("overlay hello"), std::string::npos);

    // The menu bar covers the window's top-left corner; the room's black shows elsewhere.
    ASSERT_TRUE(g_run.pixels_read);
    EXPECT_NE(g_run.menu_pixel & 0xffffffu, 0u) << std::hex << g_run.menu_pixel;
    EXPECT_EQ(g_run.outside_pixel & 0xffffffu, 0u) << std::hex << g_run.outside_pixel;

    // Over the view the pointer is the overlay's; back over the room it is not.
    // A closed overlay takes nothing, even with the pointer at the corner.
    EXPECT_EQ(g_run.mouse_over[1], 0);
    EXPECT_EQ(g_run.mouse_over[5], 0);
    EXPECT_EQ(g_run.mouse_over[8], 1);
    EXPECT_EQ(g_run.mouse_over[16], 0);

    // The click on the slider moved the variable from 10 to a value near its right end, and
    // the press over the view never reached the room's global mouse event; the one outside did.
    EXPECT_EQ(g_run.hp[8], 10);
    EXPECT_GT(g_run.hp[12], 50) << "hp after the click";
    EXPECT_LE(g_run.hp[12], 100);
    EXPECT_EQ(g_run.presses_at[12], 0);
    EXPECT_EQ(g_run.presses_at[18], 1);
}

}  // namespace
