// Card rules at their edges, played in kilnary's own game from boards a player saved: the slot is
// loaded from the title, and the cards are carried with the pointer. The boards are made from the
// recorded run to victory's save area of its fortieth chapter (every tutorial seen), with the
// cards each test needs in place of that board's (see saved_board.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/saved_board.h"
#include "tests/game/scenario_player.h"

namespace {

using knl::Value;
using namespace scenario_player;
using saved_board::SavedCard;
namespace object = knl_asset::object;

const char* const k_folder = "victory_run/chapter40";
// Where that chapter's witch lies; the tests' cards lie around her.
constexpr double k_witch_x = 3942, k_witch_y = 3094;

std::string num(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The board with the witch and the cards given, loaded from the title at the start of a day.
std::unique_ptr<scenario::Scenario> LoadedBoard(const std::vector<SavedCard>& cards,
                                                std::map<std::string, std::string> state = {})
{
    state["dayTimer"] = "0";
    auto game = Boot(105, saved_board::SaveAreaWith(k_folder, {"cWitch"}, cards, state));
    game->set_drawing(false);
    return game;
}

double Only(Player& p, const std::string& key)
{
    const std::vector<Card> cards = p.cards_of(key);
    EXPECT_EQ(cards.size(), 1u) << key << "\n" << Describe(p.cards());
    return cards.empty() ? -1 : cards[0].id;
}

// ---- a quest fulfilled in the frame its time runs out ----

// The council's building quest beside an alchemist's blueprint and two crystals; the witch builds
// the alchemist. Answers how much quest time was left in the frame before the alchemist came, and
// whether a fate pack came with it.
struct QuestEnd {
    double time_left_before = -1;
    bool quest_gone = false;
    int fate_packs = 0;
};

QuestEnd BuildForTheQuest(double quest_time)
{
    QuestEnd end;
    auto game = LoadedBoard({
        {"cCouncilQuest4", k_witch_x - 400, k_witch_y, {{"questTimer", num(quest_time)}, {"questTimerStart", num(quest_time)}}},
        {"cAlchemistBlueprint", k_witch_x + 350, k_witch_y, {}},
        {"cCrystal", k_witch_x + 350, k_witch_y + 350, {}},
        {"cCrystal", k_witch_x, k_witch_y + 350, {}},
    });
    EXPECT_TRUE(game->started()) << game->error();
    if (!game->started()) return end;
    Player p(*game);
    LoadTheFirstSlot(p);
    if (::testing::Test::HasFatalFailure()) return end;
    const double quest = Only(p, "cCouncilQuest4"), blueprint = Only(p, "cAlchemistBlueprint");
    for (const Card& c : p.cards_of("cCrystal")) EXPECT_TRUE(p.stack_onto(c.id, blueprint)) << Describe(p.cards());
    EXPECT_TRUE(p.stack_onto(Only(p, "cWitch"), blueprint)) << Describe(p.cards());
    double left = -1;
    const bool built = p.until([&] {
        if (p.count_of("cAlchemist") > 0) return true;
        left = p.exists(quest) ? p.var(quest, "questTimer").real() : -1;
        return false;
    }, 3000);
    EXPECT_TRUE(built) << "no alchemist\n" << Describe(p.cards());
    end.time_left_before = left;
    end.quest_gone = !p.exists(quest);
    end.fate_packs = p.count_of("cCardPackFate");
    return end;
}

TEST(QuestTime, AQuestFulfilledAsItsTimeRunsOutStillPays)
{
    // With time to spare the quest pays its fate pack when the building is made.
    const QuestEnd spare = BuildForTheQuest(100000);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(spare.quest_gone);
    EXPECT_EQ(spare.fate_packs, 1);
    ASSERT_GT(spare.time_left_before, 0);
    // The same play with the quest's time running out exactly then: the quest is at 0 in the
    // frame before the building comes, and fails in the frame that fulfils it.
    const QuestEnd last = BuildForTheQuest(100000 - spare.time_left_before);
    if (HasFatalFailure()) return;
    EXPECT_EQ(last.time_left_before, 0) << "the quest's time did not run out with the building";
    EXPECT_TRUE(last.quest_gone);
    EXPECT_EQ(last.fate_packs, 1) << "the quest fulfilled as its time ran out paid nothing";
}

// ---- a card made leaping at the card it is put on ----

// create_card given a card to put the new one on, with a leap: the new card is put on that card's
// stack at once and leaps onto it. It comes down on the stack it joined, never on itself, and
// stays there.
TEST(LeapingCards, ACardLeapingAtItsOwnTargetLandsOnTheStackNotOnItself)
{
    auto game = LoadedBoard({{"cCrystal", k_witch_x + 350, k_witch_y, {}}});
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    const double below = Only(p, "cCrystal");
    const Card target = p.card(below);
    const scenario::Answer made =
        game->call("create_card", {Value("cCrystal"), Value(target.x), Value(target.y - 300), Value(true), Value(true),
                                   Value(true), Value(below), Value(false)});
    ASSERT_TRUE(made.ok) << made.error;
    double leaper = -1;
    for (const Card& c : p.cards_of("cCrystal"))
        if (c.id != below) leaper = c.id;
    ASSERT_GE(leaper, 0);
    ASSERT_TRUE(p.until([&] { return p.card(leaper).state != "jump"; }, 120)) << "the leap never came down";
    game->step(120);
    const Card landed = p.card(leaper);
    EXPECT_EQ(landed.state, "stacked");
    EXPECT_EQ(p.var(leaper, "cardBelow").real(), below) << "the leaper names itself as the card below";
    EXPECT_EQ(landed.top, p.card(below).top) << "one stack";
    EXPECT_NEAR(landed.y, target.y + 41, 2) << "the leaper lies on its card, not sliding away";
    EXPECT_NEAR(landed.x, target.x, 2);
}

// ---- an ancient empire that is new to the board ----

// An ancient empire angered before the save (its friendship 0) is as angry after the load: its
// anger is no news, so it does not call off the quests that lie on the board, as it did once
// when it turned hostile.
TEST(AncientEmpire, ALoadedAngryEmpireDoesNotCallOffItsQuestsAgain)
{
    auto game = LoadedBoard({{"cAncientEmpire", k_witch_x + 700, k_witch_y - 300, {{"friendship", "0"}}},
                             {"cAncientQuest0", k_witch_x - 350, k_witch_y, {{"questTimer", "5000"}, {"questTimerStart", "5000"}}}},
                            {{"previousAncientQuest", "2"}});
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    const double empire = Only(p, "cAncientEmpire");
    game->step(30);
    EXPECT_EQ(p.var(empire, "friendshipState").text(), "Hostile");
    EXPECT_EQ(p.count_of("cAncientQuest0"), 1) << "the loaded empire called off its quest";
    EXPECT_EQ(p.global("previousAncientQuest").real(), 2) << "the quests to come were called off";
}

// ---- a trade slot that hands out a part of a card ----

// A trade slot whose amount has a fractional part hands out its whole part: a player who pays for
// two and a half mana gets two.
TEST(TradeSlotAmounts, AFractionalAmountHandsOutItsWholePart)
{
    std::vector<SavedCard> cards = {{"cTradeHubSlot",
                                     k_witch_x + 400,
                                     k_witch_y,
                                     {{"tradeSlotKey", "\"cMana\""}, {"tradeSlotAmount", "2.5"}, {"tradeSlotValue", "3"},
                                      {"tradeSlotValueMultiplier", "1"}}}};
    // A pile of three stardrops, saved as it lay.
    for (int d = 0; d < 3; ++d)
        cards.push_back({"cStardrop", k_witch_x - 300, k_witch_y + 400 + 41 * d,
                         d == 0 ? std::map<std::string, std::string>{}
                                : std::map<std::string, std::string>{{"state", "\"stacked\""},
                                                                     {"depth", std::to_string(-d)},
                                                                     {"savedCardBelowKey", "\"cStardrop\""}}});
    auto game = LoadedBoard(cards);
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    double pile = -1;
    for (const Card& c : p.cards_of("cStardrop"))
        if (c.state == "placed") pile = c.id;
    ASSERT_GE(pile, 0) << Describe(p.cards());
    for (const Card& c : p.cards_of("cStardrop")) ASSERT_EQ(c.top, p.card(pile).top) << "one pile\n" << Describe(p.cards());
    // The pile is taken by its bottom card and comes down a little below the slot, so that the
    // pointer lets go on the slot.
    const Card at = p.card(Only(p, "cTradeHubSlot"));
    ASSERT_TRUE(p.into_view(at.x, at.y));
    p.careful_grip();
    p.carry_to(pile, at.x, at.y + 40);
    game->step(60);
    EXPECT_EQ(p.count_of("cStardrop"), 0) << "the price was paid\n" << Describe(p.cards());
    EXPECT_EQ(p.count_of("cMana"), 2) << Describe(p.cards());
}

// ---- a celestial link destroyed in its slot ----

// A slot of the village with no building in it; -1 when there is none.
double FreeSlot(Player& p, double village)
{
    for (int i = 0; i < p.count(object::oVillageSlot); ++i) {
        const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        if (p.var(s, "originVillage").real() == village && p.var(s, "slottedBuildingID").real() == -1) return s;
    }
    return -1;
}

// A celestial link in a village slot is the village's link; banished from the slot (Shift and the
// sell verb, with the banishment wonder's power), it is the village's link no more.
TEST(CelestialLinkSlots, ALinkDestroyedInItsSlotLeavesTheVillageUnlinked)
{
    auto game = Boot(105, saved_board::SaveAreaWith(k_folder, {"cWitch"},
                                                    {{"cForestVillage", k_witch_x + 500, k_witch_y - 200, {}},
                                                     {"cCelestialLink", k_witch_x - 300, k_witch_y + 350, {}}},
                                                    {{"dayTimer", "0"}, {"wonderBanishment", "true"}}));
    ASSERT_TRUE(game->started()) << game->error();
    game->set_drawing(false);
    Player p(*game);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    const double village = Only(p, "cForestVillage"), link = Only(p, "cCelestialLink");
    ASSERT_TRUE(p.until([&] { return FreeSlot(p, village) >= 0; }, 120)) << "the village has no slots";
    const double slot = FreeSlot(p, village);
    p.carry_to(link, p.var(slot, "x").real(), p.var(slot, "y").real());
    game->step(30);
    ASSERT_EQ(p.var(link, "buildingSlotID").real(), slot) << "the link is not in the slot";
    EXPECT_EQ(p.var(village, "villageCelestialLinkID").real(), link);

    const Card c = p.card(link);
    p.board_point(c.x, c.y);
    game->step(5);
    game->key_down(knl::vk_shift);
    game->step(2);
    p.press(knl::vk_backspace);
    game->key_up(knl::vk_shift);
    game->step(5);
    ASSERT_FALSE(p.exists(link)) << "the link was not banished";
    EXPECT_EQ(p.var(village, "villageCelestialLinkID").real(), -1) << "the village still counts the banished link";
    const Value links = p.var("oGame", "celestial_link_id_list");
    EXPECT_EQ(p.call("ds_list_find_index", {links, Value(link)}).real(), -1);
}

// ---- a tall pile against the board's bottom wall ----

// The recorded run's day 109 (the alchemist's blueprint the spellbook's first row), booted without
// drawing.
std::unique_ptr<scenario::Scenario> BootDay109()
{
    auto game = Boot(105, CommittedFiles("victory_run/chapter75"));
    if (game->started()) game->set_drawing(false);
    return game;
}

// The run loaded from the title, then the alchemist's blueprint taken out of the spellbook the
// given number of times, each with the pointer from the book's first row (Tab opens and closes the
// book); they come down in one pile.
void LoadAndTakeAlchemistBlueprints(Player& p, int count)
{
    LoadTheFirstSlot(p);
    if (::testing::Test::HasFatalFailure()) return;
    scenario::Scenario& game = p.s();
    for (int n = 0; n < count; ++n) {
        p.press(knl::vk_tab);
        ASSERT_TRUE(p.until([&] {
            return p.var("oSpellbook", "spellbookOpen").truthy() && p.num("oSpellbook", "x") == p.num("oSpellbook", "xFinal");
        }, 120));
        game.step(5);
        // The alchemist's blueprint is the book's first row on this board.
        ASSERT_EQ(p.call("ds_list_find_value", {p.var("oSpellbook", "sortedBlueprintKeys"), Value(0)}).text(),
                  "cAlchemistBlueprint");
        const double gx = p.num("oSpellbook", "scroller_x") + p.num("oSpellbook", "x") + p.num("oSpellbook", "selectX");
        const double gy = p.num("oSpellbook", "scroller_y") + p.num("oSpellbook", "row1Y");
        p.gui_point(gx, gy);
        game.step(3);
        p.gui_click(gx, gy);
        game.step(3);
        p.press(knl::vk_tab);
        game.step(30);
    }
}

// Eight of the alchemist's blueprints taken out of the spellbook (they come down in one pile) and
// sold at once at the Sell button: forty stardrops gather in a pile of thirty by the bottom wall,
// and one of ten. A pile taller than the board below it is moved up from the wall like any pile
// that reaches it: its cards lie one under the other and none in the wall (held there, frame
// after frame, they made every frame take a fifth of a second).
TEST(TallPiles, ThirtyStardropsFromASaleLieSpreadAboveTheBottomWall)
{
    auto game = BootDay109();
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadAndTakeAlchemistBlueprints(p, 8);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cAlchemistBlueprint"), 8);
    double pile = -1;
    for (const Card& c : p.cards_of("cAlchemistBlueprint"))
        if (c.state == "placed") pile = c.id;
    ASSERT_GE(pile, 0) << Describe(p.cards());
    const int stardrops = p.count_of("cStardrop");
    double bx = 0, by = 0;
    ASSERT_TRUE(p.bar_button("Sell", &bx, &by));
    p.careful_grip();
    p.drag_to_gui(pile, bx, by);
    game->step(120);
    ASSERT_EQ(p.count_of("cAlchemistBlueprint"), 0) << "the pile was not sold\n" << Describe(p.cards());
    ASSERT_GE(p.count_of("cStardrop"), stardrops + 30);
    // The piles settle.
    game->step(300);

    for (const Card& c : p.cards_of("cStardrop")) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(p.call("collision_point", {Value(c.x), Value(c.y), Value(object::oWall), Value(true), Value(true)}).real(), -4)
            << "a stardrop lies in a wall";
        if (c.state != "stacked") continue;
        // Each card shows its strip below the card it lies on, so that a press can take it.
        const double below = p.var(c.id, "cardBelow").real();
        EXPECT_GT(c.y - p.card(below).y, 0.5 * p.var(c.id, "cardStackY").real()) << "it lies on the card below it";
    }
}

// Six of the alchemist's blueprints taken out of the spellbook (one pile) and sold at once, in
// each of the game's two ways: the pile carried onto the Sell button, and the sell verb
// (Backspace) with the pointer on the pile. Thirty stardrops come of it, one full pile. Every
// card the sale leaves on the board can be taken by the pointer again, each stardrop by the part
// that shows of it (cards held in a wall, on top of one another, could not be).
class SalesOfSixBlueprints : public ::testing::TestWithParam<bool> {};

TEST_P(SalesOfSixBlueprints, LeaveEveryStardropWhereThePointerCanTakeIt)
{
    const bool at_the_button = GetParam();
    auto game = BootDay109();
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadAndTakeAlchemistBlueprints(p, 6);
    if (HasFatalFailure()) return;
    const std::vector<Card> blueprints = p.cards_of("cAlchemistBlueprint");
    ASSERT_EQ(blueprints.size(), 6u);
    for (const Card& c : blueprints) ASSERT_EQ(c.top, blueprints[0].top) << "one pile\n" << Describe(p.cards());
    const int stardrops = p.count_of("cStardrop");
    p.careful_grip();
    if (at_the_button) {
        double bx = 0, by = 0;
        ASSERT_TRUE(p.bar_button("Sell", &bx, &by));
        double pile = -1;
        for (const Card& c : blueprints)
            if (c.state == "placed") pile = c.id;
        p.drag_to_gui(pile, bx, by);
    } else {
        Card top = p.card(blueprints[0].top);
        ASSERT_TRUE(p.into_view(top.x, top.y));
        top = p.card(top.id);
        p.board_point(top.x, top.y);
        game->step(5);
        p.press(knl::vk_backspace);
    }
    game->step(120);
    ASSERT_EQ(p.count_of("cAlchemistBlueprint"), 0) << "the pile was not sold\n" << Describe(p.cards());
    ASSERT_GE(p.count_of("cStardrop"), stardrops + 30);
    // The piles settle.
    game->step(300);
    for (const Card& c : p.cards_of("cStardrop")) EXPECT_TRUE(p.grippable(c.id)) << c.id << " cannot be taken\n" << Describe(p.cards());
}

INSTANTIATE_TEST_SUITE_P(TallPiles, SalesOfSixBlueprints, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "AtTheSellButton" : "WithTheSellVerb"; });

// ---- a card drawn over another ----

// A crystal lying over part of another crystal of another stack (both stacks locked, so that
// nothing pushes them apart) is drawn over it; a press where both lie takes the crystal that shows
// there, though the card under it comes first in the board's order.
TEST(DrawnOver, APressTakesTheCardDrawnOnTop)
{
    // (The load makes the cards in the reverse of the file's order.)
    auto game = LoadedBoard({
        {"cCrystal", k_witch_x - 400, k_witch_y - 400, {{"locked", "true"}}},
        {"cCrystal", k_witch_x - 400, k_witch_y - 359,
         {{"state", "\"stacked\""}, {"depth", "-1"}, {"savedCardBelowKey", "\"cCrystal\""}}},
        {"cCrystal", k_witch_x - 390, k_witch_y - 240, {{"locked", "true"}}},
    });
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    double under = -1, over = -1;
    for (const Card& c : p.cards_of("cCrystal")) {
        if (c.state == "stacked") over = c.id;
        else if (c.y > k_witch_y - 300) under = c.id;
    }
    ASSERT_GE(under, 0);
    ASSERT_GE(over, 0);
    ASSERT_LT(under, over) << "the card under comes first in the board's order";
    const Card a = p.card(under), b = p.card(over);
    // A point of the upper card that the other card lies under as well.
    const double px = (a.x + b.x) * 0.5, py = (b.y + p.var(under, "bbox_top").real()) * 0.5 + 20;
    ASSERT_EQ(p.call("collision_point", {Value(px), Value(py), Value(under), Value(true), Value(false)}).real(), under);
    ASSERT_EQ(p.call("collision_point", {Value(px), Value(py), Value(over), Value(true), Value(false)}).real(), over);
    ASSERT_TRUE(p.into_view(px, py));
    p.board_point(px, py);
    game->step(3);
    game->mouse_button(1, true);
    game->step(3);
    EXPECT_EQ(p.global("grabbedCardID").real(), over) << "the press took the card under the one drawn there";
    game->mouse_button(1, false);
    game->step(5);
}

// ---- a witch laid between a quest and a crystal ----

// A player drops the witch beside a council quest and a crystal beside the witch: both land on the
// quest's stack, the witch between the quest and the crystal, where only the strip along her top
// shows. That strip is her name band with her name written on it, for the witch whose picture is
// a whole card (the chaos witch of the saved run) as for the witch drawn with her card-table face
// (the celestial witch, whose strip the quest's face showed through), so she does not seem to
// vanish.
class WitchBetweenCards : public ::testing::TestWithParam<const char*> {};

TEST_P(WitchBetweenCards, ShowsHerNameInTheStripThatShows)
{
    const std::string witch_name = GetParam();
    auto game = LoadedBoard({{"cCouncilQuest3", k_witch_x - 400, k_witch_y, {{"questTimer", "20000"}, {"questTimerStart", "20000"}}},
                             {"cCrystal", k_witch_x + 400, k_witch_y, {}}},
                            {{"currentWitch", "\"" + witch_name + "\""}});
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    const double quest = Only(p, "cCouncilQuest3"), witch = Only(p, "cWitch"), crystal = Only(p, "cCrystal");
    // Each let go beside the card before it, half over it.
    const Card q = p.card(quest);
    p.carry_to(witch, q.x + 60, q.y + 30);
    game->step(20);
    p.carry_to(crystal, q.x - 50, q.y + 90);
    game->step(60);
    ASSERT_EQ(p.var(witch, "cardBelow").real(), quest) << Describe(p.cards());
    ASSERT_EQ(p.var(crystal, "cardBelow").real(), witch) << Describe(p.cards());

    ASSERT_TRUE(p.into_view(q.x, q.y));
    game->set_drawing(true);
    game->step(3);
    const scenario::Image shot = game->screenshot();
    // The strip: from the witch's top edge down to the crystal's, a little inside both, across the
    // middle of the card (clear of the corners), in the picture's pixels.
    const Card w = p.card(witch), c = p.card(crystal);
    const double half_w = (p.var(witch, "bbox_right").real() - p.var(witch, "bbox_left").real()) * 0.5;
    const double half_h = (p.var(witch, "bbox_bottom").real() - p.var(witch, "bbox_top").real()) * 0.5;
    const scenario::WindowPoint from = game->board_to_surface(w.x - half_w * 0.7, w.y - half_h + 3);
    const scenario::WindowPoint to = game->board_to_surface(w.x + half_w * 0.7, c.y - half_h - 3);
    ASSERT_TRUE(from.ok && to.ok) << from.error << to.error;
    // The name band takes the witch's own colour; her name is written on it in white.
    int pixels = 0, band = 0, lettering = 0;
    for (int y = int(from.y); y <= int(to.y); ++y)
        for (int x = int(from.x); x <= int(to.x); ++x) {
            const scenario::Rgba px = shot.at(x, y);
            ++pixels;
            if (px.b > px.g + 60 && px.r > px.g + 40) ++band;
            if (std::min({px.r, px.g, px.b}) > 190) ++lettering;
        }
    ASSERT_GT(pixels, 100) << "the strip does not show";
    EXPECT_GT(band, pixels / 2) << "the witch's strip is not her name band";
    EXPECT_GT(lettering, 10) << "the witch's strip names nobody";
}

INSTANTIATE_TEST_SUITE_P(RuleFaults, WitchBetweenCards, ::testing::Values("chaos", "celestial"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
