// Script file card_helpers, the second half of a new card's setup by its key: the witches' own
// mechanics (the chef's recipe gifts, the chaos witch's counters and tutorial, the phoenix
// witch's sword and resource copies), wonders and void kings kept by id, armour gains, the
// identity a familiar, corpse or revival takes over from the card it came from, and the
// achievement flags and village count.
#include <initializer_list>

#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_create.h"
#include "game/scripts/cards/card_table.h"
#include "knl_assets.h"

using namespace knl;
using cards::CreateCall;
using cards::creator_key;
using cards::follow_up;
using cards::key_is;

namespace {

Var x{"x"};
Var y{"y"};
Var id{"id"};
Var object_index{"object_index"};
Var key{"key"};
Var name{"name"};
Var type{"type"};
Var hp{"hp"};
Var currentHP{"currentHP"};
Var armor{"armor"};
Var armorCap{"armorCap"};
Var attackBonus{"attackBonus"};
Var happiness{"happiness"};
Var customCardName{"customCardName"};
Var corpseKey{"corpseKey"};
Var lockedY{"lockedY"};
Var productionToggled{"productionToggled"};
Var voidKingAttackBonusCount{"voidKingAttackBonusCount"};
Var recipeWitchID{"recipeWitchID"};
Var recipeCorpseID{"recipeCorpseID"};
Var recipeOutputKey{"recipeOutputKey"};
Var buildingSlotID{"buildingSlotID"};
Var originVillage{"originVillage"};

Var wonders_final_list{"wonders_final_list"};
Var currentWitch{"currentWitch"};
Var tutorialChaosFamiliar{"tutorialChaosFamiliar"};
Var tutorialTextStep{"tutorialTextStep"};
Var chaosIronCount{"chaosIronCount"};
Var chaosLuckySkullCount{"chaosLuckySkullCount"};
Var wonderGrandmasterAlchemist3{"wonderGrandmasterAlchemist3"};
Var wonderBanishment{"wonderBanishment"};
Var advancementSpellCount{"advancementSpellCount"};
Var advancementBuildingCount{"advancementBuildingCount"};
Var advancementStorageCount{"advancementStorageCount"};
Var advancementReviveCount{"advancementReviveCount"};
Var voidKing1ID{"voidKing1ID"};
Var voidKing2ID{"voidKing2ID"};
Var voidKing3ID{"voidKing3ID"};
Var voidKingCards{"voidKingCards"};
Var crisisWarlordID{"crisisWarlordID"};
Var enemyIDList{"enemyIDList"};
Var familiarTrackerList{"familiarTrackerList"};
Var faerieGrovesFound{"faerieGrovesFound"};
Var createdBySpellbookID{"createdBySpellbookID"};
Var nonStandardVillages{"nonStandardVillages"};
Var statsStandardVillagesCreated{"statsStandardVillagesCreated"};
Var achQuest{"achQuest"};
Var achSilverQuest{"achSilverQuest"};
Var achWonder{"achWonder"};
Var achWaypoint1{"achWaypoint1"};
Var achWaypoint2{"achWaypoint2"};
Var achWaypoint3{"achWaypoint3"};
Var achWaypointAncient{"achWaypointAncient"};
Var achNexus{"achNexus"};

// The chef's recipe flags.
Var FlameCakeRecipeGiven{"FlameCakeRecipeGiven"};
Var FriendlySoupRecipeGiven{"FriendlySoupRecipeGiven"};
Var ArchivistsPastaRecipeGiven{"ArchivistsPastaRecipeGiven"};
Var DiamondPieRecipeGiven{"DiamondPieRecipeGiven"};
Var HoneyedTreatRecipeGiven{"HoneyedTreatRecipeGiven"};
Var SpeedyRoastRecipeGiven{"SpeedyRoastRecipeGiven"};
Var ArmoredSmoothieRecipeGiven{"ArmoredSmoothieRecipeGiven"};
Var ExplosiveBerrySaladRecipeGiven{"ExplosiveBerrySaladRecipeGiven"};


Fn create_card{"create_card"};
Fn wonder_owned_check{"wonder_owned_check"};
Fn sparkle_effect{"sparkle_effect"};
Fn text_box_tutorial{"text_box_tutorial"};
Fn instance_destroy{"instance_destroy"};
Fn instance_exists{"instance_exists"};
Fn instance_create_layer{"instance_create_layer"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn array_contains{"array_contains"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn clamp{"clamp"};
// Built-ins whose names the C library also uses.
namespace builtin {
Fn random{"random"};
}

namespace object = knl_asset::object;
const Value k_game = object::oGame;
const Value k_ping = object::oPing;
const Value k_end_of_day = object::oEndOfDay;
const Value k_spellbook = object::oSpellbook;

bool truthy(const Member& m) { return Value(m).truthy(); }

// Whether the creator has the variable (a creator that is no card has none of a card's).
bool creator_has(Frame& f, const char* variable) { return variable_instance_exists(f.other(), variable).truthy(); }

// 1. The chef's game gives each meal's recipe once, on 40 in 100 of its ingredient's creations;
// the roll is drawn for every card made with effects.
void chef_recipe_rule(Frame& f, CreateCall& call)
{
    if (global[currentWitch] != "chef" || !call.applyEffects.truthy()) return;
    struct Gift {
        const char* ingredient;
        const Var& given;
        const char* recipe;
    };
    const Gift gifts[] = {
        {"cPepberry", FlameCakeRecipeGiven, "cFlameCakeRecipe"},
        {"cInkyMushroom", FriendlySoupRecipeGiven, "cFriendlySoupRecipe"},
        {"cWitchsWheat", ArchivistsPastaRecipeGiven, "cArchivistsPastaRecipe"},
        {"cGemFruit", DiamondPieRecipeGiven, "cDiamondPieRecipe"},
        {"cNinthHoney", HoneyedTreatRecipeGiven, "cHoneyedTreatRecipe"},
        {"cVeggiefish", SpeedyRoastRecipeGiven, "cSpeedyRoastRecipe"},
        {"cShieldNut", ArmoredSmoothieRecipeGiven, "cArmoredSmoothieRecipe"},
        {"cVoidSpice", ExplosiveBerrySaladRecipeGiven, "cExplosiveBerrySaladRecipe"},
    };
    const char* recipe = nullptr;
    const bool give = builtin::random(100) < 40;
    if (give) {
        for (const Gift& g : gifts) {
            if (!key_is(f, {g.ingredient}) || truthy(global[g.given])) continue;
            recipe = g.recipe;
            global[g.given] = true;
        }
    }
    if (recipe != nullptr) follow_up(f, recipe);
}

// 2. The chaos witch's buildings are counted.
void chaos_counter_rule(Frame& f, CreateCall&)
{
    if (key_is(f, {"cChaosIron"})) global[chaosIronCount] += 1;
    if (key_is(f, {"cLuckySkull"})) global[chaosLuckySkullCount] += 1;
}

// 3. The chaos witch's first familiar opens its tutorial box.
void chaos_tutorial_rule(Frame& f, CreateCall&)
{
    if (truthy(global[tutorialChaosFamiliar]) || global[currentWitch] != "chaos" || f[type] != "Witch" ||
        key_is(f, {"cWitch"}))
        return;
    global[tutorialTextStep] = "chaos familiar";
    text_box_tutorial();
    global[tutorialChaosFamiliar] = true;
}

// 4. The phoenix witch's ancient summon is a sword instead: the card destroys itself (its
// destroy event runs) and the sword takes its place. The rules after this one and the landing
// skip the destroyed card.
void phoenix_sword_rule(Frame& f, CreateCall& call)
{
    if (global[currentWitch] != "phoenix" || !key_is(f, {"cSummonFamiliarAncient"})) return;
    instance_destroy();
    create_card("cSword", call.spawnX, call.spawnY, call.animateJump, call.autoStack, Value(), Value(), Value());
}

// 5. A happy phoenix familiar that made a resource may copy it: (happiness - 50) chances in 100.
// A copy is never copied again, nor are the phoenix's own works, magnets and wonders.
void phoenix_copy_rule(Frame& f, CreateCall& call)
{
    if (global[currentWitch] != "phoenix" || !creator_has(f, "recipeWitchID")) return;
    const Value familiar = f.other()[recipeWitchID];
    if (familiar == -1 || familiar[key] != "cFamiliarPhoenix" || !(familiar[happiness] > 50)) return;
    if (!(builtin::random(100) < familiar[happiness] - Value(50))) return;
    if (f[type] != "Resource" || key_is(f, {"cPhoenixMonument", "cPhoenixMonolith", "cPhoenixEgg"})) return;
    if (call.isDuplicate.truthy() || key_is(f, {"cMagnet"})) return;
    if (ds_list_find_index(k_game[wonders_final_list], f[key]) != -1) return;
    if (key_is(f, {"cSoulLink", "cEverburningBond", "cLighthouse"})) return;
    create_card(f[key], call.spawnX, call.spawnY, call.animateJump, false, call.applyEffects, call.stackTarget, true);
}

// 6. A finished wonder is kept by id.
void wonder_rule(Frame& f, CreateCall&)
{
    if (const Var* built = cards::wonder_global(f[key])) global[*built] = f[id];
}

// 7. The grandmaster alchemist, while it produces, adds Reagents to every potion made with
// effects.
void alchemist_rule(Frame& f, CreateCall& call)
{
    if (!wonder_owned_check("cGrandmasterAlchemist3").truthy()) return;
    if (!truthy(Value(global[wonderGrandmasterAlchemist3])[productionToggled])) return;
    if (key_is(f, {"cPotion"}) && call.applyEffects.truthy()) follow_up(f, "cReagents");
}

// 8 and 9. Banishment, and the advancements counted when made with effects.
void advancement_rule(Frame& f, CreateCall& call)
{
    if (key_is(f, {"cBanishment"})) global[wonderBanishment] = true;
    if (!call.applyEffects.truthy()) return;
    if (key_is(f, {"cAdvancementSpell"})) global[advancementSpellCount] += 1;
    if (key_is(f, {"cAdvancementBuilding"})) global[advancementBuildingCount] += 1;
    if (key_is(f, {"cAdvancementStorage"})) global[advancementStorageCount] += 1;
    if (key_is(f, {"cAdvancementRevive"})) global[advancementReviveCount] += 1;
}

// 10 to 14. The void's heralds and kings: a ping where they appear, their ids, the kings' fixed
// row, the first king's bonus from every new enemy, and the faerie warlord's id.
void void_king_rule(Frame& f, CreateCall&)
{
    if (key_is(f, {"cVoidHerald", "cVoidKing2", "cSuperVoidKing2"}))
        instance_create_layer(f[x], f[y], "Instances", k_ping);
    if (key_is(f, {"cVoidKing1", "cSuperVoidKing1"})) global[voidKing1ID] = f[id];
    if (key_is(f, {"cVoidKing2", "cSuperVoidKing2"})) global[voidKing2ID] = f[id];
    if (key_is(f, {"cVoidKing3", "cSuperVoidKing3"})) global[voidKing3ID] = f[id];
    if (array_contains(global[voidKingCards], f[key]).truthy()) f[lockedY] = f[y];
    if (f[type] == "Enemy" && global[voidKing1ID] != -1) {
        const Value first_king = global[voidKing1ID];
        first_king[voidKingAttackBonusCount] = true;
    }
    if (key_is(f, {"cFaerieWarlord"})) global[crisisWarlordID] = f[id];
}

// 15 and 16. The faerie champion arms its fellow faeries; the familiar champion every familiar,
// up to its cap.
void champion_rule(Frame& f, CreateCall&)
{
    if (key_is(f, {"cFaerieChampion"})) {
        const Value enemies = global[enemyIDList];
        for (int i = 0; i < ds_list_size(enemies).to_int(); ++i) {
            With(ds_list_find_value(enemies, i), [&] {
                if (f[key] == "cFaerieFighter" || f[key] == "cFaerieWarlord") {
                    f[armor] += 1;
                    sparkle_effect(8, 0.8, Value());
                }
            });
        }
    }
    if (key_is(f, {"cFamiliarFaerieChampion"})) {
        const Value familiars = global[familiarTrackerList];
        for (int i = 0; i < ds_list_size(familiars).to_int(); ++i) {
            With(ds_list_find_value(familiars, i), [&] {
                f[armor] = clamp(f[armor] + Value(1), 0, f[armorCap]);
                sparkle_effect(8, 0.8, Value());
            });
        }
    }
}

// 17. The faerie groves have been found.
void groves_rule(Frame& f, CreateCall&)
{
    if (key_is(f, {"cFaerieGroves"})) global[faerieGrovesFound] = true;
}

// 18. A familiar made from a familiar (or by the soul trainer) keeps its name, attack bonus and
// armour; the soul trainer's also keeps the lower hit points.
void familiar_identity_rule(Frame& f, CreateCall&)
{
    if (!creator_has(f, "key")) return;
    const Value creator = f.other();
    const Value from = creator[key];
    if (from == "cCardPack" || f[type] != "Witch" || creator[recipeOutputKey] == "revival") return;
    const bool trainer = from == "cSoulTrainer";
    if (key_is(f, {"cFamiliar"}) && !trainer) return;
    if (!creator_has(f, "recipeWitchID")) return;
    const Value familiar = creator[recipeWitchID];
    if (familiar == -1 || !instance_exists(familiar).truthy()) return;
    if (familiar[key] != "cFamiliar" && !trainer) return;
    f[customCardName] = familiar[customCardName];
    f[attackBonus] = familiar[attackBonus];
    f[armor] = familiar[armor];
    if (trainer && familiar[currentHP] < f[currentHP]) f[currentHP] = familiar[currentHP];
}

// 19. A familiar made in a slot of the barrens village gains one armour, up to its hit points.
void barrens_rule(Frame& f, CreateCall&)
{
    if (f[type] != "Witch" || !creator_has(f, "buildingSlotID")) return;
    const Value slot = f.other()[buildingSlotID];
    if (slot == -1 || Value(slot[originVillage])[key] != "cBarrensVillage") return;
    if (f[armor] < f[hp]) f[armor] += 1;
}

// 20. A corpse, and the egg a phoenix familiar leaves, stand for the card they came from.
void corpse_rule(Frame& f, CreateCall&)
{
    const Value from = creator_key(f);
    if (!key_is(f, {"cCorpse"}) && !(key_is(f, {"cPhoenixEgg"}) && from == "cFamiliarPhoenix")) return;
    const Value creator = f.other();
    f[corpseKey] = creator[key];
    f[customCardName] = creator[customCardName];
    if (f[customCardName] == "") f[customCardName] = creator[name];
    f[attackBonus] = creator[attackBonus];
    f[armor] = creator[armor];
    f[happiness] = creator[happiness];
}

// 21. A familiar revived by a recipe takes over the identity of the corpse it came from (or of
// the revived card itself).
void revival_rule(Frame& f, CreateCall&)
{
    if (!creator_has(f, "recipeCorpseID")) return;
    const Value creator = f.other();
    const bool revival = creator[recipeOutputKey] == "revival";
    if (creator[recipeCorpseID] == -1 && !revival) return;
    if (f[type] != "Witch" && !key_is(f, {"cSummonFamiliarRevival"})) return;
    if (creator[recipeOutputKey] == "cSummonFamiliarRevival") f[corpseKey] = Value(creator[recipeCorpseID])[corpseKey];
    const Value source = revival ? creator : Value(creator[recipeCorpseID]);
    f[customCardName] = source[customCardName];
    f[attackBonus] = source[attackBonus];
    f[armor] = source[armor];
}

// 22. A revival summoned from a corpse at the end of the day (with a revive advancement or the
// mausoleum), and a phoenix hatched from its egg, are the card they stand for.
void revived_identity_rule(Frame& f, CreateCall&)
{
    const Value from = creator_key(f);
    const bool revived = key_is(f, {"cSummonFamiliarRevival"}) && from == "cCorpse" &&
                         instance_exists(k_end_of_day).truthy() &&
                         (global[advancementReviveCount] > 0 || wonder_owned_check("cMausoleum3").truthy());
    const bool hatched = key_is(f, {"cFamiliarPhoenix"}) && from == "cPhoenixEgg";
    if (!revived && !hatched) return;
    const Value creator = f.other();
    f[corpseKey] = creator[corpseKey];
    f[customCardName] = creator[customCardName];
    f[attackBonus] = creator[attackBonus];
    f[armor] = creator[armor];
    f[happiness] = creator[happiness];
}

// 23. The spellbook's last card.
void spellbook_rule(Frame& f, CreateCall&)
{
    if (f.other()[object_index] == k_spellbook) global[createdBySpellbookID] = f[id];
}

// 24. Achievements, and the count of standard villages.
void achievement_rule(Frame& f, CreateCall&)
{
    if (key_is(f, {"cCardPackFate"})) global[achQuest] = true;
    if (key_is(f, {"cCardPackFateSilver"})) global[achSilverQuest] = true;
    if (ds_list_find_index(k_game[wonders_final_list], f[key]) != -1) global[achWonder] = true;
    if (key_is(f, {"cFirstWaypoint"})) global[achWaypoint1] = true;
    if (key_is(f, {"cSecondWaypoint"})) global[achWaypoint2] = true;
    if (key_is(f, {"cThirdWaypoint"})) global[achWaypoint3] = true;
    if (key_is(f, {"cAncientWaypoint"})) global[achWaypointAncient] = true;
    if (f[type] == "Village" && !array_contains(global[nonStandardVillages], f[key]).truthy())
        global[statsStandardVillagesCreated] += 1;
    if (key_is(f, {"cNexusVillage"})) global[achNexus] = true;
}

constexpr cards::SetupRule k_rules[] = {chef_recipe_rule,  chaos_counter_rule,     chaos_tutorial_rule, phoenix_sword_rule,
                            phoenix_copy_rule, wonder_rule,            alchemist_rule,      advancement_rule,
                            void_king_rule,    champion_rule,          groves_rule,         familiar_identity_rule,
                            barrens_rule,      corpse_rule,            revival_rule,        revived_identity_rule,
                            spellbook_rule,    achievement_rule};

} // namespace

namespace cards {

std::span<const SetupRule> witch_rules() { return k_rules; }

} // namespace cards
