// Script file card_helpers, the rules that judge the record a stack matched: who may cast what,
// which buildings may work where, how a faerie city's friendship limits trade and war, when an
// enemy would kill the witch card, and when a stack is complete enough to start.
#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_recipe.h"

using namespace knl;

namespace {

Var id{"id"};
Var key{"key"};
Var type{"type"};
Var state{"state"};
Var cardTop{"cardTop"};
Var cardBelow{"cardBelow"};
Var buildingSlotID{"buildingSlotID"};
Var stackCardIDs{"stackCardIDs"};
Var manualRecipeCheck{"manualRecipeCheck"};
Var recipeCardIDs{"recipeCardIDs"};
Var recipeSourceCardID{"recipeSourceCardID"};
Var recipeOutputKey{"recipeOutputKey"};
Var recipeOutputType{"recipeOutputType"};
Var recipeWitchID{"recipeWitchID"};
Var timer{"timer"};
Var armor{"armor"};
Var armorCap{"armorCap"};
Var currentHP{"currentHP"};
Var hp{"hp"};
Var hasteTimer{"hasteTimer"};
Var attack{"attack"};
Var attackBonus{"attackBonus"};
Var weakened{"weakened"};
Var marked{"marked"};
Var frozen{"frozen"};
Var friendshipState{"friendshipState"};
Var city{"city"};

Var witchCard{"witchCard"};
Var currentWitch{"currentWitch"};
Var attackSpellsList{"attackSpellsList"};
Var ancientWaypointActivated{"ancientWaypointActivated"};
Var tutorialPhoenixCast{"tutorialPhoenixCast"};
Var tutorialTextStep{"tutorialTextStep"};

Fn autocaster_check{"autocaster_check"};
Fn phoenix_building_check{"phoenix_building_check"};
Fn card_type_get{"card_type_get"};
Fn text_box_tutorial{"text_box_tutorial"};
Fn restack_list{"restack_list"};
Fn restack{"restack"};
Fn array_contains{"array_contains"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_delete{"ds_list_delete"};

// What the rules read, gathered once: the record, the caster W, the player's witch card and the
// card's own variables.
struct Ctx {
    Frame& f;
    cards::RecipeCheck& c;
    std::string witch_now;  // the current witch
    bool w = false;         // W exists
    bool w_is_player = false;

    const std::string& K() const { return c.K; }
    const std::string& T() const { return c.T; }
    const std::string& wk() const { return c.witch_key; }
    const std::string& own_key() const { return c.key_text; }
    Value W(const Var& v) const { return c.witch[v]; }
    Value own(const Var& v) const { return f[v]; }
    bool chaos() const { return witch_now == "chaos"; }
    bool attack_spell(const Value& k) const { return array_contains(global[attackSpellsList], k).truthy(); }
    bool w_attack_spell() const { return attack_spell(c.witch_keys.back()); }
    // The village card's variable; only read for a card in a slot.
    Value V(const Var& v) const { return c.village != -1 ? Value(c.village[v]) : Value(); }
};

bool one_of(const std::string& s, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
        if (s == t) return true;
    return false;
}

// The rejection rules, tested in this order; the first that holds refuses the record.
struct Rejection {
    bool (*holds)(Ctx& r);
};
const Rejection k_rejections[] = {
    /* 1 */ {[](Ctx& r) { return r.c.building_count > 1 && r.T() == "building"; }},
    /* 2 */ {[](Ctx& r) { return r.c.blueprint_count > 1 && r.T() == "blueprint"; }},
    /* 3 */ {[](Ctx& r) { return r.T() == "building" && !r.c.in_slot; }},
    /* 4 */ {[](Ctx& r) { return r.T() == "blueprint" && r.c.in_slot && !autocaster_check(r.c.card).truthy(); }},
    /* 5 */
    {[](Ctx& r) {
        return r.T() == "blueprint" && r.witch_now != "phoenix" && r.w && !r.w_is_player &&
               r.wk() != "cFamiliarApprentice";
    }},
    // 6: the first refusal of a phoenix familiar's casting explains itself once.
    {[](Ctx& r) {
        if (!(r.T() == "blueprint" && r.witch_now == "phoenix" && r.w && !r.w_is_player &&
              !r.c.phoenix_casting_allowed))
            return false;
        if (!Value(global[tutorialPhoenixCast]).truthy()) {
            global[tutorialTextStep] = "phoenix casting";
            text_box_tutorial();
            global[tutorialPhoenixCast] = true;
        }
        return true;
    }},
    /* 7 */ {[](Ctx& r) { return r.own(recipeSourceCardID) != -1 && r.c.in_slot; }},
    /* 8 */ {[](Ctx& r) { return r.own(recipeSourceCardID) != -1 && r.c.type_text == "Enemy"; }},
    /* 9 */ {[](Ctx& r) { return r.T() == "city" && r.K() == "cStardrop" && r.c.witch_count > 0; }},
    /* 10 */
    {[](Ctx& r) {
        return r.T() == "building" && r.c.village_key == "cBottleVillage" &&
               !one_of(r.own_key(), {"cVillageUpgrade", "cDarkRitual", "cAncientWaypoint"});
    }},
    /* 11 */ {[](Ctx& r) { return r.c.in_slot && r.c.village_key == "cTempleOfRites"; }},
    /* 12 */ {[](Ctx& r) { return r.w && r.w_attack_spell() && r.T() != "enemy"; }},
    /* 13 */
    {[](Ctx& r) {
        return r.w && r.wk() == "cWeaken" && r.T() == "enemy" && r.own(attack) - r.own(weakened) <= Value(0);
    }},
    /* 14 */
    {[](Ctx& r) { return r.w && r.wk() == "cWitchsMark" && r.T() == "enemy" && r.own(marked).truthy(); }},
    /* 15 */
    {[](Ctx& r) {
        return r.K() == "cShield" && r.w &&
               (r.W(armor) == r.W(armorCap) || (r.w_is_player && !r.chaos()) || (!r.w_is_player && r.chaos()));
    }},
    /* 16 */
    {[](Ctx& r) {
        return r.K() == "cSword" && r.w && ((r.w_is_player && !r.chaos()) || (!r.w_is_player && r.chaos()));
    }},
    /* 17 */ {[](Ctx& r) { return r.K() == "cShield" && r.c.blueprint_count > 0; }},
    /* 18 */ {[](Ctx& r) { return r.K() == "cSword" && r.c.blueprint_count > 0; }},
    /* 19 */ {[](Ctx& r) { return r.K() == "cWitchsSanctumArmor" && r.w && r.W(armor) == r.W(armorCap); }},
    /* 20 */ {[](Ctx& r) { return r.T() == "city" && (!r.c.in_slot || r.V(type) != "City"); }},
    /* 21 */
    {[](Ctx& r) {
        return one_of(r.K(), {"cHealBlueprint", "cHoneyedTreat heal"}) && r.w && r.W(currentHP) >= r.W(hp);
    }},
    /* 22 */ {[](Ctx& r) { return r.K() == "cPhoenixTreat heal" && r.w && r.wk() != "cFamiliarPhoenix"; }},
    /* 23 */ {[](Ctx& r) { return r.K() == "haste" && r.w && r.W(hasteTimer) > Value(0); }},
    /* 24 */ {[](Ctx& r) { return r.T() == "enemy" && r.w && r.wk() == "cFreeze" && r.own(frozen).truthy(); }},
    /* 25 */
    {[](Ctx& r) {
        return r.T() == "building" && r.K() == "cAncientWaypoint" && Value(global[ancientWaypointActivated]).truthy();
    }},
    /* 26 */
    {[](Ctx& r) {
        return r.w && r.wk() == "cFatedJudge" && r.T() != "enemy" && r.own_key() != "cSoulTrainer" &&
               r.K() != "return orders";
    }},
    /* 27 */ {[](Ctx& r) { return r.K() == "return orders" && r.w && r.wk() != "cFatedJudge"; }},
    /* 28 */ {[](Ctx& r) { return r.w && one_of(r.wk(), {"cShackledFaerie", "cShackledVoid"}); }},
    /* 29 */
    {[](Ctx& r) {
        return r.c.flameblood && r.K() == "cFireball" && r.w && (!r.w_is_player || r.W(currentHP) == Value(1));
    }},
    /* 30 */
    {[](Ctx& r) {
        return r.c.phoenix_flame && r.K() == "cFireball" && r.w &&
               (r.wk() != "cFamiliarPhoenix" || r.W(currentHP) == Value(1));
    }},
    /* 31 */
    {[](Ctx& r) {
        return r.chaos() && r.T() == "enemy" && r.w && !r.w_attack_spell() && r.wk() != "cFatedJudge" &&
               r.W(attack) == Value(0);
    }},
    /* 32 */
    {[](Ctx& r) { return r.T() == "standard" && r.K() == "cCardPackFateSilver" && r.w && r.w_is_player; }},
    /* 33 */
    {[](Ctx& r) {
        return r.w && r.w_is_player && card_type_get(r.c.out_key) == "Witch" && !r.attack_spell(r.c.out_key);
    }},
    /* 34 */ {[](Ctx& r) { return r.own_key() == "cSoulTrainer" && r.w && r.wk() == "cFamiliar"; }},
    /* 35 */
    {[](Ctx& r) {
        return r.w && r.wk() == "cFamiliarPhoenix" && r.T() == "city" &&
               (!r.c.in_slot || (r.c.village != -1 && r.V(friendshipState) != "Hostile"));
    }},
    /* 36 */
    {[](Ctx& r) { return one_of(r.K(), {"flame war", "flame trade", "flame friendship"}) && r.c.has_on_top; }},
    /* 37 */
    {[](Ctx& r) {
        return (r.own_key() == "cFlameOfWar" && r.K() != "flame war") ||
               (r.own_key() == "cFlameOfTrade" && r.K() != "flame trade") ||
               (r.own_key() == "cFlameOfFriendship" && r.K() != "flame friendship");
    }},
};

Ctx context(Frame& f, cards::RecipeCheck& c)
{
    Ctx r{f, c, Value(global[currentWitch]).text()};
    r.w = c.witch != -1;
    r.w_is_player = r.w && c.witch == global[witchCard];
    return r;
}

bool contains(const Value& ingredients, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (array_contains(ingredients, k).truthy()) return true;
    return false;
}

} // namespace

namespace cards {

int recipe_rejection(Frame& f, RecipeCheck& c)
{
    // Counted once, before the first rule.
    c.phoenix_casting_allowed =
        c.witch != -1 && (c.witch_key != "cFamiliarPhoenix" || (c.phoenix_flame && c.K == "cFireball") ||
                          phoenix_building_check("cSorcerersSchoolPhoenix").truthy());
    for (const Value& t : c.plain_types) {
        if (t == "Building") ++c.building_count;
        if (t == "Blueprint") ++c.blueprint_count;
    }
    Ctx r = context(f, c);
    int rule = 0;
    for (const Rejection& rejection : k_rejections) {
        ++rule;
        if (rejection.holds(r)) return rule;
    }
    return 0;
}

bool enemy_throws_witch_off(Frame& f, const RecipeCheck&)
{
    // The defender is the player's witch card casting; the enemy the first enemy recorded.
    const Value witch = global[witchCard];
    if (f[recipeWitchID] == -1 || f[recipeWitchID] != witch) return false;
    const Value ids = f[recipeCardIDs];
    Value enemy = -1;
    for (int i = 0; Value(i) < ds_list_size(ids); ++i) {
        const Value card = ds_list_find_value(ids, i);
        if (card[type] == "Enemy") {
            enemy = card;
            break;
        }
    }
    if (enemy == -1) return false;
    Value blow = enemy[attack] + enemy[attackBonus] - enemy[weakened];
    if (enemy[key] == "cVoidBramble") blow += enemy[armor];
    if (Value(witch[marked]).truthy()) blow *= 2;
    if (!(witch[currentHP] + witch[armor] <= blow) || Value(enemy[frozen]).truthy()) return false;

    // The witch card jumps off; the enemy's stack closes up under it and is matched again.
    With(enemy, [&] { restack_list(); });
    With(witch, [&] {
        f[state] = "jump";
        f[cardBelow] = noone.number;
        f[cardTop] = f[id];
        f[buildingSlotID] = -1;
    });
    With(enemy, [&] {
        const Value at = ds_list_find_index(f[stackCardIDs], witch);
        if (at != -1) ds_list_delete(f[stackCardIDs], at);
        restack();
        f[manualRecipeCheck] = true;
        f[recipeOutputKey] = -1;
        f[recipeOutputType] = -1;
        f[recipeWitchID] = -1;
        f[timer] = -1;
    });
    return true;
}

bool recipe_starts(Frame& f, RecipeCheck& c)
{
    const Ctx r = context(f, c);
    // Witch cards standing for a familiar, and the caster of a sanctum or the soul trainer, are
    // never recorded, so they do not count against the recorded cards.
    int adjusted = c.ingredient_count;
    if (contains(c.ingredients, {"cFamiliar", "cFamiliarWarrior", "cFamiliarMerchant"}) ||
        one_of(c.key_text, {"cSoulTrainer", "cWitchsSanctumArmor", "cWitchsSanctumAttack", "cChefSanctumArmor",
                            "cChefSanctumAttack", "cChaosSanctumArmor", "cChaosSanctumAttack", "cPhoenixSanctumArmor",
                            "cPhoenixSanctumAttack"}))
        adjusted -= c.witch_count;
    const Value recorded = ds_list_size(f[recipeCardIDs]);
    const bool count_ok = recorded >= Value(adjusted);
    const Value caster = f[recipeWitchID];
    const std::string out_type = Value(f[recipeOutputType]).text();

    c.witch_recipe = !((c.type_text == "Building" && c.T == "building") ||
                       (c.type_text != "Building" &&
                        (c.type_text == "Enemy" || out_type == "quest" || out_type == "city")));
    if (c.witch_recipe) {
        const bool lone_craft = c.lone_crafter && recorded == Value(adjusted) && c.stack_count == adjusted;
        const bool slot_fits = out_type == "city" ? c.in_slot : !c.in_city_slot;
        return lone_craft || (count_ok && caster != -1 && slot_fits);
    }

    if (!count_ok && !c.forced) return false;
    if (c.type_text == "Enemy" && caster == -1) return false;
    if (out_type != "city") return true;
    if (!c.in_city_slot || c.village == -1) return false;
    const std::string friendship = r.V(friendshipState).text();
    const std::string& own = c.key_text;
    const bool war = one_of(own, {"cFamiliarWarrior", "cFlameOfWar"}) || (own == "cWitch" && r.chaos());
    if (friendship == "Friendly" && own == "cRequestFaerieSupport") return true;
    if (friendship != "Hostile") {
        return (Value(c.record[city]) == Value(c.village[key]) && own != "cRequestFaerieSupport") ||
               (war && c.village_key != "cAncientEmpire") ||
               (one_of(own, {"cFamiliarMerchant", "cFlameOfTrade"}) && c.village_key != "cAncientEmpire") ||
               one_of(own, {"cFamiliarEnvoy", "cFlameOfFriendship", "cFaerieBribe"});
    }
    return war || (own == "cFamiliarPhoenix" && phoenix_building_check("cTrainingCampPhoenix").truthy()) ||
           (one_of(own, {"cFamiliarEnvoy", "cFlameOfFriendship"}) &&
            !one_of(c.village_key, {"cVoidNest", "cVoidHive", "cAncientEmpire"}));
}

} // namespace cards
