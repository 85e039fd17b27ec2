// The application surface's size in the running game: each room start sizes it to the room's
// visible view ports, or the room when views are off, held to the back buffer; the surface the
// first frame makes takes that size and keeps it in later rooms, while the render size follows
// every room start whose size differs from the surface's, and a game load sizes for the loaded
// room in the same way. A new game on the same runner starts with the application surface on.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/draw/surface.h"
#include "engine/gfx/graphics_device.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppSurfaceRoomSizeTest = ProbeTest;

// A 64 x 48 window; a 32 x 24 room, a room whose two views reach 40 x 36, and a room larger
// than the window.
constexpr const char* k_manifest = R"({
  "game": {"name": "surfacesize", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [
    {"index": 0, "name": "rmSmall", "width": 32, "height": 24, "speed": 60,
     "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]},
    {"index": 1, "name": "rmPorts", "width": 200, "height": 200, "speed": 60,
     "views_enabled": true,
     "views": [{"visible": true, "view": [0, 0, 40, 20], "port": [0, 0, 40, 20]},
               {"visible": true, "view": [0, 0, 20, 26], "port": [10, 10, 20, 26]},
               {"visible": false, "view": [0, 0, 60, 46], "port": [0, 0, 60, 46]}],
     "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]},
    {"index": 2, "name": "rmHuge", "width": 200, "height": 100, "speed": 60,
     "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ]
})";

struct Size {
    int w = -1, h = -1;
};
struct Seen {
    Size render, surface;
};

Seen look(CInstance* self)
{
    Seen s;
    gfx::Graphics_GetRenderSize(&s.render.w, &s.render.h);
    const double app = double(Surface_GetApplicationSurface());
    s.surface.w = int(CallReal("surface_get_width", self, {Real(app)}));
    s.surface.h = int(CallReal("surface_get_height", self, {Real(app)}));
    return s;
}

TEST_F(AppSurfaceRoomSizeTest, RoomStartAndGameLoadSizeTheApplicationSurface)
{
    FixtureGame game;
    Build(game, k_manifest, {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    std::map<int, Seen> seen;
    TheProbe().step = [&](CInstance* self, int frame) {
        seen[frame] = look(self);
        switch (frame) {
        case 2: Call("room_goto", self, {Real(1)}); break;
        case 3:
            Call("game_save", self, {Text("roomsize.sav")});
            Call("room_goto", self, {Real(2)});
            break;
        case 4: Call("game_load", self, {Text("roomsize.sav")}); break;
        case 5: Game_RequestEnd(); break;
        default: break;
        }
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(seen.size(), 5u);

    struct Case {
        const char* what;
        int frame;
        Size render, surface;
    } cases[] = {
        {"the first room sizes the surface the first frame makes", 2, {32, 24}, {32, 24}},
        {"views on: the farthest visible port edges; the surface keeps its size", 3, {40, 36}, {32, 24}},
        {"a room larger than the window is held to the back buffer", 4, {64, 48}, {32, 24}},
        {"a game load sizes for the loaded room", 5, {40, 36}, {32, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Seen& s = seen[c.frame];
        EXPECT_EQ(s.render.w, c.render.w);
        EXPECT_EQ(s.render.h, c.render.h);
        EXPECT_EQ(s.surface.w, c.surface.w);
        EXPECT_EQ(s.surface.h, c.surface.h);
    }
    // The first room's size is set before any event of the game runs.
    EXPECT_EQ(seen[1].render.w, 32);
    EXPECT_EQ(seen[1].render.h, 24);
}

// Two games run one after the other, as a relaunch does: the first switches the application
// surface off; the second must start with it on and draw its room through it.
TEST_F(AppSurfaceRoomSizeTest, EachGameStartsWithTheApplicationSurfaceOn)
{
    constexpr const char* objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]})";
    constexpr const char* instances = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})";
    FixtureGame game;
    Build(game, FixtureManifest(60, "", objects, instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    double enabled[2] = {-1, -1};
    int surface[2] = {-2, -2};
    for (int pass = 0; pass < 2; ++pass) {
        TheProbe() = Probe{};
        TheProbe().step = [&](CInstance* self, int frame) {
            if (pass == 0 && frame == 1) Call("application_surface_enable", self, {Real(0)});
            if (frame < 3) return;
            enabled[pass] = CallReal("application_surface_is_enabled", self);
            surface[pass] = Surface_GetApplicationSurface();
            Game_RequestEnd();
        };
        SCOPED_TRACE(pass);
        ASSERT_EQ(game.Run(), 0);
    }
    EXPECT_EQ(enabled[0], 0);
    EXPECT_LT(surface[0], 0);
    EXPECT_EQ(enabled[1], 1);
    EXPECT_GE(surface[1], 0);
}

}  // namespace
