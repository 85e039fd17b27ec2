// A spell bought at the button bar the player's way, in kilnary as it ships, on the long run's day
// 21: its potions carried with the pointer to the Spells button. The window fits the display, so
// at 1280 x 720 the GUI layer (1080 high) is stretched over a window smaller than itself and at
// 1920 x 1080 it is shown one to one; the carried stack must meet the button at both.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "knl_assets.h"
#include "tests/game/scenario_player.h"
#include "tests/game/screen_checks.h"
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
        ContinueTheFirstSlot(p);
        if (HasFatalFailure()) return;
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

// The texts drawn in the next frame.
std::vector<std::string> TextsOfTheNextFrame(Player& p)
{
    screen_checks::TextRecorder recorder(p.s());
    p.s().set_drawing(true);
    p.s().step(1);
    std::vector<std::string> out;
    for (const screen_checks::DrawnText& t : recorder.texts()) out.push_back(t.text);
    p.s().set_drawing(false);
    return out;
}

bool AnyHas(const std::vector<std::string>& texts, const std::string& words)
{
    for (const std::string& t : texts)
        if (t.find(words) != std::string::npos) return true;
    return false;
}

// The spell choice takes the window alone at 1280 x 720: from its first drawn frame it shows one
// tooltip, its first card's, and neither the Spells button's (the pointer rests on the button
// the potions went to) nor the spellbook's tutorial box, opened by the first look into the book,
// which would lie over the choice's title and middle card; once a spell is learnt the tutorial
// box shows again.
TEST(SpellPurchase, TheChoiceShowsOnlyItsCardsTooltipAndTheTutorialBoxWaits)
{
    auto game = Start(1280, 720, scenario_player::CommittedFiles("victory_run/chapter10"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ContinueTheFirstSlot(p);
    if (HasFatalFailure()) return;
    // The spellbook opened with its key, a row pointed at and the list scrolled, and closed: its
    // tutorial box stays.
    p.press(knl::vk_tab);
    ASSERT_TRUE(p.until([&] { return p.var("oSpellbook", "spellbookOpen").truthy(); }, 20)) << "Tab opened no spellbook";
    p.s().step(40);
    p.gui_point(p.num("oSpellbook", "x") + 100, p.num("oSpellbook", "row1YDefault") + 60);
    p.s().step(30);
    for (int i = 0; i < 4; ++i) {
        p.s().wheel(-1);
        p.s().step(1);
    }
    p.s().step(40);
    Park(p);
    p.press(knl::vk_tab);
    p.s().step(40);
    ASSERT_EQ(p.count(object::oTextBoxTutorial), 1) << "the first look into the spellbook brought no tutorial box";
    const std::string lesson = "spellbook keeps every spell";
    ASSERT_TRUE(AnyHas(TextsOfTheNextFrame(p), lesson));

    int dragged = 0;
    std::string why;
    ASSERT_TRUE(BuyASpell(p, &dragged, &why)) << why;
    ASSERT_EQ(p.count(object::oTextBoxTutorial), 1) << "buying the spell closed the tutorial box";
    const std::string button_words = "Bring Potion cards here";
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame) + " of the choice");
        const std::vector<std::string> texts = TextsOfTheNextFrame(p);
        EXPECT_FALSE(AnyHas(texts, button_words)) << "the Spells button's tooltip shows over the choice";
        EXPECT_FALSE(AnyHas(texts, lesson)) << "the tutorial box shows over the choice";
    }
    EXPECT_TRUE(AnyHas(TextsOfTheNextFrame(p), "Spell Creates")) << "the first card's tooltip does not show";

    // The first card learnt: Enter asks, Yes answers. The screen's closing runs in its drawing.
    p.s().set_drawing(true);
    p.s().step(60);
    p.press(knl::vk_enter);
    p.s().step(20);
    p.press(knl::vk_left);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return p.count(object::oSpellChoice) == 0; }, 300)) << "no spell was learnt";
    p.s().step(10);
    EXPECT_TRUE(AnyHas(TextsOfTheNextFrame(p), lesson)) << "the tutorial box did not come back";
}

}  // namespace
