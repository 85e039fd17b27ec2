// A loaded board is the saved board: the save areas kept from a long run of the game (its days 21,
// 68, 86 and 109, tests/game/victory_run/chapterN; days 116 and 126 once their load has mended them) are loaded from the title and saved again, and the
// slot file must hold the same cards with the same records. The check is the one in
// board_round_trip.h; here it runs over the run's boards, and over a small board of two stacks
// saved at one place, which is where a restore that forks shows itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/board_round_trip.h"
#include "knl_assets.h"
#include "tests/game/saved_board.h"
#include "tests/support/scenario/shipped_game.h"

#include <json-c/json.h>

namespace {

using namespace board_round_trip;

class VictoryRunBoards : public ::testing::TestWithParam<int> {};

TEST_P(VictoryRunBoards, LoadAsTheyWereSaved)
{
    const std::string folder = "victory_run/chapter" + std::to_string(GetParam());
    EXPECT_EQ(RoundTrip(folder), "") << "the board of " << folder << " changed in a load and a save";
}

INSTANTIATE_TEST_SUITE_P(BoardRoundTrip, VictoryRunBoards, ::testing::Values(10, 40, 59, 75),
                         [](const ::testing::TestParamInfo<int>& info) { return "Chapter" + std::to_string(info.param); });

// The two last boards were saved before a load kept to one card per card below: the first load
// mends their forked stacks, and from then on the board loads as it was saved.
class MendedVictoryRunBoards : public ::testing::TestWithParam<int> {};

TEST_P(MendedVictoryRunBoards, LoadAsTheyWereSavedOnceMended)
{
    const std::string folder = "victory_run/chapter" + std::to_string(GetParam());
    EXPECT_EQ(RoundTripOfTheMendedBoard(folder), "") << "the mended board of " << folder << " changed in a load and a save";
}

INSTANTIATE_TEST_SUITE_P(BoardRoundTrip, MendedVictoryRunBoards, ::testing::Values(82, 92),
                         [](const ::testing::TestParamInfo<int>& info) { return "Chapter" + std::to_string(info.param); });

// Stacks of one kind saved a hair apart: each stacked card finds a card below it that fits (straight
// above, one depth behind, of the saved key) in every stack, yet takes only one that no other card
// lies on, so every stack comes back as it was.
TEST(BoardRoundTrip, StacksSavedSideBySideComeBackApart)
{
    using saved_board::SavedCard;
    std::vector<SavedCard> cards;
    for (int i = 0; i < 3; ++i) {
        const double x = 3600 + i, y = 3000;
        // Where each card lay before its last move is the same for all, so that two crystals of
        // one place and depth are alike in every saved value.
        cards.push_back({"cCrystal", x, y, {{"previousX", "3500"}, {"previousY", "2900"}}});
        for (int d = 1; d <= 2; ++d)
            cards.push_back({"cCrystal", x, y + 41 * d,
                             {{"state", "\"stacked\""}, {"depth", std::to_string(-d)}, {"savedCardBelowKey", "\"cCrystal\""},
                              {"previousX", "3500"}, {"previousY", "2900"}}});
    }
    const auto area = saved_board::SaveAreaWith("victory_run/chapter40", {"cWitch"}, cards);
    ASSERT_FALSE(area.empty());
    EXPECT_EQ(RoundTrip(area), "");
}

// Two stacks of one kind saved almost on one another, the second a little higher up: the bottom of
// the second lies nearer to the first stack's upper card than that card's own bottom does, yet each
// upper card finds the card it lay on, one stack's spacing above it (the cards' earlier places tell
// the two upper cards apart).
TEST(BoardRoundTrip, StacksSavedNearlyOnOneAnotherKeepTheirCards)
{
    using saved_board::SavedCard;
    std::vector<SavedCard> cards;
    const double places[2][2] = {{3600, 3000}, {3602, 2993}};
    for (int i = 0; i < 2; ++i) {
        const std::string before = std::to_string(3000 + 100 * i);
        cards.push_back({"cStardrop", places[i][0], places[i][1], {{"previousX", before}}});
        cards.push_back({"cStardrop", places[i][0], places[i][1] + 41,
                         {{"state", "\"stacked\""}, {"depth", "-1"}, {"savedCardBelowKey", "\"cStardrop\""},
                          {"previousX", before}}});
    }
    const auto area = saved_board::SaveAreaWith("victory_run/chapter40", {"cWitch"}, cards);
    ASSERT_FALSE(area.empty());
    EXPECT_EQ(RoundTrip(area), "");
}

// Two buildings, one with a village stacked on it, pressed against the board's bottom-right wall
// where the load's own push-back left them on a run of the player bot: the stack's lower card
// reaches onto the wall, its centre does not. The restore judges each card by its own place, so
// a stack whose lower card only touches the wall comes back where it was saved.
TEST(BoardRoundTrip, CardsRestingAgainstTheWallStayThere)
{
    using saved_board::SavedCard;
    const std::vector<SavedCard> cards = {
        {"cAlchemist", 5068, 3644, {{"depth", "-1"}}},
        {"cAlchemist", 5233, 3654, {{"depth", "-1"}, {"collidingWithWall", "true"}}},
        {"cForestVillage", 5233, 3695,
         {{"state", "\"stacked\""}, {"depth", "-2"}, {"savedCardBelowKey", "\"cAlchemist\""},
          {"collidingWithWall", "true"}}},
    };
    const auto area = saved_board::SaveAreaWith("victory_run/chapter40", {"cWitch"}, cards);
    ASSERT_FALSE(area.empty());
    EXPECT_EQ(RoundTrip(area), "");
}

// The comparison itself: the same cards in another order are the same board; a card moved or
// relinked is named with what changed.
TEST(BoardRoundTrip, NamesTheCardsThatChanged)
{
    const std::string a = R"([{"obj": "oGame"}, {"obj": "oCard", "x": 1, "y": 2, "key": "cCrystal", "savedCardBelowKey": -1},)"
                          R"( {"obj": "oCard", "x": 1, "y": 32, "key": "cWitch", "savedCardBelowKey": "cCrystal"}])";
    const std::string swapped = R"([{"obj": "oCard", "x": 1, "y": 32, "key": "cWitch", "savedCardBelowKey": "cCrystal"},)"
                                R"( {"obj": "oCard", "x": 1, "y": 2, "key": "cCrystal", "savedCardBelowKey": -1}])";
    EXPECT_EQ(BoardDifferences(a, swapped), "");
    const std::string moved = R"([{"obj": "oCard", "x": 1, "y": 2, "key": "cCrystal", "savedCardBelowKey": -1},)"
                              R"( {"obj": "oCard", "x": 1, "y": 92, "key": "cWitch", "savedCardBelowKey": -1}])";
    const std::string d = BoardDifferences(a, moved);
    EXPECT_NE(d.find("cWitch at 1,32"), std::string::npos) << d;
    EXPECT_NE(d.find("y 32 -> 92"), std::string::npos) << d;
    EXPECT_NE(d.find("savedCardBelowKey cCrystal -> -1"), std::string::npos) << d;
    // A field saved before and not again is named too.
    const std::string unlinked = R"([{"obj": "oCard", "x": 1, "y": 2, "key": "cCrystal", "savedCardBelowKey": -1},)"
                                 R"( {"obj": "oCard", "x": 1, "y": 32, "key": "cWitch"}])";
    const std::string u = BoardDifferences(a, unlinked);
    EXPECT_NE(u.find("savedCardBelowKey cCrystal -> (none)"), std::string::npos) << u;
    EXPECT_EQ(BoardDifferences(a, "not json"), "not a slot file");
}

// The slot a slotted card names for the load is written only while something else lies within
// reach of its place, so it may be saved once and not again: the same board (the player bot's
// seed 11, day 15: a mana extractor and an alchemist saved with their slots named while what they
// had just made lay on them, and again without, once it had landed).
TEST(BoardRoundTrip, ASlotNamedForTheLoadAloneIsTheSameBoard)
{
    const std::string named = R"([{"obj": "oCard", "x": 2631, "y": 3252, "key": "cManaExtractor", "state": "placed",)"
                              R"( "savedSlot": 2, "savedSlotVillageKey": "cForestVillage"}])";
    const std::string plain = R"([{"obj": "oCard", "x": 2631, "y": 3252, "key": "cManaExtractor", "state": "placed"}])";
    EXPECT_EQ(BoardDifferences(named, plain), "");
    EXPECT_EQ(BoardDifferences(plain, named), "");
    // Seated elsewhere, the card is named by its place.
    const std::string elsewhere = R"([{"obj": "oCard", "x": 2291, "y": 3252, "key": "cManaExtractor", "state": "placed"}])";
    EXPECT_NE(BoardDifferences(named, elsewhere).find("x 2631 -> 2291"), std::string::npos);
}

// A card saved a ten-thousandth of a pixel past a wall's edge and loaded on it is the same board
// (the player bot's seed 20, day 69: a storage chest at x 2053.99988 saved again at 2054); a
// hundredth of a pixel is a move.
TEST(BoardRoundTrip, APlaceTheLoadMovesByLessThanAThousandthOfAPixelIsTheSamePlace)
{
    const auto chest = [](const char* x) {
        return std::string(R"([{"obj": "oCard", "x": )") + x + R"(, "y": 3878.00634765625, "key": "cStorageChest", "state": "placed"}])";
    };
    EXPECT_EQ(BoardDifferences(chest("2053.9998779296875"), chest("2054")), "");
    EXPECT_EQ(BoardDifferences(chest("-0.0000001"), chest("0")), "");
    const std::string moved = BoardDifferences(chest("2053.99"), chest("2054"));
    EXPECT_NE(moved.find(" -> 2054"), std::string::npos) << moved;
}

} // namespace


namespace {

// The run the player saved, loaded from the title and saved again once restored: the same cards
// with the same records.
void LoadsAsSaved(scenario_player::Player& p)
{
    const Trip trip = LoadAndSaveAgain(p);
    ASSERT_FALSE(trip.before.empty());
    ASSERT_FALSE(trip.after.empty());
    EXPECT_EQ(BoardDifferences(trip.before, trip.after), "");
}

// The id of the board's card of the key (the last one, were there more), 0 with none.
double CardOf(scenario_player::Player& p, const std::string& key)
{
    double id = 0;
    for (const scenario_player::Card& c : p.cards())
        if (c.key == key) id = c.id;
    return id;
}

// A saved stack of stardrops at (x, base_y) with `upper` cards on its base, each a stack's spacing
// below the one it lies on, written from its top down to its base: the load makes the cards from
// the last saved to the first.
void AddStardropStack(std::vector<saved_board::SavedCard>& cards, double x, double base_y, double spacing, int upper)
{
    for (int d = upper; d >= 1; --d)
        cards.push_back({"cStardrop", x, base_y + spacing * d,
                         {{"state", "\"stacked\""}, {"depth", std::to_string(-d)}, {"savedCardBelowKey", "\"cStardrop\""}}});
    cards.push_back({"cStardrop", x, base_y, {}});
}

// A save area booted through the real start-up, at the title, drawing nothing.
void BootWith(const std::map<std::string, std::string>& area, std::unique_ptr<scenario::Scenario>& game)
{
    ASSERT_FALSE(area.empty());
    game = scenario_player::Boot(105, area);
    ASSERT_TRUE(game->started()) << game->error();
    game->set_drawing(false);
}

} // namespace

// A board of the given cards beside chapter 40's witch, booted through the real start-up and
// loaded from the title's first slot with the pointer, ready for the player.
class BoardLoadedFromTheTitle : public ::testing::Test {
protected:
    void LoadFromTheTitle(const std::vector<saved_board::SavedCard>& cards)
    {
        const auto area = saved_board::SaveAreaWith("victory_run/chapter40", {"cWitch"}, cards);
        BootWith(area, m_game);
        if (HasFatalFailure()) return;
        m_player = std::make_unique<scenario_player::Player>(*m_game);
        scenario_player::LoadTheFirstSlot(*m_player);
    }
    std::unique_ptr<scenario::Scenario> m_game;
    std::unique_ptr<scenario_player::Player> m_player;
};

// A Forest Village laid with the pointer on an Alchemist, beside another Alchemist, on a board
// loaded from the title: the village's outline hangs below it, under the Alchemist it lies on.
// The stack stays where the player put it (it had pushed itself away from its own outline every
// frame and slid on until a wall held it, shoving the other building into the wall with it), and
// once the player has saved and quit, the board loads as it was saved, card by card.
TEST_F(BoardLoadedFromTheTitle, AVillageLaidOnABuildingStaysWhereItIsPutAndLoadsThere)
{
    using saved_board::SavedCard;
    const std::vector<SavedCard> cards = {
        {"cAlchemist", 3900, 3300, {}},
        {"cAlchemist", 4400, 3300, {}},
        {"cForestVillage", 3650, 3000, {}},
    };
    LoadFromTheTitle(cards);
    if (HasFatalFailure()) return;
    scenario_player::Player& p = *m_player;

    scenario_player::Card village, building, other;
    for (const scenario_player::Card& c : p.cards()) {
        if (c.key == "cForestVillage") village = c;
        if (c.key == "cAlchemist") (c.x < 4000 ? building : other) = c;
    }
    ASSERT_NE(village.id, 0);
    ASSERT_NE(building.id, 0);
    ASSERT_NE(other.id, 0);
    ASSERT_TRUE(p.into_view(3800, 3200));
    p.drag_card(village.id, building.id);
    ASSERT_EQ(p.card(village.id).state, "stacked") << scenario_player::Describe(p.cards());
    ASSERT_EQ(p.var(village.id, "cardBelow").real(), building.id);
    const scenario_player::Card laid = p.card(building.id);
    p.s().step(300);
    for (const double id : {building.id, other.id}) {
        const scenario_player::Card now = p.card(id);
        const scenario_player::Card& was = id == building.id ? laid : other;
        EXPECT_LT(std::hypot(now.x - was.x, now.y - was.y), 2) << now.key << " #" << id << " moved from (" << was.x << ", "
                                                               << was.y << ") to (" << now.x << ", " << now.y << ")";
    }
    EXPECT_EQ(p.var(village.id, "cardBelow").real(), building.id) << "the village stays on its building";

    scenario_player::SaveAndQuit(p);
    if (HasFatalFailure()) return;
    LoadsAsSaved(p);
}

// A Forest Village by the right wall, its five slots reaching past the board's edge, holds a Mana
// Extractor in its fourth slot, which lies beyond the wall: the building is held against the wall,
// short of its slot. The player lays a Crystal Quarry on the extractor with the pointer and saves
// and quits. The save writes the extractor at its slot, off the board, and the quarry on it; the
// load puts the extractor back on the board, and the quarry must come back on it. (The restore
// had put the extractor back before the quarry looked for it, so the quarry found nothing where
// the extractor was saved, was put back alone and came back loose: the player bot's seed 6, day 30.)
TEST_F(BoardLoadedFromTheTitle, ABuildingLaidOnABuildingInASlotPastTheWallLoadsOnIt)
{
    using saved_board::SavedCard;
    // The village and its slots stand where the bot's seed-6 board had them: slot 4 at 5495, the
    // board's right wall at 5400. The quarry comes first so that, as on that board, it is made
    // before the extractor and saved before it, and so restores after it on the last load.
    LoadFromTheTitle({{"cCrystalQuarry", 4600, 3450, {}},
                      {"cForestVillage", 5325, 2955, {{"villageSlots", "5"}}},
                      {"cManaExtractor", 5495, 3197, {{"depth", "-1"}}}});
    if (HasFatalFailure()) return;
    scenario_player::Player& p = *m_player;
    ASSERT_EQ(p.var("oPlayableSpace", "bbox_right").real(), 5400);
    const double extractor = CardOf(p, "cManaExtractor"), quarry = CardOf(p, "cCrystalQuarry");
    ASSERT_NE(extractor, 0);
    ASSERT_NE(quarry, 0);
    ASSERT_NE(p.var(extractor, "buildingSlotID").real(), -1) << "the extractor sat down in its slot again";
    ASSERT_TRUE(p.into_view(5000, 3300));
    p.drag_card(quarry, extractor);
    p.s().step(60);
    ASSERT_EQ(p.card(quarry).state, "stacked") << scenario_player::Describe(p.cards());
    ASSERT_EQ(p.var(quarry, "cardBelow").real(), extractor);

    scenario_player::SaveAndQuit(p);
    if (HasFatalFailure()) return;
    LoadsAsSaved(p);
}

// A fate pack opened beside a stardrop: the pack's stardrops leap onto it, and the player opens
// the pause menu in the very frame one of them comes down; the board stands still from then on,
// and Save and Quit saves it so. The load must find the coin on the card it came down on.
TEST_F(BoardLoadedFromTheTitle, ACardThatLandsOnAStackAsThePauseOpensLoadsOnThatStack)
{
    using saved_board::SavedCard;
    const std::vector<SavedCard> cards = {
        {"cCardPackFate", 3600, 3100, {}},
        {"cStardrop", 3600, 3400, {}},
    };
    LoadFromTheTitle(cards);
    if (HasFatalFailure()) return;
    scenario_player::Player& p = *m_player;

    double pack = 0;
    for (const scenario_player::Card& c : p.cards())
        if (c.key == "cCardPackFate") pack = c.id;
    ASSERT_NE(pack, 0);
    ASSERT_TRUE(p.into_view(3600, 3250));
    // The pack gives a card a click; a stardrop among them leaps onto the one lying there.
    double flying = 0, onto = 0;
    const auto leaping_onto_its_kind = [&] {
        for (const scenario_player::Card& c : p.cards()) {
            if (c.state != "jump") continue;
            const double below = p.var(c.id, "cardBelow").real();
            if (below != c.id && p.exists(below) && p.card(below).key == c.key) flying = c.id, onto = below;
        }
        return flying != 0;
    };
    for (int click = 0; click < 3 && flying == 0 && p.exists(pack); ++click) {
        const scenario_player::Card at = p.card(pack);
        p.board_click(at.x, at.y);
        p.until(leaping_onto_its_kind, 60);
    }
    ASSERT_NE(flying, 0)
        << scenario_player::Describe(p.cards());
    // Escape is pressed in the frame whose step brings it down: the one after the frame in which
    // its height would reach the ground at the pace of its last frame.
    double last_z = p.var(flying, "z").real();
    bool pressed = false;
    for (int i = 0; i < 60 && !pressed; ++i) {
        p.s().step(1);
        if (p.card(flying).state != "jump") break;
        const double z = p.var(flying, "z").real();
        if (z - (last_z - z) <= 0) {
            p.press(knl::vk_escape);
            pressed = true;
        }
        last_z = z;
    }
    ASSERT_TRUE(pressed) << "the card came down before the pause could be opened with it";
    ASSERT_TRUE(p.var("oPause", "paused").truthy());
    // The paused board is put out of play, so its cards are read by their ids.
    ASSERT_EQ(p.var(flying, "state").text(), "stacked") << "the card comes down in the pause's first frame";
    ASSERT_EQ(p.var(flying, "cardBelow").real(), onto);

    // Save and Quit from the pause menu, as a player chooses it.
    scenario_player::SaveAndQuitFromThePause(p);
    if (HasFatalFailure()) return;
    LoadsAsSaved(p);
}

namespace {

// Play goes on from a loaded board, for a second: the silversage on it lie in one stack, each on
// the one above it on the board, and the last one's mask ends clear of the bottom wall.
void PlayGoesOnWithOneStackClearOfTheWall(scenario_player::Player& p, size_t cards, double wall, double half)
{
    using scenario_player::Card;
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    p.s().step(60);
    std::vector<Card> stack = p.cards_of("cSilversage");
    ASSERT_EQ(stack.size(), cards);
    std::sort(stack.begin(), stack.end(), [](const Card& a, const Card& b) { return a.y < b.y; });
    for (size_t i = 1; i < cards; ++i)
        EXPECT_EQ(p.var(stack[i].id, "cardBelow").real(), stack[i - 1].id) << "the loaded stack came apart\n"
                                                                           << scenario_player::Describe(stack);
    EXPECT_LT(stack.back().y + half, wall) << "the stack's last card lies on the wall";
}

} // namespace

// A stack of silversage the player lays by the bottom wall: a card lying on the board and one
// put on it reach onto the wall by a few units at rest (the stack's wall check measures a stack a
// little short of its last card), and a third card let fall on the stack as the pause opens
// reaches further, to be moved up with its stack only once play goes on. The player saves and
// quits there, and the board loads as it was saved: the load's restore takes no card of a stack
// out of it by itself. (It had put the middle card back from the wall alone, a hundred units up
// and to the side, so that the card above it no longer found it and came back loose.) Once play
// goes on, the stack stays one and ends clear of the wall.
TEST_F(BoardLoadedFromTheTitle, AStackThatGrowsOntoTheBottomWallAsThePauseOpensLoadsWhole)
{
    using saved_board::SavedCard;
    using scenario_player::Card;
    using scenario_player::Player;
    // The board's bottom wall stands at 3800 on this board, the masks of cards reach 100 above and
    // below their centres, and a stack puts each card 41 below the one under it.
    const double wall = 3800, half = 100, spacing = 41;
    const double bottom_y = wall - half - spacing + 4;
    // The load makes the cards from the last saved to the first, and their restores run in the
    // order they were made, which saves and loads keep: the card that goes on top restores last.
    LoadFromTheTitle({{"cSilversage", 3000, 3100, {}}, {"cSilversage", 3000, 3350, {}}, {"cSilversage", 3300, bottom_y, {}}});
    if (HasFatalFailure()) return;
    Player& p = *m_player;
    ASSERT_EQ(p.var("oPlayableSpace", "bbox_bottom").real(), wall);
    double bottom = 0, middle = 0, top = 0;
    for (const Card& card : p.cards()) {
        if (card.key != "cSilversage") continue;
        (card.y > 3500 ? bottom : card.y > 3200 ? middle : top) = card.id;
    }
    ASSERT_NE(bottom, 0);
    ASSERT_NE(middle, 0);
    ASSERT_NE(top, 0);
    ASSERT_LT(middle, top);
    ASSERT_EQ(p.var(bottom, "bbox_bottom").real() - p.card(bottom).y, half);
    ASSERT_TRUE(p.into_view(3150, 3400));

    p.drag_card(middle, bottom);
    p.s().step(60);
    ASSERT_EQ(p.var(middle, "cardBelow").real(), bottom);
    ASSERT_EQ(p.card(bottom).y, bottom_y) << "the stack of two is at rest where it was laid";
    // The third card carried onto the stack and let go as the pause opens.
    const Card from = p.card(top), onto = p.card(middle);
    p.drag(from.x, from.y, onto.x, onto.y, knl::vk_escape);
    ASSERT_EQ(p.var(top, "cardBelow").real(), middle);
    // The paused board is put out of play, so its cards are read by their ids.
    ASSERT_EQ(p.var(bottom, "y").real(), bottom_y) << "the stack was moved before the pause held it";

    scenario_player::SaveAndQuitFromThePause(p);
    if (HasFatalFailure()) return;
    LoadsAsSaved(p);

    PlayGoesOnWithOneStackClearOfTheWall(p, 3, wall, half);
}

// A stack of two saved with its lower card half on the bottom wall and the upper one beyond the
// board's edge (the player cannot leave a stack there, play puts it back in the frame it is let
// go; a save from elsewhere can hold it). The load puts the stack back on the board as one, the
// upper card still on the lower: put back alone, the lower card had left the upper one without
// its card below, lying loose beyond the edge. Play then goes on with the stack whole.
TEST(BoardRoundTrip, AStackSavedWithItsLowerCardInTheWallComesBackWhole)
{
    using saved_board::SavedCard;
    const double wall = 3800, half = 100, spacing = 41;
    // The upper card restores after the lower one (see the test above).
    const auto area = saved_board::SaveAreaWith(
        "victory_run/chapter40", {"cWitch"},
        {{"cSilversage", 3300, wall - 40 + spacing,
          {{"state", "\"stacked\""}, {"depth", "-1"}, {"savedCardBelowKey", "\"cSilversage\""}}},
         {"cSilversage", 3300, wall - 40, {}}});
    std::unique_ptr<scenario::Scenario> game;
    BootWith(area, game);
    if (HasFatalFailure()) return;
    scenario_player::Player p(*game);
    const Trip trip = LoadAndSaveAgain(p);
    ASSERT_FALSE(trip.after.empty());
    // Saved again once restored: both cards, the upper one still on the lower, one stack's spacing
    // below it, and the lower one clear of the wall.
    struct Saved {
        double x, y;
        std::string state, on;
    };
    std::vector<Saved> stack;
    for (const std::string& r : CardRecords(trip.after)) {
        json_object* o = json_tokener_parse(r.c_str());
        const auto text = [&](const char* k) {
            json_object* v = nullptr;
            return json_object_object_get_ex(o, k, &v) ? std::string(json_object_get_string(v)) : std::string();
        };
        const auto number = [&](const char* k) {
            json_object* v = nullptr;
            return json_object_object_get_ex(o, k, &v) ? json_object_get_double(v) : NAN;
        };
        if (text("key") == "cSilversage") stack.push_back({number("x"), number("y"), text("state"), text("savedCardBelowKey")});
        json_object_put(o);
    }
    ASSERT_EQ(stack.size(), 2u);
    std::sort(stack.begin(), stack.end(), [](const Saved& a, const Saved& b) { return a.y < b.y; });
    EXPECT_EQ(stack[1].state, "stacked");
    EXPECT_EQ(stack[1].on, "cSilversage") << "the upper card was saved again on no card";
    EXPECT_EQ(stack[1].x, stack[0].x);
    EXPECT_EQ(stack[1].y - stack[0].y, spacing);
    EXPECT_LT(stack[0].y + half, wall) << "the lower card was saved again in the wall";

    PlayGoesOnWithOneStackClearOfTheWall(p, 2, wall, half);
}

// A village whose building holds a stack of 29 stardrops, taller than the board below the
// building's slot: the stack's wall check pushed the village up whenever the stack met the
// bottom wall, and the village's own push-back brought it down again, so the player bot's save
// (seed 16, day 40) caught the village beyond the top wall. The board loads as it was saved: the
// restore leaves the village to that push-back (it had put the village back itself, and its
// building and the whole stack moved 200 down within the load). Play then brings the village
// back onto the board; once it stands against the top wall the stack sheds the stardrops that do
// not fit below the slot, which come down loose, and the rest stays whole on the building.
TEST(BoardRoundTrip, AVillagePushedBeyondTheTopWallByItsTallStackLoadsWhereItWasSaved)
{
    using saved_board::SavedCard;
    const double village_y = 2263, building_y = 2505, spacing = 41, top_wall = 2200;
    const int stardrops = 29;
    std::vector<SavedCard> cards;
    // The load makes the cards from the last saved to the first: the village first, the building
    // after it, and the stack from the top down.
    for (int d = stardrops + 1; d >= 2; --d)
        cards.push_back({"cStardrop", 4000, building_y + spacing * (d - 1),
                         {{"state", "\"stacked\""}, {"depth", std::to_string(-d)},
                          {"savedCardBelowKey", d == 2 ? "\"cAlchemist\"" : "\"cStardrop\""}, {"collidingWithWall", "true"}}});
    cards.push_back({"cAlchemist", 4000, building_y, {{"depth", "-1"}, {"collidingWithWall", "true"}}});
    // Three slots, the middle one under the village, as on the bot's board.
    cards.push_back({"cForestVillage", 4000, village_y, {{"villageSlots", "3"}}});
    const auto area = saved_board::SaveAreaWith("victory_run/chapter40", {"cWitch"}, cards);
    std::unique_ptr<scenario::Scenario> game;
    BootWith(area, game);
    if (HasFatalFailure()) return;
    scenario_player::Player p(*game);
    const Trip trip = LoadAndSaveAgain(p);
    ASSERT_FALSE(trip.after.empty());
    EXPECT_EQ(BoardDifferences(trip.before, trip.after), "");

    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    p.s().step(2);
    const double village = CardOf(p, "cForestVillage"), building = CardOf(p, "cAlchemist");
    ASSERT_NE(village, 0);
    ASSERT_NE(building, 0);
    EXPECT_GE(p.var(village, "bbox_top").real(), top_wall) << "the village stays beyond the top wall";
    EXPECT_EQ(p.var(p.var(building, "buildingSlotID").real(), "originVillage").real(), village)
        << "the building left its slot";
    // Each stardrop lies on the one below it in the building's stack, or has left the stack and
    // lies on no card.
    const auto stack_whole = [&] {
        std::vector<scenario_player::Card> all = p.cards_of("cStardrop");
        ASSERT_EQ(all.size(), size_t(stardrops));
        std::vector<scenario_player::Card> stack;
        for (const auto& c : all)
            if (p.var(c.id, "cardBelow").real() == -4) EXPECT_NE(c.state, "stacked");
            else stack.push_back(c);
        ASSERT_GE(stack.size(), size_t(stardrops - 3)) << "more stardrops left the stack than would not fit";
        std::sort(stack.begin(), stack.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
        EXPECT_EQ(p.var(stack[0].id, "cardBelow").real(), building) << scenario_player::Describe(all);
        for (size_t i = 1; i < stack.size(); ++i)
            EXPECT_EQ(p.var(stack[i].id, "cardBelow").real(), stack[i - 1].id) << "the stack came apart";
    };
    stack_whole();
    if (HasFatalFailure()) return;
    p.s().step(300);
    stack_whole();
    EXPECT_GE(p.var(village, "bbox_top").real(), top_wall) << "the village is not back on the board";
    EXPECT_EQ(p.var(p.var(building, "buildingSlotID").real(), "originVillage").real(), village)
        << "the building left its slot";
    EXPECT_FALSE(p.var(building, "collidingWithWall").truthy()) << "the stack still reaches the bottom wall";
}

// The player bot's board of seed 2, day 32 (tests/game/village_on_its_own_building): a Forest
// Village lies stacked on the Alchemist in one of its own slots, and that Alchemist, the
// Herbalist with its silversage, the Mana Extractor and the Village Upgrade of the same row were
// saved past the bottom wall. The restore finds no slot for them there and had put each back on
// the board by itself, the village riding on its Alchemist, so the row came back scattered some
// 150 to the right and 300 up. The board loads as it was saved.
TEST(BoardRoundTrip, AVillageOnABuildingOfItsOwnSlotsLoadsWithItsRowPastTheWall)
{
    EXPECT_EQ(RoundTrip(std::string("village_on_its_own_building")), "");
}

// A mana card resting a hair off its place on another (the follow closes no gap under a whole
// unit), on a stack whose lower card names a card of another stack as its top, as on the player
// bot's board (seed 17, day 32: the lower mana card named as its top a card lying on another mana
// stack). Saved by its own place, the upper card came back to its place within the load, and the
// board saved again differed; it is saved by the card it follows, where the load puts it.
TEST_F(BoardLoadedFromTheTitle, AStackWhoseCardsNameTwoTopsLoadsAsItWasSaved)
{
    using saved_board::SavedCard;
    LoadFromTheTitle({{"cMana", 4096.97265625, 2633.941162109375,
                       {{"state", "\"stacked\""}, {"depth", "-1"}, {"savedCardBelowKey", "\"cMana\""}}},
                      {"cMana", 4097, 2592, {}}});
    if (HasFatalFailure()) return;
    scenario_player::Player& p = *m_player;
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    std::vector<scenario_player::Card> stack = p.cards_of("cMana");
    ASSERT_EQ(stack.size(), 2u);
    std::sort(stack.begin(), stack.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    const double lower = stack[0].id, upper = stack[1].id;
    ASSERT_EQ(p.var(upper, "cardBelow").real(), lower);
    EXPECT_NE(p.var(upper, "x").real(), p.var(lower, "x").real()) << "the upper card came to rest on its place";
    // The lower card names another top than the upper one: here the witch, a card of no stack.
    const double witch = CardOf(p, "cWitch");
    ASSERT_NE(witch, 0);
    ASSERT_TRUE(p.s().set_var(lower, "cardTop", knl::Value(witch)).ok);
    p.s().step(2);
    ASSERT_EQ(p.var(upper, "cardBelow").real(), lower) << "play let the upper card go";

    scenario_player::SaveAndQuit(p);
    if (HasFatalFailure()) return;
    LoadsAsSaved(p);
}

// The player bot's board of seed 4, day 46 (tests/game/potion_beside_a_slotted_building, the west
// part of the board, where the Forest Village and its slots lie, and the witch's pile): a potion
// put down two units beside a Mana Extractor in its village slot, with a stack of stardrops on it
// topped by a mana card and a waypoint. The potion lay within reach of the extractor's slot, and
// the restore sat it down in that slot, so the whole stack came back two units to the right, on
// the slot's place. The slot keeps the card saved on it; the board loads as it was saved.
TEST(BoardRoundTrip, ALooseCardBesideASlottedBuildingStaysLooseWithItsStack)
{
    EXPECT_EQ(RoundTrip(std::string("potion_beside_a_slotted_building")), "");
}

// Two stacks of stardrops, the upper cards of the second still naming the first stack's top as
// their own, as on the player bot's board (seed 20, day 64: four stardrops lying on a stack on
// the Familiar Envoy named the top of the stack the storage chest had left at its foot). The save
// wrote those cards by the base of the stack whose top they named, at its place and with the
// depths its own cards had, and the load, finding two cards of each depth there, linked one of
// each pair and left the other on no card. Each card is saved where its chain of cards below
// ends, the stack it lies on and follows; the board loads as it was saved.
TEST_F(BoardLoadedFromTheTitle, CardsNamingTheTopOfAnotherStackAreSavedOnTheirOwn)
{
    using saved_board::SavedCard;
    const double first_x = 3000, second_x = 3500, base_y = 2500, spacing = 41;
    const int upper = 6;
    std::vector<SavedCard> cards;
    for (const double x : {first_x, second_x}) AddStardropStack(cards, x, base_y, spacing, upper);
    LoadFromTheTitle(cards);
    if (HasFatalFailure()) return;
    scenario_player::Player& p = *m_player;
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    std::vector<scenario_player::Card> first, second;
    for (const scenario_player::Card& c : p.cards_of("cStardrop")) (c.x < (first_x + second_x) / 2 ? first : second).push_back(c);
    ASSERT_EQ(first.size(), size_t(upper + 1));
    ASSERT_EQ(second.size(), size_t(upper + 1));
    const auto by_y = [](const auto& a, const auto& b) { return a.y < b.y; };
    std::sort(first.begin(), first.end(), by_y);
    std::sort(second.begin(), second.end(), by_y);
    // The second stack's upper four are given the first stack's top by hand: the play that left
    // the bot's four cards so (they came off the middle of the chest's stack onto the familiar's
    // within a few frames of the bot's moves) is not reproduced here, only the board it left.
    const double first_top = p.var(first[0].id, "cardTop").real();
    ASSERT_EQ(first_top, first.back().id);
    for (size_t i = 3; i < second.size(); ++i) ASSERT_TRUE(p.s().set_var(second[i].id, "cardTop", knl::Value(first_top)).ok);
    p.s().step(2);
    for (size_t i = 1; i < second.size(); ++i)
        ASSERT_EQ(p.var(second[i].id, "cardBelow").real(), second[i - 1].id) << "play let the second stack come apart";
    ASSERT_EQ(p.var(second.back().id, "cardTop").real(), first_top) << "play gave the second stack one top again";

    scenario_player::SaveAndQuit(p);
    if (HasFatalFailure()) return;
    const Trip trip = LoadAndSaveAgain(p);
    ASSERT_FALSE(trip.after.empty());
    // Saved where they lie: each stack's cards at its own place, one of each depth.
    std::map<double, std::vector<double>> depths_at;
    for (const std::string& r : CardRecords(trip.before)) {
        json_object* o = json_tokener_parse(r.c_str());
        json_object *k = nullptr, *x = nullptr, *d = nullptr;
        if (json_object_object_get_ex(o, "key", &k) && std::string(json_object_get_string(k)) == "cStardrop" &&
            json_object_object_get_ex(o, "x", &x) && json_object_object_get_ex(o, "depth", &d))
            depths_at[json_object_get_double(x)].push_back(json_object_get_double(d));
        json_object_put(o);
    }
    for (const double x : {first_x, second_x}) {
        std::vector<double> got = depths_at[x], want;
        std::sort(got.begin(), got.end());
        for (int d = upper; d >= 0; --d) want.push_back(-d);
        EXPECT_EQ(got, want) << "the depths saved at x " << x;
    }
    EXPECT_EQ(BoardDifferences(trip.before, trip.after), "");
}

// A herbalist in a village slot holds four silversage. The player takes the second one by its
// strip, with the two on it, in the frame the herbalist's recipe completes: the recipe uses
// up the top silversage, in the player's hand. The player lays the two left back on the stack at once,
// while the two silversage the herbalist grew are in the air, and they come down on its stack.
// The stack stays one chain: every card names the herbalist's top, a card that is there, and no
// two cards lie on one card. (The lifted card had kept the used-up card as its top; laid down
// again it gave that gone top to the herbalist's stack, the top was found again among only the
// cards below it, and the grown silversage came down beside the lifted card, forking the stack:
// the player bot's seed 15, day 42.)
TEST_F(BoardLoadedFromTheTitle, AStackLiftedAsItsTopIsUsedUpStaysOneChainWhenLaidBack)
{
    using scenario_player::Card;
    using scenario_player::Player;
    // Slot 3 of the village's five lies under its middle; the building saved there sits in it.
    // The load makes the cards from the last saved to the first: the top silversage, saved first,
    // is the newest card and the one the recipe uses up.
    LoadFromTheTitle({{"cSilversage", 3000, 3250, {}},
                      {"cSilversage", 3300, 3550, {}},
                      {"cSilversage", 3000, 3550, {}},
                      {"cSilversage", 2700, 3550, {}},
                      {"cForestVillage", 3600, 2900, {{"villageSlots", "5"}}},
                      {"cHerbalist", 3600, 3142, {{"depth", "-1"}}}});
    if (HasFatalFailure()) return;
    Player& p = *m_player;
    const double herbalist = CardOf(p, "cHerbalist");
    ASSERT_NE(herbalist, 0);
    ASSERT_NE(p.var(herbalist, "buildingSlotID").real(), -1) << "the herbalist sat down in its slot";
    double bottom = 0, middle = 0, second = 0, upper = 0;
    for (const Card& c : p.cards_of("cSilversage"))
        (c.y < 3400 ? upper : c.x < 2850 ? bottom : c.x < 3150 ? middle : second) = c.id;
    ASSERT_NE(bottom, 0);
    ASSERT_NE(second, 0);
    ASSERT_NE(middle, 0);
    ASSERT_NE(upper, 0);
    ASSERT_TRUE(p.into_view(3300, 3300));
    p.drag_card(bottom, herbalist);
    p.s().step(30);
    p.drag_card(middle, bottom);
    p.s().step(30);
    p.drag_card(second, middle);
    p.s().step(30);
    p.drag_card(upper, second);
    p.s().step(30);
    ASSERT_EQ(p.var(bottom, "cardBelow").real(), herbalist) << scenario_player::Describe(p.cards());
    ASSERT_EQ(p.var(middle, "cardBelow").real(), bottom) << scenario_player::Describe(p.cards());
    ASSERT_EQ(p.var(second, "cardBelow").real(), middle) << scenario_player::Describe(p.cards());
    ASSERT_EQ(p.var(upper, "cardBelow").real(), second) << scenario_player::Describe(p.cards());

    // The recipe runs down; the press on the middle card's strip comes in the frame it completes.
    ASSERT_TRUE(p.until([&] { return p.var(herbalist, "timer").real() > 0; }, 120)) << "the herbalist works";
    // The press goes in two frames before the countdown ends: the card is taken once the timer
    // has run out, and the recipe completes in the next frame, the timer's pause notwithstanding.
    ASSERT_TRUE(p.until([&] {
        const double left = p.var(herbalist, "timer").real();
        return left > 0 && left <= 2 * p.global("daySpeed").real();
    }, 20000));
    const Card strip = p.card(middle);
    p.board_point(strip.x, strip.y - 85);
    p.s().mouse_button(1, true);
    p.s().step(2);
    ASSERT_EQ(p.card(middle).state, "grabbed") << "the press took the middle card";
    ASSERT_FALSE(p.exists(upper)) << "the recipe used up the silversage in the player's hand";
    // Laid straight back where it was taken from (held by its strip, the card hangs below the
    // pointer), while the grown ones are still in the air.
    for (int i = 0; i < 3; ++i) p.board_point(strip.x, strip.y - 85 + (i % 2));
    p.s().step(2);
    p.s().mouse_button(1, false);
    p.s().step(2);
    // The grown silversage come down on the stack.
    ASSERT_TRUE(p.until([&] {
        int down = 0;
        for (const Card& c : p.cards_of("cSilversage")) down += c.state != "jump";
        return down == 5;
    }, 300)) << scenario_player::Describe(p.cards());
    p.s().step(30);

    const double top = p.var(herbalist, "cardTop").real();
    ASSERT_TRUE(p.exists(top)) << "the herbalist names a card that is gone as its top";
    std::map<double, int> lying_on;
    int in_stack = 0;
    for (const Card& c : p.cards()) {
        if (c.key != "cSilversage" && c.id != herbalist) continue;
        EXPECT_EQ(c.top, top) << c.key << " #" << c.id << " is not in the herbalist's stack\n"
                              << scenario_player::Describe(p.cards());
        ++in_stack;
        if (c.id != herbalist) ++lying_on[p.var(c.id, "cardBelow").real()];
    }
    EXPECT_EQ(in_stack, 6) << "the herbalist, the three left of those it held and the two it grew";
    for (const auto& [below, n] : lying_on)
        EXPECT_EQ(n, 1) << n << " cards lie on #" << below << "\n" << scenario_player::Describe(p.cards());
}

// The player bot's board of seed 12, day 90 (tests/game/blueprint_beside_a_city_slot, the Faerie
// City in the board's west corner, the cards below it and the witch's pile): a Familiar Blueprint
// put down four units below the city's slot, with a mana card and reagents on it. A city slot
// takes only resources and witch cards, so in play the blueprint lay loose there; the restore sat
// it down in the slot all the same, and the three cards came back four units up, on the slot's
// place. The board loads as it was saved.
TEST(BoardRoundTrip, ABlueprintBesideACitySlotStaysLooseWithItsStack)
{
    EXPECT_EQ(RoundTrip(std::string("blueprint_beside_a_city_slot")), "");
}

// Chapter 40's board cut to the witch and its faerie city, with a crystal put down four units below
// the city's empty slot. A card in a slot is saved on the slot's own place, so a card saved a few
// units off it lay loose beside it in play, even one the slot could hold: the player bot's pile of
// crystals and stardrops pushed under a city's slot (seed 8, day 110) was seated there by the
// load and came back four units up, the slot holding a crystal it never held.
TEST(BoardRoundTrip, ACrystalBesideAnEmptyCitySlotStaysLoose)
{
    const auto area = saved_board::SaveAreaWith("victory_run/chapter40", {"cWitch", "cFaerieCity0"},
                                                {saved_board::SavedCard{"cCrystal", 2675, 2988 + 246, {}}});
    ASSERT_FALSE(area.empty());
    EXPECT_EQ(RoundTrip(area), "");
}

// The player bot's board of seed 17, day 40, cut to the witch, the first faerie city (hostile)
// and the fighter it sent out into its one slot. The fighter sits down in the city's slot again
// when the board is loaded, as it sat when saved: a city's slot takes from the player only witch
// cards and resources that stack, but it holds the enemy the city itself sends. Loaded loose, the
// fighter left the slot empty, the city sent another the next night, and every load added one
// more fighter striking the witch each night: with a save and a load each morning, the player
// bot's witches fell on days 29-36 of most runs.
TEST(BoardRoundTrip, AHostileCitysFighterSitsInTheCitysSlotAgain)
{
    std::unique_ptr<scenario::Scenario> game;
    BootWith(saved_board::SaveAreaWith("bot/boards/seed17_day40_envoy", {"cWitch", "cFaerieCity0", "cFaerieFighter"}, {}),
             game);
    if (HasFatalFailure()) return;
    scenario_player::Player p(*game);
    scenario_player::LoadTheFirstSlot(p);
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    const std::vector<scenario_player::Card> cities = p.cards_of("cFaerieCity0"), fighters = p.cards_of("cFaerieFighter");
    ASSERT_EQ(cities.size(), 1u);
    ASSERT_EQ(fighters.size(), 1u);
    const double slot = p.var(fighters[0].id, "buildingSlotID").real();
    ASSERT_NE(slot, -1) << "the fighter lies loose\n" << scenario_player::Describe(p.cards());
    EXPECT_TRUE(p.var(slot, "citySlot").truthy());
    EXPECT_EQ(p.var(slot, "originVillage").real(), cities[0].id);
    EXPECT_EQ(p.var(slot, "slottedBuildingID").real(), fighters[0].id);
    EXPECT_EQ(p.var(cities[0].id, "friendshipState").text(), "Hostile");
}

// Chapter 40's Forest Village with its Crystal Quarry in a slot, and two crystals the quarry has
// just made saved on the quarry's own place, before they leapt off. The quarry sits in its slot
// again when the board is loaded, and the crystals lie loose: the player bot's daily save and load
// found a herbalist's slot held by a grown silversage and the herbalist lying loose.
TEST(BoardRoundTrip, ABuildingSitsInItsSlotOverTheCardsItHasJustMade)
{
    using saved_board::SavedCard;
    const double qx = 3611, qy = 3558;
    std::unique_ptr<scenario::Scenario> game;
    BootWith(saved_board::SaveAreaWith("victory_run/chapter40", {"cWitch", "cForestVillage", "cCrystalQuarry"},
                                       {SavedCard{"cCrystal", qx, qy, {}}, SavedCard{"cCrystal", qx, qy, {}}}),
             game);
    if (HasFatalFailure()) return;
    scenario_player::Player p(*game);
    scenario_player::LoadTheFirstSlot(p);
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    const double quarry = CardOf(p, "cCrystalQuarry");
    ASSERT_NE(quarry, 0);
    const double slot = p.var(quarry, "buildingSlotID").real();
    ASSERT_NE(slot, -1) << "the quarry lies loose\n" << scenario_player::Describe(p.cards());
    EXPECT_EQ(p.var(slot, "slottedBuildingID").real(), quarry) << scenario_player::Describe(p.cards());
    for (const scenario_player::Card& c : p.cards_of("cCrystal"))
        EXPECT_EQ(p.var(c.id, "buildingSlotID").real(), -1) << "a crystal took a slot";
}

// Chapter 40's Forest Village with its Crystal Quarry in a slot, and a building made on the
// quarry's own place, as what a building makes starts out before it leaps off; the game is saved
// in that frame. Loaded from the title, the quarry sits in its slot again and the other building
// lies loose. The two lie on the slot's place at the same distance, both buildings, and the load
// seated whichever it met first: the player bot's daily save and load (seed 20, day 29) found a
// Chaos Gateway's slot card loose and the Cult of Chaos it had made in its slot.
TEST(BoardRoundTrip, ABuildingSitsInItsSlotOverABuildingItHasJustMade)
{
    std::map<std::string, std::string> area =
        saved_board::SaveAreaWith("victory_run/chapter40", {"cWitch", "cForestVillage", "cCrystalQuarry"}, {});
    std::unique_ptr<scenario::Scenario> game;
    BootWith(area, game);
    if (HasFatalFailure()) return;
    {
        scenario_player::Player p(*game);
        scenario_player::LoadTheFirstSlot(p);
        ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
        p.s().step(30);
        const double quarry = CardOf(p, "cCrystalQuarry");
        ASSERT_NE(quarry, 0);
        ASSERT_NE(p.var(quarry, "buildingSlotID").real(), -1) << "the quarry lies loose\n" << scenario_player::Describe(p.cards());
        ASSERT_EQ(CardOf(p, "cHerbalist"), 0);
        const scenario_player::Card q = p.card(quarry);
        ASSERT_TRUE(p.s().call("create_card", {knl::Value("cHerbalist"), knl::Value(q.x), knl::Value(q.y), knl::Value(false)}).ok);
        const double made = CardOf(p, "cHerbalist");
        ASSERT_NE(made, 0);
        ASSERT_EQ(p.card(made).x, q.x);
        ASSERT_EQ(p.card(made).y, q.y);
        const scenario::Answer saved = p.s().call("save_game", {});
        ASSERT_TRUE(saved.ok) << saved.error;
        area["Kilnary/savedgame1.save"] = scenario::ReadWholeFile(p.s().data_home() + "/Kilnary/savedgame1.save");
    }
    game.reset();
    BootWith(area, game);
    if (HasFatalFailure()) return;
    scenario_player::Player p(*game);
    scenario_player::LoadTheFirstSlot(p);
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    const double quarry = CardOf(p, "cCrystalQuarry"), made = CardOf(p, "cHerbalist");
    ASSERT_NE(quarry, 0);
    ASSERT_NE(made, 0);
    const double slot = p.var(quarry, "buildingSlotID").real();
    ASSERT_NE(slot, -1) << "the quarry lies loose\n" << scenario_player::Describe(p.cards());
    EXPECT_EQ(p.var(slot, "slottedBuildingID").real(), quarry) << scenario_player::Describe(p.cards());
    EXPECT_EQ(p.var(made, "buildingSlotID").real(), -1) << "the building made took the quarry's slot";
}

// A stack of three stardrops whose middle card is used up in a frame, the top card handed down to
// the bottom one as its card below, and the game saved in that same frame. The top card would
// take its new depth and place in its next step; the save writes it where its chain puts it, one
// level in front of the card it now lies on, where the load links it again. Saved at its old
// depth and place, two levels in front, the load found no card one level behind it and the card
// came back loose (the player bot's witch, on a silversage whose neighbour her heal had used).
TEST_F(BoardLoadedFromTheTitle, ACardWhoseCardBelowWasJustUsedUpIsSavedOnItsNewCardBelow)
{
    using saved_board::SavedCard;
    const double x = 3000, base_y = 2500, spacing = 41;
    std::vector<SavedCard> cards;
    AddStardropStack(cards, x, base_y, spacing, 2);
    LoadFromTheTitle(cards);
    if (HasFatalFailure()) return;
    scenario_player::Player& p = *m_player;
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    p.s().step(30);
    std::vector<scenario_player::Card> stack = p.cards_of("cStardrop");
    ASSERT_EQ(stack.size(), 3u);
    std::sort(stack.begin(), stack.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    const double bottom = stack[0].id, middle = stack[1].id, upper = stack[2].id;
    ASSERT_EQ(p.var(upper, "cardBelow").real(), middle) << scenario_player::Describe(stack);
    const double old_depth = p.var(upper, "depth").real();

    // The middle card goes and hands its place down, and the save comes before the next step.
    ASSERT_TRUE(p.s().set_var(upper, "cardBelow", knl::Value(bottom)).ok);
    ASSERT_TRUE(p.s().call("instance_destroy", {knl::Value(middle)}).ok);
    ASSERT_EQ(p.var(upper, "depth").real(), old_depth) << "the card took its new depth before the save";
    const knl::Value held = p.global("playerPaused");
    ASSERT_TRUE(p.s().set_global("playerPaused", knl::Value(false)).ok);
    const scenario::Answer saved = p.s().call("save_game", {});
    ASSERT_TRUE(saved.ok) << saved.error;
    ASSERT_TRUE(p.s().set_global("playerPaused", held).ok);

    const std::string text = scenario::ReadWholeFile(p.s().data_home() + "/Kilnary/savedgame1.save");
    int stacked = 0;
    for (const std::string& r : CardRecords(text)) {
        json_object* o = json_tokener_parse(r.c_str());
        ASSERT_NE(o, nullptr);
        json_object *k = nullptr, *st = nullptr, *dp = nullptr, *yy = nullptr;
        json_object_object_get_ex(o, "key", &k);
        json_object_object_get_ex(o, "state", &st);
        json_object_object_get_ex(o, "depth", &dp);
        json_object_object_get_ex(o, "y", &yy);
        if (k != nullptr && std::string(json_object_get_string(k)) == "cStardrop" && st != nullptr &&
            std::string(json_object_get_string(st)) == "stacked") {
            ++stacked;
            EXPECT_EQ(json_object_get_double(dp), p.var(bottom, "depth").real() - 1) << r;
            EXPECT_NEAR(json_object_get_double(yy), p.card(bottom).y + spacing, 0.5) << r;
        }
        json_object_put(o);
    }
    EXPECT_EQ(stacked, 1);
}

// The slot that holds the card, or -1 when none does (a card's own slot link, as the slot keeps it).
double SlotHolding(scenario_player::Player& p, double card)
{
    const int n = p.count(knl_asset::object::oVillageSlot);
    for (int i = 0; i < n; ++i) {
        const double slot = p.call("instance_find", {knl::Value(knl_asset::object::oVillageSlot), knl::Value(i)}).real();
        if (p.var(slot, "slottedBuildingID").real() == card) return slot;
    }
    return -1;
}

// The player bot's board of seed 7, day 57, cut to the cards that show it: a Phoenix Tamer lying
// on three silversage on the Herbalist in the second slot of a Forest Village, its chest in the
// tamer's one slot. The tamer's outline lies on the forest village's, and every frame it pushes
// the forest village away after that village's outline has followed it, so the forest village
// slides on across the board with its row, the herbalist's stack and the tamer on it. Saved in
// that slide, the chest is written on the place its slot takes in the load, as every slotted card
// is, and sits in that slot again after the load. (It was saved by the forest slot's place of a
// moment ago, a few units off, and came back loose beside the tamer.)
TEST_F(BoardLoadedFromTheTitle, AChestInTheSlotOfAVillageOnAStackInASlidingVillagesSlotLoadsInItsSlot)
{
    using saved_board::SavedCard;
    const auto stacked = [](int depth, const char* below, std::map<std::string, std::string> more = {}) {
        more["state"] = "\"stacked\"";
        more["depth"] = std::to_string(depth);
        more["savedCardBelowKey"] = std::string("\"") + below + "\"";
        return more;
    };
    // Each card a stack's spacing (41) below the one it lies on; the herbalist in slot 2 of the
    // forest village's six, the chest in the tamer's slot.
    LoadFromTheTitle({{"cPhoenixTamerChest", 4134, 2948, {{"depth", "-1"}, {"storageChestContains", "\"cEmber\""}}},
                      {"cPhoenixTamer", 4134, 2706, stacked(-5, "cSilversage", {{"villageSlots", "1"}})},
                      {"cSilversage", 4134, 2665, stacked(-4, "cSilversage")},
                      {"cSilversage", 4134, 2624, stacked(-3, "cSilversage")},
                      {"cSilversage", 4134, 2583, stacked(-2, "cHerbalist")},
                      {"cHerbalist", 4134, 2542, {{"depth", "-1"}}},
                      {"cForestVillage", 4389, 2300, {{"villageSlots", "6"}}}});
    if (HasFatalFailure()) return;
    scenario_player::Player& p = *m_player;
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    const double chest = CardOf(p, "cPhoenixTamerChest"), tamer = CardOf(p, "cPhoenixTamer");
    const double forest = CardOf(p, "cForestVillage");
    ASSERT_NE(chest, 0);
    ASSERT_NE(tamer, 0);
    ASSERT_NE(forest, 0);
    ASSERT_EQ(p.var(tamer, "state").text(), "stacked") << scenario_player::Describe(p.cards());
    const double slot = SlotHolding(p, chest);
    ASSERT_NE(slot, -1) << "the chest sits in a slot when the board is first loaded";
    ASSERT_EQ(p.var(slot, "originVillage").real(), tamer);
    // Well into the slide, short of the right wall.
    p.s().step(60);
    const double outline = p.var(forest, "villageOutlineID").real();
    ASSERT_NE(p.var(forest, "x").real(), p.var(outline, "x").real())
        << "the forest village is pushed away after its outline has followed it";
    ASSERT_EQ(SlotHolding(p, chest), slot) << "the chest keeps its slot in play";

    scenario_player::SaveAndQuit(p);
    if (HasFatalFailure()) return;
    LoadsAsSaved(p);
    const double chest_after = CardOf(p, "cPhoenixTamerChest"), tamer_after = CardOf(p, "cPhoenixTamer");
    ASSERT_NE(chest_after, 0);
    const double slot_after = SlotHolding(p, chest_after);
    ASSERT_NE(slot_after, -1) << "the chest lies loose after the load\n" << scenario_player::Describe(p.cards());
    EXPECT_EQ(p.var(slot_after, "originVillage").real(), tamer_after);
    EXPECT_EQ(p.var(chest_after, "buildingSlotID").real(), slot_after);
}

// A stack of stardrops (or a lone one) pushed onto a wall in the frame the pause opens: a card
// pushed by another after its own push-back of the frame lies on the wall at the frame's end,
// and the pause holds it there. The player bot's pile of 24 stardrops, pushed to and fro among
// the buildings it lay over, was saved so with its base half in the top wall (seed 16, day 85);
// the load put the base back onto the board, 189 to the right and 65 down, with the whole pile
// on it, and the board loaded was not the board saved. The save writes such a card where the
// load puts it, so the board loads as it was saved, each card on the one it lay on.
struct PushedOntoAWall {
    const char* name;
    int cards;            // the stack's cards, its base included
    double x, y;          // where the stack is loaded, on the board
    double wall_x, wall_y;  // where the push leaves its base, on a wall
};

void PrintTo(const PushedOntoAWall& c, std::ostream* os) { *os << c.name; }

class StackPushedOntoAWall : public BoardLoadedFromTheTitle, public ::testing::WithParamInterface<PushedOntoAWall> {};

TEST_P(StackPushedOntoAWall, LoadsAsItWasSavedAndWhole)
{
    const PushedOntoAWall& c = GetParam();
    const double spacing = 41, top_wall = 2200, bottom_wall = 3800, half = 100;
    std::vector<saved_board::SavedCard> cards;
    AddStardropStack(cards, c.x, c.y, spacing, c.cards - 1);
    LoadFromTheTitle(cards);
    if (HasFatalFailure()) return;
    scenario_player::Player& p = *m_player;
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    p.s().step(30);
    std::vector<scenario_player::Card> stack = p.cards_of("cStardrop");
    ASSERT_EQ(stack.size(), size_t(c.cards));
    std::sort(stack.begin(), stack.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    const double base = stack[0].id;
    ASSERT_EQ(stack[0].x, c.x) << "the stack was loaded off the board";
    ASSERT_EQ(stack[0].y, c.y) << "the stack was loaded off the board";
    for (size_t i = 1; i < stack.size(); ++i)
        ASSERT_EQ(p.var(stack[i].id, "cardBelow").real(), stack[i - 1].id) << scenario_player::Describe(stack);

    const double witch = CardOf(p, "cWitch");
    ASSERT_NE(witch, 0);
    const scenario_player::Card witch_at = p.card(witch);

    // The pause opens, and the push of its frame is made by hand: the play that pushed the bot's
    // pile there, among buildings over which it had been pushed for days, is not reproduced.
    p.press(knl::vk_escape);
    ASSERT_TRUE(p.var("oPause", "paused").truthy());
    ASSERT_TRUE(p.s().set_var(base, "x", knl::Value(c.wall_x)).ok);
    ASSERT_TRUE(p.s().set_var(base, "y", knl::Value(c.wall_y)).ok);
    p.s().step(5);
    // The pause sets the board's instances aside until it closes; they are read through their ids.
    ASSERT_EQ(p.var(base, "x").real(), c.wall_x) << "the pause let play push the base back";
    ASSERT_EQ(p.var(base, "y").real(), c.wall_y) << "the pause let play push the base back";
    ASSERT_TRUE(c.wall_y - half < top_wall || c.wall_y + half > bottom_wall) << "the case puts its base on no wall";

    scenario_player::SaveAndQuitFromThePause(p);
    if (HasFatalFailure()) return;
    const Trip trip = LoadAndSaveAgain(p);
    ASSERT_FALSE(trip.after.empty());
    EXPECT_EQ(BoardDifferences(trip.before, trip.after), "");
    // The witch, on the board, is saved where it stood: only a card off the board is saved
    // elsewhere than its place.
    int witches = 0;
    for (const std::string& r : CardRecords(trip.before)) {
        json_object* o = json_tokener_parse(r.c_str());
        json_object *k = nullptr, *rx = nullptr, *ry = nullptr;
        if (json_object_object_get_ex(o, "key", &k) && std::string(json_object_get_string(k)) == "cWitch" &&
            json_object_object_get_ex(o, "x", &rx) && json_object_object_get_ex(o, "y", &ry)) {
            ++witches;
            EXPECT_EQ(json_object_get_double(rx), witch_at.x) << r;
            EXPECT_EQ(json_object_get_double(ry), witch_at.y) << r;
        }
        json_object_put(o);
    }
    EXPECT_EQ(witches, 1);

    // Loaded, the stack is one chain, each card straight below the one it lies on, and its base
    // lies clear of both walls.
    stack = p.cards_of("cStardrop");
    ASSERT_EQ(stack.size(), size_t(c.cards));
    std::sort(stack.begin(), stack.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    EXPECT_EQ(p.var(stack[0].id, "state").text(), "placed");
    EXPECT_GE(stack[0].y - half, top_wall) << scenario_player::Describe(stack);
    EXPECT_LE(stack[0].y + half, bottom_wall) << scenario_player::Describe(stack);
    // One push-back from the wall, as play's own would give it (half a card's height and the
    // card's distance to the playable space, some 200 here), well short of two.
    EXPECT_LT(std::hypot(stack[0].x - c.wall_x, stack[0].y - c.wall_y), 3 * half) << scenario_player::Describe(stack);
    for (size_t i = 1; i < stack.size(); ++i) {
        EXPECT_EQ(p.var(stack[i].id, "cardBelow").real(), stack[i - 1].id) << scenario_player::Describe(stack);
        EXPECT_EQ(stack[i].x, stack[0].x) << scenario_player::Describe(stack);
        EXPECT_EQ(stack[i].y - stack[i - 1].y, spacing) << scenario_player::Describe(stack);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BoardRoundTrip, StackPushedOntoAWall,
    ::testing::Values(
        // The bot's pile: 24 stardrops, the base pushed 36 into the top wall.
        PushedOntoAWall{"TheBotsPileOf24HalfInTheTopWall", 24, 2900, 2400, 2900, 2264},
        // A lone card with its centre on the top wall.
        PushedOntoAWall{"ALoneCardOnTheTopWall", 1, 3000, 2500, 3000, 2180},
        // A stack of two by the board's bottom edge, its base pushed onto the bottom wall.
        PushedOntoAWall{"AStackOfTwoWithItsBaseOnTheBottomWall", 2, 3300, 3500, 3300, 3720}),
    [](const ::testing::TestParamInfo<PushedOntoAWall>& info) { return std::string(info.param.name); });

// Two locked villages side by side, their outlines overlapping: a Forest Village of six slots and,
// four slots' width to its right, a Ruins Village of three. The player lays a Crystal Quarry in
// the forest's sixth slot with the pointer, then a Village Upgrade in a slot of the ruins, which
// opens a fourth: the ruins' row widens, and its first slot comes to stand on the quarry's place
// (villages pushing apart pass through such places; locked, they stay). The player saves and
// quits; the load seats the quarry in the forest's slot again, whichever village the records
// come first. (The load sat it in the nearest slot it lay on, which of two on one place is the
// first the walk meets: the player bot's quarry in the sixth slot of a Forest Village came back
// in the first slot of the Ruins Village beside it, seed 12, day 123.)
struct SharedSlotPlace {
    const char* name;
    bool forest_first;  // the forest village's record before the ruins village's
};

void PrintTo(const SharedSlotPlace& c, std::ostream* os) { *os << c.name; }

class VillagesSharingASlotPlace : public BoardLoadedFromTheTitle,
                                  public ::testing::WithParamInterface<SharedSlotPlace> {};

// The village key and the number of the slot holding the card, or ("", 0) when none does.
std::pair<std::string, int> SeatOf(scenario_player::Player& p, double card)
{
    const double slot = SlotHolding(p, card);
    if (slot == -1 || p.var(card, "buildingSlotID").real() != slot) return {"", 0};
    return {p.var(p.var(slot, "originVillage").real(), "key").text(), p.var(slot, "slot").to_int()};
}

TEST_P(VillagesSharingASlotPlace, ABuildingOnTheSharedPlaceLoadsInItsOwnSlot)
{
    using saved_board::SavedCard;
    const double forest_x = 3300, village_y = 2700, slot_width = 170, row_drop = 80 + 162;
    const double ruins_x = forest_x + 4 * slot_width;
    const double place_x = forest_x + 2.5 * slot_width, place_y = village_y + row_drop;
    const SavedCard forest{"cForestVillage", forest_x, village_y, {{"villageSlots", "6"}, {"locked", "true"}}};
    const SavedCard ruins{"cRuinsVillage", ruins_x, village_y, {{"villageSlots", "3"}, {"locked", "true"}}};
    std::vector<SavedCard> cards = {{"cCrystalQuarry", place_x, village_y + 650, {}},
                                    {"cVillageUpgrade", ruins_x, village_y + 650, {}}};
    cards.push_back(GetParam().forest_first ? forest : ruins);
    cards.push_back(GetParam().forest_first ? ruins : forest);
    LoadFromTheTitle(cards);
    if (HasFatalFailure()) return;
    scenario_player::Player& p = *m_player;
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    p.s().step(30);
    const auto slots_on_place = [&] {
        int on_place = 0;
        const int slots = p.count(knl_asset::object::oVillageSlot);
        for (int i = 0; i < slots; ++i) {
            const double slot = p.call("instance_find", {knl::Value(knl_asset::object::oVillageSlot), knl::Value(i)}).real();
            if (p.var(slot, "x").real() == place_x && p.var(slot, "y").real() == place_y) ++on_place;
        }
        return on_place;
    };
    ASSERT_EQ(slots_on_place(), 1) << scenario_player::Describe(p.cards());
    const double quarry = CardOf(p, "cCrystalQuarry"), upgrade = CardOf(p, "cVillageUpgrade");
    const double ruins_card = CardOf(p, "cRuinsVillage");
    ASSERT_NE(quarry, 0);
    ASSERT_NE(upgrade, 0);
    ASSERT_TRUE(p.into_view(place_x + slot_width, place_y + 300));
    const scenario_player::Card loose = p.card(quarry);
    p.drag(loose.x, loose.y, place_x, place_y);
    p.s().step(60);
    const std::pair<std::string, int> seat = SeatOf(p, quarry);
    ASSERT_EQ(seat, std::make_pair(std::string("cForestVillage"), 6)) << scenario_player::Describe(p.cards());
    const scenario_player::Card up = p.card(upgrade);
    p.drag(up.x, up.y, ruins_x, place_y);
    ASSERT_TRUE(p.until([&] { return p.var(ruins_card, "villageSlots").real() == 4; }, 20000))
        << "the upgrade opens a fourth slot\n" << scenario_player::Describe(p.cards());
    p.s().step(60);
    // The fixture: the ruins' first slot now stands on the quarry's, and the quarry keeps its own.
    ASSERT_EQ(slots_on_place(), 2) << scenario_player::Describe(p.cards());
    ASSERT_EQ(SeatOf(p, quarry), seat);
    ASSERT_EQ(p.card(quarry).x, place_x);

    scenario_player::SaveAndQuit(p);
    if (HasFatalFailure()) return;
    LoadsAsSaved(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 400));
    EXPECT_EQ(SeatOf(p, CardOf(p, "cCrystalQuarry")), seat)
        << "seated before the save in slot " << seat.second << " of " << seat.first;
}

INSTANTIATE_TEST_SUITE_P(BoardRoundTrip, VillagesSharingASlotPlace,
                         ::testing::Values(SharedSlotPlace{"TheForestVillageSavedFirst", true},
                                           SharedSlotPlace{"TheRuinsVillageSavedFirst", false}),
                         [](const ::testing::TestParamInfo<SharedSlotPlace>& info) { return std::string(info.param.name); });
