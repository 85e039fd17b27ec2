// oCard, Step: a completed recipe on an enemy. The acting card (the witch, a familiar or an
// attack spell on the enemy) strikes once; armour soaks the blow point by point, an envoy may
// recruit a faerie instead, and the second void king sheds motes. A beaten enemy drops its loot
// and the run's rewards and leaves the board, or, as a void king, shows its defeat. Afterwards the
// acting card takes the enemy's counter-strike, spends itself when it is a spell, and trades
// frost, weakness and marks with the enemy; a spent acting card leaves the board.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "game/objects/oCard/crafting.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"

using namespace knl;
using crafting::Completion;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, key{"key"}, type{"type"}, state{"state"}, sprite{"sprite"};
Var attack{"attack"}, attackBonus{"attackBonus"}, armor{"armor"}, currentHP{"currentHP"};
Var marked{"marked"}, weakened{"weakened"}, frozen{"frozen"}, damageTaken{"damageTaken"};
Var enemyArmorDamage{"enemyArmorDamage"}, stackable{"stackable"}, stackCardIDs{"stackCardIDs"};
Var recipeOutputKey{"recipeOutputKey"}, recipeOutputType{"recipeOutputType"}, recipeWitchID{"recipeWitchID"};
Var cardsInStack{"cardsInStack"}, buildingSlotID{"buildingSlotID"}, cardBelow{"cardBelow"}, cardTop{"cardTop"};
Var productionToggled{"productionToggled"};
// Of other objects.
Var image_alpha{"image_alpha"}, camDistTarget{"camDistTarget"}, view_camera{"view_camera"};
Var view_width{"view_width"}, view_height{"view_height"};
// Globals, read live.
Var voidKingCards{"voidKingCards"}, attackSpellsList{"attackSpellsList"};
Var settingsEnemyFrequency{"settingsEnemyFrequency"};
Var voidKing1ID{"voidKing1ID"}, voidKing2ID{"voidKing2ID"}, voidKing3ID{"voidKing3ID"};
Var healingSpellGiven{"healingSpellGiven"}, ancientWaypointSpellGiven{"ancientWaypointSpellGiven"};
Var chaosLuckySkullCount{"chaosLuckySkullCount"}, phoenixEngulfingFlameID{"phoenixEngulfingFlameID"};
Var wonderVoidLantern3{"wonderVoidLantern3"}, currentWitch{"currentWitch"}, achHerald{"achHerald"};
Var witchCard{"witchCard"}, witchHPPrevious{"witchHPPrevious"}, witchDamageTaken{"witchDamageTaken"};
Var witchArmorDamaged{"witchArmorDamaged"}, chaosAltarIDList{"chaosAltarIDList"};
Var achFireball{"achFireball"}, achFreeze{"achFreeze"};

Fn sound_limiter{"sound_limiter"};
Fn create_card{"create_card"};
Fn random{"random"};
Fn place_meeting{"place_meeting"};
Fn instance_destroy{"instance_destroy"};
Fn instance_create_layer{"instance_create_layer"};
Fn burst_effect{"burst_effect"};
Fn screen_shake{"screen_shake"};
Fn camera_set_view_pos{"camera_set_view_pos"};
Fn wonder_owned_check{"wonder_owned_check"};
Fn blueprint_known_check{"blueprint_known_check"};
Fn card_type_get{"card_type_get"};
Fn witch_heal{"witch_heal"};
Fn ds_exists{"ds_exists"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_delete{"ds_list_delete"};
Fn clamp{"clamp"};
Fn abs{"abs"};
Fn show_debug_message{"show_debug_message"};

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;
namespace spr = knl_asset::sprite;

using card_step::exists;
using card_step::in_keys;
using card_step::truthy;
using crafting::make;

// The void creatures that leave remains (salts, or now and then a bone).
const char* const k_void_creatures[] = {"cVoidBeast", "cVoidSpike",     "cVoidCocoon", "cVoidEmergence",
                                        "cVoidOgre",  "cVoidInfection", "cVoidBomb"};
// Bosses are rewarded wherever and however they fall.
const char* const k_bosses[] = {"cVoidBoss", "cVoidColossus", "cVoidHerald", "cFaerieWarlord"};

constexpr int k_herald_warnings = 30;
constexpr double k_alarm_alpha = 0.85;
constexpr double k_king_camera_distance = -400;

template <size_t N>
bool one_of(const Value& v, const char* const (&keys)[N])
{
    for (const char* k : keys)
        if (EqualsText(v, k)) return true;
    return false;
}

// A draw of random(100) below the percentage.
bool chance(double percent) { return random(100) < percent; }

// Takes the card's own id out of a stack list when the list exists and holds it.
void unlist(const Value& list, const Value& card)
{
    if (!ds_exists(list, ds_type_list).truthy()) return;
    const Value at = ds_list_find_index(list, card);
    if (at != -1) ds_list_delete(list, at);
}

// Armour soaks the blow one point at a time, one armour sound a point, until it is gone or the
// blow is used up; answers the points soaked.
Value soak(const Value& card, const Value& damage)
{
    Value soaked = 0;
    if (!(card[armor] > 0)) return soaked;
    for (Value i = 0; i < damage; ++i) {
        card[armor] -= 1;
        soaked += 1;
        sound_limiter(sound::sndArmorHit);
        if (card[armor] <= 0) break;
    }
    return soaked;
}

void witch_alarm() { Value(object::oAlert)[image_alpha] = k_alarm_alpha; }
void shake() { screen_shake(10, 8); }
// The frost burst around the running card.
void frost_burst() { burst_effect(8, object::oSmoke, 0.5, spr::sFrostShard); }

// ---- the defeat's rewards ----

// The herald's reward: its salts, warnings scattered over the board, the achievement.
void herald_reward(Frame& f, int copies)
{
    for (int i = 0; i < 5 * copies; ++i) make(f, "cVoidSalts", Value());
    crafting::scatter_warnings("cVoidWarning", k_herald_warnings);
    global[achHerald] = true;
}

// The colossus teaches the ancient waypoint first, then the witch's mark.
void colossus_reward(Frame& f)
{
    if (blueprint_known_check("cAncientWaypointBlueprint").truthy()) {
        if (!blueprint_known_check("cWitchsMarkBlueprint").truthy()) make(f, "cWitchsMarkBlueprint", Value());
        return;
    }
    make(f, "cAncientWaypointBlueprint", Value());
    global[ancientWaypointSpellGiven] = true;
}

void chaos_skulls(Frame& f, int copies)
{
    for (int i = 0; i < copies; ++i) make(f, "cChaosSkull", Value());
    const Value n = global[chaosLuckySkullCount];
    if (!(n > 0)) return;
    const crafting::LuckySkulls lucky = crafting::lucky_skulls(n.real());
    for (int64_t i = 0; i < lucky.sure; ++i) make(f, "cChaosSkull", Value());
    if (chance(lucky.chance)) make(f, "cChaosSkull", Value());
}

// The drop of a rewarded defeat: loot, remains, and the rewards of the run.
void reward(Frame& f, const Completion& c)
{
    const Value own = f[key];
    Value loot = f[recipeOutputKey];
    if (c.recruited) loot = own == "cFaerieChampion" ? "cFamiliarFaerieChampion" : "cFamiliarFaerieFighter";
    if (own == "cVoidSlime" || own == "cVoidGiantSlime") loot = noone.number;
    const bool remains = one_of(own, k_void_creatures);
    // The draw is made whether or not there are remains, so the run's random sequence does not
    // depend on the kind of enemy beaten.
    const bool bone = chance(40);
    const Value remains_key = remains && bone ? "cBone" : "cVoidSalts";
    const Value lantern = global[wonderVoidLantern3];
    const int copies = wonder_owned_check("cVoidLantern3").truthy() && exists(lantern) &&
                               truthy(lantern[productionToggled]) && !c.recruited
                           ? 2
                           : 1;
    for (int i = 0; i < copies; ++i) {
        if (loot != noone.number) make(f, loot, Value());
        if (remains) make(f, remains_key, Value());
    }
    if (own == "cVoidHerald") herald_reward(f, copies);
    if (!truthy(global[healingSpellGiven])) {
        make(f, "cHealBlueprint", Value());
        global[healingSpellGiven] = true;
    }
    if (own == "cVoidColossus") colossus_reward(f);
    if (global[currentWitch] == "chaos") chaos_skulls(f, copies);
    if (global[currentWitch] == "phoenix" && global[phoenixEngulfingFlameID] != -1 && chance(35))
        make(f, "cFireball", Value());
}

// The second void king's fall ends the story: its death scene, the camera on it, and all three
// kings gone.
void final_king_defeat(Frame& f)
{
    const Value kx = f[x], ky = f[y];
    instance_create_layer(kx, ky, "Instances", object::oVoidKingDeath);
    Value(object::oCamera)[camDistTarget] = k_king_camera_distance;
    const double offset = card_step::text_is(f, key, "cSuperVoidKing2") ? 10 : 250;
    With(Value(object::oCamera), [&] {
        camera_set_view_pos(f[view_camera][0], kx - f[view_width] / 2, ky - f[view_height] / 2 + offset);
    });
    for (Var* king : {&voidKing1ID, &voidKing2ID, &voidKing3ID}) {
        const Value card = global[*king];
        if (exists(card)) instance_destroy(card);
    }
    for (Var* king : {&voidKing1ID, &voidKing2ID, &voidKing3ID}) global[*king] = -1;
}

// A beaten void king stays on the board with its defeated art; the second one's fall is final.
void void_king_defeat(Frame& f)
{
    burst_effect(8, object::oSmoke, 0.5, Value());
    f[stackable] = false;
    const Value me = f[id];
    if (me == global[voidKing1ID]) f[sprite] = spr::sVoidKing1Defeated;
    if (me == global[voidKing2ID]) {
        f[sprite] = spr::sVoidKing2Defeated;
        final_king_defeat(f);
    }
    if (me == global[voidKing3ID]) f[sprite] = spr::sVoidKing3Defeated;
}

// ---- the aftermath on the acting card ----

// What the aftermath reads of the holder. The holder may have been destroyed by its defeat: it
// is reached through the frame's own reference, which stays readable, not through its id.
struct Holder {
    Value card;
    bool is(const Var& v, const char* text) const { return EqualsText(card[v], text); }
    Value operator[](const Var& v) const { return card[v]; }
};

// Rule 1: a chaos or phoenix witch burns herself on the flame blueprints of a fireball stack.
void fireball_backlash(Frame& f, const Holder& h)
{
    if (global[currentWitch] != "chaos" && global[currentWitch] != "phoenix") return;
    if (!h.is(recipeOutputKey, "cFireball")) return;
    const Value stack = h[cardsInStack];
    for (int i = 0; i < card_step::length(stack); ++i) {
        const Value card = stack.at(i);
        if (!exists(card)) continue;
        if (card[key] != "cFlamebloodBlueprint" && card[key] != "cPhoenixFlameBlueprint") continue;
        if (f[recipeWitchID] == global[witchCard]) {
            global[witchHPPrevious] = f[currentHP];
            global[witchDamageTaken] = 1;
            witch_alarm();
            shake();
        }
        f[currentHP] -= 1;
        f[damageTaken] = true;
    }
}

// Rules 3 to 6: the enemy strikes back. Its own weakness lessens the blow: a weakening laid on
// an enemy is meant to soften its next counter-strike (the weaken spell does nothing else, and the
// recipe search judges a counter-strike the same way).
void counter_strike(Frame& f, const Holder& h)
{
    Value damage = h[attack] + h[attackBonus] - h[weakened];
    if (h.is(key, "cVoidBramble")) damage += h[armor] + h[enemyArmorDamage];
    if (truthy(f[marked])) damage *= 2;
    h.card[enemyArmorDamage] = 0;

    const Value soaked = soak(f.self(), damage);
    const Value health_damage = damage - soaked;
    if (f[id] == global[witchCard]) {
        global[witchHPPrevious] = f[currentHP];
        global[witchDamageTaken] = health_damage;
        if (health_damage > 0) witch_alarm();
        if (soaked > 0) global[witchArmorDamaged] = true;
    }
    if (!Value(h[frozen]).truthy()) {
        f[currentHP] -= health_damage;
        shake();
        f[damageTaken] = true;
    }
}

// Rules 7 to 12: spells expire, and enemies and spells lay frost, weakness and marks.
void statuses(Frame& f, const Holder& h)
{
    const Value own = f[key];
    if (in_keys(attackSpellsList, own)) {
        f[currentHP] -= 999;
        f[damageTaken] = true;
        if (own == "cFireball") global[achFireball] = true;
    }
    const bool holder_frozen = Value(h[frozen]).truthy();
    // The icicle freezes its attacker and throws it off.
    if (h.is(key, "cVoidIcicle") && !holder_frozen && f[currentHP] > 0) {
        f[frozen] = true;
        frost_burst();
        sound_limiter(sound::sndFreeze);
        f[state] = "jump";
        f[buildingSlotID] = -1;
        f[cardBelow] = noone.number;
        f[cardTop] = f[id];
        unlist(h[stackCardIDs], f[id]);
    }
    const bool curses = !holder_frozen && f[currentHP] > 0;
    if (h.is(key, "cVoidHerald") && curses) {
        f[weakened] = 1;
        sound_limiter(sound::sndCurse);
    } else {
        f[weakened] = 0;
    }
    if (h[id] == global[voidKing1ID] && curses) {
        f[marked] = true;
        sound_limiter(sound::sndCurse);
    } else {
        f[marked] = false;
    }

    if (holder_frozen) {
        if (own != "cWeaken" && own != "cWitchsMark" && own != "cFreeze") {
            h.card[frozen] = false;
            sound_limiter(sound::sndThaw);
            frost_burst();
        }
    } else if ((own == "cFamiliarFrostweaver" && h[currentHP] > 0) || own == "cFreeze") {
        h.card[frozen] = true;
        With(h.card, [&] { frost_burst(); });
        sound_limiter(sound::sndFreeze);
        global[achFreeze] = true;
    }

    const bool curse_spell = own == "cWeaken" || own == "cWitchsMark";
    if (own == "cWeaken" && h[currentHP] > 0) {
        h.card[weakened] += 1;
        sound_limiter(sound::sndCurse);
    } else if (!curse_spell) {
        h.card[weakened] = 0;
    }
    if (own == "cWitchsMark" && h[currentHP] > 0) {
        h.card[marked] = true;
        sound_limiter(sound::sndCurse);
    } else if (!curse_spell) {
        h.card[marked] = false;
    }
}

// Rule 13: the warrior steps back from a beaten infection; the chaos witch's kills heal her by
// her standing altars and, with the trample, shower skulls by the overkill.
void kills(Frame& f, const Holder& h)
{
    if (!(h[currentHP] <= 0)) return;
    if (h.is(key, "cVoidInfection") && card_step::text_is(f, key, "cFamiliarWarrior")) {
        f[state] = "jump";
        f[buildingSlotID] = -1;
        f[cardBelow] = noone.number;
        f[cardTop] = f[id];
    }
    if (global[currentWitch] != "chaos" || f[id] != global[witchCard]) return;
    const Value altars = global[chaosAltarIDList];
    int standing = 0;
    for (int i = 0; Value(i) < ds_list_size(altars); ++i) {
        const Value altar = ds_list_find_value(altars, i);
        if (exists(altar) && altar[state] == "placed" && altar[buildingSlotID] != -1) ++standing;
    }
    if (standing > 0) witch_heal(global[witchCard], standing, false);
    if (!blueprint_known_check("cChaosTrample").truthy() || place_meeting(f[x], f[y], object::oHaze).truthy()) return;
    const int overkill = clamp(abs(h[currentHP]), 0, 10).to_int();
    for (int i = 0; i < overkill; ++i) create_card("cChaosSkull", f[x], f[y], true, Value(), Value(), Value(), Value());
}

// Rule 14: a witch or familiar beaten, or used up by what it made, and any acting card of a
// recipe that spends it, leaves the board; the herald's victims leave motes.
void remove_if_spent(Frame& f, const Holder& h)
{
    const Value made = h[recipeOutputKey];
    bool spent = made == "return orders" || made == "cCardPackFateSilver";
    if (card_step::text_is(f, type, "Witch") && f[id] == h[recipeWitchID]) {
        spent = spent || f[currentHP] <= 0 ||
                (h.is(recipeOutputType, "building") && card_type_get(made) == "Witch" && f[id] != global[witchCard]) ||
                made == "cFamiliarFrostweaver" || made == "cFamiliarBramblepelt";
    }
    if (!spent) return;
    instance_destroy();
    unlist(f[stackCardIDs], f[id]);
    if (h.is(key, "cVoidHerald") && !card_step::key_in(f, attackSpellsList)) {
        for (int i = 0; i < 2; ++i) create_card("cVoidMote", f[x], f[y], true, false, false, Value(), Value());
    }
}

void aftermath_rules(Frame& f, const Holder& h)
{
    fireball_backlash(f, h);
    if (h.is(type, "Enemy")) {
        counter_strike(f, h);
        statuses(f, h);
        kills(f, h);
    }
    remove_if_spent(f, h);
}

} // namespace

namespace crafting {

LuckySkulls lucky_skulls(double n)
{
    // The quotients are whole-number divisions of 64-bit integers, toward zero.
    const auto div = [](double a, double b) { return int64_t(a) / int64_t(b); };
    double lucky_chance = n * 20;
    if (lucky_chance > 80) lucky_chance -= 100 * double(div(lucky_chance, 100));
    return {div(n * 20, 100) - div(n, 50) - div(n, 100), lucky_chance};
}

// The strike. Without an acting card there is nobody to strike with: the recipe's search always
// puts one on an enemy, so a stack that lost it makes no strike, and the log says so.
void enemy_strike(Frame& f, Completion& c)
{
    const Value acting = acting_card(f);
    if (acting == -1) {
        show_debug_message(Value("oCard: the enemy \"") + f[key] +
                           "\" completed its recipe without an acting card; no strike is made");
        return;
    }
    const Value acting_key = acting[key];
    Value damage = acting[attack] + acting[attackBonus];
    if (acting_key == "cFamiliarBramblepelt") damage += acting[armor];
    if (truthy(f[marked])) damage *= 2;

    const Value own = f[key];
    if (acting_key == "cFamiliarEnvoy" && (own == "cFaerieFighter" || own == "cFaerieChampion") &&
        f[currentHP] + f[armor] - damage <= 0) {
        c.recruited = true;
        f[currentHP] = 0;
        return;
    }

    // Without armour the last strike's soak is kept: the void bramble's counter-strike reads it.
    Value soaked = 0;
    if (f[armor] > 0) {
        soaked = soak(f.self(), damage);
        f[enemyArmorDamage] = soaked;
    }
    f[currentHP] -= damage - soaked;
    f[damageTaken] = true;
    sound_limiter(in_keys(voidKingCards, own) ? sound::sndHeavyHit : sound::sndHit);

    if (f[id] != global[voidKing2ID] || !(f[currentHP] > 0)) return;
    bool motes[3] = {chance(60), false, false};
    const bool second = chance(15);
    motes[1] = second && global[settingsEnemyFrequency] > 0;
    if (own == "cSuperVoidKing2") {
        motes[0] = true;
        motes[1] = chance(75);
        motes[2] = chance(15);
    }
    if (in_keys(attackSpellsList, acting_key)) return;
    for (bool mote : motes)
        if (mote) create_card("cVoidMote", f[x], f[y] - 230, true, false, Value(), Value(), Value());
}

void enemy_defeat(Frame& f, Completion& c)
{
    if (!(f[currentHP] <= 0)) return;
    const Value acting = acting_card(f);
    const Value acting_key = acting != -1 ? Value(acting[key]) : Value();
    const Value own = f[key];
    const bool rewarded = (!place_meeting(f[x], f[y], object::oHaze).truthy() && acting_key != "cShackle" &&
                           own != "cVoidTouchedPhoenix") ||
                          one_of(own, k_bosses);
    if (rewarded) reward(f, c);

    if (in_keys(voidKingCards, own))
        void_king_defeat(f);
    else
        instance_destroy();

    if (acting_key == "cShackle") {
        const bool faerie = own == "cFaerieFighter" || own == "cFaerieChampion" || own == "cFaerieWarlord";
        make(f, faerie ? "cShackledFaerie" : "cShackledVoid", Value());
    }
    unlist(f[stackCardIDs], f[id]);
}

void aftermath(Frame& f, Completion&)
{
    const Holder h{f.self()};
    const Value named = f[recipeWitchID];
    // A recipe without an acting card runs the rules on the holder itself, as a with over -1
    // does; an acting card that is gone has nothing left to suffer.
    if (named == -1) {
        aftermath_rules(f, h);
        return;
    }
    if (!exists(named)) return;
    With(named, [&] { aftermath_rules(f, h); });
}

} // namespace crafting
