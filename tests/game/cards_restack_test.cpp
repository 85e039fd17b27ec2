// Restacking and storage chests on the board fixture: restack_list and restack rebuilding stacks
// from their links, safe on links that loop or fork, and put_in_chest storing a card and as much
// of its stack as fits, all called by name as the card through the real start-up. Cards here have
// a destroy event of the test's, which logs each destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"
#include "tests/game/board_test.h"
#include "tests/game/cards_fixture.h"

namespace {

using board_fixture::Var;
using knl::Value;
using scenario::Answer;
using scenario::Scenario;
namespace object = knl_asset::object;

knl::Var fx_id{"id"};
knl::Var fx_storedInChest{"storedInChest"};
knl::Var fx_stackCardIDs{"stackCardIDs"};
knl::Fn fx_show_debug_message{"show_debug_message"};
knl::Fn fx_ds_list_size{"ds_list_size"};

} // namespace

// The cards' destroy event: "destroyed ID stored S list N", N the entries of the card's list.
KNL_EVENT(fx_oCard, Destroy, 0)
{
    const std::string line = "destroyed " + Value(f[fx_id]).text() + " stored " +
                             std::string(Value(f[fx_storedInChest]).truthy() ? "1" : "0") + " list " +
                             fx_ds_list_size(f[fx_stackCardIDs]).text();
    fx_show_debug_message(line);
}

namespace {

class Stacks : public board_fixture::BoardTest {
protected:
    Stacks() : BoardTest(board_fixture::Options("", reinterpret_cast<KnlFunction>(&knl_Object_fx_oCard_Destroy_0))) {}

    // Runs the function as the card; it must succeed.
    Value as(const Value& card, const std::string& name, const std::vector<Value>& args = {})
    {
        const Answer a = cards_fixture::CallAs(s, card, name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    // A stack of n cards of the key linked bottom first, the bottom at (x, 100) and the others
    // scattered; every card names the last as its top, and the bottom's cardsInStack lists them.
    std::vector<Value> stack(int n, const std::string& key = "cCrystal", double x = 400)
    {
        std::vector<Value> cards;
        Value listed = knl::Array({});
        for (int i = 0; i < n; ++i) {
            const Value c = cards_fixture::MakeCard(s, key, x, i == 0 ? 100 : 700 + 37 * i);
            set(c, "type", Value("Resource"));
            if (i > 0) {
                set(c, "cardBelow", cards.back());
                set(c, "state", Value("stacked"));
            }
            listed[i] = c;
            cards.push_back(c);
        }
        for (const Value& c : cards) set(c, "cardTop", cards.back());
        set(cards.front(), "cardsInStack", listed);
        return cards;
    }
    std::vector<std::string> ids(const std::vector<Value>& cards)
    {
        std::vector<std::string> out;
        for (const Value& c : cards) out.push_back(c.text());
        return out;
    }
    std::vector<std::string> list_of(const Value& card) { return cards_fixture::ListTexts(s, Var(s, card, "stackCardIDs")); }
    bool exists(const Value& card) { return call("instance_exists", {card}).truthy(); }
    // The destroy event's lines since `mark`.
    std::vector<std::string> destroyed_since(size_t mark)
    {
        std::vector<std::string> out;
        const std::vector<std::string> log = s.log();
        for (size_t i = mark; i < log.size(); ++i)
            if (log[i].rfind("destroyed ", 0) == 0) out.push_back(log[i]);
        return out;
    }
};

// ---- restack_list and restack ----

TEST_F(Stacks, ALoneCardListsItselfAndBecomesAPlacedBottom)
{
    const Value lone = cards_fixture::MakeCard(s, "cForest", 500, 300);
    set(lone, "state", Value("grabbed"));
    set(lone, "depth", Value(-40));
    set(lone, "manualRecipeCheck", Value(false));
    set(lone, "cardsInStackChecked", Value(true));
    EXPECT_TRUE(as(lone, "restack_list").is_undefined());
    EXPECT_EQ(list_of(lone), ids({lone}));
    EXPECT_TRUE(as(lone, "restack").is_undefined());
    EXPECT_EQ(text(lone, "state"), "placed");
    EXPECT_EQ(number(lone, "depth"), 0);
    EXPECT_EQ(number(lone, "cardBelow"), knl::noone.number);
    EXPECT_TRUE(same(Var(s, lone, "cardTop"), lone));
    EXPECT_EQ(number(lone, "y"), 300);
    EXPECT_EQ(number(lone, "buildingSlotID"), -1);
    EXPECT_TRUE(Var(s, lone, "manualRecipeCheck").truthy());
    EXPECT_FALSE(Var(s, lone, "cardsInStackChecked").truthy());
    EXPECT_TRUE(list_of(lone).empty());
}

TEST_F(Stacks, AStackIsLaidOutOneStackOffsetApartLessTheCollapsedOffsetWhenCollapsed)
{
    // A new card's stack offset is 41 and its collapsed offset 25.
    struct Case {
        bool collapsed;
        double second, third;
    };
    for (const Case c : {Case{false, 141, 182}, Case{true, 116, 132}}) {
        SCOPED_TRACE(c.collapsed ? "collapsed" : "spread");
        call("instance_destroy", {Value(object::oCard)});
        const std::vector<Value> cards = stack(3);
        for (const Value& card : cards) set(card, "collapsed", Value(c.collapsed));
        set(cards[0], "z", Value(7));
        set(cards[0], "manualRecipeCheck", Value(false));
        set(cards[1], "depth", Value(-3));
        as(cards[0], "restack_list");
        EXPECT_EQ(list_of(cards[0]), ids(cards));
        as(cards[0], "restack");
        EXPECT_EQ(number(cards[0], "y"), 100);
        EXPECT_EQ(number(cards[1], "y"), c.second);
        EXPECT_EQ(number(cards[2], "y"), c.third);
        for (const Value& card : cards) {
            EXPECT_TRUE(same(Var(s, card, "cardTop"), cards[2]));
            EXPECT_EQ(number(card, "z"), 7);
            EXPECT_EQ(number(card, "x"), 400);
        }
        EXPECT_TRUE(same(Var(s, cards[1], "cardBelow"), cards[0]));
        EXPECT_TRUE(same(Var(s, cards[2], "cardBelow"), cards[1]));
        // Only the bottom is placed, drawn at depth 0 and asked for a recipe check.
        EXPECT_EQ(text(cards[0], "state"), "placed");
        EXPECT_EQ(text(cards[1], "state"), "stacked");
        EXPECT_EQ(number(cards[0], "depth"), 0);
        EXPECT_EQ(number(cards[1], "depth"), -3);
        EXPECT_TRUE(Var(s, cards[0], "manualRecipeCheck").truthy());
        EXPECT_TRUE(list_of(cards[0]).empty());
    }
}

TEST_F(Stacks, AStackInASlotFillsItAndAStackWhoseSlotIsGoneLiesInNone)
{
    const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, 400, 100);
    std::vector<Value> cards = stack(3);
    set(cards[0], "buildingSlotID", slot);
    as(cards[0], "restack_list");
    as(cards[0], "restack");
    for (const Value& card : cards) EXPECT_TRUE(same(Var(s, card, "buildingSlotID"), slot));
    EXPECT_TRUE(same(Var(s, slot, "slottedBuildingID"), cards[0]));

    call("instance_destroy", {slot});
    as(cards[0], "restack_list");
    as(cards[0], "restack");
    for (const Value& card : cards) EXPECT_EQ(number(card, "buildingSlotID"), -1);
}

TEST_F(Stacks, ACardTakenFromTheListOrDestroyedBetweenTheStepsIsSteppedOver)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deleted from the list");
        call("instance_destroy", {Value(object::oCard)});
        const std::vector<Value> cards = stack(3);
        as(cards[0], "restack_list");
        if (destroy) call("instance_destroy", {cards[1]});
        else call("ds_list_delete", {Var(s, cards[0], "stackCardIDs"), Value(1)});
        as(cards[0], "restack");
        EXPECT_TRUE(same(Var(s, cards[2], "cardBelow"), cards[0]));
        EXPECT_EQ(number(cards[2], "y"), 141);
        EXPECT_TRUE(same(Var(s, cards[0], "cardTop"), cards[2]));
        EXPECT_TRUE(same(Var(s, cards[2], "cardTop"), cards[2]));
    }
}

// A base destroyed between the two steps is passed over: the first live card of its list becomes
// the bottom and takes the destroyed base's slot.
TEST_F(Stacks, ABaseDestroyedBeforeItRestacksHandsItsSlotToTheNextCard)
{
    const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, 400, 100);
    const std::vector<Value> cards = stack(3);
    set(cards[0], "buildingSlotID", slot);
    const Value restack = call("method", {cards[0], s.global("restack").value});
    as(cards[0], "restack_list");
    call("instance_destroy", {cards[0]});
    ASSERT_FALSE(exists(cards[0]));
    ASSERT_TRUE(s.call("method_call", {restack, knl::Array({})}).ok);
    EXPECT_EQ(text(cards[1], "state"), "placed");
    EXPECT_EQ(number(cards[1], "cardBelow"), knl::noone.number);
    EXPECT_TRUE(same(Var(s, cards[1], "buildingSlotID"), slot));
    EXPECT_TRUE(same(Var(s, slot, "slottedBuildingID"), cards[1]));
    EXPECT_TRUE(same(Var(s, cards[2], "cardBelow"), cards[1]));
    EXPECT_EQ(number(cards[2], "y"), number(cards[1], "y") + number(cards[2], "cardStackY"));
    EXPECT_TRUE(same(Var(s, cards[1], "cardTop"), cards[2]));
    EXPECT_TRUE(same(Var(s, cards[2], "buildingSlotID"), slot));
}

TEST_F(Stacks, RestackListFollowsTheLinksWithinTheBasesTopInAnyInstanceOrder)
{
    // Made top first, so the links run against the instance order and take several passes.
    const Value top = cards_fixture::MakeCard(s, "cCrystal", 400, 500);
    const Value middle = cards_fixture::MakeCard(s, "cCrystal", 400, 400);
    const Value base = cards_fixture::MakeCard(s, "cCrystal", 400, 300);
    set(middle, "cardBelow", base);
    set(top, "cardBelow", middle);
    for (const Value& c : {base, middle, top}) set(c, "cardTop", top);
    // Lying on the base but in another stack, and lying on the top while building a list of its own.
    const Value stranger = cards_fixture::MakeCard(s, "cCrystal", 900, 300);
    set(stranger, "cardBelow", base);
    const Value busy = cards_fixture::MakeCard(s, "cCrystal", 900, 500);
    set(busy, "cardBelow", top);
    set(busy, "cardTop", top);
    call("ds_list_add", {Var(s, busy, "stackCardIDs"), busy});
    as(base, "restack_list");
    EXPECT_EQ(list_of(base), ids({base, middle, top}));
}

// The links never loop in play; were they to, the passes still end, since a pass takes only a
// card lying on the card taken last and never the base, so no card can be taken twice.
TEST_F(Stacks, RestackListEndsOnLinksThatLoopOrForkAndListsEachCardOnce)
{
    struct Case {
        const char* what;
        // Each card's cardBelow by its place: -1 the base's own noone, else the index of a card.
        std::vector<int> below;
        size_t listed;
    };
    const Case cases[] = {
        {"a loop beside the base", {-1, 2, 1}, 1},
        {"a card lying on itself", {-1, 1}, 1},
        {"a loop through the base", {2, 0, 1}, 3},
        {"a fork on the base", {-1, 0, 0, 1, 2}, 3},
        {"a loop through the base with a fork on it", {3, 0, 1, 2, 3}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        call("instance_destroy", {Value(object::oCard)});
        std::vector<Value> cards;
        for (size_t i = 0; i < c.below.size(); ++i) cards.push_back(cards_fixture::MakeCard(s, "cCrystal", 300, 300));
        for (size_t i = 0; i < cards.size(); ++i) {
            set(cards[i], "cardTop", cards.back());
            set(cards[i], "cardBelow", c.below[i] < 0 ? Value(knl::noone.number) : cards[size_t(c.below[i])]);
        }
        const Answer a = cards_fixture::CallAs(s, cards[0], "restack_list");
        ASSERT_TRUE(a.ok) << a.error;
        const std::vector<std::string> got = list_of(cards[0]);
        ASSERT_EQ(got.size(), c.listed);
        EXPECT_EQ(got.front(), cards[0].text());
        std::vector<std::string> sorted = got;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a card listed twice";
        // Each listed card lies on the one listed before it.
        for (size_t i = 1; i < got.size(); ++i) {
            const auto listed = std::find_if(cards.begin(), cards.end(), [&](const Value& v) { return v.text() == got[i]; });
            ASSERT_NE(listed, cards.end()) << got[i];
            EXPECT_EQ(Var(s, *listed, "cardBelow").text(), got[i - 1]);
        }
        // restack makes a plain stack of the list again.
        as(cards[0], "restack");
        EXPECT_EQ(number(cards[0], "cardBelow"), knl::noone.number);
        EXPECT_EQ(Var(s, cards[0], "cardTop").text(), got.back());
    }
}

TEST_F(Stacks, ABaseWithoutAListStillTakesBackItsOwnTop)
{
    const Value base = cards_fixture::MakeCard(s, "cCrystal", 300, 300);
    const Value gone = cards_fixture::MakeCard(s, "cCrystal", 300, 350);
    set(base, "cardTop", gone);
    call("instance_destroy", {gone});
    call("ds_list_destroy", {Var(s, base, "stackCardIDs")});
    set(base, "cardsInStackChecked", Value(true));
    set(base, "state", Value("grabbed"));
    as(base, "restack");
    // Alone in its stack, it names itself; nothing of the layout runs.
    EXPECT_TRUE(same(Var(s, base, "cardTop"), base));
    EXPECT_FALSE(Var(s, base, "cardsInStackChecked").truthy());
    EXPECT_EQ(text(base, "state"), "grabbed");
}

// ---- put_in_chest ----

class Chest : public Stacks {
protected:
    Value chest(double held, const std::string& holds)
    {
        const Value c = cards_fixture::MakeCard(s, "cStorageChest", 1200, 300);
        set(c, "type", Value("Building"));
        set(c, "storageChestContains", Value(holds));
        set(c, "storageChestContainsCount", Value(held));
        return c;
    }
    // The sounds played since `mark`, each with the pitch given to its voice.
    std::vector<std::pair<std::string, double>> sounds_since(size_t mark)
    {
        std::vector<std::pair<std::string, double>> out;
        const auto& log = s.audio_log();
        for (size_t i = mark; i < log.size(); ++i) {
            if (log[i].call != "audio_play_sound") continue;
            double pitch = -1;
            for (size_t j = i + 1; j < log.size(); ++j)
                if (log[j].call == "audio_sound_pitch" && log[j].arguments.at(0) == log[i].result)
                    pitch = std::stod(log[j].arguments.at(1));
            out.push_back({log[i].arguments.at(0), pitch});
        }
        return out;
    }
};

TEST_F(Chest, FiveCrystalsDroppedByTheBottomOnAnEmptyChestAllGoIn)
{
    const Value box = chest(0, "");
    const std::vector<Value> cards = stack(5);
    const int before = board_fixture::Cards(s);
    const size_t sounds = s.audio_log().size();
    const size_t lines = s.log().size();
    EXPECT_TRUE(as(cards[0], "put_in_chest", {box}).is_undefined());
    EXPECT_EQ(text(box, "storageChestContains"), "cCrystal");
    EXPECT_EQ(number(box, "storageChestContainsCount"), 5);
    EXPECT_EQ(board_fixture::Cards(s), before - 5);
    for (const Value& c : cards) EXPECT_FALSE(exists(c));
    // Each card's destroy event ran once, after it was marked stored; the dropped card's last.
    std::vector<std::string> expected;
    for (size_t i = 1; i < cards.size(); ++i) expected.push_back("destroyed " + cards[i].text() + " stored 1 list 0");
    expected.push_back("destroyed " + cards[0].text() + " stored 1 list 0");
    EXPECT_EQ(destroyed_since(lines), expected);
    // The click, once, at a pitch from 0.9 to 1.1.
    const auto played = sounds_since(sounds);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].first, std::to_string(knl_asset::sound::sndCardClick));
    EXPECT_GE(played[0].second, 0.9);
    EXPECT_LE(played[0].second, 1.1);
}

TEST_F(Chest, OnAChestWithRoomForThreeTheLastTwoStayAsAStackInTheSlot)
{
    const Value box = chest(57, "cCrystal");
    const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, 400, 100);
    const std::vector<Value> cards = stack(5);
    for (const Value& c : cards) set(c, "buildingSlotID", slot);
    set(slot, "slottedBuildingID", cards[0]);
    const size_t lines = s.log().size();
    as(cards[0], "put_in_chest", {box});
    EXPECT_EQ(text(box, "storageChestContains"), "cCrystal");
    EXPECT_EQ(number(box, "storageChestContainsCount"), 60);
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(exists(cards[i])) << i;
    const Value bottom = cards[3], top = cards[4];
    ASSERT_TRUE(exists(bottom));
    ASSERT_TRUE(exists(top));
    EXPECT_FALSE(Var(s, bottom, "storedInChest").truthy());
    // The two that stayed: a stack from where the dropped card lay, in its slot.
    EXPECT_EQ(text(bottom, "state"), "placed");
    EXPECT_EQ(number(bottom, "cardBelow"), knl::noone.number);
    EXPECT_TRUE(same(Var(s, top, "cardBelow"), bottom));
    EXPECT_EQ(number(top, "y"), number(bottom, "y") + number(top, "cardStackY"));
    EXPECT_TRUE(same(Var(s, bottom, "cardTop"), top));
    EXPECT_TRUE(same(Var(s, top, "cardTop"), top));
    EXPECT_TRUE(same(Var(s, bottom, "buildingSlotID"), slot));
    EXPECT_TRUE(same(Var(s, top, "buildingSlotID"), slot));
    EXPECT_TRUE(same(Var(s, slot, "slottedBuildingID"), bottom));
    // The dropped card is destroyed once, last, with its stack already rebuilt (its list empty).
    EXPECT_EQ(destroyed_since(lines),
              (std::vector<std::string>{"destroyed " + cards[1].text() + " stored 1 list 0",
                                        "destroyed " + cards[2].text() + " stored 1 list 0",
                                        "destroyed " + cards[0].text() + " stored 1 list 0"}));
}

TEST_F(Chest, AJumpStackedCardLeavesTheLinksOfWhatStaysAlone)
{
    const Value box = chest(58, "cCrystal");
    const std::vector<Value> cards = stack(4);
    set(cards[0], "jumpStacked", Value(true));
    as(cards[0], "put_in_chest", {box});
    EXPECT_EQ(number(box, "storageChestContainsCount"), 60);
    EXPECT_FALSE(exists(cards[0]));
    EXPECT_FALSE(exists(cards[1]));
    // Neither list nor layout: the two left keep their links and places.
    EXPECT_TRUE(same(Var(s, cards[2], "cardBelow"), cards[1]));
    EXPECT_EQ(text(cards[2], "state"), "stacked");
    EXPECT_EQ(number(cards[2], "y"), 700 + 37 * 2);
    EXPECT_TRUE(same(Var(s, cards[3], "cardBelow"), cards[2]));
}

TEST_F(Chest, AFullChestStillTakesTheDroppedCardButNoneOfItsStack)
{
    // The caller tests a drop rule first; without it the dropped card goes in regardless.
    const Value box = chest(60, "cCrystal");
    const std::vector<Value> cards = stack(2);
    as(cards[0], "put_in_chest", {box});
    EXPECT_EQ(number(box, "storageChestContainsCount"), 61);
    EXPECT_FALSE(exists(cards[0]));
    ASSERT_TRUE(exists(cards[1]));
    EXPECT_EQ(text(cards[1], "state"), "placed");
    EXPECT_EQ(number(cards[1], "y"), 700 + 37);
    EXPECT_TRUE(same(Var(s, cards[1], "cardTop"), cards[1]));
}

}  // namespace
