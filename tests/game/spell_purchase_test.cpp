// A spell bought at the button bar the player's way, in kilnary as it ships, on the long run's day
// 21: its potions carried with the pointer to the Spells button. The window fits the display, so
// at 1280 x 720 the GUI layer (1080 high) is stretched over a window smaller than itself and at
// 1920 x 1080 it is shown one to one; the carried stack must meet the button at both.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "knl_assets.h"
#include "tests/game/scenario_player.h"
#include "tests/game/screen_walk.h"

namespace {

using scenario_player::Player;
using namespace screen_walk;
namespace object = knl_asset::object;

TEST(SpellPurchase, PotionsCarriedToTheSpellsButtonOpenTheChoiceAtEitherWindowSize)
{
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        auto game = Start(width, height, scenario_player::CommittedFiles("victory_run/chapter10"));
        ASSERT_TRUE(game->started()) << game->error();
        Player p(*game);
        ToTheTitle(p);
        ToTheSlots(p);
        p.press(knl::vk_enter);
        IntoTheBoard(p);
        p.s().step(30);
        ASSERT_EQ(p.call("window_get_width").real(), width);
        ASSERT_EQ(p.call("display_get_gui_height").real(), 1080);
        ASSERT_EQ(p.count(object::oSpellChoice), 0);

        int dragged = 0;
        std::string why;
        EXPECT_TRUE(BuyASpell(p, &dragged, &why)) << why;
        // Two of the three potions the price asks lie in a stack of their own that a press takes.
        EXPECT_GE(dragged, 2) << "the Spells button did not take the carried potions";
    }
}

}  // namespace
