// The card lists the game manager builds at start (card_lists): the lists of the game object,
// the global key arrays and trade offers, the lists drawn from the card table by type, and the
// guard on the advancements list; run in the default game with a fixture card table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/cards_fixture.h"

namespace {

using cards_fixture::Card;
using cards_fixture::CallAs;
using cards_fixture::ListTexts;
using knl::Value;
using scenario::Answer;
using scenario::Scenario;
using Keys = std::vector<std::string>;

std::vector<Card> fixture_cards()
{
    return {
        Card("cVault1", "Blueprint"),       Card("cBeaconBlueprint", "Blueprint"),
        Card("cVault2", "Blueprint"),       Card("cVault3", "Blueprint"),
        Card("cAncientQuest1", "Quest"),    Card("cCouncilQuest", "Quest"),
        Card("cLowerQuest", "quest"),       Card("cFatedJudgeQuest2", "Quest"),
        Card("cFaerieCity0", "City"),       Card("cFaerieCapital", "City"),
        Card("cVoidNest", "City"),          Card("cFaerieCity3", "City"),
        Card("cMountain", "Land"),          Card("cRuinedFoundation", "Land"),
        Card("cForest", "Land "),           Card("cMountain", "Land"),
    };
}

// A list or array of keys: how many, the first and the last.
struct Expected {
    const char* name;
    size_t size;
    const char* first;
    const char* last;
};

void expect_keys(const Expected& e, const Keys& k)
{
    SCOPED_TRACE(e.name);
    ASSERT_EQ(k.size(), e.size);
    EXPECT_EQ(k.front(), e.first);
    EXPECT_EQ(k.back(), e.last);
}

class CardLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        game = cards_fixture::GameObject(s);
    }
    Value list(const std::string& name) { return s.var(game.real(), name).value; }
    Keys keys(const std::string& name) { return ListTexts(s, list(name)); }
    Keys global_keys(const std::string& name) { return cards_fixture::ArrayTexts(s, s.global(name).value); }
    Scenario s{cards_fixture::Game(cards_fixture::CardTable(fixture_cards()))};
    Value game;
};

TEST_F(CardLists, EveryListHoldsItsKeysInOrderWithRepeats)
{
    const Expected cases[] = {
        {"booster_starter", 4, "cBeacon", "cWitch"},
        {"booster_fate", 3, "cStardrop", "cMoondrop"},
        {"booster_fate_silver", 4, "cStardrop", "cMoondrop"},
        {"booster_ancient", 7, "cSummonFamiliarAncient", "cShield"},
        {"booster_lighthouse", 5, "cLighthouseCoreVillageBlueprint", "cLighthouseBlueprint"},
        {"booster_message_single", 1, "letter", "letter"},
        {"booster_message_default", 2, "cMoondrop", "letter"},
        {"booster_message_final", 4, "cCouncilQuestGoldenWonder", "letter"},
        // The explore lists as the run's start leaves them: what card_lists puts in, then their
        // fixed sites and the lands of all_lands (here cMountain), each once.
        {"explore_starter", 8, "cCrystal", "cMountain"},
        {"explore_1", 10, "cCrystal", "cMountain"},
        {"explore_2", 11, "cForest", "cMountain"},
        {"explore_3", 12, "cForest", "cMountain"},
        {"ruins_list", 3, "cPotion", "cStardrop"},
        {"void_ruins_list", 3, "cVoidBeast", "cVoidSlime"},
        {"void_chasm_list", 4, "cVoidBramble", "cVoidGiantSlime"},
        {"faerie_groves_list", 9, "cBone", "cVoidChasm"},
        {"loot_voidling", 1, "cVoidSalts", "cVoidSalts"},
        {"loot_void_beast", 1, "cVoidSalts", "cVoidSalts"},
        {"loot_void_icicle", 1, "cFrostCrystal", "cFrostCrystal"},
        {"loot_void_emergence", 1, "cUmbralMana", "cUmbralMana"},
        {"loot_void_boss", 1, "cVoidCore", "cVoidCore"},
        {"loot_void_bramble", 1, "cThornsCrystal", "cThornsCrystal"},
        {"loot_void_colossus", 1, "cSilverLight", "cSilverLight"},
        {"loot_faerie_fighter", 1, "cBone", "cBone"},
        {"loot_faerie_warlord", 1, "cMultiGlem", "cMultiGlem"},
        {"chef_ingredients_0", 3, "cGemFruit", "cVeggiefish"},
        {"chef_ingredients_1", 5, "cGemFruit", "cInkyMushroom"},
        {"chef_ingredients_2", 7, "cGemFruit", "cWitchsWheat"},
        {"chef_ingredients_3", 8, "cGemFruit", "cVoidSpice"},
        {"all_ingredients", 8, "cGemFruit", "cVoidSpice"},
        {"chaos_gateway_buildings", 4, "cCultOfChaos", "cLuckySkull"},
        {"wonders_base_list", 11, "cRecursiveArmor1", "cTradeConnections1"},
        {"wonders_mid_list", 11, "cRecursiveArmor2", "cTradeConnections2"},
        {"wonders_final_list", 11, "cRecursiveArmor3", "cTradeConnections3"},
        {"advancements_list", 4, "cAdvancementSpell", "cAdvancementRevive"},
    };
    for (const Expected& c : cases) expect_keys(c, keys(c.name));
    EXPECT_EQ(keys("explore_1"), (Keys{"cCrystal", "cCrystalDeposit", "cForest", "cReagents", "cVoidling",
                                       "cSilversage", "cCapri", "cSpellPage", "cRuins", "cMountain"}));
    // The third tier starts as a copy of the second and alone holds the faerie groves.
    Keys third = keys("explore_3");
    third.erase(std::find(third.begin(), third.end(), "cFaerieGroves"));
    EXPECT_EQ(third, keys("explore_2"));
    const Keys ingredients{"cGemFruit",     "cNinthHoney", "cVeggiefish",  "cShieldNut",
                           "cInkyMushroom", "cPepberry",   "cWitchsWheat", "cVoidSpice"};
    EXPECT_EQ(keys("chef_ingredients_3"), ingredients);
    EXPECT_EQ(keys("all_ingredients"), ingredients);
    const Keys ancient = keys("booster_ancient");
    EXPECT_EQ(std::count(ancient.begin(), ancient.end(), "cPotion"), 4);
    const Keys final_pack = keys("booster_message_final");
    EXPECT_EQ(std::count(final_pack.begin(), final_pack.end(), "cMoondrop"), 2);
}

TEST_F(CardLists, CopiesAreListsOfTheirOwn)
{
    const Value tier = list("chef_ingredients_3");
    const Value all = list("all_ingredients");
    ASSERT_NE(tier.text(), all.text());
    ASSERT_TRUE(s.call("ds_list_add", {all, Value("cExtra")}).ok);
    EXPECT_EQ(keys("chef_ingredients_3").size(), 8u);
    EXPECT_EQ(keys("all_ingredients").size(), 9u);
    ASSERT_TRUE(s.call("ds_list_add", {list("explore_starter"), Value("cExtra")}).ok);
    EXPECT_EQ(keys("explore_1").size(), 10u);
}

TEST_F(CardLists, DerivedListsFollowTheCardTable)
{
    // No first or second wonder tier; a type that differs in case or spacing reaches no list;
    // a key written in two rows stands twice.
    EXPECT_EQ(keys("all_blueprints"), (Keys{"cBeaconBlueprint", "cVault3"}));
    EXPECT_EQ(keys("all_quests"), (Keys{"cCouncilQuest"}));
    EXPECT_EQ(keys("all_faerie_cities"), (Keys{"cFaerieCity0", "cFaerieCity3"}));
    EXPECT_EQ(keys("all_lands"), (Keys{"cMountain", "cMountain"}));
}

TEST_F(CardLists, KeyArraysAndTradeOffers)
{
    const Expected cases[] = {
        {"summonFamiliarPortals", 6, "cSummonFamiliar", "cPhoenixEgg"},
        {"attackSpellsList", 8, "cFireball", "cShackledVoid"},
        {"nonStandardVillages", 20, "cFortuneTeller", "cPhoenixTamerWonder"},
        {"nonProductionBuildings", 15, "cFamiliarHome", "cOutpostPhoenix"},
        {"lockedIntoSlotCards", 20, "cFortuneChest", "cPhoenixTamerWonderChest"},
        {"chefRecipeCards", 8, "cFlameCakeRecipe", "cExplosiveBerrySaladRecipe"},
        {"chefMealCards", 8, "cFlameCake", "cExplosiveBerrySalad"},
        {"chestCards", 3, "cStorageChest", "cNexusChest"},
        {"specialChestCards", 7, "cFortuneChest", "cPhoenixTamerWonderChest"},
        {"magnetChestCards", 6, "cMagnetChest", "cLighthouseCoreChest"},
        {"riteCards", 8, "cRiteOfIron", "cRiteOfTheNewMoon"},
        {"letterCards", 20, "cCelestialLetter1", "cPhoenixLetter5"},
        {"judgmentQuestCards", 3, "cFatedJudgeQuest0", "cFatedJudgeQuest2"},
        {"gatewayCards", 4, "cCultOfChaos", "cLuckySkull"},
        {"chaosBannedSpells", 4, "cRiteOfIron", "cFamiliarHealBlueprint"},
        {"voidKingCards", 6, "cVoidKing1", "cSuperVoidKing3"},
        {"voidKingArmCards", 4, "cVoidKing1", "cSuperVoidKing3"},
        {"superVoidKingCards", 3, "cSuperVoidKing1", "cSuperVoidKing3"},
        {"uniqueSpellCards", 11, "cTempleOfRitesBlueprint", "cSoulLinkBlueprint"},
        {"lighthouseSectionCards", 4, "cLighthouseFoundation", "cLighthouseCore"},
        {"recordCards", 8, "cRecordTitle", "cRecordVoidKing"},
        {"hazeWhitelist", 5, "cVoidNest", "cFlameOfWar"},
    };
    for (const Expected& c : cases) expect_keys(c, global_keys(c.name));

    const struct {
        const char* name;
        int size;
    } trades[] = {{"tradeHubList", 10}, {"tradeHubRareList", 8}, {"traderRareList", 1}, {"ingredientStoreList", 8}};
    for (const auto& t : trades) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(s.call("array_length", {s.global(t.name).value}).value.real(), t.size);
    }
    // A trade entry has exactly its three members.
    const Value trader = s.global("traderRareList").value.at(0);
    Keys members = cards_fixture::ArrayTexts(s, s.call("variable_struct_get_names", {trader}).value);
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (Keys{"amount", "key", "valueMultiplier"}));
    EXPECT_EQ(s.call("struct_get", {trader, Value("key")}).value.text(), "cVoidCore");
    EXPECT_EQ(s.call("struct_get", {trader, Value("amount")}).value.real(), 1);
    EXPECT_EQ(s.call("struct_get", {trader, Value("valueMultiplier")}).value.real(), 5);
    const Value moondrop = s.global("tradeHubRareList").value.at(0);
    EXPECT_EQ(s.call("struct_get", {moondrop, Value("valueMultiplier")}).value.real(), 50);
    // The rare hub's own cVoidCore offer is a record of its own.
    const Value hub_core = s.global("tradeHubRareList").value.at(1);
    ASSERT_EQ(s.call("struct_get", {hub_core, Value("key")}).value.text(), "cVoidCore");
    ASSERT_TRUE(s.call("struct_set", {hub_core, Value("amount"), Value(3)}).ok);
    EXPECT_EQ(s.call("struct_get", {trader, Value("amount")}).value.real(), 1);
}

TEST_F(CardLists, ARerunReplacesTheAdvancementsList)
{
    const Value before = list("advancements_list");
    ASSERT_TRUE(s.call("ds_list_add", {before, Value("cExtra")}).ok);
    const Answer a = CallAs(s, game, "card_lists");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(a.value.is_undefined());
    const Value after = list("advancements_list");
    EXPECT_EQ(keys("advancements_list"),
              (Keys{"cAdvancementSpell", "cAdvancementBuilding", "cAdvancementStorage", "cAdvancementRevive"}));
    // The old list is gone: its handle names no list, unless the new list took it over.
    EXPECT_TRUE(after.real() == before.real() || !s.call("ds_exists", {before, Value(2)}).value.truthy());
    EXPECT_EQ(keys("booster_starter").size(), 4u) << "the other lists are made anew";
}

TEST_F(CardLists, WithoutACardTableOnlyTheDerivedListsAreEmpty)
{
    ASSERT_TRUE(s.set_global("cardStats", Value("not built")).ok);
    ASSERT_TRUE(CallAs(s, game, "card_lists").ok);
    for (const char* derived : {"all_blueprints", "all_quests", "all_faerie_cities", "all_lands"}) {
        SCOPED_TRACE(derived);
        EXPECT_TRUE(keys(derived).empty());
    }
    EXPECT_EQ(keys("wonders_final_list").size(), 11u);
    EXPECT_EQ(global_keys("letterCards").size(), 20u);
}

}  // namespace
