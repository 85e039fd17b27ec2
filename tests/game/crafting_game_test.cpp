// Crafting in the game as it ships: kilnary's own data file in the board room, cards made by
// create_card from the shipped card and recipe tables and run by their own step. Stacks dragged
// together with the pointer find their recipe, count down at the day's speed and complete: the
// output jumps out, the ingredients are used up and the stack is closed. Where a completion's
// rules are the point, a card is given its recipe directly and run to its due frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/by_hand.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/crafting_fixture.h"

namespace {

using board_room::Call;
using knl::Value;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

using crafting_fixture::Crafting;

// ---- the whole road: stacked by the pointer, counted down, completed ----

TEST_F(Crafting, AForestBeaconAndWitchStackedByDragsCraftAForestVillage)
{
    // The day clock held, so the timer shows the matcher's time until it is let run.
    set_global("tutorialPauseTimer", Value(false));
    set_global("daySpeed", Value(0));
    const Value forest = make("cForest", 3400, 2900);
    const Value beacon = make("cBeacon", 4200, 2900);
    const Value witch = make("cWitch", 4700, 3300);
    game->step(3);
    EXPECT_EQ(num(forest, "timer"), -1) << "a card alone crafts nothing";

    drag(4200, 2900, 3400, 2900);
    drag(4700, 3300, 3400, 2950);
    game->step(2);
    ASSERT_EQ(text(witch, "state"), "stacked");
    ASSERT_EQ(num(forest, "cardTop"), witch.real());
    ASSERT_EQ(text(forest, "recipeOutputKey"), "cForestVillage");
    EXPECT_EQ(text(forest, "recipeOutputType"), "standard");
    EXPECT_EQ(num(forest, "recipeWitchID"), witch.real());
    const double start = num(forest, "timerStart");
    EXPECT_GT(start, 0);
    EXPECT_EQ(num(forest, "timer"), start) << "the timer starts at the matcher's time and stands while the day does";
    EXPECT_EQ(num(beacon, "timer"), -1) << "only the bottom card crafts";

    // The day runs: the timer falls by the day's speed.
    set_global("daySpeed", Value(1));
    game->step(3);
    EXPECT_EQ(num(forest, "timer"), start - 3);
    set_global("daySpeed", Value(4));
    game->step(1);
    EXPECT_EQ(num(forest, "timer"), start - 7);

    // Near its end: the frame that reaches 0 holds, the next completes.
    set(forest, "timer", Value(6));
    game->step(2);
    EXPECT_EQ(num(forest, "timer"), 0);
    EXPECT_EQ(cards_of("cForestVillage"), 0);
    game->step(1);
    EXPECT_FALSE(exists(forest)) << "the forest is used up";
    EXPECT_FALSE(exists(beacon)) << "the beacon is used up";
    ASSERT_TRUE(exists(witch)) << "the witch card stays";
    const std::vector<Value> made = all_of("cForestVillage");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(text(made[0], "state"), "jump") << "the product jumps out";

    game->step(60);
    EXPECT_EQ(cards_of("cForestVillage"), 1) << "exactly one village, made once";
    EXPECT_EQ(text(made[0], "state"), "placed");
    EXPECT_EQ(text(witch, "state"), "placed") << "what is left of the stack lies on the board";
    EXPECT_EQ(num(witch, "cardTop"), witch.real());
    EXPECT_EQ(num(witch, "timer"), -1);
    EXPECT_EQ(var(witch, "recipeOutputKey"), Value(-1));
}

// A rename on the bottom card pauses play; the frame the text field has closed ends the rename
// and the pause, and the stack's countdown goes on in that same frame.
TEST_F(Crafting, TheCountdownGoesOnInTheFrameARenameOfItsBottomCardEnds)
{
    set_global("tutorialPauseTimer", Value(false));
    set_global("daySpeed", Value(1));
    const Stack st = village_stack(3400, 2900);
    ASSERT_EQ(text(st.forest, "recipeOutputKey"), "cForestVillage");
    set(st.forest, "renamingCard", Value(true));
    set_global("playerPaused", Value(true));
    const Value field = Call(s(), "instance_create_layer", {Value(0), Value(0), Value("Instances"),
                                                             Value(object::ctrl_text_input)});
    game->step(1);
    const double held = num(st.forest, "timer");
    game->step(2);
    EXPECT_EQ(num(st.forest, "timer"), held) << "the countdown stands while the name is typed";

    Call(s(), "instance_destroy", {field});
    set_global("text_input_output", Value("Ash"));
    game->step(1);
    EXPECT_EQ(text(st.forest, "customCardName"), "Ash");
    EXPECT_FALSE(global("playerPaused").truthy());
    EXPECT_EQ(num(st.forest, "timer"), held - 1) << "and falls in the frame the rename ends";
}

// ---- the production gate ----

TEST_F(Crafting, TheGateSearchesOnlyForAPlacedCardWithProductionOnAndResetsAStackedOne)
{
    set_global("tutorialPauseTimer", Value(false));
    set_global("daySpeed", Value(0));
    const Stack st = village_stack(3400, 2900);
    ASSERT_EQ(text(st.forest, "recipeOutputKey"), "cForestVillage");

    // A stacked card that still holds a recipe or a timer drops it.
    set(st.beacon, "recipeOutputKey", Value("cForestVillage"));
    set(st.beacon, "timer", Value(50));
    game->step(1);
    EXPECT_EQ(var(st.beacon, "recipeOutputKey"), Value(-1));
    EXPECT_EQ(num(st.beacon, "timer"), -1);

    // A building switched off, or held, asks for no search (a search clears the re-check
    // request), and without a recipe its timer stops.
    const Value village = make("cForestVillage", 4600, 2300);
    const Value armory = make("cArmory", 4600, 2900);
    slot_of(village, 4600, 2900, armory);
    game->step(2);
    for (const char* hold : {"productionToggled", "timerPaused"}) {
        SCOPED_TRACE(hold);
        const bool off = std::string(hold) == "productionToggled";
        set(armory, hold, Value(!off));
        set(armory, "manualRecipeCheck", Value(true));
        set(armory, "recipeOutputKey", Value(-1));
        set(armory, "timer", Value(50));
        game->step(2);
        EXPECT_TRUE(var(armory, "manualRecipeCheck").truthy()) << "no search";
        EXPECT_EQ(num(armory, "timer"), -1);
        set(armory, hold, Value(off));
        game->step(1);
        EXPECT_FALSE(var(armory, "manualRecipeCheck").truthy()) << "searched once free again";
    }

    // While play is paused nothing is searched or counted; a card dropped onto a stack meanwhile
    // still loses its crafting.
    set(st.forest, "timer", Value(40));
    set_global("daySpeed", Value(1));
    set_global("playerPaused", Value(true));
    set(st.beacon, "timer", Value(7));
    set(st.forest, "manualRecipeCheck", Value(true));
    game->step(2);
    EXPECT_EQ(num(st.forest, "timer"), 40);
    EXPECT_TRUE(var(st.forest, "manualRecipeCheck").truthy());
    EXPECT_EQ(num(st.beacon, "timer"), -1);
    set_global("playerPaused", Value(false));
    set(st.forest, "manualRecipeCheck", Value(false));
    game->step(1);
    EXPECT_EQ(num(st.forest, "timer"), 39);
}

TEST_F(Crafting, ABuildingSwitchedOffOrInAFrozenVillageHoldsItsTimer)
{
    set_global("tutorialPauseTimer", Value(false));
    set_global("daySpeed", Value(1));
    const Value village = make("cForestVillage", 3400, 2300);
    const Value armory = make("cArmory", 3400, 2900);
    slot_of(village, 3400, 2900, armory);
    const Value loose = make("cArmory", 4400, 2900);
    game->step(2);
    for (const Value& b : {armory, loose}) {
        set(b, "recipeOutputKey", Value("cSword"));
        set(b, "recipeOutputType", Value("building"));
        set(b, "timer", Value(30));
    }
    set(armory, "productionToggled", Value(false));
    game->step(2);
    EXPECT_EQ(num(armory, "timer"), 30) << "switched off";
    EXPECT_EQ(num(loose, "timer"), 28);

    set(armory, "productionToggled", Value(true));
    set(village, "frozen", Value(true));
    set(loose, "frozen", Value(true));
    game->step(2);
    EXPECT_EQ(num(armory, "timer"), 30) << "its village is frozen";
    EXPECT_EQ(num(loose, "timer"), 26) << "a card outside any slot ignores freezing";
    set(village, "frozen", Value(false));
    game->step(1);
    EXPECT_EQ(num(armory, "timer"), 29);
}

// ---- the countdown ----

TEST_F(Crafting, TheCountdownFollowsTheDaySpeedIsCappedAndHolds)
{
    struct Case {
        const char* name;
        double start;
        double day_speed;
        bool tutorial_pause;
        std::vector<double> after;  // the timer after each frame
        std::function<void(Crafting&, const Stack&)> hold;
    };
    const std::vector<Case> cases = {
        {"day speed 4", 10, 4, false, {6, 2, 0}, nullptr},
        {"day speed 0", 10, 0, false, {10, 10}, nullptr},
        {"the tutorial's hold runs one a frame", 5.5, 0, true, {4.5, 3.5}, nullptr},
        {"capped", 1000000, 1, false, {998001, 998000}, nullptr},
        {"held", 10, 1, false, {10, 10},
         [](Crafting& t, const Stack& st) { t.set(st.forest, "timerPaused", Value(true)); }},
        {"play paused", 10, 1, false, {10, 10},
         [](Crafting& t, const Stack&) { t.set_global("playerPaused", Value(true)); }},
    };
    double x = 2600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_global("playerPaused", Value(false));
        set_global("daySpeed", Value(0));
        const Stack st = village_stack(x, 2800);
        x += 500;
        ASSERT_EQ(text(st.forest, "recipeOutputKey"), "cForestVillage");
        set_global("tutorialPauseTimer", Value(c.tutorial_pause));
        set_global("daySpeed", Value(c.day_speed));
        set(st.forest, "timer", Value(c.start));
        if (c.hold) c.hold(*this, st);
        for (double expected : c.after) {
            game->step(1);
            EXPECT_EQ(num(st.forest, "timer"), expected);
        }
        set_global("playerPaused", Value(false));
        set(st.forest, "productionToggled", Value(true));
        set(st.forest, "timerPaused", Value(false));
        set_global("daySpeed", Value(0));
        set(st.forest, "timer", Value(-1));
        set(st.forest, "recipeOutputKey", Value(-1));
    }
    EXPECT_EQ(cards_of("cForestVillage"), 0) << "no timer reached its completion";
}

TEST_F(Crafting, ACarriedStackGoesOnCrafting)
{
    set_global("tutorialPauseTimer", Value(true));
    const Stack st = village_stack(3400, 2900);
    ASSERT_EQ(text(st.forest, "recipeOutputKey"), "cForestVillage");
    set(st.forest, "timer", Value(100));
    // Held with the pointer off every card; the bottom card, and with it the stack, taken up.
    point(4800, 3500);
    game->mouse_button(1, true);
    game->step(1);
    set(st.forest, "state", Value("grabbed"));
    const double before = num(st.forest, "timer");
    game->step(5);
    ASSERT_EQ(text(st.forest, "state"), "grabbed");
    EXPECT_TRUE(var(st.witch, "stackGrabbed").truthy());
    EXPECT_EQ(text(st.forest, "recipeOutputKey"), "cForestVillage");
    EXPECT_EQ(num(st.forest, "timer"), before - 5);
    game->mouse_button(1, false);
    game->step(2);
    EXPECT_EQ(text(st.forest, "state"), "placed");
    EXPECT_EQ(text(st.forest, "recipeOutputKey"), "cForestVillage") << "put down whole, it keeps its recipe";
}

TEST_F(Crafting, ATimerBelowZeroCompletesWhateverHoldsIt)
{
    set_global("daySpeed", Value(0));
    set_global("tutorialPauseTimer", Value(true));
    const Stack st = village_stack(3400, 2900);
    ASSERT_EQ(text(st.forest, "recipeOutputKey"), "cForestVillage");
    set(st.forest, "timer", Value(0.5));
    game->step(1);
    EXPECT_DOUBLE_EQ(num(st.forest, "timer"), -0.5) << "the tutorial's hold takes exactly 1, past 0";
    EXPECT_EQ(cards_of("cForestVillage"), 0);
    // Held and with production off, a due timer still completes.
    set(st.forest, "timerPaused", Value(true));
    set(st.forest, "productionToggled", Value(false));
    game->step(1);
    EXPECT_EQ(cards_of("cForestVillage"), 1);
    EXPECT_FALSE(exists(st.forest));
}

TEST_F(Crafting, ASummonAtTheFamiliarCapHoldsAndExplainsItselfOnce)
{
    set_global("tutorialPauseTimer", Value(false));
    set_global("daySpeed", Value(1));
    set_global("optionsTutorials", Value(true));
    set_global("tutorialFirstFamiliarCap", Value(false));
    // No familiars on the board: a cap of 0 is reached, a cap of 1 is not. The base is set with it,
    // as the game manager's census makes the cap from it.
    const auto cap = [&](int n) {
        set_global("familiarCapBase", Value(n));
        set_global("familiarCap", Value(n));
    };
    cap(1);
    const Value portal = make("cSummonFamiliar", 3400, 2900);
    game->step(2);
    ASSERT_EQ(text(portal, "recipeOutputKey"), "cFamiliar");
    set(portal, "timer", Value(100));
    const int boxes = count(object::oTextBoxTutorial);

    // At the cap: held, and the tutorial box opens the first time.
    cap(0);
    game->step(1);
    EXPECT_TRUE(var(portal, "timerPaused").truthy());
    EXPECT_EQ(num(portal, "timer"), 100);
    EXPECT_TRUE(global("tutorialFirstFamiliarCap").truthy());
    EXPECT_EQ(count(object::oTextBoxTutorial), boxes + 1);
    Call(s(), "instance_destroy", {Value(object::oTextBoxTutorial)});
    game->step(2);
    EXPECT_EQ(num(portal, "timer"), 100);
    EXPECT_EQ(count(object::oTextBoxTutorial), 0) << "later holds are silent";

    // One below the cap: the hold lifts and the timer runs in the same frame.
    cap(1);
    game->step(1);
    EXPECT_FALSE(var(portal, "timerPaused").truthy());
    EXPECT_EQ(num(portal, "timer"), 99);
}

// ---- completion order and the standard output ----

TEST_F(Crafting, ASourceWithTwoUsesCompletesThreeTimesAndTheThirdUsesItUp)
{
    set_global("tutorialPauseTimer", Value(false));
    set_global("daySpeed", Value(0));
    const Value deposit = make("cCrystalDeposit", 3400, 2900);
    const Value witch = make("cWitch", 3400, 2900, deposit);
    game->step(2);
    ASSERT_EQ(text(deposit, "recipeOutputKey"), "cCrystal");
    ASSERT_EQ(num(deposit, "recipeSourceCardID"), deposit.real());
    ASSERT_EQ(num(deposit, "useCount"), 2);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(text(deposit, "recipeOutputKey"), "cCrystal");
        set(deposit, "timer", Value(0));
        game->step(1);
        if (round < 3) {
            EXPECT_EQ(num(deposit, "useCount"), 2 - round);
            EXPECT_EQ(num(witch, "cardBelow"), deposit.real()) << "the stack stays whole";
            game->step(1);
            EXPECT_GT(num(deposit, "timer"), 0) << "the stack crafts again";
        }
    }
    EXPECT_FALSE(exists(deposit)) << "the third completion uses the source up";
    EXPECT_TRUE(exists(witch));
    game->step(60);
    EXPECT_EQ(cards_of("cCrystal"), 3);
}

TEST_F(Crafting, ExtraCopiesComeFromCelestialLinksAndFriendlySoup)
{
    struct Case {
        const char* name;
        const char* witch;
        int links;       // the run's celestial links
        bool village_link;
        int soups;       // slots of the building's village holding a friendly soup
        bool in_slot;
        const char* output;
        const char* kind;
        int made;
    };
    const Case cases[] = {
        {"celestial, 2 links", "celestial", 2, true, 0, true, "cCrystal", "building", 2},
        {"celestial, 1 link", "celestial", 1, true, 0, true, "cCrystal", "building", 1},
        {"celestial, village unlinked", "celestial", 3, false, 0, true, "cCrystal", "building", 1},
        {"celestial, blueprint recipe", "celestial", 2, true, 0, true, "cCrystal", "blueprint", 1},
        {"celestial, outside any slot", "celestial", 2, true, 0, false, "cCrystal", "building", 1},
        {"chef, three soups", "chef", 0, false, 3, true, "cCrystal", "building", 2},
        {"chef, no soup", "chef", 0, false, 0, true, "cCrystal", "building", 1},
        {"chef, a building output", "chef", 0, false, 1, true, "cArmory", "building", 1},
    };
    double x = 2400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_global("currentWitch", Value(c.witch));
        // The game manager counts the run's links from the linked villages on the board.
        std::vector<Value> linked;
        const Value village = make("cForestVillage", x, 2400);
        set(village, "villageCelestialLinkID", c.village_link ? village : Value(-1));
        if (c.village_link) linked.push_back(village);
        for (int i = c.village_link ? 1 : 0; i < c.links; ++i) {
            linked.push_back(make("cForestVillage", x + 300 * i, 1600));
            set(linked.back(), "villageCelestialLinkID", linked.back());
        }
        const Value armory = make("cArmory", x, 3200);
        if (c.in_slot) slot_of(village, x, 3200, armory);
        // Soups in slots of the same village, and one in another village, which does not count.
        for (int i = 0; i < c.soups; ++i) slot_of(village, x + 150 * (i + 1), 3200, make("cFriendlySoup", x, 3200));
        const Value elsewhere = make("cForestVillage", x, 3900);
        slot_of(elsewhere, x, 4200, make("cFriendlySoup", x, 4200));
        game->step(2);
        const int before = cards_of(c.output);
        complete(armory, c.output, c.kind);
        EXPECT_EQ(cards_of(c.output) - before, c.made);
        EXPECT_TRUE(exists(armory)) << "a building keeps itself";
        for (const Value& v : linked) set(v, "villageCelestialLinkID", Value(-1));
        x += 900;
    }
}

// The lighthouse's moondrops as the player makes them: the filled lighthouse carried into a
// village's slot and its four parts carried onto it; the stack starts its row by itself and, at
// the fast speed, ends it with one moondrop, the parts used up and the lighthouse still at work.
// (A card other than the filled lighthouse that ends a moondrop row, the warrior raiding a city,
// makes none: the cities' combat tests.)
TEST_F(Crafting, TheFilledLighthouseInAVillageSlotTurnsItsFourPartsIntoAMoondrop)
{
    set_global("tutorialPauseTimer", Value(false));
    set_global("daySpeed", global("daySpeedFast"));
    const Value village = make("cForestVillage", 3600, 2450);
    game->step(3);
    const Value lighthouse = make("cLighthouseFilled", 4300, 2450);
    game->step(1);
    const std::vector<Value> slots = by_hand::SlotsOf(*this, village);
    ASSERT_FALSE(slots.empty());
    by_hand::DragInto(*this, lighthouse, slots.front());
    ASSERT_EQ(num(lighthouse, "buildingSlotID"), slots.front().real());
    std::vector<Value> parts;
    // Each part is laid down in sight, in turn at one of two places clear of the village and the
    // witch at the cards' full 300 by 400.
    for (const char* part : {"cLighthouseFoundationComponent", "cLighthouseSpireComponent", "cLighthouseLampComponent",
                             "cLighthouseCoreComponent"}) {
        parts.push_back(parts.size() % 2 == 0 ? make(part, 4000, 3150) : make(part, 3200, 2700));
        game->step(1);
        by_hand::DragOnto(*this, parts.back(), lighthouse);
        ASSERT_EQ(num(parts.back(), "cardTop"), num(lighthouse, "cardTop")) << part << " joined the stack";
    }
    game->step(2);
    ASSERT_EQ(var(lighthouse, "recipeOutputKey"), Value("cMoondrop"));
    EXPECT_EQ(var(lighthouse, "recipeOutputType"), Value("building"));
    ASSERT_GT(num(lighthouse, "timer"), 0) << "the row started by itself";
    const int limit = int(num(lighthouse, "timerStart") / global("daySpeed").real()) + 60;
    ASSERT_TRUE(by_hand::RunUntil(*this, [&] { return cards_of("cMoondrop") > 0; }, limit));
    EXPECT_EQ(cards_of("cMoondrop"), 1);
    for (const Value& part : parts) EXPECT_FALSE(exists(part)) << "the parts are used up";
    EXPECT_TRUE(exists(lighthouse)) << "the lighthouse keeps itself";
    EXPECT_EQ(num(lighthouse, "buildingSlotID"), slots.front().real());
}

TEST_F(Crafting, ARevivalWithoutACorpseMakesNothingAndSaysSo)
{
    const Value portal = make("cSummonFamiliarRevival", 3400, 2900);
    game->step(2);
    set(portal, "corpseKey", Value(-1));
    const int cards = count(object::oCard);
    const size_t from = mark();
    complete(portal, "revival", "standard");
    EXPECT_EQ(cards_of("revival"), 0);
    EXPECT_LE(count(object::oCard), cards) << "no card without a record";
    EXPECT_EQ(lines_since(from, "\"revival\""), 1);

    // With a corpse's key the familiar comes back.
    const Value again = make("cSummonFamiliarRevival", 4000, 2900);
    game->step(2);
    set(again, "corpseKey", Value("cFamiliarWarrior"));
    complete(again, "revival", "standard");
    EXPECT_EQ(cards_of("cFamiliarWarrior"), 1);
    EXPECT_EQ(lines_since(from, "\"revival\""), 1);
}

TEST_F(Crafting, CasesThatMissTheirFurtherConditionFallThroughToTheStandardOutput)
{
    struct Case {
        const char* output;
        const char* witch;
    };
    const Case cases[] = {{"cAncientQuest0", "celestial"}, {"cSummonFamiliarFated", "celestial"},
                          {"cFamiliarFaerieChampion", "phoenix"}};
    set_global("ancientEmpireID", Value(-1));
    double x = 2800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        set_global("currentWitch", Value(c.witch));
        const Value holder = make("cForest", x, 2900);
        x += 600;
        game->step(2);
        complete(holder, c.output, "standard");
        EXPECT_EQ(cards_of(c.output), 1);
    }
}

// ---- heals, upgrades, spells and quest rewards ----

TEST_F(Crafting, HealsUpgradesAndHasteActOnTheActingCardAndMakeNoCard)
{
    struct Case {
        const char* name;
        const char* output;
        const char* kind;
        bool familiar;  // the acting card is a familiar, else the witch card
        std::function<void(Crafting&, const Value&)> before;
        std::function<void(Crafting&, const Value&)> check;
    };
    const std::vector<Case> cases = {
        {"sword", "cSword", "standard", false, nullptr,
         [](Crafting& t, const Value& w) {
             EXPECT_EQ(t.num(w, "attackBonus"), 1);
             EXPECT_TRUE(t.global("achSword").truthy());
         }},
        {"sanctum of attack", "cWitchsSanctumAttack", "building", true, nullptr,
         [](Crafting& t, const Value& w) { EXPECT_EQ(t.num(w, "attackBonus"), 1); }},
        {"shield on the witch", "cShield", "standard", false, nullptr,
         [](Crafting& t, const Value& w) {
             EXPECT_EQ(t.num(w, "armor"), 1);
             EXPECT_GE(t.count(object::oHitSparkHeart) - t.sparks, 10) << "the display shows the witch's armour gained";
             EXPECT_TRUE(t.global("achShield").truthy());
         }},
        {"shield on a familiar", "cShield", "standard", true, nullptr,
         [](Crafting& t, const Value& w) {
             EXPECT_EQ(t.num(w, "armor"), 1);
             EXPECT_LT(t.count(object::oHitSparkHeart) - t.sparks, 10) << "a familiar's armour is not the witch's";
         }},
        {"heal 2, capped", "cHealBlueprint", "blueprint", false,
         [](Crafting& t, const Value& w) { t.set(w, "currentHP", Value(t.num(w, "hp") - 1)); },
         [](Crafting& t, const Value& w) {
             EXPECT_EQ(t.num(w, "currentHP"), t.num(w, "hp"));
             EXPECT_TRUE(t.global("achHeal").truthy());
         }},
        {"heal 2", "cHoneyedTreat heal", "standard", true,
         [](Crafting& t, const Value& w) { t.set(w, "currentHP", Value(1)); },
         [](Crafting& t, const Value& w) { EXPECT_EQ(t.num(w, "currentHP"), 3); }},
        {"phoenix treat", "cPhoenixTreat heal", "standard", true,
         [](Crafting& t, const Value& w) { t.set(w, "happiness", Value(95)); },
         [](Crafting& t, const Value& w) {
             EXPECT_EQ(t.num(w, "happiness"), 100);
             EXPECT_TRUE(t.global("achPhoenix").truthy());
         }},
        {"haste", "haste", "standard", false,
         [](Crafting& t, const Value&) { t.set_global("dayTimerMax", Value(9000)); },
         [](Crafting& t, const Value& w) {
             EXPECT_EQ(t.num(w, "hasteTimer"), 18000);
             EXPECT_EQ(t.num(w, "hasteTimerStart"), 18000);
         }},
    };
    const char* const made[] = {"cSword", "cShield", "cHealBlueprint", "haste", "cWitchsSanctumAttack"};
    double x = 2200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* flag : {"achSword", "achShield", "achHeal", "achPhoenix", "witchArmorGained"})
            set_global(flag, Value(false));
        const Value witch = make("cWitch", x, 2500);
        const Value familiar = make("cFamiliarWarrior", x, 3300);
        const Value holder = make("cForest", x, 2900);
        x += 600;
        game->step(2);
        set_global("witchCard", witch);
        const Value acting = c.familiar ? familiar : witch;
        if (c.before) c.before(*this, acting);
        std::vector<int> counts;
        for (const char* k : made) counts.push_back(cards_of(k));
        sparks = count(object::oHitSparkHeart);
        complete(holder, c.output, c.kind, acting);
        c.check(*this, acting);
        for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(cards_of(made[i]), counts[i]) << made[i];
        EXPECT_EQ(num(holder, "timer"), -1);
    }
}

TEST_F(Crafting, AFamiliarsOwnSwordRecipeIsAStandardOutput)
{
    const Value armory = make("cArmory", 3400, 2900);
    game->step(2);
    complete(armory, "cSword", "building");
    EXPECT_EQ(cards_of("cSword"), 1);
}

TEST_F(Crafting, ThePhoenixLinksShareHealsAndUpgrades)
{
    set_global("currentWitch", Value("phoenix"));
    const Value witch = make("cWitch", 2600, 2500);
    const Value phoenix = make("cFamiliarPhoenix", 3200, 2500);
    const Value warrior = make("cFamiliarWarrior", 3800, 2500);
    const Value holder = make("cForest", 3200, 3200);
    game->step(2);
    set_global("witchCard", witch);
    for (const Value& f : {phoenix, warrior}) list_add("familiarTrackerList", f);
    const Value link = make("cForest", 4400, 3200);
    game->step(1);

    // Without the soul link only the acting card is healed.
    set_global("phoenixSoulLinkID", Value(-1));
    for (const Value& c : {witch, phoenix, warrior}) set(c, "currentHP", Value(1));
    complete(holder, "cHealBlueprint", "blueprint", witch);
    EXPECT_EQ(num(witch, "currentHP"), 3);
    EXPECT_EQ(num(phoenix, "currentHP"), 1);

    // With it, the witch's heal reaches the phoenix familiars, and a phoenix's reaches the witch.
    set_global("phoenixSoulLinkID", link);
    for (const Value& c : {witch, phoenix, warrior}) set(c, "currentHP", Value(1));
    complete(holder, "cHealBlueprint", "blueprint", witch);
    EXPECT_EQ(num(witch, "currentHP"), 3);
    EXPECT_EQ(num(phoenix, "currentHP"), 3);
    EXPECT_EQ(num(warrior, "currentHP"), 1);
    for (const Value& c : {witch, phoenix, warrior}) set(c, "currentHP", Value(1));
    complete(holder, "cHealBlueprint", "blueprint", phoenix);
    EXPECT_EQ(num(witch, "currentHP"), 3);
    EXPECT_EQ(num(phoenix, "currentHP"), 3);
    set(witch, "currentHP", Value(1));
    complete(holder, "cHealBlueprint", "blueprint", warrior);
    EXPECT_EQ(num(warrior, "currentHP"), 3);
    EXPECT_EQ(num(witch, "currentHP"), 1) << "another familiar's heal is not shared";

    // The everburning bond shares a shield only below the armour cap.
    set_global("phoenixEverburningBondID", link);
    set(witch, "armor", Value(0));
    set(phoenix, "armor", Value(0));
    // The card's own upkeep works the cap out from its hit points every frame.
    set(phoenix, "hp", Value(1));
    set(phoenix, "armorCap", Value(1));
    complete(holder, "cShield", "standard", witch);
    EXPECT_EQ(num(witch, "armor"), 1);
    EXPECT_EQ(num(phoenix, "armor"), 1);
    complete(holder, "cShield", "standard", witch);
    EXPECT_EQ(num(witch, "armor"), 2);
    EXPECT_EQ(num(phoenix, "armor"), 1) << "a partner at its cap gets nothing";
    complete(holder, "cSword", "standard", phoenix);
    EXPECT_EQ(num(phoenix, "attackBonus"), 1);
    EXPECT_EQ(num(witch, "attackBonus"), 1);
}

TEST_F(Crafting, AFamiliarHealHealsOnlyHurtFamiliarsWithOneSound)
{
    const Value witch = make("cWitch", 2600, 2500);
    const Value hurt = make("cFamiliarWarrior", 3200, 2500);
    const Value whole = make("cFamiliarWarrior", 3800, 2500);
    const Value holder = make("cForest", 3200, 3200);
    // The circles of their landing sparkles are gone by then.
    game->step(20);
    set_global("witchCard", witch);
    for (const Value& f : {witch, hurt, whole}) list_add("familiarTrackerList", f);
    set(witch, "currentHP", Value(1));
    set(hurt, "currentHP", Value(num(hurt, "hp") - 1));
    const size_t audio = game->audio_log().size();
    complete(holder, "cSuperFamiliarHealBlueprint", "blueprint");
    EXPECT_EQ(num(hurt, "currentHP"), num(hurt, "hp")) << "capped at hp";
    EXPECT_EQ(num(whole, "currentHP"), num(whole, "hp"));
    EXPECT_EQ(num(witch, "currentHP"), 1) << "never the witch card";
    EXPECT_EQ(on(object::oSpellCircle, hurt), 1);
    EXPECT_EQ(on(object::oSpellCircle, whole), 0);
    EXPECT_EQ(on(object::oSpellCircle, witch), 0);
    EXPECT_EQ(sounds_since(audio, sound::sndHeal), 1);
    EXPECT_TRUE(global("achHeal").truthy());

    // Everyone whole: still one sound.
    const size_t again = game->audio_log().size();
    complete(holder, "cFamiliarHealBlueprint", "blueprint");
    EXPECT_EQ(sounds_since(again, sound::sndHeal), 1);
}

TEST_F(Crafting, GoldenQuestsOpenASpellChoiceForTheWitch)
{
    const Value witch = make("cWitch", 2600, 2500);
    game->step(2);
    set_global("witchCard", witch);
    struct Case {
        const char* output;
        bool golden, wonder;
    };
    double x = 3200;
    for (const Case& c : {Case{"cCouncilQuestGoldenWonder", false, true}, Case{"cCouncilQuestGolden", true, false}}) {
        SCOPED_TRACE(c.output);
        const Value quest = make(c.output, x, 2900);
        game->step(2);
        Call(s(), "ds_list_add", {var(quest, "recipeCardIDs"), quest});
        const int before = count(object::oSpellChoice);
        const size_t audio = game->audio_log().size();
        complete(quest, c.output, "quest");
        ASSERT_EQ(count(object::oSpellChoice), before + 1);
        const Value choice = Call(s(), "instance_find", {Value(object::oSpellChoice), Value(before)});
        EXPECT_EQ(var(choice, "golden").truthy(), c.golden);
        EXPECT_EQ(var(choice, "wonder").truthy(), c.wonder);
        EXPECT_EQ(num(choice, "purchaseCost"), 3);
        EXPECT_GE(sounds_since(audio, sound::sndQuestChime), 1) << "a quest recipe chimes";
        EXPECT_EQ(num(choice, "origin"), witch.real());
        EXPECT_EQ(num(witch, "soldPotionX"), x);
        EXPECT_EQ(cards_of(c.output), 0) << "the quest card is used up and not made again";
        Call(s(), "instance_destroy", {choice});
        x += 600;
    }
}

TEST_F(Crafting, ChaosRewardsBurialAndTheAncientEmpire)
{
    set_global("currentWitch", Value("chaos"));
    const Value holder = make("cForest", 3000, 2900);
    const Value empire = make("cForest", 4200, 2900);
    game->step(2);
    complete(holder, "cSummonFamiliarFated", "standard");
    EXPECT_EQ(cards_of("cSword"), 1);
    EXPECT_EQ(cards_of("cSummonFamiliarFated"), 0);
    EXPECT_TRUE(global("achGoldenQuest").truthy());

    complete(holder, "cFamiliarFaerieChampion", "standard");
    EXPECT_EQ(cards_of("cFamiliarFaerieChampionChaos"), 1);
    EXPECT_EQ(cards_of("cFamiliarFaerieChampion"), 0);

    const std::set<std::string> goods = {"cMana", "cReagents", "cBone", "cSpellPage"};
    int before = 0;
    for (const std::string& k : goods) before += cards_of(k);
    complete(holder, "burial spell", "blueprint");
    int after = 0;
    for (const std::string& k : goods) after += cards_of(k);
    EXPECT_EQ(after - before, 2);

    set_global("ancientEmpireID", empire);
    set(empire, "friendship", Value(0.3));
    const size_t audio = game->audio_log().size();
    complete(holder, "cAncientQuest0", "quest");
    EXPECT_NEAR(num(empire, "friendship"), 0.5, 1e-9);
    EXPECT_EQ(cards_of("cAncientQuest0"), 0);
    EXPECT_GE(sounds_since(audio, sound::sndQuestChime), 1);
}

// ---- lunar void rifts ----

TEST_F(Crafting, LunarRiftsReleaseTheirWaves)
{
    struct Case {
        const char* name;
        int opened;
        const char* witch;
        int frequency;
        bool second_king;
        int beasts;       // "cVoidBeast" made
        int others;       // further creatures
        const char* only; // the key every further creature has, when fixed
    };
    const Case cases[] = {
        {"first rift", 0, "celestial", 1, false, 0, 3, "cVoidling"},
        {"third rift, phoenix", 2, "phoenix", 1, false, 0, 3, "cVoidSlime"},
        {"third rift", 2, "chef", 1, false, 0, 4, "cVoidSlime"},
        {"fifth rift", 4, "celestial", 1, false, 2, 4, nullptr},
        {"fifth rift, second king, frequency 0", 4, "celestial", 0, true, 2, 0, nullptr},
        {"fifth rift, second king, frequency 3", 4, "celestial", 3, true, 2, 5, nullptr},
        {"fifteenth rift", 14, "celestial", 1, false, 2, 14, nullptr},
    };
    const std::set<std::string> first_seven = {"cVoidSlime",   "cVoidSpike", "cVoidIcicle",    "cVoidCocoon",
                                               "cVoidBramble", "cVoidOgre",  "cVoidGiantSlime"};
    double x = 2200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_global("lunarVoidRiftsOpened", Value(c.opened));
        set_global("currentWitch", Value(c.witch));
        set_global("settingsEnemyFrequency", Value(c.frequency));
        const Value king = make("cForest", x, 3500);
        set_global("voidKing2ID", c.second_king ? king : Value(-1));
        const Value rift = make("cSummonVoid", x, 2900);
        x += 700;
        game->step(2);
        std::vector<double> known;
        for (int i = 0; i < count(object::oCard); ++i)
            known.push_back(Call(s(), "instance_find", {Value(object::oCard), Value(i)}).real());
        complete(rift, "void_rift_list", "standard");
        EXPECT_EQ(global("lunarVoidRiftsOpened").real(), c.opened + 1);
        int beasts = 0, others = 0;
        for (int i = 0; i < count(object::oCard); ++i) {
            const Value card = Call(s(), "instance_find", {Value(object::oCard), Value(i)});
            if (std::find(known.begin(), known.end(), card.real()) != known.end()) continue;
            const std::string k = text(card, "key");
            EXPECT_EQ(text(card, "type"), "Enemy") << k;
            EXPECT_FALSE(text(card, "state") == "stacked") << k << " joins no stack";
            if (k == "cVoidBeast" && beasts < c.beasts) {
                ++beasts;
                continue;
            }
            ++others;
            if (c.only != nullptr) {
                EXPECT_EQ(k, c.only);
            } else if (c.opened <= 5) {
                EXPECT_TRUE(first_seven.count(k)) << k << " is of the first seven kinds";
            }
        }
        EXPECT_EQ(beasts, c.beasts);
        EXPECT_EQ(others, c.others);
        set_global("voidKing2ID", Value(-1));
        for (const Value& gone : all_of("cSummonVoid")) Call(s(), "instance_destroy", {gone});
    }
}

// ---- consumption and the close ----

TEST_F(Crafting, BlueprintsStayWonderBlueprintsGoAndACapricornPenUsesNothingUp)
{
    const Value wonders = var(cards_fixture::GameObject(s()), "wonders_base_list");
    const std::string wonder_key = Call(s(), "ds_list_find_value", {wonders, Value(0)}).text();
    ASSERT_FALSE(wonder_key.empty());

    const Value holder = make("cForest", 3000, 2900);
    const Value blueprint = make("cHealBlueprint", 3600, 2900);
    const Value wonder = make(wonder_key.c_str(), 4200, 2900);
    const Value witch = make("cWitch", 4800, 2900);
    const Value enemy = make("cVoidling", 5400, 2900);
    // The circles of their landing sparkles are gone by then.
    game->step(20);
    set_global("witchCard", witch);
    const Value list = var(holder, "recipeCardIDs");
    for (const Value& c : {holder, blueprint, wonder, witch, enemy}) Call(s(), "ds_list_add", {list, c});
    ASSERT_EQ(on(object::oSpellCircle, blueprint), 0);
    complete(holder, "cCrystal", "standard");
    EXPECT_TRUE(exists(blueprint)) << "an ordinary blueprint stays";
    EXPECT_EQ(on(object::oSpellCircle, blueprint), 1) << "and sparkles";
    EXPECT_FALSE(exists(wonder)) << wonder_key << " is used up";
    EXPECT_TRUE(exists(witch)) << "the witch card is never used up";
    EXPECT_TRUE(exists(enemy)) << "an enemy is never used up";
    EXPECT_FALSE(exists(holder));

    const Value pen = make("cCapriPen", 3000, 3600);
    const Value hay = make("cForest", 3600, 3600);
    game->step(2);
    const Value pen_list = var(pen, "recipeCardIDs");
    for (const Value& c : {pen, hay}) Call(s(), "ds_list_add", {pen_list, c});
    complete(pen, "cCrystal", "standard");
    EXPECT_TRUE(exists(pen));
    EXPECT_TRUE(exists(hay)) << "nothing is used up under a capricorn pen";
}

TEST_F(Crafting, TheCloseFulfilsEveryQuestTheCompletionMeets)
{
    const char* const quests[] = {"cCouncilQuest4", "cCouncilQuest4", "cCouncilQuest6", "cCouncilQuest7",
                                  "cCouncilQuest8", "cAncientQuest1", "cAncientQuest2"};
    struct Case {
        const char* name;
        const char* output;
        const char* kind;
        const char* acting;  // the acting card's key, or none
        std::set<int> fulfilled;  // indices into quests
    };
    const Case cases[] = {
        {"a building output fulfils both", "cArmory", "standard", nullptr, {0, 1}},
        {"a merchant's city recipe", "cRockGlem", "city", "cFamiliarMerchant", {2}},
        {"a warrior's city recipe", "cRockGlem", "city", "cFamiliarWarrior", {3}},
        {"an apprentice's blueprint", "cCrystal", "blueprint", "cFamiliarApprentice", {4}},
        {"a blueprint without an acting card", "cCrystal", "blueprint", nullptr, {}},
        {"the first waypoint, a building", "cFirstWaypoint", "standard", nullptr, {0, 1, 5}},
        {"a village", "cForestVillage", "standard", nullptr, {6}},
    };
    double y = 1800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The quests step before the holder, so they are read before their own rules act on them.
        std::vector<Value> made;
        double x = 2000;
        for (const char* q : quests) {
            made.push_back(make(q, x, y));
            x += 400;
        }
        const Value acting = c.acting != nullptr ? make(c.acting, x, y) : Value(-1);
        const Value holder = make("cForest", x + 400, y);
        y += 500;
        game->step(2);
        for (const Value& q : made) {
            set(q, "questFulfilled", Value(false));
            list_add("questIDList", q);
        }
        const size_t audio = game->audio_log().size();
        complete(holder, c.output, c.kind, acting);
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(var(made[i], "questFulfilled").truthy(), c.fulfilled.count(int(i)) == 1) << quests[i];
        EXPECT_EQ(sounds_since(audio, sound::sndQuestChime), 0) << "the chime is for quest recipes";
        EXPECT_EQ(num(holder, "timer"), -1);
        for (const Value& q : made) Call(s(), "instance_destroy", {q});
    }
}

} // namespace
