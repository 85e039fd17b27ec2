// Calls that must refuse, through the real start-up: instance_destroy whose target names a
// struct (self inside methods and callbacks) or the global object raises "not an instance" and
// destroys nothing, and sprite_merge of a sprite into itself is refused, with the game-data
// refusal first for a sprite of the game's data and its own message for a copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/qj_object.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppRefusalsTest = ProbeTest;

constexpr const char* k_objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]},
    {"index": 1, "name": "oThing", "sprite": 0})";
constexpr const char* k_instances = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
    {"object": "oThing", "x": 20, "y": 20, "layer": "Instances"})";

TEST_F(AppRefusalsTest, DestroyingAStructOrTheGlobalObjectIsRefused)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, k_BoxSprite, k_objects, k_instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    struct Case {
        const char* what;
        int self;  // 0 a struct, 1 the global object
        std::vector<double> args;
        std::string error;
    };
    std::vector<Case> cases = {
        {"no arguments, struct self", 0, {}, ""},
        {"-1, struct self", 0, {-1}, ""},
        {"-1 without events, struct self", 0, {-1, 0}, ""},
        {"no arguments, global self", 1, {}, ""},
        {"global", 0, {-5}, ""},
    };
    double things_after = -1, probe_alive = -1;
    TheProbe().step = [&](CInstance* probe, int frame) {
        if (frame != 1) return;
        RValue holder{};
        RValue_NewStruct(&holder);
        AddToGlobalContainer(holder.obj);
        for (Case& c : cases) {
            CInstance* self = c.self == 0 ? reinterpret_cast<CInstance*>(holder.obj) : reinterpret_cast<CInstance*>(g_GlobalObject);
            std::vector<RValue> args;
            for (double d : c.args) args.push_back(Real(d));
            c.error = ErrorOf([&] { Call("instance_destroy", self, args); });
        }
        GC_UnregisterObject(holder.obj);
        free_value(&holder);
        things_after = CallReal("instance_number", probe, {Real(1)});
        probe_alive = CallReal("instance_number", probe, {Real(0)});
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.error, "not an instance");
    }
    EXPECT_EQ(things_after, 1);
    EXPECT_EQ(probe_alive, 1);
}

TEST_F(AppRefusalsTest, ASpriteIsNotMergedIntoItself)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, k_BoxSprite, k_objects, k_instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    std::string game_data_error, copy_error, other_error = "not run";
    double frames_of_data = -1, frames_of_copy = -1, frames_after_merge = -1;
    TheProbe().step = [&](CInstance* probe, int frame) {
        if (frame != 1) return;
        game_data_error = ErrorOf([&] { Call("sprite_merge", probe, {Real(0), Real(0)}); });
        frames_of_data = CallReal("sprite_get_number", probe, {Real(0)});
        RValue copy = Call("sprite_duplicate", probe, {Real(0)});
        copy_error = ErrorOf([&] { Call("sprite_merge", probe, {copy, copy}); });
        frames_of_copy = CallReal("sprite_get_number", probe, {copy});
        // Another sprite's frames still go in.
        other_error = ErrorOf([&] { Call("sprite_merge", probe, {copy, Real(0)}); });
        frames_after_merge = CallReal("sprite_get_number", probe, {copy});
        free_value(&copy);
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(game_data_error,
              "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
    EXPECT_EQ(frames_of_data, 3);
    EXPECT_EQ(copy_error, "sprite_merge() cannot merge a sprite into itself");
    EXPECT_EQ(frames_of_copy, 3);
    EXPECT_EQ(other_error, "");
    EXPECT_EQ(frames_after_merge, 6);
}

}  // namespace
