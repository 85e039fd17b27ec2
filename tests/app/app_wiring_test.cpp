// Whole-app checks of what the running game does with the values and hooks the areas share:
// built-in variables read from the frame loop, sprites, layers and the game header; the
// update's image advance and motion; depth changes in the draw order; bounding boxes after a
// scale change; the draw-event switch; method text; exit codes and the console files; the
// error display. Each runs a datapack-built fixture through the real start-up, headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/app_fixture.h"
#include "engine/core/errors.h"
#include "engine/core/timing.h"
#include "engine/core/instance.h"
#include "engine/draw/surface.h"
#include "engine/object/room_commands.h"
#include "engine/runner/frame.h"
#include "engine/script/builtin_vars_box.h"

namespace {

using namespace app_test;

using AppWiringTest = ProbeTest;

// The frame loop's clock, moved on by the test alone: the tick's sleeps pass at once, and the
// Step event stands for the game's own work by moving it on as well. The frame timings then
// follow from the frame loop's arithmetic, whatever else the machine is doing.
class WorkClock : public FrameLoopClock {
public:
    int64_t NowMicros() override { return now; }
    void SleepPrecise(int64_t micros) override { now += micros > 0 ? micros : 0; }
    int64_t now = 7000000;
};

struct LoopClockInUse {
    explicit LoopClockInUse(FrameLoopClock* clock) { Frame_SetClock(clock); }
    ~LoopClockInUse() { Frame_SetClock(nullptr); }
};

TEST_F(AppWiringTest, BuiltInVariablesReadTheRunningGame)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60, k_BoxSprite, R"({"index": 0, "name": "oProbe", "sprite": 0, "events": [{"event": "Step", "number": 1}]})",
                   R"({"object": "oProbe", "x": 20, "y": 20, "xscale": 2, "layer": "Instances"})"),
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    WorkClock clock;
    LoopClockInUse in_use(&clock);
    // Every frame's Step costs 2 ms of game time; frame 10's costs 25 ms, more than a frame.
    const auto work_of = [](int frame) -> int64_t { return frame == 10 ? 25000 : 2000; };
    std::vector<double> deltas;
    std::vector<int64_t> gaps;
    std::vector<int64_t> expected;
    int64_t last = 0;
    std::map<std::string, double> seen;
    std::string display_name;
    TheProbe().step = [&](CInstance* self, int frame) {
        const int64_t now = clock.now;
        if (frame >= 3) {
            deltas.push_back(VarReal(self, "delta_time"));
            gaps.push_back(now - last);
            // A frame waits out what is left of its 1/60 s after the previous frame's work; a
            // frame whose work overran starts the next one at once.
            expected.push_back(work_of(frame - 1) + Frame_ComputeWait(60, true, work_of(frame - 1)));
        }
        last = now;
        if (frame == 32) {
            for (const char* name : {"sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset", "fps_real",
                                     "layer", "game_id", "debug_mode", "application_surface"})
                seen[name] = VarReal(self, name);
            RValue text = Var(self, "game_display_name");
            display_name = TextOf(text);
            free_value(&text);
            seen["surface_now"] = Surface_GetApplicationSurface();
            Game_RequestEnd();
        }
        clock.now += work_of(frame);
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(TheProbe().frame, 32);
    // delta_time is the time between the frames on the game's clock, and the frame loop keeps
    // the game at 60 frames a second: about 16,667 microseconds a frame, none early, and no
    // wait at all after the frame whose work overran.
    ASSERT_EQ(deltas.size(), 30u);
    for (size_t i = 0; i < deltas.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 3));
        EXPECT_EQ(int64_t(deltas[i]), gaps[i]);
        EXPECT_EQ(gaps[i], expected[i]);
        EXPECT_NEAR(double(gaps[i]), i + 3 == 11 ? 25000.0 : 16667.0, 1.0);
    }
    // fps_real is the rate the frame's own work alone would allow: 2 ms a frame.
    EXPECT_NEAR(seen["fps_real"], 500.0, 0.5);
    // The sprite is 32 x 32 with its origin at (16, 8); the instance is scaled 2 across.
    EXPECT_EQ(seen["sprite_width"], 64);
    EXPECT_EQ(seen["sprite_height"], 32);
    EXPECT_EQ(seen["sprite_xoffset"], 32);
    EXPECT_EQ(seen["sprite_yoffset"], 8);
    EXPECT_EQ(seen["layer"], 7);
    EXPECT_EQ(seen["game_id"], 4321);
    EXPECT_EQ(seen["debug_mode"], 1);
    EXPECT_GE(seen["application_surface"], 0);
    EXPECT_EQ(seen["application_surface"], seen["surface_now"]);
    EXPECT_EQ(display_name, "Wiring Fixture");
}

// The image advance per step for both speed types at two game speeds: frames per game frame
// ignore the game speed; frames per second divide by it.
TEST_F(AppWiringTest, ImageIndexAdvancesBySpriteSpeedTypeAndGameSpeed)
{
    struct Case {
        int game_speed;
        int speed_type;
        double sprite_speed;
        std::vector<double> expected;  // image_index at the begin steps of frames 1..4
    };
    const Case cases[] = {
        {60, 1, 1.0, {1, 2, 0, 1}},
        {30, 1, 1.0, {1, 2, 0, 1}},
        {60, 0, 30.0, {0.5, 1, 1.5, 2}},
        {30, 0, 30.0, {1, 2, 0, 1}},
        {30, 0, 15.0, {0.5, 1, 1.5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("game speed " + std::to_string(c.game_speed) + ", speed type " + std::to_string(c.speed_type) +
                     ", sprite speed " + std::to_string(c.sprite_speed));
        SetUp();
        const std::string sprite = R"({"index": 0, "name": "sprBox", "frames": [0, 1, 2], "speed": )" +
                                   std::to_string(c.sprite_speed) + R"(, "speed_type": )" + std::to_string(c.speed_type) + "}";
        FixtureGame game;
        Build(game,
              FixtureManifest(c.game_speed, sprite,
                       R"({"index": 0, "name": "oProbe", "sprite": 0, "events": [{"event": "Step", "number": 1}]})",
                       R"({"object": "oProbe", "x": 20, "y": 20, "layer": "Instances"})"),
              {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
        std::vector<double> indices;
        TheProbe().step = [&](CInstance* self, int frame) {
            indices.push_back(VarReal(self, "image_index"));
            if (frame == 4) Game_RequestEnd();
        };
        ASSERT_EQ(game.Run(), 0);
        EXPECT_EQ(indices, c.expected);
    }
}

TEST_F(AppWiringTest, ImageIndexWrapsOnceWithOneAnimationEnd)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60, k_BoxSprite,
                   R"({"index": 0, "name": "oProbe", "sprite": 0, "events": [{"event": "Create"},
                      {"event": "Step", "number": 1}, {"event": "Other", "number": 7}]})",
                   R"({"object": "oProbe", "x": 20, "y": 20, "layer": "Instances"})"),
          {{"knl_Object_oProbe_Create_0", Event(ProbeCreate)},
           {"knl_Object_oProbe_Step_1", Event(ProbeStep)},
           {"knl_Object_oProbe_Other_7", Event(ProbeOther)}});
    int animation_ends = 0;
    std::vector<double> indices;
    TheProbe().create = [](CInstance* self) { SetVar(self, "image_index", 2.5); };
    TheProbe().other = [&](CInstance*) { ++animation_ends; };
    TheProbe().step = [&](CInstance* self, int frame) {
        indices.push_back(VarReal(self, "image_index"));
        if (frame == 1) {
            EXPECT_EQ(animation_ends, 1);
        }
        if (frame == 2) Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    // 2.5 + 1 passes the 3 frames: one wrap to 0.5 and one Animation End; then 1.5.
    EXPECT_EQ(indices, (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(animation_ends, 1);
}

// An Animation End runs between two instances' advances: what it changes (the sprite's
// playback speed, or the game speed for a sprite counted per second) moves the instances after
// it in the same walk, and not those before it.
TEST_F(AppWiringTest, AnimationEndChangesTheAdvanceOfTheInstancesAfterIt)
{
    struct Case {
        const char* what;
        const char* sprite;
        std::function<void(CInstance*)> change;
        double after;  // the image_index of the instances after the wrap at frame 1's Begin Step
    };
    const Case cases[] = {
        {"sprite speed", k_BoxSprite,
         [](CInstance* self) { Call("sprite_set_speed", self, {Real(0), Real(0.25), Real(1)}); }, 0.25},
        {"game speed",
         R"({"index": 0, "name": "sprBox", "frames": [0, 1, 2], "speed": 60, "speed_type": 0})",
         [](CInstance* self) { Call("game_set_speed", self, {Real(240), Real(0)}); }, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        FixtureGame game;
        Build(game,
              FixtureManifest(60, c.sprite,
                              R"({"index": 0, "name": "oProbe", "sprite": 0, "events": [{"event": "Create"},
                                 {"event": "Step", "number": 1}, {"event": "Other", "number": 7}]})",
                              R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
                                 {"object": "oProbe", "x": 8, "y": 0, "layer": "Instances"},
                                 {"object": "oProbe", "x": 16, "y": 0, "layer": "Instances"},
                                 {"object": "oProbe", "x": 24, "y": 0, "layer": "Instances"})"),
              {{"knl_Object_oProbe_Create_0", Event(ProbeCreate)},
               {"knl_Object_oProbe_Step_1", Event(ProbeStep)},
               {"knl_Object_oProbe_Other_7", Event(ProbeOther)}});
        std::vector<CInstance*> made;
        std::map<CInstance*, double> at_frame_1;
        int animation_ends = 0;
        // The second instance made wraps at the first advance; the others start at 0.
        TheProbe().create = [&](CInstance* self) {
            made.push_back(self);
            if (made.size() == 2) SetVar(self, "image_index", 2.5);
        };
        TheProbe().other = [&](CInstance* self) {
            ++animation_ends;
            c.change(self);
        };
        TheProbe().step = [&](CInstance* self, int frame) {
            if (frame <= int(made.size())) at_frame_1[self] = VarReal(self, "image_index");
            if (frame == int(made.size())) Game_RequestEnd();
        };
        ASSERT_EQ(game.Run(), 0);
        ASSERT_EQ(made.size(), 4u);
        EXPECT_EQ(animation_ends, 1);
        EXPECT_EQ(at_frame_1[made[0]], 1.0);    // before the wrap: the speed it had
        EXPECT_EQ(at_frame_1[made[1]], 0.5);    // 2.5 + 1, wrapped
        EXPECT_EQ(at_frame_1[made[2]], c.after);
        EXPECT_EQ(at_frame_1[made[3]], c.after);
    }
}

// A game of oProbe instances placed as `instances` says, with Create and End Step events.
std::string MovingProbes(const char* instances)
{
    return FixtureManifest(60, k_BoxSprite,
                           R"({"index": 0, "name": "oProbe", "events": [{"event": "Create"}, {"event": "Step", "number": 2}]})",
                           instances);
}

std::map<std::string, KnlFunction> MovingProbeEvents()
{
    return {{"knl_Object_oProbe_Create_0", Event(ProbeCreate)}, {"knl_Object_oProbe_Step_2", Event(ProbeStep)}};
}

TEST_F(AppWiringTest, FrictionAndGravityMoveInstancesEachStep)
{
    FixtureGame game;
    Build(game, MovingProbes(R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
                                {"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})"),
          MovingProbeEvents());
    CInstance* slider = nullptr;
    CInstance* faller = nullptr;
    TheProbe().create = [&](CInstance* self) {
        if (slider == nullptr) {
            slider = self;
            SetVar(self, "speed", 4);
            SetVar(self, "friction", 0.5);
        } else {
            faller = self;
            SetVar(self, "gravity", 1);
            SetVar(self, "gravity_direction", 270);
        }
    };
    std::vector<double> xs, ys;
    TheProbe().step = [&](CInstance* self, int) {
        if (self == slider) xs.push_back(VarReal(self, "x"));
        if (self == faller) ys.push_back(VarReal(self, "y"));
        if (ys.size() == 10) Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    // Friction takes 0.5 off the speed before each move, stopping at 0; gravity adds 1 down.
    EXPECT_EQ(xs, (std::vector<double>{3.5, 6.5, 9, 11, 12.5, 13.5, 14, 14, 14, 14}));
    EXPECT_EQ(ys, (std::vector<double>{1, 3, 6, 10, 15, 21, 28, 36, 45, 55}));
}

// Frames in which no instance moves let the motion stage pass over the instances; motion
// given after such frames, each way a game gives it, moves the instance from the next frame.
TEST_F(AppWiringTest, MotionGivenAfterStillFramesMovesTheInstance)
{
    struct Case {
        const char* name;
        std::function<void(CInstance*)> give;
        double dx, dy;  // the move of the first frame after
    };
    const Case cases[] = {
        {"hspeed", [](CInstance* self) { SetVar(self, "hspeed", 3); }, 3, 0},
        {"vspeed", [](CInstance* self) { SetVar(self, "vspeed", -2); }, 0, -2},
        {"speed", [](CInstance* self) { SetVar(self, "speed", 5); }, 5, 0},
        {"gravity", [](CInstance* self) { SetVar(self, "gravity", 1); }, 0, 1},
        {"motion_add", [](CInstance* self) { Call("motion_add", self, {Real(180), Real(4)}); }, -4, 0},
        {"motion_set", [](CInstance* self) { Call("motion_set", self, {Real(270), Real(2)}); }, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureGame game;
        Build(game, MovingProbes(R"({"object": "oProbe", "x": 20, "y": 20, "layer": "Instances"},
                                    {"object": "oProbe", "x": 40, "y": 40, "layer": "Instances"})"),
              MovingProbeEvents());
        CInstance* mover = nullptr;
        TheProbe().create = [&](CInstance* self) {
            if (mover == nullptr) mover = self;
        };
        std::vector<std::pair<double, double>> at;
        int frames = 0;
        TheProbe().step = [&](CInstance* self, int) {
            if (self != mover) return;
            at.emplace_back(VarReal(self, "x"), VarReal(self, "y"));
            if (++frames == 4) c.give(self);
            if (frames == 6) Game_RequestEnd();
        };
        ASSERT_EQ(game.Run(), 0);
        ASSERT_EQ(at.size(), 6u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(at[size_t(i)], std::make_pair(20.0, 20.0)) << "frame " << i;
        EXPECT_DOUBLE_EQ(at[4].first, 20 + c.dx);
        EXPECT_DOUBLE_EQ(at[4].second, 20 + c.dy);
    }
}

// Two 8 x 8 sprites overlap on one layer; writing a smaller depth into the one underneath moves
// it to a layer of that depth, drawn after the instances layer (the layers draw from the
// greatest depth to the smallest), so it comes on top.
TEST_F(AppWiringTest, DepthWriteMovesAnInstanceOverAnother)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60,
                   R"({"index": 0, "name": "sprRed", "frames": [3]}, {"index": 1, "name": "sprBlue", "frames": [4]})",
                   R"({"index": 0, "name": "oRed", "sprite": 0, "events": [{"event": "Create"}]},
                      {"index": 1, "name": "oBlue", "sprite": 1, "events": [{"event": "Create"}]},
                      {"index": 2, "name": "oProbe", "events": [{"event": "Step", "number": 1}]})",
                   R"({"object": "oRed", "x": 10, "y": 10, "layer": "Instances"},
                      {"object": "oBlue", "x": 12, "y": 12, "layer": "Instances"},
                      {"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})"),
          {{"knl_Object_oRed_Create_0", Event(ProbeCreate)},
           {"knl_Object_oBlue_Create_0", Event(ProbeCreate)},
           {"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    std::vector<CInstance*> made;
    TheProbe().create = [&](CInstance* self) { made.push_back(self); };
    constexpr uint32_t k_red = 0xFF0000FFu, k_blue = 0xFFFF0000u;
    uint32_t before = 0, after = 0, under_colour = 0;
    TheProbe().step = [&](CInstance* self, int frame) {
        // Begin step of frame 3 sees the drawing of frame 2.
        if (frame == 3) {
            before = AppSurfacePixel(14, 14);
            ASSERT_TRUE(before == k_red || before == k_blue) << std::hex << before;
            CInstance* under = before == k_red ? made[1] : made[0];
            under_colour = before == k_red ? k_blue : k_red;
            SetVar(under, "depth", 50);
        }
        if (frame == 6) {
            after = AppSurfacePixel(14, 14);
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(before, after);
    EXPECT_EQ(after, under_colour);
}

// Two assets layers whose 8 x 8 sprites overlap, over an opaque background at the greatest
// depth: the smaller depth is drawn last, on top, and the background behind both, whatever
// order the room data lists the layers in.
TEST_F(AppWiringTest, LayersDrawFromTheGreatestDepthToTheSmallest)
{
    const std::string near_layer =
        R"({"name": "Near", "type": "assets", "depth": -10, "sprites": [{"sprite": "sprRed", "x": 10, "y": 10}]})";
    const std::string far_layer =
        R"({"name": "Far", "type": "assets", "depth": 10, "sprites": [{"sprite": "sprBlue", "x": 14, "y": 14}]})";
    const std::string instances_layer = R"({"name": "Instances", "type": "instances", "depth": 0})";
    const std::string background = R"({"name": "Background", "type": "background", "depth": 1000, "colour": 4278190080})";
    const std::vector<std::string> listings = {
        near_layer + ", " + far_layer + ", " + instances_layer + ", " + background,
        background + ", " + instances_layer + ", " + far_layer + ", " + near_layer,
    };
    constexpr uint32_t k_red = 0xFF0000FFu, k_blue = 0xFFFF0000u, k_black = 0xFF000000u;
    for (const std::string& layers : listings) {
        SCOPED_TRACE(layers);
        TheProbe() = Probe{};
        const std::string manifest = R"({"game": {"name": "layered", "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {
    "pages": [{"width": 8, "height": 8, "encoding": "png", "colour": [255, 0, 0, 255]},
              {"width": 8, "height": 8, "encoding": "png", "colour": [0, 0, 255, 255]}],
    "entries": [[0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0], [0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 1]]
  },
  "sprites": [{"index": 0, "name": "sprRed", "frames": [0]}, {"index": 1, "name": "sprBlue", "frames": [1]}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]}],
  "rooms": [{"index": 0, "name": "rmLayered", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [)" + layers + "]}]}";
        FixtureGame game;
        Build(game, manifest, {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
        uint32_t overlap = 0, far_only = 0, near_only = 0, outside = 0;
        TheProbe().step = [&](CInstance*, int frame) {
            // Begin step of frame 3 sees the drawing of frame 2.
            if (frame != 3) return;
            overlap = AppSurfacePixel(15, 15);
            far_only = AppSurfacePixel(20, 20);
            near_only = AppSurfacePixel(11, 11);
            outside = AppSurfacePixel(40, 40);
            Game_RequestEnd();
        };
        ASSERT_EQ(game.Run(), 0);
        EXPECT_EQ(overlap, k_red) << std::hex << overlap;
        EXPECT_EQ(far_only, k_blue) << std::hex << far_only;
        EXPECT_EQ(near_only, k_red) << std::hex << near_only;
        EXPECT_EQ(outside, k_black) << std::hex << outside;
    }
}

// One oProbe with a 32-wide box (origin 0) at (40, 20), stepped by ProbeStep.
std::string BoxProbeAt40()
{
    return FixtureManifest(60, R"({"index": 0, "name": "sprBox", "frames": [0]})",
                           R"({"index": 0, "name": "oProbe", "sprite": 0, "events": [{"event": "Step", "number": 1}]})",
                           R"({"object": "oProbe", "x": 40, "y": 20, "layer": "Instances"})");
}

TEST_F(AppWiringTest, BoundingBoxReadRightAfterAMirroringScaleIsTheMirroredBox)
{
    FixtureGame game;
    Build(game, BoxProbeAt40(), {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    double left = 0, right = 0, mirrored_left = 0, mirrored_right = 0;
    TheProbe().step = [&](CInstance* self, int) {
        left = VarReal(self, "bbox_left");
        right = VarReal(self, "bbox_right");
        SetVar(self, "image_xscale", -1);
        mirrored_left = VarReal(self, "bbox_left");
        mirrored_right = VarReal(self, "bbox_right");
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    // Origin 0 of a 32-wide box: 40..72 unmirrored, reflected about x = 40.
    EXPECT_EQ(left, 40);
    EXPECT_EQ(right, 72);
    EXPECT_NE(mirrored_left, left);
    EXPECT_EQ(mirrored_left, 2 * 40 - right);
    EXPECT_EQ(mirrored_right, 2 * 40 - left);
}

// The straight read of a box edge that compiled card code makes is the built-in's read: on a box
// gone stale by a move or a scale it is worked out first (the box of the new place or scale, not
// the old one), and a read of the built-in after it gives the same edges.
TEST_F(AppWiringTest, TheStraightBoxEdgeReadIsTheBuiltInsRead)
{
    FixtureGame game;
    Build(game, BoxProbeAt40(), {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    struct Edges {
        double straight[4], builtin[4];
    };
    std::vector<Edges> seen;
    const char* const names[4] = {"bbox_left", "bbox_top", "bbox_right", "bbox_bottom"};
    const auto read = [&](CInstance* self) {
        Edges e{};
        for (int i = 0; i < 4; ++i) e.straight[i] = BuiltinVar_BoxEdge(self, i);
        for (int i = 0; i < 4; ++i) e.builtin[i] = VarReal(self, names[i]);
        seen.push_back(e);
    };
    TheProbe().step = [&](CInstance* self, int) {
        read(self);
        SetVar(self, "x", 53);
        read(self);
        SetVar(self, "image_xscale", -2);
        read(self);
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(seen.size(), 3u);
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE(k);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[k].straight[i], seen[k].builtin[i]) << names[i];
    }
    // Each read saw the box of its own place and scale.
    EXPECT_EQ(seen[0].straight[0], 40);
    EXPECT_EQ(seen[1].straight[0], seen[0].straight[0] + 13);
    EXPECT_NE(seen[2].straight[0], seen[1].straight[0]);
}

}  // namespace

namespace {

using namespace app_test;
using AppWiringTest = ProbeTest;

RValue& foo_script(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

// A rectangle drawn by the Draw event moves 10 pixels a step; once draw events are switched
// off the application surface keeps the last picture drawn.
TEST_F(AppWiringTest, DrawEventsOffLeaveTheApplicationSurfaceUndrawn)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60, k_BoxSprite,
                   R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}, {"event": "Draw"}]})",
                   R"({"object": "oProbe", "x": 0, "y": 10, "layer": "Instances"})"),
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}, {"knl_Object_oProbe_Draw_0", Event(ProbeOther)}});
    TheProbe().other = [](CInstance* self) {
        Call("draw_set_colour", self, {Real(0x0000FF)});
        Call("draw_rectangle", self, {Real(self->m_x), Real(self->m_y), Real(self->m_x + 7), Real(self->m_y + 7), Real(0)});
    };
    // The Draw event of frame n draws at x = 10n; the begin step of frame n sees the picture
    // of frame n - 1, so the rectangle drawn last lies at the x the instance has on entry.
    std::map<int, uint32_t> at_x;
    uint32_t first_rectangle = 0;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame >= 2) at_x[frame] = AppSurfacePixel(int32_t(self->m_x) + 2, 12);
        if (frame == 2) Call("draw_enable_drawevent", self, {Real(0)});
        if (frame == 4) {
            first_rectangle = AppSurfacePixel(12, 12);
            Game_RequestEnd();
        }
        SetVar(self, "x", self->m_x + 10);
    };
    ASSERT_EQ(game.Run(), 0);
    constexpr uint32_t k_red = 0xFF0000FFu, k_black = 0xFF000000u;
    EXPECT_EQ(at_x[2], k_red);
    // Frames 2 and 3 drew nothing: frame 4 sees no rectangle at x = 30 and the one of frame 1
    // still at x = 10.
    EXPECT_EQ(at_x[3], k_black);
    EXPECT_EQ(at_x[4], k_black);
    EXPECT_EQ(first_rectangle, k_red);
}

TEST_F(AppWiringTest, DisplayTimingSettingsReachTheFrameLoop)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60, k_BoxSprite, R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]})",
                   R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})"),
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    FrameTimingMethod method{};
    int32_t margin = -1;
    TheProbe().step = [&](CInstance* self, int) {
        Call("display_set_timing_method", self, {Real(0)});
        Call("display_set_sleep_margin", self, {Real(3)});
        method = Frame_Timing().timing_method;
        margin = Timing_GetSleepMargin();
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(method, FrameTimingMethod::Sleep);
    EXPECT_EQ(margin, 3);
    Timing_SetSleepMargin(10);
}

TEST_F(AppWiringTest, MethodTextNamesItsFunction)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60, k_BoxSprite, R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]})",
                   R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})", R"({"index": 0, "name": "foo"})"),
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}, {"knl_Script_foo", Script(foo_script)}});
    std::string text;
    TheProbe().step = [&](CInstance* self, int) {
        RValue undefined{};
        value_from_undefined(&undefined);
        // The script's function id: the scripts' ids start at 100000.
        RValue m = Call("method", self, {undefined, Real(100000)});
        RValue s = Call("string", self, {m});
        text = TextOf(s);
        free_value(&s);
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(text, "function foo");
}

// game_end(3) ends the process with 3; the console files get the lines their console prints.
TEST_F(AppWiringTest, GameEndCodeIsTheExitCodeAndTheConsoleFilesHoldTheirLines)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60, k_BoxSprite, R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]})",
                   R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})"),
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame != 2) return;
        Call("game_end", self, {Real(3)});
        Call("room_goto", self, {Real(0)});
    };
    const std::string output = game.Scratch("out.txt"), debug = game.Scratch("debug.txt");
    EXPECT_EQ(game.Run({"-noerrors", "-output", output, "-debugoutput", debug}), 3);
    EXPECT_NE(ReadFile(output).find("###game_end###3\n"), std::string::npos) << ReadFile(output);
    EXPECT_NE(ReadFile(debug).find("Unable to change room when exiting the game\n"), std::string::npos);
}

}  // namespace
