// The graphics state a game starts from: preparation saves it, and every start of the game (a
// game_restart too) goes back to it and saves it again, so render states a game changed do not
// carry into its next start, and the saved states do not pile up. Through the real start-up.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/render_state.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppGameRestartStateTest = ProbeTest;

TEST_F(AppGameRestartStateTest, EachStartGoesBackToThePreparedGraphicsState)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60, "", R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]})",
                          R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})"),
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    std::vector<double> ztest, blend;
    std::vector<int> depth;
    TheProbe().step = [&](CInstance* self, int frame) {
        ztest.push_back(CallReal("gpu_get_ztestenable", self));
        blend.push_back(CallReal("gpu_get_blendenable", self));
        depth.push_back(gfx::RenderStates().StackDepth());
        if (frame < 3) {
            // Changed by the game, then the game starts again.
            RValue v = Call("gpu_set_ztestenable", self, {Real(1)});
            free_value(&v);
            v = Call("gpu_set_blendenable", self, {Real(0)});
            free_value(&v);
            v = Call("game_restart", self);
            free_value(&v);
        } else {
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(ztest.size(), 3u);
    EXPECT_EQ(ztest, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(blend, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(depth, (std::vector<int>{1, 1, 1}));
}

}  // namespace
