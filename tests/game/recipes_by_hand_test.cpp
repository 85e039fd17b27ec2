// Every recipe of the witches' workshops, the faerie cities and the lighthouse made the way a
// player makes it, in the game as it ships: the cards are laid on the board by the game's own
// card maker, then carried with the pointer onto one another, into a village's slot or into a
// city's slot; the stack must find its recipe and start it by itself, and the day, run at the
// player's fast speed, must bring the craft to its end with its product or its deed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_cards.h"
#include "tests/game/board_room.h"
#include "tests/game/by_hand.h"

namespace {

using board_room::Call;
using knl::Value;

// Where the first card of the stack lies while the recipe is made.
enum class Spot {
    Board,    // on the board
    Village,  // in a slot of a village made for it
    City,     // in the slot of the faerie city `owner`
    Sanctum,  // it is the sanctum card that the sanctum `owner` put in its own slot
    Chest,    // it is the chest that the village `owner` put in its own slot
};

// What the player sees when the craft ends.
enum class Outcome {
    Made,        // `product` appears on the board
    Ingredient,  // one card of the chef's ingredient list appears
    Armor,       // the witch card gains a point of armour
    Attack,      // the witch card gains a point of attack
    Sold,        // stardrops appear for the card sold
    Hit,         // the city loses health
    Warmed,      // the city's friendship rises
    Bribed,      // the city is gone and leaves a moondrop
    Stored,      // the cards went into the chest
};

struct Row {
    std::string name;
    Spot spot;
    std::string owner;  // the city or sanctum; a plain village otherwise
    std::string base;
    std::vector<std::string> on;  // carried onto the stack one by one, in order
    bool witch;                   // the player's witch card carried on last
    std::string found;            // the recipe the stack finds
    double time;                  // its base craft time in frames
    Outcome outcome;
    std::string product;
    double friendship = -1;  // the city's friendship when it is befriended first (-1: as made)
};

std::vector<std::string> times(int n, const std::string& key) { return std::vector<std::string>(n, key); }
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The celestial and the chef witch's workshops.
std::vector<Row> workshop_rows()
{
    const auto blueprint = [](const std::string& made, std::vector<std::string> on) {
        return Row{made, Spot::Board, "", made + "Blueprint", on, true, made, 1800, Outcome::Made, made};
    };
    return {
        blueprint("cCelestialLink", plus(times(3, "cCrystal"), times(3, "cCelestialDew"))),
        blueprint("cCelestialSource", plus({"cCelestialDew"}, times(5, "cCrystal"))),
        blueprint("cAstrolabe", plus({"cCelestialDew"}, times(5, "cCrystal"))),
        blueprint("cCelestialSanctum", {"cMoondrop", "cGemHeart", "cCelestialDew"}),
        {"celestial dew", Spot::Village, "", "cCelestialSource", {}, false, "cCelestialDew", 7200, Outcome::Made, "cCelestialDew"},
        {"astrologian", Spot::Village, "", "cAstrolabe", {"cFamiliar", "cMana"}, false, "cFamiliarAstrologian", 900,
         Outcome::Made, "cFamiliarAstrologian"},
        {"celestial sanctum armour", Spot::Sanctum, "cCelestialSanctum", "cWitchsSanctumArmor", times(10, "cCelestialDew"),
         true, "cWitchsSanctumArmor", 900, Outcome::Armor, ""},
        {"celestial sanctum attack", Spot::Sanctum, "cCelestialSanctum", "cWitchsSanctumAttack", times(10, "cCelestialDew"),
         true, "cWitchsSanctumAttack", 900, Outcome::Attack, ""},
        blueprint("cCauldron", times(3, "cCrystal")),
        blueprint("cFoodProcessor", times(3, "cCrystal")),
        blueprint("cGreenhouse", plus({"cCookingToken"}, times(5, "cCrystal"))),
        blueprint("cChefsBlock", plus({"cCookingToken"}, times(5, "cCrystal"))),
        blueprint("cCulinarySanctum", {"cMoondrop", "cGemHeart", "cCookingToken"}),
        blueprint("cIngredientStore", {"cMoondrop", "cGemHeart", "cCookingToken"}),
        {"greenhouse ingredient", Spot::Village, "", "cGreenhouse", {}, false, "all_ingredients", 5400,
         Outcome::Ingredient, ""},
        {"chef familiar", Spot::Village, "", "cChefsBlock", {"cFamiliar", "cMana"}, false, "cFamiliarChef", 900,
         Outcome::Made, "cFamiliarChef"},
        {"culinary sanctum armour", Spot::Sanctum, "cCulinarySanctum", "cChefSanctumArmor", times(10, "cCookingToken"),
         true, "cWitchsSanctumArmor", 900, Outcome::Armor, ""},
        {"culinary sanctum attack", Spot::Sanctum, "cCulinarySanctum", "cChefSanctumAttack", times(10, "cCookingToken"),
         true, "cWitchsSanctumAttack", 900, Outcome::Attack, ""},
    };
}

// The lighthouse, from its villages and workshops to its moondrops.
std::vector<Row> lighthouse_rows()
{
    std::vector<Row> rows = {{"lighthouse", Spot::Board, "", "cLighthouseBlueprint",
                              {"cLighthouseFoundation", "cLighthouseSpire", "cLighthouseLamp", "cLighthouseCore"}, true,
                              "cLighthouse", 1800, Outcome::Made, "cLighthouse"}};
    const struct Part {
        std::string name;
        std::vector<std::string> material;
    } parts[] = {{"Foundation", times(5, "cMana")},
                 {"Spire", times(5, "cGemHeart")},
                 {"Lamp", times(5, "cPotion")},
                 {"Core", times(10, "cStardrop")}};
    for (const Part& p : parts) {
        const std::string village = "cLighthouse" + p.name + "Village";
        rows.push_back({village, Spot::Board, "", village + "Blueprint", {"cMoondrop", "cGemHeart"}, true, village, 1800,
                        Outcome::Made, village});
    }
    for (const Part& p : parts) {
        const std::string assembler = "cLighthouse" + p.name + "Assembler";
        rows.push_back({assembler, Spot::Board, "", assembler + "Blueprint", plus({"cGemHeart"}, times(5, "cCrystal")),
                        true, assembler, 1800, Outcome::Made, assembler});
    }
    for (const Part& p : parts) {
        const std::string component = "cLighthouse" + p.name + "Component";
        rows.push_back({component, Spot::Village, "", "cLighthouse" + p.name + "Assembler", p.material, false, component,
                        1800, Outcome::Made, component});
    }
    // Each lighthouse village keeps a chest for its part in its slot; parts carried onto it go in.
    for (const Part& p : parts)
        rows.push_back({p.name + " chest", Spot::Chest, "cLighthouse" + p.name + "Village", "cLighthouse" + p.name + "Chest",
                        times(3, "cLighthouse" + p.name + "Component"), false, "", 0, Outcome::Stored, ""});
    // A full chest gives its part of the lighthouse.
    rows.push_back({"Foundation chest filled", Spot::Chest, "cLighthouseFoundationVillage", "cLighthouseFoundationChest",
                    times(100, "cLighthouseFoundationComponent"), false, "", 0, Outcome::Made, "cLighthouseFoundation"});
    rows.push_back({"moondrops", Spot::Village, "", "cLighthouseFilled",
                    {"cLighthouseFoundationComponent", "cLighthouseSpireComponent", "cLighthouseLampComponent",
                     "cLighthouseCoreComponent"},
                    false, "cMoondrop", 450, Outcome::Made, "cMoondrop"});
    return rows;
}

// The faerie cities: trade, sale, bribe, support and the three flames at every city, and the
// warrior's raid. A card finds the first city row for its kind whatever city it lies in; the city
// it lies in decides the deed.
std::vector<Row> city_rows()
{
    const struct City {
        std::string key, good, bought;
    } cities[] = {{"cFaerieCity0", "cRockGlem", "cSilversage"},     {"cFaerieCity1", "cRockGlem", "cBone"},
                  {"cFaerieCity2", "cFloraGlem", "cRockGlem"},      {"cFaerieCity3", "cLightningGlem", "cFloraGlem"},
                  {"cFaerieCity4", "cFloraGlem", "cLightningGlem"}, {"cFaerieCity5", "cLightningGlem", "cCapriHorn"},
                  {"cFaerieCapital", "cBone", "cMultiGlem"}};
    std::vector<Row> rows;
    for (const City& c : cities) {
        const auto at = [&](const std::string& what) { return what + " at " + c.key; };
        rows.push_back({at("merchant"), Spot::City, c.key, "cFamiliarMerchant", {}, false, "cRockGlem", 3600, Outcome::Made, c.good});
        rows.push_back({at("sale"), Spot::City, c.key, c.bought, {}, false, "cStardrop", 3600, Outcome::Sold, ""});
        rows.push_back({at("bribe"), Spot::City, c.key, "cFaerieBribe", {}, false, "faerie bribe", 7200, Outcome::Bribed, ""});
        // Support is asked only of a friendly city: one the player has warmed first.
        rows.push_back({at("support"), Spot::City, c.key, "cRequestFaerieSupport", {}, false,
                        "cSummonFamiliarFaerieChampion", 900, Outcome::Made, "cSummonFamiliarFaerieChampion", 0.9});
        rows.push_back({at("flame of war"), Spot::City, c.key, "cFlameOfWar", {}, false, "flame war", 1800, Outcome::Hit, ""});
        rows.push_back({at("flame of trade"), Spot::City, c.key, "cFlameOfTrade", {}, false, "flame trade", 3600, Outcome::Made, c.good});
        rows.push_back({at("flame of friendship"), Spot::City, c.key, "cFlameOfFriendship", {}, false, "flame friendship", 1800,
                        Outcome::Warmed, ""});
    }
    rows.push_back({"warrior's raid", Spot::City, "cFaerieCity0", "cFamiliarWarrior", {}, false, "cMoondrop", 1800, Outcome::Hit, ""});
    return rows;
}

std::vector<Row> all_rows()
{
    std::vector<Row> rows = workshop_rows();
    for (auto part : {lighthouse_rows(), city_rows()}) rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// The table is run in shards, each in a game of its own; a shard's rows share its game, one
// after another, each on a clear board.
constexpr int k_shards = 6;

class RecipesByHand : public board_cards::BoardCards, public ::testing::WithParamInterface<int> {
public:
    void SetUp() override
    {
        BoardCards::SetUp();
        set_global("optionsTutorials", Value(false));
        set_global("tutorialPauseTimer", Value(false));
        // The player who builds these has long had a first village and its alchemist blueprint:
        // a gift jumping out of the first village laid here would land at random, and could lie
        // over the very stack the hand is building.
        for (const char* had : {"tutorialFirstVillage", "alchemistSpellGiven"}) set_global(had, Value(true));
        // A calm board: the cities call no fighters.
        set_global("peacefulMode", Value(true));
        set_global("currentWitch", Value("celestial"));
        witch = make("cWitch", k_witch_x, k_witch_y);
        game->step(2);
        ASSERT_EQ(global("witchCard").real(), witch.real());
        // The player's fast speed, as the clock's own button sets it.
        set_global("daySpeed", global("daySpeedFast"));
    }

    void run(const Row& r);
    // Where a card lies and what it lies on, for a failure's message.
    std::string describe(const Value& c)
    {
        return text(c, "key") + " " + text(c, "state") + " at " + std::to_string(num(c, "x")) + "," +
               std::to_string(num(c, "y")) + " below " + std::to_string(num(c, "cardBelow")) + " top " +
               std::to_string(num(c, "cardTop")) + " id " + std::to_string(c.real());
    }

    Value witch;
    // Inside the camera's first view (3040-4960 by 2220-3300 on the board): the stack's column, the
    // row the cards to carry lie in, and the witch card's own place apart from both.
    static constexpr double k_x = 3600, k_y = 2700, k_witch_x = 3200, k_witch_y = 3150;

private:
    // Everything but the witch card leaves the board between rows.
    void clear();
    Value base_in_place(const Row& r, Value* owner);
    bool outcome_holds(const Row& r, const Value& owner);
    Value m_base;

    struct Before {
        int product = 0, cards = 0, stardrops = 0, moondrops = 0;
        double armor = 0, attack = 0, hp = 0, friendship = 0;
    } m_before;
};

void RecipesByHand::clear()
{
    const int card = knl_asset::object::oCard;
    for (int i = count(card) - 1; i >= 0; --i) {
        const Value c = Call(s(), "instance_find", {Value(card), Value(i)});
        if (c.real() != witch.real()) Call(s(), "instance_destroy", {c});
    }
    game->step(10);
    // The witch card lies alone at its place again, taken off the last stack by hand.
    for (int tries = 0; tries < 3 && std::hypot(num(witch, "x") - k_witch_x, num(witch, "y") - k_witch_y) > 50; ++tries) {
        by_hand::Drag(*this, num(witch, "x"), num(witch, "y"), k_witch_x, k_witch_y);
        game->step(10);
    }
    EXPECT_LT(std::hypot(num(witch, "x") - k_witch_x, num(witch, "y") - k_witch_y), 50) << describe(witch);
    EXPECT_EQ(num(witch, "cardTop"), witch.real()) << describe(witch);
}

Value RecipesByHand::base_in_place(const Row& r, Value* owner)
{
    switch (r.spot) {
    case Spot::Board:
        return make(r.base.c_str(), k_x, k_y);
    case Spot::Village: {
        *owner = make("cForestVillage", k_x, k_y - 250);
        game->step(3);
        const std::vector<Value> slots = by_hand::SlotsOf(*this, *owner);
        EXPECT_FALSE(slots.empty());
        const Value base = make(r.base.c_str(), k_x + 700, k_y - 250);
        game->step(1);
        if (slots.empty()) return base;
        by_hand::DragInto(*this, base, slots.front());
        EXPECT_EQ(num(base, "buildingSlotID"), slots.front().real()) << "the building went into the slot";
        return base;
    }
    case Spot::City: {
        *owner = make(r.owner.c_str(), k_x, k_y - 250);
        game->step(3);
        if (r.friendship >= 0) set(*owner, "friendship", Value(r.friendship));
        game->step(1);
        const std::vector<Value> slots = by_hand::SlotsOf(*this, *owner);
        EXPECT_EQ(slots.size(), 1u);
        const Value base = make(r.base.c_str(), k_x + 700, k_y - 250);
        game->step(1);
        if (slots.empty()) return base;
        EXPECT_TRUE(var(slots.front(), "citySlot").truthy());
        by_hand::DragInto(*this, base, slots.front());
        EXPECT_EQ(num(base, "buildingSlotID"), slots.front().real()) << "the card went into the city's slot";
        return base;
    }
    case Spot::Sanctum:
    case Spot::Chest: {
        *owner = make(r.owner.c_str(), k_x, k_y - 250);
        game->step(3);
        for (const Value& slot : by_hand::SlotsOf(*this, *owner)) {
            const Value held = var(slot, "slottedBuildingID");
            if (held.real() != -1 && text(held, "key") == r.base) return held;
        }
        ADD_FAILURE() << r.owner << " holds no " << r.base;
        return Value(-1);
    }
    }
    return Value(-1);
}

bool RecipesByHand::outcome_holds(const Row& r, const Value& owner)
{
    switch (r.outcome) {
    case Outcome::Made:
        return cards_of(r.product) > m_before.product;
    case Outcome::Ingredient:
        return count(knl_asset::object::oCard) > m_before.cards;
    case Outcome::Armor:
        return num(witch, "armor") > m_before.armor;
    case Outcome::Attack:
        return num(witch, "attackBonus") > m_before.attack;
    case Outcome::Sold:
        return cards_of("cStardrop") > m_before.stardrops;
    case Outcome::Hit:
        return exists(owner) && num(owner, "currentHP") < m_before.hp;
    case Outcome::Warmed:
        return num(owner, "friendship") > m_before.friendship;
    case Outcome::Bribed:
        return !exists(owner) && cards_of("cMoondrop") > m_before.moondrops;
    case Outcome::Stored:
        return true;
    }
    return false;
}

void RecipesByHand::run(const Row& r)
{
    clear();
    // Each row starts in the morning, so that no craft runs into the night.
    set_global("dayTimer", Value(0));
    Value owner(-1);
    m_base = base_in_place(r, &owner);
    m_before.product = r.product.empty() ? 0 : cards_of(r.product);
    const Value base = m_base;
    if (base.real() == -1) return;
    // Each card is laid down just before it is carried, in turn at one of two places in sight,
    // clear at the cards' full 300 by 400 of the base, its stack, the witch and each other: one
    // whose card stayed behind ends the row, so no card is laid on one left there.
    for (size_t i = 0; i < r.on.size(); ++i) {
        const std::string& key = r.on[i];
        const Value card = i % 2 == 0 ? make(key.c_str(), k_x + 400, k_y + 450) : make(key.c_str(), k_witch_x, k_y);
        game->step(1);
        by_hand::DragOnto(*this, card, base);
        const bool stored = r.spot == Spot::Chest && !exists(card);
        if (!stored && (!exists(card) || num(card, "cardTop") != num(base, "cardTop"))) {
            ADD_FAILURE() << key << " did not join the stack: " << describe(card) << "; the stack: " << describe(base);
            return;
        }
    }
    if (r.witch) {
        by_hand::DragOnto(*this, witch, base);
        if (num(witch, "cardTop") != num(base, "cardTop")) {
            ADD_FAILURE() << "the witch card did not join the stack: " << describe(witch) << "; the stack: " << describe(base);
            return;
        }
    }
    game->step(2);

    m_before.cards = count(knl_asset::object::oCard);
    m_before.stardrops = cards_of("cStardrop");
    m_before.moondrops = cards_of("cMoondrop");
    m_before.armor = num(witch, "armor");
    m_before.attack = num(witch, "attackBonus");
    if (exists(owner)) {
        m_before.hp = num(owner, "currentHP");
        m_before.friendship = num(owner, "friendship");
    }
    int limit = 60;
    if (!r.found.empty()) {
        // The stack found its recipe and started it by itself.
        EXPECT_EQ(var(base, "recipeOutputKey"), Value(r.found));
        if (!(num(base, "timer") > 0)) {
            ADD_FAILURE() << "the craft did not start";
            return;
        }
        // At the row's own time: no village, familiar or witch here shortens it.
        EXPECT_EQ(num(base, "timerStart"), r.time);
        limit = int(num(base, "timerStart") / global("daySpeed").real()) + 120;
    }
    const double attack = r.outcome == Outcome::Hit && r.base != "cFlameOfWar" ? num(base, "attack") + num(base, "attackBonus") : 1;
    EXPECT_TRUE(by_hand::RunUntil(*this, [&] { return outcome_holds(r, owner); }, limit))
        << "nothing came of it in " << limit << " frames";

    switch (r.outcome) {
    case Outcome::Made:
        EXPECT_EQ(cards_of(r.product), m_before.product + 1) << "one " << r.product;
        break;
    case Outcome::Ingredient: {
        // The new card is one of the chef's ingredients.
        const Value last = Call(s(), "instance_find", {Value(knl_asset::object::oCard), Value(count(knl_asset::object::oCard) - 1)});
        const Value list = Call(s(), "variable_instance_get", {Value(knl_asset::object::oGame), Value("all_ingredients")});
        EXPECT_NE(Call(s(), "ds_list_find_index", {list, var(last, "key")}).real(), -1) << text(last, "key");
        break;
    }
    case Outcome::Armor:
        EXPECT_EQ(num(witch, "armor"), m_before.armor + 1);
        break;
    case Outcome::Attack:
        EXPECT_EQ(num(witch, "attackBonus"), m_before.attack + 1);
        break;
    case Outcome::Sold:
        EXPECT_FALSE(exists(base)) << "the card sold is gone";
        break;
    case Outcome::Hit:
        EXPECT_EQ(num(owner, "currentHP"), m_before.hp - attack);
        break;
    case Outcome::Warmed:
        EXPECT_NEAR(num(owner, "friendship"), m_before.friendship + 2 * num(base, "friendshipRate"), 1e-9);
        break;
    case Outcome::Bribed:
        EXPECT_EQ(cards_of("cMoondrop"), m_before.moondrops + 1);
        break;
    case Outcome::Stored:
        EXPECT_EQ(text(base, "storageChestContains"), r.on.front());
        EXPECT_EQ(num(base, "storageChestContainsCount"), double(r.on.size()));
        EXPECT_EQ(cards_of(r.on.front()), 0) << "every part went in";
        break;
    }
}

TEST_P(RecipesByHand, EveryRecipeIsMadeByThePlayersHands)
{
    const std::vector<Row> rows = all_rows();
    for (size_t i = GetParam(); i < rows.size(); i += k_shards) {
        SCOPED_TRACE(rows[i].name);
        run(rows[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RecipesByHand, ::testing::Range(0, k_shards));

// The finished lighthouse laid alone on the board works by itself until five frames after the
// day's end; its craft never ends, for the night that comes first takes the lighthouse from the
// board for its own event.
using LighthouseAlone = RecipesByHand;

TEST_F(LighthouseAlone, WorksUntilNightfallAndTheNightTakesIt)
{
    const double left = 400;
    set_global("dayTimer", Value(global("dayTimerMax").real() - left));
    const Value lighthouse = make("cLighthouse", k_x + 600, k_y - 250);
    by_hand::Drag(*this, k_x + 600, k_y - 250, k_x, k_y);
    EXPECT_NEAR(num(lighthouse, "x"), k_x, 30) << "put down where the hand let go";
    EXPECT_EQ(var(lighthouse, "recipeOutputKey"), Value("cLighthouse"));
    EXPECT_EQ(var(lighthouse, "recipeOutputType"), Value("standard"));
    // Its time was what the day had left when it was laid down, and five frames.
    const double speed = global("daySpeed").real();
    EXPECT_NEAR(num(lighthouse, "timerStart"), left + 5, 4 * speed);
    EXPECT_GT(num(lighthouse, "timer"), 0);
    EXPECT_TRUE(by_hand::RunUntil(*this, [&] { return !exists(lighthouse); }, int(left / speed) + 600))
        << "the night took the lighthouse";
    EXPECT_EQ(count(knl_asset::object::oEndOfDay), 1) << "it is night";
    EXPECT_EQ(cards_of("cLighthouse"), 0) << "no lighthouse was crafted";
}

}  // namespace
