// The debug area in the running game, through App_Install and the real start-up of datapack-built
// games: "-profiledump FILE 0" writes the dump when the main loop ends, counting the frames and
// timing the game step and the step events; a runtime error names the event it came from.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/errors.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppDebugTest = ProbeTest;

constexpr const char* k_objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]})";
constexpr const char* k_instances = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})";
constexpr const char* k_instances_of_fail = R"({"object": "oFail", "x": 0, "y": 0, "layer": "Instances"})";

TEST_F(AppDebugTest, ProfileDumpCountsTheFramesAndTimesTheSteps)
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

// A user event's error heading names it as "Other Event: User Defined 2".
TEST_F(AppDebugTest, RuntimeErrorNamesTheEvent)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60, "",
                          R"({"index": 0, "name": "oFail", "events": [{"event": "Step", "number": 0},
                                                                        {"event": "Other", "number": 12}]})",
                          k_instances_of_fail),
          {{"knl_Object_oFail_Step_0", Event(ProbeStep)}, {"knl_Object_oFail_Other_12", Event(ProbeOther)}});
    TheProbe().step = [](CInstance* self, int frame) {
        if (frame == 1) CallBuiltin(self, "event_user", {2});
        else Game_RequestEnd();
    };
    TheProbe().other = [](CInstance*) { RaiseError("user event failed"); };
    const std::string output = game.Scratch("out.txt");
    EXPECT_EQ(game.Run({"-noerrors", "-output", output}), 1);
    const std::string log = ReadFile(output);
    EXPECT_NE(log.find("of Other Event: User Defined 2\nfor object oFail:\n\n\nuser event failed\n"), std::string::npos)
        << log;
}

}  // namespace
