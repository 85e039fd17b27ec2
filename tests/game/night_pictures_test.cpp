// The night's pictures in the game as it ships: each event's step, once its message is fully
// shown, shows its own picture standing on the bottom edge of the screen, where the player sees
// it whole: the screen holds the picture's own pixels wherever the picture is opaque.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/end_of_day_fixture.h"
#include "tests/game/surface_pixels.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
using namespace night_fixture;
namespace object = knl_asset::object;

struct Case {
    const char* step;
    const char* flag;  // the night's decision that brings the step
    Value value;
    const char* picture;  // the sprite the step shows, by its name in the data file
};

// Follows the night until the step's message and picture are fully shown; false when it never is.
// The frames before are not drawn, but the last few, so that the screen is the game's own.
bool ShownInFull(Scenario& s, const Value& night, const std::string& step)
{
    s.set_drawing(false);
    for (int i = 0; i < 3000; ++i) {
        if (!Call(s, "instance_exists", {night}).truthy()) return false;
        if (V(s, night, "step").text() == step && V(s, night, "councilAlpha").real() == 1) {
            s.set_drawing(true);
            s.step(3);
            return V(s, night, "step").text() == step && V(s, night, "councilAlpha").real() == 1;
        }
        s.step(1);
    }
    return false;
}

TEST(NightPictures, EachEventShowsItsOwnPictureStandingOnTheBottomOfTheScreen)
{
    board_room::Setup setup;
    setup.pixels = true;
    Night n = night_fixture::Board(setup);
    ASSERT_TRUE(n);
    Scenario& s = *n;
    SetG(s, "currentDay", Value(6));
    const Case cases[] = {
        {"council", nullptr, Value(0), "sEndOfDayPicture"},
        {"full", "lunarPhase", Value("full"), "sEndOfDayFullMoon"},
        {"new", "lunarPhase", Value("new"), "sEndOfDayNewMoon"},
        {"phoenix tamer", "phoenixTamerTime", Value(true), "sEndOfDayPhoenixTamer"},
        {"trader", "traderTime", Value(true), "sEndOfDayTrader"},
        {"warlord", "warlord", Value(true), "sEndOfDayWarlord"},
        {"infection", "infection", Value(true), "sEndOfDayInfection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const Value night = Call(s, "instance_create_layer", {Value(0), Value(0), Value("Instances"), Value(object::oEndOfDay)});
        for (const char* event : {"lunarPhase"}) SetV(s, night, event, Value("noone"));
        for (const char* event : {"deliverMessage", "judgeTime", "phoenixTamerTime", "traderTime", "ancientWaypoint",
                                  "summonKing", "lighthouse", "faerieDestroy", "faerieFriendly", "warlord", "infection"})
            SetV(s, night, event, Value(false));
        SetV(s, night, "corpseID", Value(-1));
        if (c.flag) SetV(s, night, c.flag, c.value);
        ASSERT_TRUE(ShownInFull(s, night, c.step));
        const int picture = Call(s, "asset_get_index", {Value(c.picture)}).to_int();
        ASSERT_GE(picture, 0);
        const scenario::Image screen = s.frame_screenshot();
        ASSERT_FALSE(screen.empty()) << s.error();

        // The picture alone, at its origin on a surface of its size, and where it
        // lands on the screen: its origin on the bottom centre of the GUI, which the window shows
        // one to one.
        const int w = Call(s, "sprite_get_width", {Value(picture)}).to_int();
        const int h = Call(s, "sprite_get_height", {Value(picture)}).to_int();
        const int ox = Call(s, "sprite_get_xoffset", {Value(picture)}).to_int();
        const int oy = Call(s, "sprite_get_yoffset", {Value(picture)}).to_int();
        const surface_pixels::Pixels alone = surface_pixels::DrawOnSurface(s, w, h, "picture.bin", [&] {
            Call(s, "draw_sprite_ext", {Value(picture), Value(0), Value(ox), Value(oy), Value(1), Value(1), Value(0),
                                        Value(knl::c_white), Value(1)});
        });
        const int left = int(V(s, night, "windowCenterX").real()) - ox;
        const int top = int(V(s, night, "windowCenterY").real() * 2) - oy;
        EXPECT_EQ(top + h, screen.height) << "the picture stands on the bottom edge";
        // The message's banner and text may lie over the picture (the crises set theirs low).
        const double text_y = V(s, night, "textY").real();
        int core = 0, differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if ((alone(x, y) >> 24) != 0xFF || std::abs(top + y - text_y) < 84) continue;
                ++core;
                const scenario::Rgba on = screen.at(left + x, top + y);
                const uint32_t a = alone(x, y);
                if (std::abs(int(on.r) - int(a & 0xFF)) > 3 || std::abs(int(on.g) - int((a >> 8) & 0xFF)) > 3 ||
                    std::abs(int(on.b) - int((a >> 16) & 0xFF)) > 3)
                    ++differing;
            }
        EXPECT_GT(core, 20000) << "a picture seen, not an icon";
        EXPECT_LE(differing, core / 100);

        Call(s, "instance_destroy", {night});
        for (const char* hold : {"playerPaused", "devHideHUD"}) SetG(s, hold, Value(false));
        SetG(s, "daySpeed", Value(1));
        s.step(2);
    }
}

} // namespace
