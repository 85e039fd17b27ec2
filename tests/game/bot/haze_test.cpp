// The player bot's carries past a city's haze, on a kept board with a void nest laid on it by the
// game's own create_card (which gives the nest its haze).
#include <gtest/gtest.h>

#include <string>

#include "knl_assets.h"
#include "tests/game/bot/haze.h"
#include "tests/game/bot/loaded_board.h"
#include "tests/game/scenario_player.h"

namespace {

using namespace scenario_player;
namespace object = knl_asset::object;

class BotHaze : public bot::LoadedBoardTest {
protected:
    // Seed 16's cut board of day 125 (the chaos witch and the herald) with a void nest made in the
    // open middle of the board, between them; its haze's box in *left, *top, *right, *bottom.
    Player& WithANest(double* left, double* top, double* right, double* bottom)
    {
        Player& p = Load("bot/boards/seed16_day125_herald", 105);
        if (HasFatalFailure()) return p;
        [&] {
            MakeAt(p, "cVoidNest", 3000, 3000);
            ASSERT_EQ(p.count(object::oHaze), 1);
            const double h = p.call("instance_find", {knl::Value(double(object::oHaze)), knl::Value(0.0)}).real();
            *left = p.var(h, "bbox_left").real(), *top = p.var(h, "bbox_top").real();
            *right = p.var(h, "bbox_right").real(), *bottom = p.var(h, "bbox_bottom").real();
        }();
        return p;
    }
    // A card of `key` made with the game's own create_card at (x, y), the view brought over it, and
    // let land; its id.
    double MakeAt(Player& p, const std::string& key, double x, double y)
    {
        const size_t before = p.cards_of(key).size();
        p.into_view(x, y);
        p.call("create_card", {knl::Value(key), knl::Value(x), knl::Value(y), knl::Value(false)});
        p.s().step(30);
        const std::vector<Card> now = p.cards_of(key);
        EXPECT_EQ(now.size(), before + 1);
        return now.empty() ? -1 : now.back().id;
    }
};

// A mana carried straight at the fireball's blueprint on the haze's far side stops at the haze's
// edge and comes down there (seed 2's chef: the blueprint lay below the void nest's haze from day
// 140, the mana piles across it, and no fireball was made for ten days with sixteen mana, six
// spell pages and sixty reagents in store, the herald waiting for three more). Carried around the
// haze, held by one of its corners, it comes down on the blueprint. (A carry that meets the haze
// at a slant may slip by its corner; one square on stops.)
TEST_F(BotHaze, AManaIsCarriedAroundTheHazeOntoTheBlueprintBeyondIt)
{
    double left = 0, top = 0, right = 0, bottom = 0;
    Player& p = WithANest(&left, &top, &right, &bottom);
    if (HasFatalFailure()) return;
    // The bot's own grip (Bot's set-up).
    p.careful_grip();
    p.measure_each_card();
    const double mid_y = (top + bottom) * 0.5;
    const double bp = MakeAt(p, "cFireballBlueprint", right + 250, mid_y);
    const double mana = MakeAt(p, "cMana", left - 250, mid_y);
    if (HasFailure()) return;
    ASSERT_FALSE(bot::haze::ClearWay(p, mana, p.card(bp).x, p.card(bp).y));
    // Straight, it stops short.
    p.into_view((p.card(mana).x + p.card(bp).x) * 0.5, (p.card(mana).y + p.card(bp).y) * 0.5);
    EXPECT_FALSE(p.stack_onto(mana, bp)) << "the haze no longer stops a straight carry";
    EXPECT_NE(p.card(mana).top, p.card(bp).top);
    EXPECT_LT(p.card(mana).x, left) << "the mana went through the haze";
    // Around it, it comes down on the blueprint.
    EXPECT_TRUE(bot::haze::StackOnto(p, mana, bp));
    EXPECT_EQ(p.card(mana).top, p.card(bp).top) << Describe(p.cards());
}

} // namespace
