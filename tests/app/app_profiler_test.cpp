// The profiler in the running game: a datapack-built game started with "-profiledump FILE 0"
// through App_Install and the real start-up runs 120 frames and ends; the dump written when the
// main loop ends counts them and times the game step and the step events.
#include <gtest/gtest.h>

#include <string>

#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppProfilerTest = ProbeTest;

constexpr const char* k_objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]})";
constexpr const char* k_instances = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})";

TEST_F(AppProfilerTest, ProfileDumpCountsTheFramesAndTimesTheSteps)
{
    FixtureGame game;
    Build(game, FixtureManifest(1000, "", k_objects, k_instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    TheProbe().step = [](CInstance*, int frame) {
        if (frame == 120) Game_RequestEnd();
    };
    const std::string dump = game.Scratch("profile.txt");
    ASSERT_EQ(game.Run({"-noerrors", "-profiledump", dump, "0"}), 0);
    ASSERT_EQ(TheProbe().frame, 120);
    const std::string text = ReadFile(dump);
    EXPECT_EQ(text.rfind(game.path() + " (", 0), 0u) << text;
    EXPECT_NE(text.find("Frame Count:                   120\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n[DoAStep] "), std::string::npos) << text;
    EXPECT_NE(text.find("\n[HandleStep] "), std::string::npos) << text;
    EXPECT_NE(text.find("\n[DrawRoom] "), std::string::npos) << text;
}

}  // namespace
