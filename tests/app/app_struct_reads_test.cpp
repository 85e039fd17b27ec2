// Reading a struct's members by name leaves the struct as it was: built-ins that look up
// optional members (the play parameters of audio_play_sound_ext) do not add the names they
// did not find, so the script's own view of the struct (its names and count) is unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using builtintest::Val;
using AppStructReads = ProbeTest;

struct Seen {
    bool ran = false;
    double count_before = -1, count_after = -1;
    std::vector<std::string> names_after;
    double other_count = -1;
};
Seen g_seen;

TEST_F(AppStructReads, LookingUpAbsentMembersAddsNoNames)
{
    std::string manifest = FixtureManifest(60, "",
                                           R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]})",
                                           R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})");
    FixtureGame game;
    Build(game, manifest, {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    g_seen = Seen{};
    TheProbe().step = [](CInstance* self, int frame) {
        if (frame != 1) return;
        auto call = [&](const char* name, std::vector<Val> args) { return CallBuiltin(self, name, std::move(args)); };
        // Another struct gives the play parameters' names their variable ids, so a look-up
        // that created what it did not find would have something to create.
        Val other = call("json_parse", {R"({"priority": 1, "gain": 0.5, "pitch": 2, "loop": true, "offset": 0})"});
        Val params = call("json_parse", {R"({"sound": 99})"});
        g_seen.count_before = call("variable_struct_names_count", {params}).Num();
        call("audio_play_sound_ext", {params});
        g_seen.count_after = call("variable_struct_names_count", {params}).Num();
        Val names = call("variable_struct_get_names", {params});
        for (int32_t i = 0; i < names.Length(); ++i)
            g_seen.names_after.push_back(TextOf(names.v.arr->m_items[i]));
        g_seen.other_count = call("variable_struct_names_count", {other}).Num();
        g_seen.ran = true;
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run({"-noerrors", "-noaudio"}), 0);
    ASSERT_TRUE(g_seen.ran);
    EXPECT_EQ(g_seen.count_before, 1);
    EXPECT_EQ(g_seen.count_after, 1);
    EXPECT_EQ(g_seen.names_after, std::vector<std::string>{"sound"});
    EXPECT_EQ(g_seen.other_count, 5);
}

}  // namespace
