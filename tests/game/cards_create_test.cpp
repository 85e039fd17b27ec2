// Card creation on the board fixture: create_card's key, record, spawn walk, sound, stacking,
// landing and counts, and the two searches it asks (the cards near a card, the card a new card
// goes to), all called by name through the real start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"
#include "tests/game/board_test.h"
#include "tests/game/cards_fixture.h"

namespace {

using board_fixture::Create;
using board_fixture::CreateCard;
using board_fixture::Var;
using knl::Value;
using scenario::Answer;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

knl::Var fx_nest{"fx_nest"};
knl::Fn fx_create_card{"create_card"};
knl::Fn fx_variable_global_exists{"variable_global_exists"};

// A sparkle that, once, creates a card of its own from inside the call that asked for it: the
// key is the global fx_nest, which it then clears.
KNL_SCRIPT(fx_nesting_sparkle)
{
    if (!fx_variable_global_exists("fx_nest").truthy()) return f.ret();
    const Value nested = knl::global[fx_nest];
    if (!nested.is_string()) return f.ret();
    knl::global[fx_nest] = Value();
    fx_create_card(nested, 1500, 300, false, Value(), Value(), Value(), Value());
    return f.ret();
}

class Board : public board_fixture::BoardTest {
protected:
    // Empties the board of cards, so that each case starts alone.
    void clear() { call("instance_destroy", {Value(object::oCard)}); }
    // The card flashes (a sparkle's) laid on the card.
    int flashes_on(const Value& card)
    {
        int n = 0;
        for (int i = 0; i < call("instance_number", {Value(object::oCardFlash)}).to_int(); ++i)
            n += Var(s, call("instance_find", {Value(object::oCardFlash), Value(i)}), "origin").real() == card.real();
        return n;
    }
    // An array of n copies of the value.
    static Value array_of(int n, const Value& v)
    {
        Value a = knl::Array({});
        for (int i = 0; i < n; ++i) a[i] = v;
        return a;
    }
};

// ---- the spawn walk ----

TEST_F(Board, TheSpawnWalkStepsTenPixelsTowardsTheCentreRoundedDown)
{
    // From (0, 0) towards (960, 540) the walk passes (8, 4), (16, 8), ... (192, 96), (200, 101):
    // it stops at the first point on the playable space, wherever that begins.
    struct Case {
        double left, top;
        double x, y;
    };
    const Case cases[] = {{8, 4, 8, 4}, {16, 8, 16, 8}, {150, 60, 152, 76}, {100, 100, 200, 101}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "playable from (" << c.left << ", " << c.top << ")");
        board_fixture::Cover(s, object::oPlayableSpace, c.left, c.top, 1920, 1080);
        const Value forest = CreateCard(s, {.key = "cForest", .x = 0, .y = 0});
        EXPECT_EQ(number(forest, "x"), c.x);
        EXPECT_EQ(number(forest, "y"), c.y);
    }
}

TEST_F(Board, AnEnemyStaysInTheHazeAndOtherCardsWalkOutOfItAndOffWalls)
{
    board_fixture::Cover(s, object::oHaze, 500, 400, 200, 200);
    const Value enemy = CreateCard(s, {.key = "cVoidling", .x = 600, .y = 500});
    EXPECT_EQ(text(enemy, "type"), "Enemy");
    EXPECT_EQ(number(enemy, "x"), 600);
    EXPECT_EQ(number(enemy, "y"), 500);

    // A resource walks towards the centre until it is out of the haze, and no farther.
    const Value crystal = CreateCard(s, {.key = "cCrystal", .x = 600, .y = 500});
    const double x = number(crystal, "x"), y = number(crystal, "y");
    EXPECT_EQ(call("collision_point", {x, y, object::oHaze, false, false}).real(), -4);
    EXPECT_GE(x, 700);
    EXPECT_LT(x, 710);
    EXPECT_GT(y, 500);
    EXPECT_LT(y, 540);

    // A wall moves any card the same way.
    board_fixture::Cover(s, object::oWall, 0, 0, 300, 1080);
    const Value walled = CreateCard(s, {.key = "cVoidling", .x = 100, .y = 540});
    EXPECT_EQ(number(walled, "x"), 300);
    EXPECT_EQ(number(walled, "y"), 540);
}

// The walk never ended when the centre itself is no clear ground: it is bounded, and past the
// bound the card is made at the centre, with one debug line.
TEST_F(Board, AWalkThatFindsNoClearGroundEndsAtTheRoomCentre)
{
    struct Case {
        const char* what;
        int object;
        double x, y, w, h;
        double from_x, from_y;
    };
    const Case cases[] = {
        {"the whole room walled", object::oWall, 0, 0, 1920, 1080, 0, 0},
        {"the centre hazed", object::oHaze, 900, 500, 120, 80, 960, 540},
        {"no playable space near the centre", object::oPlayableSpace, 0, 0, 200, 200, 1900, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board_fixture::Cover(s, object::oWall, -100, -100, 1, 1);
        board_fixture::Cover(s, object::oHaze, -100, -100, 1, 1);
        board_fixture::Cover(s, object::oPlayableSpace, 0, 0, 1920, 1080);
        board_fixture::Cover(s, c.object, c.x, c.y, c.w, c.h);
        // Made at the centre, a card off the playable space is still put back on the board by its
        // own Create event; a bare card made there shows where.
        const Value at_centre = cards_fixture::MakeInstance(s, object::oCard, 960, 540);
        const double centre_x = number(at_centre, "x"), centre_y = number(at_centre, "y");
        call("instance_destroy", {at_centre});
        const size_t lines = s.debug_log().size();
        const Value forest = CreateCard(s, {.key = "cForest", .x = c.from_x, .y = c.from_y});
        EXPECT_EQ(number(forest, "x"), centre_x);
        EXPECT_EQ(number(forest, "y"), centre_y);
        EXPECT_EQ(text(forest, "key"), "cForest");
        const std::vector<std::string> log = s.debug_log();
        ASSERT_EQ(log.size(), lines + 1);
        const std::string& line = log.back();
        EXPECT_NE(line.find("create_card"), std::string::npos) << line;
        EXPECT_NE(line.find("\"cForest\""), std::string::npos) << line;
        const std::string from = "(" + Value(c.from_x).text() + ", " + Value(c.from_y).text() + ")";
        EXPECT_NE(line.find(from), std::string::npos) << line;
    }
}

// ---- the key and the record ----

TEST_F(Board, TheCardTakesItsRecordAndAppearsWithoutAJumpOrFlipsInWithOne)
{
    const Value forest = CreateCard(s, {.key = "cVoidling", .x = 300, .y = 300});
    EXPECT_EQ(text(forest, "key"), "cVoidling");
    EXPECT_EQ(text(forest, "name"), "Voidling");
    EXPECT_EQ(text(forest, "type"), "Enemy");
    // An enemy shows its attack in the corner where a value would stand: it has no value.
    EXPECT_EQ(number(forest, "value"), -1);
    EXPECT_EQ(number(forest, "hp"), 12);
    EXPECT_EQ(number(forest, "currentHP"), 12);
    EXPECT_EQ(number(forest, "attack"), 1);
    EXPECT_TRUE(Var(s, forest, "stackable").truthy());
    EXPECT_EQ(number(forest, "color"), call("hex_to_color", {Value("#6A3FD8")}).real());
    // Without a jump: placed, no flip, a sparkle at the card.
    EXPECT_EQ(text(forest, "state"), "placed");
    EXPECT_FALSE(Var(s, forest, "flipping").truthy());
    EXPECT_EQ(flashes_on(forest), 1);
    EXPECT_EQ(call("instance_number", {Value(object::oSpellCircle)}).to_int(), 1);
    EXPECT_EQ(call("instance_number", {Value(object::oSmoke)}).to_int(), 8);

    // With a jump: it flips in and does not sparkle.
    const Value jumper = CreateCard(s, {.key = "cCrystal", .x = 1500, .y = 300, .animateJump = true});
    EXPECT_TRUE(Var(s, jumper, "flipping").truthy());
    EXPECT_EQ(text(jumper, "state"), "jump");
    EXPECT_EQ(flashes_on(jumper), 0);
    EXPECT_EQ(call("instance_number", {Value(object::oSmoke)}).to_int(), 8);
}

TEST_F(Board, AListIsNamedOrGivenAndDrawnAfterTheTwoRolls)
{
    // A list without rules of its own gives a random entry.
    const Value game = cards_fixture::GameObject(s);
    const Value list = Var(s, game, "all_lands");
    const std::vector<std::string> keys = cards_fixture::ListTexts(s, list);
    ASSERT_EQ(keys.size(), 8u);
    for (int seed : {1, 7, 12, 40}) {
        SCOPED_TRACE(seed);
        // The entry the draw takes: irandom over the list after the resource and record rolls.
        call("random_set_seed", {seed});
        call("random", {100});
        call("random", {100});
        const std::string expected = keys[size_t(call("irandom", {int(keys.size()) - 1}).real())];

        call("random_set_seed", {seed});
        const Value by_name = board_fixture::CreateCardFrom(s, Value("all_lands"), {.x = 400, .y = 300});
        call("random_set_seed", {seed});
        const Value by_list = board_fixture::CreateCardFrom(s, list, {.x = 1400, .y = 300});
        EXPECT_EQ(text(by_name, "key"), expected);
        EXPECT_EQ(text(by_list, "key"), expected);
        clear();
    }
}

// ---- stacking and landing ----

TEST_F(Board, ASecondCardOfAKeyJoinsTheLoneOneByJumpingOrAtOnce)
{
    const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, -500, -500);
    struct Case {
        bool jump;
        const char* state;
    };
    for (const Case c : {Case{true, "jump"}, Case{false, "stacked"}}) {
        SCOPED_TRACE(c.state);
        clear();
        const Value first = card("cForest", 600, 500);
        set(first, "buildingSlotID", slot);
        const Value second = CreateCard(s, {.key = "cForest", .x = 700, .y = 500, .animateJump = c.jump});
        EXPECT_EQ(text(second, "state"), c.state);
        EXPECT_TRUE(same(Var(s, second, "cardBelow"), first));
        if (c.jump) {
            // It flies the 100 pixels to the first card; the card rules stack it on arrival.
            EXPECT_NEAR(number(second, "jumpDistance"), 100, 1e-9);
            EXPECT_NEAR(number(second, "jumpSpd"), 16, 1e-9);
            EXPECT_NEAR(number(second, "jumpDirection"), 180, 1e-9);
            EXPECT_TRUE(same(Var(s, first, "cardTop"), first));
        } else {
            EXPECT_TRUE(same(Var(s, first, "cardTop"), second));
            EXPECT_TRUE(same(Var(s, second, "cardTop"), second));
            EXPECT_TRUE(same(Var(s, second, "buildingSlotID"), slot));
        }
    }
}

TEST_F(Board, ACardJoinsTheTopOfAStackAndTheWholeStackNamesItsNewTop)
{
    const Value bottom = card("cForest", 600, 500);
    const Value top = card("cForest", 600, 550);
    set(bottom, "cardTop", top);
    set(top, "cardBelow", bottom);
    // The nearby search finds the top card; given the bottom one as target it still goes on top.
    const Value third = CreateCard(s, {.key = "cForest", .x = 700, .y = 500, .stackTarget = bottom});
    EXPECT_EQ(text(third, "state"), "stacked");
    EXPECT_TRUE(same(Var(s, third, "cardBelow"), top));
    for (const Value& c : {bottom, top, third}) EXPECT_TRUE(same(Var(s, c, "cardTop"), third));
}

TEST_F(Board, ANearbyStackIsPassedOverUnlessItCanTakeTheCard)
{
    // Cards that share the lone card's top, far from it: its stack as the board counts it.
    const auto stack_of = [&](const Value& lone, int more) {
        for (int i = 0; i < more; ++i) set(card("cForest", -3000, -3000 - 300 * i), "cardTop", lone);
    };
    struct Case {
        const char* what;
        double dx;
        std::function<void(const Value& lone)> setup;
        bool joins;
    };
    const Case cases[] = {
        {"close by", 100, nullptr, true},
        {"549 pixels off", 549, nullptr, true},
        {"551 pixels off", 551, nullptr, false},
        {"a stack of 29", 100, [&](const Value& lone) { stack_of(lone, 28); }, true},
        {"a full stack of 30", 100, [&](const Value& lone) { stack_of(lone, 29); }, false},
        // A stack that lists its cards is counted near its first card: the far ones are not.
        {"a listed stack", 100,
         [&](const Value& lone) {
             stack_of(lone, 29);
             set(lone, "cardsInStack", knl::Array({lone}));
         },
         true},
        {"not stackable", 100, [&](const Value& lone) { set(lone, "stackable", Value(0)); }, false},
        {"in the haze", 100, [&](const Value&) { board_fixture::Cover(s, object::oHaze, 290, 490, 20, 20); }, false},
        {"off the playable space", 200,
         [&](const Value&) { board_fixture::Cover(s, object::oPlayableSpace, 0, 0, 250, 1080); }, false},
        {"not the top of its stack", 100,
         [&](const Value& lone) { set(lone, "cardTop", card("cForest", -3000, 3000)); }, false},
        {"another key", 100, [&](const Value& lone) { set(lone, "key", Value("cCrystal")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        board_fixture::Cover(s, object::oHaze, -100, -100, 1, 1);
        board_fixture::Cover(s, object::oPlayableSpace, 0, 0, 1920, 1080);
        const Value lone = card("cForest", 200 + c.dx, 500);
        if (c.setup) c.setup(lone);
        const Value fresh = CreateCard(s, {.key = "cForest", .x = 200, .y = 500});
        EXPECT_EQ(text(fresh, "state"), c.joins ? "stacked" : "placed");
        EXPECT_TRUE(same(Var(s, fresh, "cardBelow"), c.joins ? lone : Value(-4)));
    }
}

TEST_F(Board, AnUnstackableCardJoinsOnlyTheCardItIsGivenAndACopySearchesNoStack)
{
    // A card pack's record says it does not stack: whatever the caller asks, it stays alone.
    const Value pack = card("cCardPack", 600, 500);
    const Value alone = CreateCard(s, {.key = "cCardPack", .x = 650, .y = 500, .autoStack = true});
    EXPECT_EQ(text(alone, "state"), "placed");
    const Value given = CreateCard(s, {.key = "cCardPack", .x = 700, .y = 500, .stackTarget = pack});
    EXPECT_EQ(text(given, "state"), "stacked");
    EXPECT_TRUE(same(Var(s, given, "cardBelow"), pack));

    // A phoenix copy made without stacking does not look for a nearby stack.
    clear();
    card("cForest", 600, 500);
    const Value copy =
        CreateCard(s, {.key = "cForest", .x = 650, .y = 500, .autoStack = false, .isDuplicate = true});
    EXPECT_EQ(text(copy, "state"), "placed");
    // A target that is no instance is ignored: the card lands as if none were given.
    const Value lost = CreateCard(s, {.key = "cForest", .x = 700, .y = 500, .stackTarget = Value(123456)});
    EXPECT_EQ(text(lost, "state"), "stacked");
}

TEST_F(Board, AJumpingCardWithNoTargetFlies110PixelsOrKeepsItsJumpWhenNothingIsFree)
{
    // The first try searches at half the create event's 220 pixels, and the board is empty.
    const Value free = CreateCard(s, {.key = "cCrystal", .x = 960, .y = 540, .animateJump = true});
    EXPECT_EQ(text(free, "state"), "jump");
    EXPECT_NEAR(number(free, "jumpDistance"), 110, 1e-3);
    EXPECT_NEAR(number(free, "jumpSpd"), 17.6, 1e-3);
    EXPECT_EQ(std::fabs(number(free, "image_angle")), 15);

    // Ground where no card may land covers everything: all 100 tries fail.
    clear();
    board_fixture::Cover(s, object::oNoLanding, -2000, -2000, 6000, 6000);
    const Value stuck = CreateCard(s, {.key = "cCrystal", .x = 960, .y = 540, .animateJump = true});
    EXPECT_EQ(text(stuck, "state"), "jump");
    EXPECT_EQ(number(stuck, "jumpDistance"), 220);
    EXPECT_NEAR(number(stuck, "jumpSpd"), 35.2, 1e-9);
}

TEST_F(Board, ChestsHerbalistsAndStardropsPullTheCardsTheyWant)
{
    // A storage chest that collects the key takes a jumping card with effects, not a still one.
    const Value chest = card("cStorageChest", 600, 500);
    set(chest, "storageChestContains", Value("cCrystal"));
    const Value still = CreateCard(s, {.key = "cCrystal", .x = 700, .y = 500});
    EXPECT_EQ(text(still, "state"), "placed");
    call("instance_destroy", {still});
    const Value jumper = CreateCard(s, {.key = "cCrystal", .x = 700, .y = 700, .animateJump = true});
    EXPECT_EQ(text(jumper, "state"), "jump");
    EXPECT_TRUE(same(Var(s, jumper, "cardBelow"), chest));
    call("instance_destroy", {jumper});
    const Value plain = CreateCard(s, {.key = "cCrystal", .x = 700, .y = 700, .animateJump = true, .applyEffects = false});
    EXPECT_FALSE(same(Var(s, plain, "cardBelow"), chest));
    call("instance_destroy", {plain});
    set(chest, "storageChestContainsCount", Value(60));
    const Value full = CreateCard(s, {.key = "cCrystal", .x = 700, .y = 900, .animateJump = true});
    EXPECT_FALSE(same(Var(s, full, "cardBelow"), chest));

    // Silversage goes onto the herbalist that grew it while its stack has room.
    clear();
    const Value herbalist = card("cHerbalist", 1400, 500);
    const Value sage = CreateCard(s, {.key = "cSilversage", .x = 1400, .y = 700, .creator = herbalist});
    EXPECT_EQ(text(sage, "state"), "stacked");
    EXPECT_TRUE(same(Var(s, sage, "cardBelow"), herbalist));
    call("instance_destroy", {sage});
    set(herbalist, "cardsInStack", array_of(30, herbalist));
    const Value crowded = CreateCard(s, {.key = "cSilversage", .x = 1700, .y = 900, .creator = herbalist});
    EXPECT_EQ(text(crowded, "state"), "placed");
    // Made by anything else it does not look for the herbalist.
    set(herbalist, "cardsInStack", knl::Array({}));
    call("instance_destroy", {crowded});
    const Value loose = CreateCard(s, {.key = "cSilversage", .x = 1400, .y = 700});
    EXPECT_EQ(text(loose, "state"), "placed");

    // A stardrop made without a jump still flies to a magnetized stardrop stack, without flipping.
    clear();
    const Value magnet = card("cStardrop", 400, 400);
    set(magnet, "magnetized", Value(true));
    const Value drop = CreateCard(s, {.key = "cStardrop", .x = 1500, .y = 800});
    EXPECT_EQ(text(drop, "state"), "jump");
    EXPECT_TRUE(same(Var(s, drop, "cardBelow"), magnet));
    EXPECT_FALSE(Var(s, drop, "flipping").truthy());
}

// ---- the searches ----

TEST_F(Board, FindClosestAppliesTheMagnetRules)
{
    struct Case {
        const char* what;
        const char* magnet_key;
        std::function<void(const Value& magnet)> setup;
        const char* key;  // of the new card
        bool pulled;
    };
    const Case cases[] = {
        {"a magnetized stack of 29", "cForest",
         [&](const Value& m) {
             set(m, "magnetized", Value(true));
             set(m, "cardsInStack", array_of(29, m));
         },
         "cForest", true},
        {"a magnetized stack of 30", "cForest",
         [&](const Value& m) {
             set(m, "magnetized", Value(true));
             set(m, "cardsInStack", array_of(30, m));
         },
         "cForest", false},
        {"a stack not magnetized", "cForest", nullptr, "cForest", false},
        {"a magnetized stack mid-jump", "cForest",
         [&](const Value& m) {
             set(m, "magnetized", Value(true));
             set(m, "state", Value("jump"));
         },
         "cForest", false},
        {"a magnet chest with room", "cMagnetChest",
         [&](const Value& m) {
             set(m, "storageChestContains", Value("cForest"));
             set(m, "storageChestContainsCount", Value(59));
         },
         "cForest", true},
        {"a full magnet chest", "cMagnetChest",
         [&](const Value& m) {
             set(m, "storageChestContains", Value("cForest"));
             set(m, "storageChestContainsCount", Value(60));
         },
         "cForest", false},
        {"a land magnet, a land", "cMagnetLand", nullptr, "cForest", true},
        {"a land magnet, no land", "cMagnetLand", nullptr, "cCrystal", false},
        {"an ingredient magnet, an ingredient", "cMagnetIngredient", nullptr, "cGemFruit", true},
        {"a fireball magnet, an attack spell", "cMagnetFireball", nullptr, "cFireball", true},
        {"a fireball magnet, a shackle", "cMagnetFireball", nullptr, "cShackledVoid", false},
        {"a fireball magnet with no room", "cMagnetFireball",
         [&](const Value& m) { set(m, "maxStackSize", Value(0)); }, "cFireball", false},
        {"a stack size that cannot be compared", "cMagnetLand",
         [&](const Value& m) { set(m, "maxStackSize", Value()); }, "cForest", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        const Value magnet = card(c.magnet_key, 300, 300);
        if (c.setup) c.setup(magnet);
        const Value fresh = card(c.key, 1500, 800);
        const Answer found = cards_fixture::CallAs(s, fresh, "find_closest", {object::oCard, false, c.key});
        ASSERT_TRUE(found.ok) << found.error;
        if (c.pulled) {
            EXPECT_EQ(found.value.real(), magnet.real());
        } else {
            // Nothing: the number -1, not noone.
            EXPECT_TRUE(found.value.is_number());
            EXPECT_EQ(found.value.real(), -1);
        }
    }
}

TEST_F(Board, FindClosestSkipsTheCallerAndItsStackAndTakesTheNearestWithoutAKey)
{
    const Value caller = card("cForest", 500, 500);
    const auto closest = [&](const std::vector<Value>& args) {
        const Answer a = cards_fixture::CallAs(s, caller, "find_closest", args);
        EXPECT_TRUE(a.ok) << a.error;
        return a.value.real();
    };
    // Alone: nothing qualifies, and the answer is the number -1, not noone.
    EXPECT_EQ(closest({object::oCard}), -1);
    EXPECT_EQ(closest({Value()}), -1);

    const Value mate = card("cForest", 520, 500);
    set(mate, "cardTop", caller);
    const Value near = card("cCrystal", 700, 500);
    card("cCrystal", 900, 500);
    EXPECT_EQ(closest({object::oCard}), near.real());
    // Equal distances: the first that the with statement visits wins (it visits the instances of
    // the object from the last in instance order to the first).
    const Value twin = card("cCrystal", 300, 500);
    double first_visited = -1;
    for (int i = call("instance_number", {object::oCard}).to_int() - 1; i >= 0 && first_visited < 0; --i) {
        const double id = call("instance_find", {object::oCard, i}).real();
        if (id == near.real() || id == twin.real()) first_visited = id;
    }
    EXPECT_EQ(closest({object::oCard}), first_visited);
    set(twin, "x", Value(299));
    EXPECT_EQ(closest({object::oCard}), near.real());
    // Nothing at 998001 pixels or more is chosen without a key.
    clear();
    // A card is put back on the board when it is made off the playable space.
    board_fixture::Cover(s, object::oPlayableSpace, -1000, -1000, 1000000, 3000);
    const Value lonely = card("cForest", 0, 0);
    card("cCrystal", 998001, 0);
    const Answer a = cards_fixture::CallAs(s, lonely, "find_closest", {object::oCard});
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value.real(), -1);
}

TEST_F(Board, FindClosestSpreadsNewCardsOverTheMagnetsThatWantThem)
{
    const Value fresh = card("cForest", 1000, 500);
    const Value first = card("cMagnetLand", 1200, 500);   // visited second, 200 away
    const Value second = card("cMagnetLand", 1100, 500);  // visited first, 100 away
    int first_won = 0;
    const int calls = 200;
    for (int i = 0; i < calls; ++i) {
        const Answer a = cards_fixture::CallAs(s, fresh, "find_closest", {object::oCard, false, Value("cForest")});
        ASSERT_TRUE(a.ok) << a.error;
        if (a.value.real() == first.real()) ++first_won;
        else ASSERT_EQ(a.value.real(), second.real());
    }
    // The farther one, visited after the nearer, replaces it in about half the calls.
    EXPECT_GT(first_won, calls / 4);
    EXPECT_LT(first_won, calls * 3 / 4);
    // Visited after the farther one, the nearer wins every time.
    set(second, "x", Value(1300));
    set(first, "x", Value(1100));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(cards_fixture::CallAs(s, fresh, "find_closest", {object::oCard, false, Value("cForest")}).value.real(),
                  first.real());
}

TEST_F(Board, FindClosestWithOverlapFindsTheSlotUnderTheCard)
{
    const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, 600, 500);
    EXPECT_EQ(Var(s, slot, "slottedBuildingID").real(), -1);
    EXPECT_EQ(Var(s, slot, "tradeSlotKey").real(), -1);
    const Value over = card("cForest", 650, 540);
    const Value aside = card("cForest", 900, 500);
    const auto slot_for = [&](const Value& c) {
        return cards_fixture::CallAs(s, c, "find_closest", {object::oVillageSlot, true}).value.real();
    };
    EXPECT_EQ(slot_for(over), slot.real());
    EXPECT_EQ(slot_for(aside), -1);
    // Without the overlap flag any slot qualifies.
    EXPECT_EQ(cards_fixture::CallAs(s, aside, "find_closest", {object::oVillageSlot, false}).value.real(), slot.real());
}

// The drop's search: with the overlap flag, the nearest card whose mask meets the caller's, outside
// the caller's stack, the first visited winning a tie (the with statement visits the last card
// made first). A card's mask is its 150 by 200 box: boxes that only touch do not meet. The rows at
// the box's edges pin which cards count as meeting, so that a quicker search cannot lose one.
TEST_F(Board, FindClosestWithOverlapTakesTheNearestCardMeetingTheCallerAndTheFirstVisitedOnATie)
{
    constexpr double cx = 1000, cy = 800;
    struct Placed {
        double dx, dy;
        bool same_stack = false;
    };
    struct Row {
        const char* what;
        std::vector<Placed> cards;
        int chosen;  // the index of the card chosen, -1 for none
    };
    const Row rows[] = {
        {"nothing near", {{400, 0}, {0, 500}}, -1},
        {"one overlapping, one beside it", {{400, 0}, {60, 40}}, 1},
        {"the nearer of three overlapping", {{100, 0}, {0, -70}, {-90, 30}}, 1},
        {"a nearer card of its own stack is passed over", {{20, 10, true}, {90, 0}}, 1},
        {"only its own stack overlaps", {{20, 10, true}, {0, 40, true}}, -1},
        {"a tie left and right: the last made", {{-80, 0}, {80, 0}}, 1},
        {"a tie right and left: the last made", {{80, 0}, {-80, 0}}, 1},
        {"a tie above and below, a farther one made between", {{0, -100}, {110, 20}, {0, 100}}, 2},
        {"an overlapping card far down its length", {{0, 150}, {500, 0}}, 0},
        {"the nearer of two just inside the box's edges", {{0, 199}, {149, 0}}, 1},
        {"alone at (149, 0): meets", {{149, 0}}, 0},
        {"alone at (150, 0): touches only", {{150, 0}}, -1},
        {"alone at (-149, 0): meets", {{-149, 0}}, 0},
        {"alone at (-150, 0): touches only", {{-150, 0}}, -1},
        {"alone at (0, 199): meets", {{0, 199}}, 0},
        {"alone at (0, 200): touches only", {{0, 200}}, -1},
        {"alone at (0, -199): meets", {{0, -199}}, 0},
        {"alone at (0, -200): touches only", {{0, -200}}, -1},
        {"alone at (149, 199): meets", {{149, 199}}, 0},
        {"alone at (150, 199): touches only", {{150, 199}}, -1},
        {"alone at (149, 200): touches only", {{149, 200}}, -1},
        // Between pixels: the boxes are taken at rounded places.
        {"alone at (149.5, 0.5): touches only", {{149.5, 0.5}}, -1},
        {"alone at (149.4, 0.4): meets", {{149.4, 0.4}}, 0},
        {"alone at (-148.6, 198.6): meets", {{-148.6, 198.6}}, 0},
        {"alone at (-149.4, -199.4): meets", {{-149.4, -199.4}}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        clear();
        const Value caller = card("cForest", cx, cy);
        std::vector<Value> placed;
        for (const Placed& p : r.cards) {
            placed.push_back(card("cCrystal", cx + p.dx, cy + p.dy));
            if (p.same_stack) set(placed.back(), "cardTop", Var(s, caller, "cardTop"));
        }
        const Answer found = cards_fixture::CallAs(s, caller, "find_closest", {object::oCard, true, Value()});
        ASSERT_TRUE(found.ok) << found.error;
        int chosen = -1;
        for (size_t i = 0; i < placed.size(); ++i)
            if (found.value.real() == placed[i].real()) chosen = int(i);
        if (chosen < 0) { EXPECT_EQ(found.value.real(), -1); }
        EXPECT_EQ(chosen, r.chosen);
    }
}

TEST_F(Board, NearbyCardsListAppendsTheCardsOfItsRectangleNearestToItsCentreFirst)
{
    // Scale 2 reaches 2 card widths (300) to each side of (1000, 300), one card height (200) above
    // and ten (2000) below; a card's box is 150 x 200 about its position. The playable space
    // reaches every card, so none is put back on the board when it is made.
    board_fixture::Cover(s, object::oPlayableSpace, 0, -1000, 1920, 4000);
    const Value centre = card("cForest", 1000, 300);
    const Value right_in = card("cForest", 1370, 300);
    card("cForest", 1380, 300);
    const Value above_in = card("cForest", 1000, 10);
    card("cForest", 1000, -5);
    const Value below_in = card("cForest", 1000, 2395);
    card("cForest", 1000, 2405);
    const Value middle = card("cForest", 1000, 1210);

    Value list = call("ds_list_create");
    for (const char* kept : {"a", "b", "c"}) call("ds_list_add", {list, Value(kept)});
    const Answer a = cards_fixture::CallAs(s, centre, "nearby_cards_list", {centre, list, 2});
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(a.value.is_undefined());
    const std::vector<std::string> got = cards_fixture::ListTexts(s, list);
    // Nearest to the rectangle's centre (1000, 1200) first.
    const std::vector<std::string> expected = {"a", "b", "c", middle.text(), centre.text(), right_in.text(),
                                               above_in.text(), below_in.text()};
    EXPECT_EQ(got, expected);

    // The default scale is 1: half a card to each side, half above, five below.
    call("ds_list_clear", {list});
    ASSERT_TRUE(cards_fixture::CallAs(s, centre, "nearby_cards_list", {centre, list}).ok);
    EXPECT_EQ(cards_fixture::ListTexts(s, list),
              (std::vector<std::string>{centre.text(), middle.text()}));
    call("ds_list_destroy", {list});
}

TEST_F(Board, TheCreationSoundFollowsTheCreatorThenTheCardAndIsSilentDuringTheIntro)
{
    const Value pack = card("cCardPack", -2000, 0);
    const Value summon = card("cSummonVoid", -2000, 500);
    const Value plain = card("cCrystal", -2000, 1000);
    struct Case {
        const char* key;
        Value creator;
        int sound;
    };
    const Case cases[] = {
        {"cForest", Value(), sound::sndCreateBright},    {"cVoidling", Value(), sound::sndCreateSoft},
        {"cForest", pack, sound::sndBuild},              {"cVoidling", pack, sound::sndBuild},
        {"cStardrop", pack, sound::sndBuild},            {"cStardrop", Value(), sound::sndChest},
        {"cPotion", plain, sound::sndCreatePack},        {"cForest", summon, sound::sndCreateMagic},
        {"cVoidling", summon, sound::sndCreateMagic},    {"cVoidling", plain, sound::sndCreateSoft},
    };
    double x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " by " << c.creator.text());
        // Each sound has ended before the next card, so the limiter has none to stop.
        ASSERT_EQ(s.step(15), 15);
        const size_t mark = s.audio_log().size();
        CreateCard(s, {.key = c.key, .x = x, .y = 900, .creator = c.creator});
        x += 170;
        const auto& log = s.audio_log();
        ASSERT_EQ(log.size(), mark + 2);
        EXPECT_EQ(log[mark].call, "audio_play_sound");
        ASSERT_EQ(log[mark].arguments.size(), 3u);
        EXPECT_EQ(log[mark].arguments[0], std::to_string(c.sound));
        EXPECT_EQ(log[mark + 1].call, "audio_sound_pitch");
        ASSERT_EQ(log[mark + 1].arguments.size(), 2u);
        EXPECT_EQ(log[mark + 1].arguments[0], log[mark].result);
        const double pitch = std::stod(log[mark + 1].arguments[1]);
        EXPECT_GE(pitch, 0.9);
        EXPECT_LE(pitch, 1.1);
    }
    // The intro and a room transition silence it.
    for (int silencer : {object::oOpening, object::oRoomTransition}) {
        SCOPED_TRACE(silencer);
        const Value instance = cards_fixture::MakeInstance(s, silencer, 0, 0);
        const size_t mark = s.audio_log().size();
        CreateCard(s, {.key = "cForest", .x = 500, .y = 200});
        EXPECT_EQ(s.audio_log().size(), mark);
        call("instance_destroy", {instance});
    }
}

TEST_F(Board, TheRunCountsNewCardsButNotBlueprintsOrCardsFromChests)
{
    const auto count = [&](const char* name) { return s.global(name).value.real(); };
    const Value storage = card("cStorageChest", -2000, 0);
    const Value fortune = card("cFortuneChest", -2000, 500);
    struct Case {
        const char* key;
        Value creator;
        double created, stardrops, familiars;
    };
    const Case cases[] = {
        {"cForest", Value(), 1, 0, 0},
        {"cStorageChestBlueprint", Value(), 0, 0, 0},
        {"cForest", storage, 0, 0, 0},
        {"cForest", fortune, 0, 0, 0},
        {"cStardrop", Value(), 1, 1, 0},
        {"cStardrop", storage, 0, 0, 0},
        {"cSummonFamiliar", Value(), 1, 0, 1},
        {"cSummonFamiliar", fortune, 0, 0, 1},
    };
    double x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " by " << c.creator.text());
        const double created = count("statsCardsCreated"), stardrops = count("statsStardropsEarned"),
                     familiars = count("statsFamiliarsSummoned");
        CreateCard(s, {.key = c.key, .x = x, .y = 900, .creator = c.creator});
        x += 170;
        EXPECT_EQ(count("statsCardsCreated") - created, c.created);
        EXPECT_EQ(count("statsStardropsEarned") - stardrops, c.stardrops);
        EXPECT_EQ(count("statsFamiliarsSummoned") - familiars, c.familiars);
    }
}

TEST_F(Board, TheInitialiserBindsTheNewFunctionsToTheirGlobals)
{
    for (const char* name : {"nearby_cards_list", "find_closest", "create_card"}) {
        SCOPED_TRACE(name);
        const Answer global = s.global(name);
        ASSERT_TRUE(global.ok) << global.error;
        ASSERT_TRUE(call("is_method", {global.value}).truthy());
        EXPECT_EQ(call("method_get_index", {global.value}).real(), call("asset_get_index", {Value(name)}).real());
    }
}

TEST(BoardNesting, ANestedCallFinishesBeforeTheOuterCallGoesOn)
{
    scenario::Options o = board_fixture::Options();
    o.rows.push_back({"knl_Script_sparkle_effect", reinterpret_cast<KnlFunction>(&knl_Script_fx_nesting_sparkle)});
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.set_global("fx_nest", Value("cStardrop")).ok);
    const size_t mark = s.audio_log().size();
    CreateCard(s, {.key = "cForest", .x = 400, .y = 300});
    const Value outer = s.call("card_find", {Value("cForest")}).value;
    const Value inner = s.call("card_find", {Value("cStardrop")}).value;
    ASSERT_NE(outer.real(), -1);
    ASSERT_NE(inner.real(), -1);
    // The outer card kept its own key, point and landing through the nested call.
    EXPECT_EQ(Var(s, outer, "x").real(), 400);
    EXPECT_EQ(Var(s, outer, "y").real(), 300);
    EXPECT_EQ(Var(s, outer, "state").text(), "placed");
    EXPECT_EQ(Var(s, inner, "x").real(), 1500);
    EXPECT_EQ(Var(s, inner, "state").text(), "placed");
    EXPECT_EQ(s.global("statsCardsCreated").value.real(), 2);
    EXPECT_EQ(s.global("statsStardropsEarned").value.real(), 1);
    // The outer card's sound, then the nested card's, made while the outer one landed.
    std::vector<std::string> played;
    for (size_t i = mark; i < s.audio_log().size(); ++i)
        if (s.audio_log()[i].call == "audio_play_sound") played.push_back(s.audio_log()[i].arguments[0]);
    EXPECT_EQ(played, (std::vector<std::string>{std::to_string(sound::sndCreateBright), std::to_string(sound::sndChest)}));
}

}  // namespace
