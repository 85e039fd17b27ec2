// Script file card_helpers, the first half of a new card's setup by its key: friendship and
// building slots of villages, the link of a building to the village slot that made it and the
// price of its trade, faerie city names, quest timers, pack and chest sizes with the chests'
// follow-up cards, and the cards some globals keep track of.
#include <initializer_list>

#include "engine/core/console.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_create.h"
#include "knl_assets.h"

using namespace knl;
using cards::CreateCall;
using cards::creator_key;
using cards::follow_up;
using cards::key_is;

namespace {

Var id{"id"};
Var object_index{"object_index"};
Var key{"key"};
Var type{"type"};
Var color{"color"};
Var friendship{"friendship"};
Var friendshipRate{"friendshipRate"};
Var citySpawnEnemy{"citySpawnEnemy"};
Var buildingSlotID{"buildingSlotID"};
Var slottedBuildingID{"slottedBuildingID"};
Var tradeSlotKey{"tradeSlotKey"};
Var tradeSlotAmount{"tradeSlotAmount"};
Var tradeSlotValueMultiplier{"tradeSlotValueMultiplier"};
Var tradeSlotValue{"tradeSlotValue"};
Var amount{"amount"};
Var valueMultiplier{"valueMultiplier"};
Var customCardName{"customCardName"};
Var questTimer{"questTimer"};
Var questTimerStart{"questTimerStart"};
Var cardPackCards{"cardPackCards"};
Var cardPackCardsStart{"cardPackCardsStart"};
Var villageSlots{"villageSlots"};
Var storageChestContains{"storageChestContains"};
Var storageChestContainsCountMax{"storageChestContainsCountMax"};
Var magnetized{"magnetized"};
Var useCount{"useCount"};
Var armor{"armor"};

Var all_faerie_cities{"all_faerie_cities"};
Var void_boss_id_list{"void_boss_id_list"};
Var peacefulMode{"peacefulMode"};
Var tradeHubList{"tradeHubList"};
Var tradeHubRareList{"tradeHubRareList"};
Var ingredientStoreList{"ingredientStoreList"};
Var faerieCityNames{"faerieCityNames"};
Var faerieCityNamesUsed{"faerieCityNamesUsed"};
Var dayTimerMax{"dayTimerMax"};
Var judgmentQuestCards{"judgmentQuestCards"};
Var questIDList{"questIDList"};
Var witchCard{"witchCard"};
Var currentWitch{"currentWitch"};
Var chestCards{"chestCards"};
Var expansionsCost{"expansionsCost"};
Var phoenixTamerWonderCount{"phoenixTamerWonderCount"};
Var voidShieldlingCount{"voidShieldlingCount"};
Var settingsMoondropRate{"settingsMoondropRate"};
Var storyMessageStep{"storyMessageStep"};
Var storyMessageCardID{"storyMessageCardID"};
Var fatedJudgeID{"fatedJudgeID"};
Var fatedJudgeQuestID{"fatedJudgeQuestID"};
Var returnOrdersID{"returnOrdersID"};

Fn create_card{"create_card"};
Fn card_name_get{"card_name_get"};
Fn card_value_get{"card_value_get"};
Fn wonder_owned_check{"wonder_owned_check"};
Fn string{"string"};
Fn array_length{"array_length"};
Fn array_contains{"array_contains"};
Fn array_push{"array_push"};
Fn ds_list_add{"ds_list_add"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn irandom{"irandom"};
// Built-ins whose names the C library also uses.
namespace builtin {
Fn floor{"floor"};
}

const Value k_game = knl_asset::object::oGame;
const Value k_village_slot = knl_asset::object::oVillageSlot;

// A faerie city's name: the first 501 attempts skip names given already, later ones take any.
constexpr int k_name_attempts = 999;
constexpr int k_fresh_name_attempts = 501;

// 1. Red faerie cities (outside peaceful mode) and the villages that trade or teach grow
// friendly at twice the usual rate and send enemies.
void friendship_rule(Frame& f, CreateCall&)
{
    const bool red_city = f[type] == "City" && f[color] == 4667864 && !Value(global[peacefulMode]).truthy();
    if (red_city || key_is(f, {"cFortuneTeller", "cNexusVillage", "cCelestialSanctum", "cTradeHub", "cCulinarySanctum",
                               "cIngredientStore", "cChaosSanctum", "cChaosGateway", "cPhoenixSanctum",
                               "cLighthouseFoundationVillage", "cLighthouseSpireVillage", "cLighthouseLampVillage",
                               "cLighthouseCoreVillage", "cTrader", "cPhoenixTamer", "cPhoenixTamerWonder"})) {
        f[friendship] = Value(2) * f[friendshipRate];
        f[citySpawnEnemy] = true;
    }
}

// Whether an array of trade offers has one for the key.
bool offers(const Value& list, const Value& traded)
{
    for (int i = 0; i < array_length(list).to_int(); ++i)
        if (list.at(i)[key] == traded) return true;
    return false;
}

// 2. A card made by a village slot sits in it; a slot that trades gives the card its offer: the
// amount and multiplier of the last matching offer of the hub's (or the ingredient store's)
// list, else of the rare list, its name and its price.
void village_slot_rule(Frame& f, CreateCall&)
{
    const Value slot = f.other();
    if (slot[object_index] != k_village_slot) return;
    f[buildingSlotID] = slot[id];
    slot[slottedBuildingID] = f[id];
    if (slot[tradeSlotKey] == -1) return;
    const Value traded = slot[tradeSlotKey];
    f[tradeSlotKey] = traded;
    Value list = f[key] == "cIngredientStoreSlot" ? global[ingredientStoreList] : global[tradeHubList];
    if (!offers(list, traded)) list = global[tradeHubRareList];
    bool matched = false;
    for (int i = 0; i < array_length(list).to_int(); ++i) {
        const Value entry = list.at(i);
        if (entry[key] != traded) continue;
        f[tradeSlotAmount] = entry[amount];
        f[tradeSlotValueMultiplier] = entry[valueMultiplier];
        matched = true;
    }
    // The slots read amount and multiplier as they stand; -1 is the visible sign of the gap.
    if (!matched)
        DebugConsole().Output("create_card: no trade offer lists \"%s\"; the trade amount and multiplier stay -1\n",
                              traded.text().c_str());
    f[customCardName] = card_name_get(traded) + " x " + string(f[tradeSlotAmount]);
    if (traded == "cAncientWaypointBlueprint" || traded == "cWitchsMarkBlueprint") f[tradeSlotValue] = 30;
    else if (traded == "cCouncilQuestGoldenWonder") f[tradeSlotValue] = 100;
    else f[tradeSlotValue] = card_value_get(traded) * f[tradeSlotAmount] * f[tradeSlotValueMultiplier];
    if (f[key] == "cTraderSlot" && wonder_owned_check("cTradeConnections3").truthy())
        f[tradeSlotValue] = builtin::floor(f[tradeSlotValue] * 0.75);
}

// 3. A faerie city takes a name from the pool, a fresh one while attempts last.
void city_name_rule(Frame& f, CreateCall&)
{
    if (ds_list_find_index(k_game[all_faerie_cities], f[key]) == -1) return;
    const Value names = global[faerieCityNames];
    const Value count = array_length(names);
    for (int attempt = 0; attempt < k_name_attempts; ++attempt) {
        const Value name = names.at(irandom(count - 1).to_int());
        if (array_contains(global[faerieCityNamesUsed], name).truthy() && attempt < k_fresh_name_attempts) continue;
        f[customCardName] = name;
        array_push(global[faerieCityNamesUsed], name);
        return;
    }
}

// 4. Quests run two days (the golden council quest eight, the ancient and wonder quests for
// ever, the judgment quests half a minute), a frame longer than each quest under way that would
// end with them; two meals run two days too.
void quest_timer_rule(Frame& f, CreateCall&)
{
    if (f[type] == "Quest") {
        f[questTimer] = global[dayTimerMax] * 2;
        if (key_is(f, {"cCouncilQuestGolden"})) f[questTimer] = Value(8) * global[dayTimerMax];
        if (key_is(f, {"cAncientQuest0", "cAncientQuest1", "cAncientQuest2", "cCouncilQuestGoldenWonder"}))
            f[questTimer] = global[dayTimerMax] * 999 * 999;
        if (array_contains(global[judgmentQuestCards], f[key]).truthy()) f[questTimer] = 1800;
        const Value quests = global[questIDList];
        for (int i = 0; i < ds_list_size(quests).to_int(); ++i) {
            if (ds_list_find_value(quests, i)[questTimer] == f[questTimer]) {
                f[questTimer] += 1;
                f[questTimerStart] = f[questTimer];
            }
        }
    }
    if (key_is(f, {"cFriendlySoup", "cArchivistsPasta"})) f[questTimer] = global[dayTimerMax] * 2;
    f[questTimerStart] = f[questTimer];
}

// 5. The starting pack, dealt before the witch card exists, holds four cards.
void starting_pack_rule(Frame& f, CreateCall&)
{
    if (key_is(f, {"cCardPack"}) && global[witchCard] == noone.number) f[cardPackCards] = 4;
}

// 6. The phoenix witch's starting beacon comes with an egg.
void phoenix_egg_rule(Frame& f, CreateCall& call)
{
    if (key_is(f, {"cBeacon"}) && creator_key(f) == "cCardPack" && global[currentWitch] == "phoenix")
        create_card("cPhoenixEgg", call.spawnX, call.spawnY, true, Value(), Value(), Value(), Value());
}

// 7. Building slots of the villages that do not open the usual two.
void village_slots_rule(Frame& f, CreateCall&)
{
    struct Slots {
        std::initializer_list<const char*> keys;
        int slots;
    };
    const Slots table[] = {
        {{"cRuinsVillage"}, 4},
        {{"cBottleVillage"}, 4},
        {{"cFortuneTeller"}, 1},
        {{"cNexusVillage"}, 4},
        {{"cAutocaster"}, 1},
        {{"cFatedDelegate"}, 1},
        {{"cCelestialSanctum", "cCulinarySanctum", "cChaosSanctum", "cPhoenixSanctum"}, 2},
        {{"cTradeHub", "cIngredientStore", "cTrader"}, 4},
        {{"cTempleOfRites"}, 3},
        {{"cChaosGateway"}, 1},
        {{"cLighthouseFoundationVillage", "cLighthouseSpireVillage", "cLighthouseLampVillage", "cLighthouseCoreVillage"}, 1},
        {{"cJukebox"}, 1},
        {{"cPhoenixTamer", "cPhoenixTamerWonder"}, 1},
    };
    for (const Slots& row : table)
        if (key_is(f, row.keys)) f[villageSlots] = row.slots;
}

// 8. Chests never join a stack by themselves.
void chest_stacking_rule(Frame& f, CreateCall& call)
{
    if (array_contains(global[chestCards], f[key]).truthy()) call.autoStack = false;
}

// 9. Chests' capacities and contents; a lighthouse chest comes with its assembler's blueprint.
void chest_rule(Frame& f, CreateCall&)
{
    struct Chest {
        const char* key;
        const char* contains;  // null: unchanged
        const char* follow_up; // null: none
    };
    const Chest lighthouse[] = {
        {"cLighthouseFoundationChest", "cLighthouseFoundationComponent", "cLighthouseFoundationAssemblerBlueprint"},
        {"cLighthouseSpireChest", "cLighthouseSpireComponent", "cLighthouseSpireAssemblerBlueprint"},
        {"cLighthouseLampChest", "cLighthouseLampComponent", "cLighthouseLampAssemblerBlueprint"},
        {"cLighthouseCoreChest", "cLighthouseCoreComponent", "cLighthouseCoreAssemblerBlueprint"},
    };
    if (key_is(f, {"cMagnetChest"})) f[storageChestContainsCountMax] = 100;
    if (key_is(f, {"cNexusChest"})) f[storageChestContainsCountMax] = 200;
    if (key_is(f, {"cFortuneChest"})) {
        f[storageChestContainsCountMax] = global[expansionsCost];
        f[storageChestContains] = "cStardrop";
    }
    for (const Chest& c : lighthouse) {
        if (!key_is(f, {c.key})) continue;
        f[storageChestContainsCountMax] = 100;
        f[storageChestContains] = c.contains;
        follow_up(f, c.follow_up);
    }
    if (key_is(f, {"cPhoenixTamerChest"})) {
        f[storageChestContainsCountMax] = 15;
        f[storageChestContains] = "cEmber";
    }
    if (key_is(f, {"cPhoenixTamerWonderChest"})) {
        f[storageChestContainsCountMax] = Value(20) + Value(10) * global[phoenixTamerWonderCount];
        f[storageChestContains] = "cEmber";
    }
}

// 10. Single fields of a few keys.
void single_field_rule(Frame& f, CreateCall&)
{
    if (key_is(f, {"cMagnet"})) f[magnetized] = true;
    if (key_is(f, {"cVoidRuins"})) f[useCount] = 3;
    if (key_is(f, {"cVoidChasm"})) f[useCount] = 3;
    if (key_is(f, {"cVoidBoss"})) ds_list_add(k_game[void_boss_id_list], f[id]);
    if (key_is(f, {"cVoidShieldling"})) global[voidShieldlingCount] += 1;
    if (key_is(f, {"cVoidBramble"})) f[armor] = 2;
    if (key_is(f, {"cAncientSentinel"})) f[armor] = 5;
    if (key_is(f, {"cFaerieGroves"})) f[useCount] = 998001;
}

// 11. Pack sizes: the moondrop rate adds to the fate packs; a message holds the story's count.
void pack_size_rule(Frame& f, CreateCall&)
{
    const Value moondrops = global[settingsMoondropRate];
    if (key_is(f, {"cCardPackFate"})) {
        if (moondrops > 0) f[cardPackCards] += 1;
        if (moondrops > 1) f[cardPackCards] += 1;
    }
    if (key_is(f, {"cCardPackFateSilver"})) {
        f[cardPackCards] = 4;
        if (moondrops > 0) f[cardPackCards] += 2;
        if (moondrops > 1) f[cardPackCards] += 2;
    }
    if (key_is(f, {"cCardPackAncient"})) f[cardPackCards] = 7;
    if (key_is(f, {"cCardPackLighthouse"})) f[cardPackCards] = 5;
    if (key_is(f, {"cMessage"})) {
        f[cardPackCards] = 2;
        const Value step = global[storyMessageStep];
        if (step == 1) f[cardPackCards] = 1;
        if (step == 6) f[cardPackCards] = 1;
        if (step == 7) f[cardPackCards] = 4;
        f[cardPackCardsStart] = f[cardPackCards];
        global[storyMessageCardID] = f[id];
    }
}

// 12. The story's cards the run keeps by id.
void story_card_rule(Frame& f, CreateCall&)
{
    if (key_is(f, {"cFatedJudge"})) global[fatedJudgeID] = f[id];
    if (array_contains(global[judgmentQuestCards], f[key]).truthy()) global[fatedJudgeQuestID] = f[id];
    if (key_is(f, {"cReturnOrders"})) global[returnOrdersID] = f[id];
}

constexpr cards::SetupRule k_rules[] = {friendship_rule,    village_slot_rule, city_name_rule,     quest_timer_rule,
                            starting_pack_rule, phoenix_egg_rule,  village_slots_rule, chest_stacking_rule,
                            chest_rule,         single_field_rule, pack_size_rule,     story_card_rule};

} // namespace

namespace cards {

std::span<const SetupRule> village_rules() { return k_rules; }

} // namespace cards
