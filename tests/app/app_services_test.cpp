// Whole-app checks of the services the built-ins reach through the app: handle_parse of live
// references, event_perform_async through the async queue, the debug_event dumps, gc_collect
// while the collector is disabled, with over instances changed into an object this step, and
// the error display (its heading, the end of the game, the exit code).
#include <gtest/gtest.h>

#include "tests/app/app_fixture.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/object/room_commands.h"
#include "engine/script/knl/knl.h"
#include "engine/script/with_iterator.h"

namespace {

using namespace app_test;

const char k_probe_object[] = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]})";
const char k_probe_instance[] = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})";

class AppServicesTest : public ProbeTest {
protected:
    // The probe with a step event and an asynchronous (Other 62) event.
    void BuildAsyncProbe(FixtureGame& game)
    {
        Build(game,
              FixtureManifest(60, k_BoxSprite,
                              R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1},
                                 {"event": "Other", "number": 62}]})",
                              k_probe_instance),
              {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}, {"knl_Object_oProbe_Other_62", Event(ProbeOther)}});
    }
};

TEST_F(AppServicesTest, HandleParseAcceptsLiveReferencesOnly)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, k_BoxSprite, k_probe_object, k_probe_instance), {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    struct Parse {
        std::string text;
        bool valid;
    };
    std::vector<Parse> cases;
    std::vector<bool> parsed;
    TheProbe().step = [&](CInstance* self, int) {
        const int map = int(CallReal("ds_map_create", self));
        cases = {
            {"ref instance " + std::to_string(self->m_id), true},
            {"ref instance " + std::to_string(self->m_id + 1000), false},
            {"ref sprite 0", true},
            {"ref sprite 9", false},
            {"ref object 0", true},
            {"ref room 0", true},
            {"ref room 3", false},
            {"ref ds_map " + std::to_string(map), true},
            {"ref ds_map " + std::to_string(map + 1000), false},
        };
        for (const Parse& c : cases) {
            RValue v = Call("handle_parse", self, {Text(c.text.c_str())});
            parsed.push_back(v.Is(RValueKind::Ref));
            free_value(&v);
        }
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(parsed.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(parsed[i], cases[i].valid);
    }
}

TEST_F(AppServicesTest, EventPerformAsyncIsDeliveredInALaterStepWithItsMap)
{
    FixtureGame game;
    BuildAsyncProbe(game);
    std::vector<std::pair<int, double>> delivered;  // (step, async_load)
    int step = 0;
    TheProbe().other = [&](CInstance* self) { delivered.emplace_back(step, VarReal(self, "async_load")); };
    TheProbe().step = [&](CInstance* self, int frame) {
        step = frame;
        if (frame == 1) Call("event_perform_async", self, {Real(62), Real(5)});
        if (frame == 3) Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    // Queued in the begin step of frame 1, delivered in the asynchronous stage of that frame's
    // update, once, with async_load naming the map.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], (std::pair<int, double>{1, 5.0}));
}

// Game code reads async_load as the engine's one map index, through the global object as well
// as through the instance: -1 (a ds_map reference) outside an async event, the event's map
// inside it, and -1 again afterwards. event_data, the other such map index, is -1 throughout.
knl::Var g_async_load{"async_load"};
knl::Var g_event_data{"event_data"};

struct AsyncLoadRead {
    std::string where;
    bool ref;
    double index;
};

AsyncLoadRead ReadAsyncLoad(CInstance* self, const char* where, bool through_global)
{
    RValue result{};
    knl::Frame f("knl_Object_oProbe_Step_1", self, self, &result, 0, nullptr);
    const knl::Value v = through_global ? knl::Value(knl::global[g_async_load]) : knl::Value(f[g_async_load]);
    const knl::Value data = through_global ? knl::Value(knl::global[g_event_data]) : knl::Value(f[g_event_data]);
    EXPECT_TRUE(data.is_ref()) << where;
    EXPECT_EQ(data.is_undefined() ? -99.0 : data.real(), -1.0) << where;
    return {std::string(where) + (through_global ? " via global" : " via self"), v.is_ref(),
            v.is_undefined() ? -99.0 : v.real()};
}

TEST_F(AppServicesTest, AsyncLoadIsMinusOneOutsideAsyncEventsWhicheverTargetNamesIt)
{
    FixtureGame game;
    BuildAsyncProbe(game);
    std::vector<AsyncLoadRead> reads;
    int map = -1;
    TheProbe().other = [&](CInstance* self) {
        for (bool g : {false, true}) reads.push_back(ReadAsyncLoad(self, "inside", g));
    };
    TheProbe().step = [&](CInstance* self, int frame) {
        for (bool g : {false, true}) reads.push_back(ReadAsyncLoad(self, frame == 1 ? "before" : "after", g));
        if (frame == 1) {
            map = int(CallReal("ds_map_create", self));
            Call("event_perform_async", self, {Real(62), Real(map)});
        }
        if (frame == 2) Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_GE(map, 0);
    ASSERT_EQ(reads.size(), 6u);
    for (size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(reads[i].where);
        EXPECT_TRUE(reads[i].ref);
        EXPECT_EQ(reads[i].index, reads[i].where.rfind("inside", 0) == 0 ? double(map) : -1.0);
    }
}

TEST_F(AppServicesTest, DebugEventReportsInstancesResourcesAndMemory)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, k_BoxSprite, k_probe_object, std::string(k_probe_instance) + "," + k_probe_instance),
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    double sprites = -1, rooms = -1, instances = -1, memory = -1;
    TheProbe().step = [&](CInstance* self, int) {
        Call("debug_event", self, {Text("DumpInstances")});
        RValue counts = Call("debug_event", self, {Text("ResourceCounts"), Real(1)});
        RValue used = Call("debug_event", self, {Text("GetUsedMem")});
        auto member = [](const RValue& s, const char* name) {
            EXPECT_TRUE(s.Is(RValueKind::Object));
            const RValue* v = s.Is(RValueKind::Object) ? s.obj->FindMemberByName(name) : nullptr;
            return v != nullptr ? RValue_ToReal(v) : -1.0;
        };
        sprites = member(counts, "spriteCount");
        rooms = member(counts, "roomCount");
        instances = member(counts, "instanceCount");
        memory = member(used, "usedMem");
        free_value(&counts);
        free_value(&used);
        Game_RequestEnd();
    };
    const std::string debug = game.Scratch("debug.txt");
    ASSERT_EQ(game.Run({"-noerrors", "-debugoutput", debug}), 0);
    EXPECT_EQ(sprites, 1);
    EXPECT_EQ(rooms, 1);
    EXPECT_EQ(instances, 2);
    EXPECT_GT(memory, 0);
    const std::string log = ReadFile(debug);
    EXPECT_NE(log.find("Instance 0 of type oProbe\nInstance 1 of type oProbe\n"), std::string::npos) << log;
}

TEST_F(AppServicesTest, GcCollectCollectsWhileTheCollectorIsDisabled)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, k_BoxSprite, k_probe_object, k_probe_instance), {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    std::vector<double> alive;
    TheProbe().step = [&](CInstance* self, int frame) {
        // The weak reference is held by the instance, where the collector sees it.
        RValue id;
        value_from_ref(&id, k_RefInstance, self->m_id);
        if (frame == 1) {
            Call("gc_enable", self, {Real(0)});
            RValue s{};
            RValue_NewStruct(&s);
            Call("variable_instance_set", self, {id, Text("weak"), Call("weak_ref_create", self, {s})});
        } else {
            alive.push_back(CallReal("weak_ref_alive", self, {Call("variable_instance_get", self, {id, Text("weak")})}));
        }
        if (frame == 3) Call("gc_collect", self);
        if (frame == 6) Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    // Disabled, nothing is collected until gc_collect asks: the struct nobody holds lives
    // until the step after the request.
    ASSERT_EQ(alive.size(), 5u);
    EXPECT_EQ(alive[0], 1);
    EXPECT_EQ(alive[1], 1);
    EXPECT_EQ(alive.back(), 0);
}

// An instance changed into oTarget this step is visited by with (oTarget) before its object
// lists are relinked.
TEST_F(AppServicesTest, WithVisitsInstancesChangedIntoTheObjectThisStep)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60, k_BoxSprite,
                          R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]},
                             {"index": 1, "name": "oTarget"}, {"index": 2, "name": "oOther"})",
                          R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
                             {"object": "oOther", "x": 5, "y": 0, "layer": "Instances"})"),
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    std::vector<float> visited_x;
    TheProbe().step = [&](CInstance* self, int) {
        RValue other_object = Real(2);
        WithIterator it{};
        CInstance *s = self, *o = self;
        // Change the oOther instance into oTarget, then walk oTarget in the same step.
        if (WithIterator_Begin(&it, &s, &o, &other_object) > 0) {
            do {
                Call("instance_change", s, {Real(1), Real(0)});
            } while (WithIterator_Next(&it, &s));
        }
        WithIterator_End(&it, &s, &o);
        RValue target = Real(1);
        if (WithIterator_Begin(&it, &s, &o, &target) > 0) {
            do {
                visited_x.push_back(s->m_x);
            } while (WithIterator_Next(&it, &s));
        }
        WithIterator_End(&it, &s, &o);
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(visited_x, (std::vector<float>{5}));
}

// An uncaught runtime error: the report names the event and object, the game ends after the
// frame with exit code 1, and a runtime error caught first does not silence it.
TEST_F(AppServicesTest, RuntimeErrorIsReportedWithItsHeadingAndEndsTheGame)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60, k_BoxSprite,
                          R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]},
                             {"index": 1, "name": "oFail", "events": [{"event": "Step", "number": 0}]})",
                          R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
                             {"object": "oFail", "x": 0, "y": 0, "layer": "Instances"})"),
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}, {"knl_Object_oFail_Step_0", Event(ProbeOther)}});
    int last_frame = 0;
    bool caught = false;
    TheProbe().step = [&](CInstance*, int frame) { last_frame = frame; };
    TheProbe().other = [&](CInstance*) {
        if (last_frame == 1) {
            try {
                RaiseError("caught one");
            } catch (const QJKNLException&) {
                caught = true;
            }
        }
        if (last_frame == 2) RaiseError("boom %d", 7);
    };
    const std::string output = game.Scratch("out.txt");
    EXPECT_EQ(game.Run({"-noerrors", "-output", output}), 1);
    EXPECT_TRUE(caught);
    EXPECT_EQ(last_frame, 2);
    const std::string log = ReadFile(output);
    EXPECT_NE(log.find("ERROR in\naction number 1\nof  Step Event0\nfor object oFail:\n\n\nboom 7\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("caught one"), std::string::npos) << log;
}

// The display's abort path (an error shown before scripts can catch it, or the player's
// Abort) ends the game after the frame, in order.
TEST_F(AppServicesTest, AnAbortingErrorEndsTheGameInOrder)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, k_BoxSprite, k_probe_object, k_probe_instance), {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    int last_frame = 0;
    TheProbe().step = [&](CInstance*, int frame) {
        last_frame = frame;
        if (frame == 2) Error_Show("aborting now", true);
    };
    const std::string output = game.Scratch("out.txt");
    EXPECT_EQ(game.Run({"-noerrors", "-output", output}), 0);
    EXPECT_EQ(last_frame, 2);
    EXPECT_NE(ReadFile(output).find("ERROR!!! :: aborting now"), std::string::npos);
}

}  // namespace
