// The collision tree belongs to the current room: a room made while another runs (room_add), or
// deleted while another runs (a stored room freed), leaves the current room's instances where
// the collision queries find them. A datapack-built room through the real start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/reference.h"
#include "engine/object/room_commands.h"
#include "engine/runner/room.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppRoomCollisionTreeTest = ProbeTest;

constexpr const char* k_objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]},
    {"index": 1, "name": "oBox", "sprite": 0})";
// The box's 32 x 32 frame, origin (16, 8), covers (4, 12) to (35, 43).
constexpr const char* k_instances = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
    {"object": "oBox", "x": 20, "y": 20, "layer": "Instances"})";

// Whether collision_rectangle (a query the collision tree answers) over every instance finds
// the box around (20, 20).
bool box_found(CInstance* self)
{
    RValue hit =
        Call("collision_rectangle", self, {Real(18), Real(18), Real(22), Real(22), Real(-3), Real(0), Real(0)});
    const bool found = hit.Is(RValueKind::Ref) && Ref_Index(hit.v64) >= 100000;
    free_value(&hit);
    return found;
}

TEST_F(AppRoomCollisionTreeTest, RoomsMadeOrDeletedAsideLeaveTheCurrentRoomsTreeAlone)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, k_BoxSprite, k_objects, k_instances),
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    std::vector<std::string> seen;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame != 1) return;
        seen.push_back(std::string("at first: ") + (box_found(self) ? "found" : "missed"));
        RValue added = Call("room_add", self);
        free_value(&added);
        seen.push_back(std::string("after room_add: ") + (box_found(self) ? "found" : "missed"));
        // No built-in frees a room that is not current; the engine does (a stored room when
        // its game ends or a saved game loads), and that must not empty the running room's tree.
        delete new CRoom();
        seen.push_back(std::string("after a room aside was deleted: ") + (box_found(self) ? "found" : "missed"));
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"at first: found", "after room_add: found",
                                              "after a room aside was deleted: found"}));
}

}  // namespace
