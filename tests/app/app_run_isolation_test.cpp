// A program that runs games one after another through the runner's entry (as the tests do)
// gets each run started as a fresh process would be: whatever the run before left behind (its
// exit code, what its options switched for the whole process, the collision tree's modes, a
// rollback session) is gone. A datapack-built room through the real start-up, run twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/object_services.h"
#include "engine/object/collision_tree.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;

using AppRunIsolationTest = ProbeTest;

constexpr const char* k_objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]},
    {"index": 1, "name": "oBox", "sprite": 0})";
constexpr const char* k_instances = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
    {"object": "oBox", "x": 20, "y": 20, "layer": "Instances"})";

// What the second run sees in its first step.
struct Seen {
    int steps = 0;
    bool collector_on = false;
    bool headless = true;
    bool all_instances = true;
};

TEST_F(AppRunIsolationTest, EachRunStartsAsAFreshProcessWhateverTheRunBeforeLeft)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, k_BoxSprite, k_objects, k_instances),
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    struct Case {
        const char* name;
        std::vector<std::string> first_args;  // after "kilnary"; "GAME" stands for the fixture's file
        bool query_all_instances;             // the first run asks a collision query of all instances
        bool first_fails;                     // the first run ends with a non-zero exit code
    } cases[] = {
        // -headless stops the collector and marks the process as windowless.
        {"a headless run", {"-noerrors", "-headless", "-game", "GAME"}, false, false},
        // A query over every instance (-3) puts every instance in the collision tree from then on.
        {"an all-instances query", {"-noerrors", "-game", "GAME"}, true, false},
        // A run that could not start ends with exit code 1.
        {"a run that failed", {"-noerrors", "-game", "/nonexistent/kilnary/game.win"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"kilnary"};
        for (const std::string& a : c.first_args) args.push_back(a == "GAME" ? game.path() : a);
        TheProbe() = Probe{};
        TheProbe().step = [&](CInstance* self, int) {
            if (c.query_all_instances) CallBuiltin(self, "collision_rectangle", {18, 18, 22, 22, -3, 0, 0});
            Game_RequestEnd();
        };
        game.Install();
        const int first = Runner_RunPasses(args);
        if (c.first_fails) EXPECT_NE(first, 0);
        else EXPECT_EQ(first, 0);

        Seen seen;
        TheProbe() = Probe{};
        TheProbe().step = [&](CInstance*, int) {
            ++seen.steps;
            seen.collector_on = GC().enabled;
            seen.headless = g_Headless;
            seen.all_instances = CollisionTree_AllInstances();
            Game_RequestEnd();
        };
        game.Install();
        EXPECT_EQ(Runner_RunPasses({"kilnary", "-noerrors", "-game", game.path()}), 0);
        EXPECT_EQ(seen.steps, 1);
        EXPECT_TRUE(seen.collector_on);
        EXPECT_FALSE(seen.headless);
        EXPECT_FALSE(seen.all_instances);
    }
}

}  // namespace
