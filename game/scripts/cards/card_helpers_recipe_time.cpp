// Script file card_helpers, crafting time: a started recipe's time from its record, with the
// village, familiar, witch and building bonuses, the rules that move an end onto or past the
// day's end, the bounds, and the progress a recipe found again keeps.
#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_recipe.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var key{"key"};
Var timer{"timer"};
Var craftTime{"craftTime"};
Var hasteTimer{"hasteTimer"};
Var happiness{"happiness"};
Var originVillage{"originVillage"};
Var slottedBuildingID{"slottedBuildingID"};
Var recipeSourceCardID{"recipeSourceCardID"};
Var recipeWitchID{"recipeWitchID"};
Var recipeOutputKey{"recipeOutputKey"};
Var recipeOutputType{"recipeOutputType"};

Var witchCard{"witchCard"};
Var currentWitch{"currentWitch"};
Var phoenixFiresOfIndustryID{"phoenixFiresOfIndustryID"};
Var phoenixRiseAgainID{"phoenixRiseAgainID"};
Var riteOfAbundanceActive{"riteOfAbundanceActive"};
Var advancementBuildingCount{"advancementBuildingCount"};
Var advancementSpellCount{"advancementSpellCount"};
Var dayTimer{"dayTimer"};
Var dayTimerMax{"dayTimerMax"};

Fn card_type_get{"card_type_get"};
Fn phoenix_building_count{"phoenix_building_count"};
Fn clamp{"clamp"};
Fn random_range{"random_range"};
Fn instance_exists{"instance_exists"};

const Value k_card = knl_asset::object::oCard;
const Value k_village_slot = knl_asset::object::oVillageSlot;

// The village products made faster in their own village.
struct Product {
    const char* output;
    const char* village;
};
const Product k_village_products[] = {{"cCrystal", "cMountainVillage"},
                                      {"cMana", "cPlainsVillage"},
                                      {"cPotion", "cForestVillage"},
                                      {"cReagents", "cBogVillage"},
                                      {"cSilversage", "cMeadowVillage"}};

// The slots of the village whose slotted card has one of the keys.
int slots_holding(const Value& village, std::initializer_list<const char*> keys)
{
    int n = 0;
    With(k_village_slot, [&] {
        Frame& f = *Frame::Current();
        const Value slotted = f[slottedBuildingID];
        if (f[originVillage] != village || slotted == -1 || !instance_exists(slotted).truthy()) return;
        const Value slotted_key = slotted[key];
        for (const char* k : keys)
            if (EqualsText(slotted_key, k)) {
                ++n;
                return;
            }
    });
    return n;
}

Value bounded(const Value& v, double lo, double hi) { return clamp(v, lo, hi); }

} // namespace

namespace cards {

CraftingTime crafting_time(Frame& f, const RecipeCheck& c)
{
    Value time = c.record[craftTime];
    const std::string witch_now = Value(global[currentWitch]).text();
    const std::string& K = c.K;
    const std::string& T = c.T;
    const Value caster = f[recipeWitchID];
    const std::string caster_key = caster != -1 ? Value(caster[key]).text() : std::string();

    // A. A building's own work, in its village.
    if (!c.witch_recipe && c.is_building) {
        for (const Product& p : k_village_products)
            if (K == p.output && c.village_key == p.village) time *= 0.9;
        if (c.village_key == "cMoongladeVillage") time *= 0.95;
        if (c.village_key == "cBarrensVillage" && card_type_get(c.out_key) == "Witch") time *= 0.5;
        // The slots that share the building's village; none when its slot names no village.
        const Value& village = c.village;
        const double per_familiar = witch_now == "phoenix" ? 0.4 : 0.2;
        if (village != -1 &&
            (witch_now == "celestial" || (witch_now == "phoenix" && global[phoenixFiresOfIndustryID] != -1))) {
            const int n = slots_holding(village, {"cFamiliarAstrologian", "cFamiliarPhoenix"});
            if (n > 0) time *= bounded(Value(1 - per_familiar * n), 0.05, 1);
        }
        if (village != -1 && witch_now == "chef") {
            const int n = slots_holding(village, {"cArchivistsPasta"});
            if (n > 0) time *= bounded(Value(1 - 0.3 * n), 0.05, 1);
        }
        if (Value(global[riteOfAbundanceActive]).truthy()) time *= 0.8;
        time *= Value(1) - Value(0.02) * global[advancementBuildingCount];
    }

    // B. A witch card's casting.
    if (c.witch_recipe) {
        if (caster != -1) {
            const bool from_source = f[recipeSourceCardID] != -1;
            if (from_source && caster_key == "cFamiliarScout") time *= 0.5;
            if (c.ingredient_count > 0 && c.ingredients.at(0) == "cCauldron" && caster_key == "cFamiliarChef")
                time *= 0.5;
            if (caster[hasteTimer] > Value(0)) time *= 0.75;
            if (caster_key == "cFamiliarPhoenix") {
                if (from_source)
                    time *= bounded(Value(1) - Value(0.5) * phoenix_building_count("cOutpostPhoenix"), 0.1, 1);
                if (T == "blueprint") time *= Value(1) - Value(0.2) * phoenix_building_count("cSorcerersSchoolPhoenix");
            }
        }
        if (T == "blueprint") time *= Value(1) - Value(0.02) * global[advancementSpellCount];
    }

    // C. Every started recipe. Summons of the same length are spread apart, each against the
    // time as it has grown so far.
    if (K == "cFamiliar") {
        With(k_card, [&] {
            if (f[key] == "cSummonFamiliar" && f[timer] == time) time += random_range(10, 60);
        });
    }
    const Value day_end = global[dayTimerMax];
    if (K == "void_ruins_list" || K == "void_chasm_list" || c.key_text == "cVoidCaller" ||
        c.key_text == "cSummonVoid") {
        // The void does not finish in the day's last ten seconds: it waits for the night.
        const Value end = global[dayTimer] + time;
        if (end > day_end - Value(600) && end < day_end) time = time + (day_end - end) + Value(60);
    }
    if ((T == "building" && K == "cAncientWaypoint") || (T == "standard" && K == "cLighthouse") ||
        K == "cVoidWarning")
        time = (day_end - global[dayTimer]) + Value(5);
    if (caster != -1 && caster == global[witchCard] && witch_now == "chaos") time *= 0.75;
    if (caster != -1 && caster_key == "cFamiliarPhoenix" && T == "enemy")
        time *= Value(1) - Value(0.2) * phoenix_building_count("cTrainingCampPhoenix");
    if (K == "cFamiliarPhoenix" && c.key_text == "cPhoenixEgg" && global[phoenixRiseAgainID] != -1) time *= 0.5;
    if (caster != -1 && caster_key == "cFamiliarPhoenix" && caster[happiness] < Value(50))
        time *= Value(1) + Value(0.02) * (Value(50) - caster[happiness]);
    time = bounded(time, 60, 997002999);

    CraftingTime out{time, time};
    if (c.old_key == f[recipeOutputKey] && c.old_type == f[recipeOutputType] && c.old_timer != -1)
        out.left = c.old_timer;
    return out;
}

} // namespace cards
