// The board room of the game as it ships (see board_room.h).
#include "tests/game/board_room.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"

using knl::Value;

namespace board_room {

std::unique_ptr<scenario::Scenario> Board(const Setup& setup)
{
    scenario::Options o =
        setup.manifest_text.empty() ? cards_fixture::Game() : cards_fixture::BuiltGame(setup.manifest_text);
    o.display_width = setup.display_width;
    o.display_height = setup.display_height;
    o.pixels = setup.pixels;
    o.update_references = std::getenv("KILNARY_UPDATE_GOLDENS") != nullptr;
    o.rows.insert(o.rows.end(), setup.rows.begin(), setup.rows.end());
    for (const auto& [name, contents] : setup.files) o.files[name] = contents;
    auto s = std::make_unique<scenario::Scenario>(o);
    if (!s->started()) {
        ADD_FAILURE() << s->error();
        return nullptr;
    }
    s->step(1);
    // Every name the game's code calls resolves at start-up (a misspelt one is named here).
    for (const std::string& line : s->debug_log())
        EXPECT_EQ(line.find("knl: no function called"), std::string::npos) << line;
    for (const auto& [name, value] : setup.globals) EXPECT_TRUE(s->set_global(name, value).ok) << name;
    Call(*s, "game_init");
    GoTo(*s, setup.room);
    if (!s->running() || s->global("room").value.to_int() != setup.room) {
        std::string log;
        for (const std::string& line : s->debug_log()) log += line + "\n";
        for (const std::string& line : s->log()) log += line + "\n";
        ADD_FAILURE() << "the game did not reach room " << setup.room << "; log:\n" << log;
        return nullptr;
    }
    return s;
}

void GoTo(scenario::Scenario& s, int room, int frames)
{
    // The board is entered through a room transition, as the front end enters it; this one
    // carries a saved game, so the room lays out no starting pack. It goes once the board is
    // there, as a finished transition does.
    // The transition waits in the room (the screen clear) while the frames run, so that the room's
    // first frames see what they see under a real fade (a lost run's marker among them); then it
    // goes, and play resumes as when a fade ends.
    Value transition;
    if (room == knl_asset::room::Main) {
        transition = Call(s, "instance_create_layer",
                          {Value(0), Value(0), Value("Instances"), Value(knl_asset::object::oRoomTransition)});
        Set(s, "oRoomTransition", "loadSave", true);
        ArriveBy(s, transition, room, frames + 1);
    }
    Call(s, "room_goto", {Value(room)});
    s.step(frames);
    if (transition.is_undefined()) return;
    if (Call(s, "instance_exists", {transition}).truthy()) Call(s, "instance_destroy", {transition});
    EXPECT_TRUE(s.set_global("playerPaused", false).ok);
}

void ArriveBy(scenario::Scenario& s, const Value& transition, int room, int frames)
{
    const double t = transition.real();
    EXPECT_TRUE(s.set_var(t, "target", Value(room)).ok);
    EXPECT_TRUE(s.set_var(t, "leading", s.var(t, "IN").value).ok);
    EXPECT_TRUE(s.set_var(t, "percent", Value(0)).ok);
    EXPECT_TRUE(s.set_var(t, "loadTimer", Value(frames)).ok);
}

Value Call(scenario::Scenario& s, const std::string& name, const std::vector<Value>& args)
{
    const scenario::Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

double Number(scenario::Scenario& s, const std::string& object, const std::string& name)
{
    const scenario::Answer a = s.var(object, name);
    EXPECT_TRUE(a.ok) << object << "." << name << ": " << a.error;
    return a.value.real();
}

void Set(scenario::Scenario& s, const std::string& object, const std::string& name, const Value& v)
{
    EXPECT_TRUE(s.set_var(object, name, v).ok) << object << "." << name;
}

double ViewX(scenario::Scenario& s) { return Call(s, "camera_get_view_x", {Call(s, "view_get_camera", {Value(0)})}).real(); }
double ViewY(scenario::Scenario& s) { return Call(s, "camera_get_view_y", {Call(s, "view_get_camera", {Value(0)})}).real(); }

std::unique_ptr<scenario::Scenario> SmallBoard(bool pixels, double& centre_x, double& centre_y)
{
    Setup setup;
    setup.pixels = pixels;
    setup.display_width = 640;
    setup.display_height = 360;
    std::unique_ptr<scenario::Scenario> s = Board(setup);
    if (!s) return s;
    centre_x = ViewX(*s) + Number(*s, "oCamera", "view_width") * 0.5;
    centre_y = ViewY(*s) + Number(*s, "oCamera", "view_height") * 0.5;
    return s;
}

GuiMap Measure(scenario::Scenario& s)
{
    const auto at = [&](int wx, int wy, double& gx, double& gy) {
        s.mouse_move(wx, wy);
        s.step(1);
        gx = Call(s, "device_mouse_x_to_gui", {Value(0)}).real();
        gy = Call(s, "device_mouse_y_to_gui", {Value(0)}).real();
    };
    double x0, y0, x1, y1;
    at(0, 0, x0, y0);
    at(400, 400, x1, y1);
    return {x0, y0, (x1 - x0) / 400, (y1 - y0) / 400};
}

void PointerAt(scenario::Scenario& s, const GuiMap& m, double gx, double gy)
{
    s.mouse_move(int((gx - m.x0) / m.sx + 0.5), int((gy - m.y0) / m.sy + 0.5));
}

} // namespace board_room
