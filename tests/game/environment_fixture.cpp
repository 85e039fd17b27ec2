// Helpers of the environment tests (see environment_fixture.h).
#include "tests/game/environment_fixture.h"

#include <gtest/gtest.h>

#include "knl_assets.h"

using knl::Value;

namespace environment_fixture {

namespace {
void Still(CInstance*, CInstance*) {}
} // namespace

Value MakeDecoration(scenario::Scenario& s, int object, double x, double y)
{
    return board_room::Call(s, "instance_create_layer", {Value(x), Value(y), Value("Environment"), Value(object)});
}

void RebuildList(scenario::Scenario& s)
{
    EXPECT_TRUE(s.set_var("oEnvironmentDrawManager", "envs", knl::Array({})).ok);
}

void ClearMists(scenario::Scenario& s)
{
    board_room::Call(s, "instance_destroy", {Value(knl_asset::object::oEnvironmentMist)});
}

Centre ViewCentre(scenario::Scenario& s)
{
    return {board_room::ViewX(s) + board_room::Number(s, "oCamera", "view_width") * 0.5,
            board_room::ViewY(s) + board_room::Number(s, "oCamera", "view_height") * 0.5};
}

board_room::Setup HeldCamera(int room)
{
    board_room::Setup setup;
    setup.room = room;
    setup.rows = {{"knl_Object_oCamera_Step_0", reinterpret_cast<KnlFunction>(&Still)},
                  {"knl_Object_oPlayableSpace_Step_0", reinterpret_cast<KnlFunction>(&Still)}};
    return setup;
}

} // namespace environment_fixture
