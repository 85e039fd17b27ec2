// oEndOfDay's new-day settlement, in the frame the night reaches "end": play and the camera are
// released at the remembered day speed, hostile (and, on an infection night, friendly) cities ask
// for enemies, frozen cards thaw, spent omens and warnings leave the board, a dormant void king
// arm may wake, the moon counter advances, the void king's or the lighthouse's expansion scene
// begins, and the chaos witch regains her daily armour.
#include "game/objects/oEndOfDay/night.h"

using namespace knl;

namespace night {

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;

Var sparkleTime{"sparkleTime"}, citySpawnEnemy{"citySpawnEnemy"}, frozen{"frozen"}, sprite_v{"sprite"};
Var voidKingAttackBonusCount{"voidKingAttackBonusCount"}, voidKingSpawnEnemies{"voidKingSpawnEnemies"};
Var armorCap{"armorCap"}, origin{"origin"}, loop{"loop"}, play_music{"play_music"};
Var crisisWarlordWarningID{"crisisWarlordWarningID"}, crisisInfectionWarningID{"crisisInfectionWarningID"};
Var lighthouseID{"lighthouseID"}, crisisWarlordID{"crisisWarlordID"}, voidKingDayCount{"voidKingDayCount"};
Var v_lunarPhase{"lunarPhase"}, voidHeraldMusic{"voidHeraldMusic"}, voidKingMusic{"voidKingMusic"};
Var southExpansionsPerformed{"southExpansionsPerformed"}, northExpansionsPerformed{"northExpansionsPerformed"};
Var southExpansionTime{"southExpansionTime"}, northExpansionTime{"northExpansionTime"};
Var chaosDailyMinimumArmor{"chaosDailyMinimumArmor"};

Fn create_card{"create_card"}, burst_effect{"burst_effect"}, sparkle_effect{"sparkle_effect"};
Fn card_sprite_get{"card_sprite_get"}, sound_limiter{"sound_limiter"}, instance_create_layer{"instance_create_layer"};
Fn instance_destroy{"instance_destroy"}, random{"random"}, clamp{"clamp"};

const Value k_cards = object::oCard;
const Value k_camera = object::oCamera;
const Value k_music = object::oMusic;

bool on(const Member& m) { return m.get().truthy(); }
bool flag(const Var& v) { return global[v].get().truthy(); }
bool key_is(Frame& f, const char* k) { return f[key] == Value(k); }

void release(Frame& f)
{
    f[overlayAlphaTarget] = 0;
    global[playerPaused] = false;
    global[cameraCanPan] = true;
    global[cameraCanZoom] = true;
    global[daySpeed] = Value(f[rememberedDaySpeed]);
    f[complete] = false;
    With(Value(object::oPinkOverlay), [&] { f[sparkleTime] = true; });
}

// A hostile city (or, on an infection night, any city but the faerie, void and ancient ones)
// asks for an enemy unless every one of its slots already holds one.
void city_enemies(Frame& f)
{
    if (flag(peacefulMode)) return;
    const bool infected = on(f[infection]);
    With(k_cards, [&] {
        if (f[type] != "City") return;
        const bool hostile = f[friendshipState] == "Hostile";
        const bool reachable = !(key_is(f, "cFaerieCity1") || key_is(f, "cVoidNest") || key_is(f, "cVoidHive") ||
                                 key_is(f, "cAncientEmpire"));
        if (!hostile && !(infected && reachable)) return;
        const Value me = f[id];
        bool full = true;
        With(Value(object::oVillageSlot), [&] {
            if (f[originVillage] != me) return;
            const Value held = f[slottedBuildingID];
            if (held == -1 || !alive(held) || held[type] != "Enemy") full = false;
        });
        if (!full) f[citySpawnEnemy] = true;
    });
}

// Whether tonight retires the card: the void's spent omens, and the ancient waypoint once its
// herald has come (or, in peaceful mode, once the herald counts as defeated).
bool retired(Frame& f, const Value& night_id)
{
    if (key_is(f, "cVoidCocoon") || key_is(f, "cVoidMote") || key_is(f, "cVoidWarning") || key_is(f, "cVoidWarningRed"))
        return true;
    return f[id] == night_id[ancientWaypointID] &&
           (night_id[ancientWaypoint].get().truthy() || (flag(peacefulMode) && flag(voidHeraldDefeated)));
}

void card_pass(Frame& f)
{
    const Value night_id = f[id];
    const bool warlord_night = on(f[warlord]), infection_night = on(f[infection]), lighthouse_night = on(f[lighthouse]);
    With(k_cards, [&] {
        if (key_is(f, "cTradeHub") || key_is(f, "cIngredientStore")) f[citySpawnEnemy] = true;
        if (on(f[frozen]) && f[type] != "Village") {
            f[frozen] = false;
            sound_limiter(sound::sndThaw);
            burst_effect(8, object::oSmoke, 0.5, sprite::sFrostShard);
        }
        if (retired(f, night_id)) {
            if (key_is(f, "cVoidCocoon")) {
                create_card("cVoidEmergence", f[x], f[y], true, false);
                instance_create_layer(f[x], f[y], k_layer, object::oPing);
            }
            if (key_is(f, "cAncientWaypoint")) create_card("cThirdWaypoint", f[x], f[y], true, false);
            remove_card(f);
            return;
        }
        const auto warning_ends = [&](bool tonight, const Var& warning) {
            if (tonight && f[id] == global[warning]) {
                global[warning] = -1;
                instance_destroy();
            }
        };
        warning_ends(warlord_night, crisisWarlordWarningID);
        warning_ends(infection_night, crisisInfectionWarningID);
        warning_ends(lighthouse_night, lighthouseID);
    });
}

// A dormant arm is a void king arm card that is not stackable. An arm card that is not on the
// board (its id -1 or its card gone) is not dormant and is left alone.
bool dormant(const Value& arm) { return alive(arm) && !arm[stackable].get().truthy(); }

void void_kings()
{
    const Value king = global[voidKing2ID];
    if (king == -1 || !alive(king)) return;
    const Value arm1 = global[voidKing1ID], arm3 = global[voidKing3ID];
    const bool d1 = dormant(arm1), d3 = dormant(arm3);
    Value chosen = -1;
    if (d1 && d3)
        chosen = random(100) - 60 < -0.00001 ? arm3 : arm1;
    else if (d1)
        chosen = arm1;
    else if (d3)
        chosen = arm3;
    if (chosen != -1) {
        chosen[stackable] = true;
        chosen[currentHP] = Value(chosen[hp]);
        chosen[sprite_v] = card_sprite_get(chosen[key]);
        With(chosen, [] { sparkle_effect(8, 0.8); });
        sound_limiter(sound::sndHeal);
    }
    if (alive(arm1)) arm1[voidKingAttackBonusCount] = true;
    if (alive(arm3) && arm3[stackable].get().truthy()) arm3[voidKingSpawnEnemies] = true;
    global[voidKingDayCount] += 1;
}

// Play stops again for the board's expansion scene, which gives it back when it ends.
void expansion_hold(const Var& scene)
{
    global[playerPaused] = true;
    global[cameraCanPan] = false;
    global[cameraCanZoom] = false;
    global[devHideHUD] = true;
    k_camera[scene] = true;
    k_camera[rememberedDaySpeed] = global[daySpeed];
    global[daySpeed] = 0;
    With(Value(object::oTextBox), [] { instance_destroy(); });
}

void boss_music()
{
    k_music[play_music](knl_asset::sound::musVoidKing);
    k_music[loop] = true;
    global[voidKingMusic] = true;
}

void king_arrives(Frame& f)
{
    if (!(flag(voidHeraldDefeated) || on(f[summonKing]))) return;
    if (on(f[summonKing])) {
        global[voidHeraldMusic] = false;
        boss_music();
    }
    global[voidHeraldDefeated] = false;
    f[summonKing] = false;
    f[textAlphaTarget] = 0;
    global[southExpansionsPerformed] += 1;
    expansion_hold(southExpansionTime);
}

void lighthouse_opens(Frame& f)
{
    if (!on(f[lighthouse])) return;
    boss_music();
    f[lighthouse] = false;
    f[textAlphaTarget] = 0;
    global[northExpansionsPerformed] += 1;
    expansion_hold(northExpansionTime);
}

void chaos_armour()
{
    if (global[currentWitch] != "chaos") return;
    const Value witch = global[witchCard];
    if (!alive(witch)) return;
    With(witch, [&] {
        Frame& f = *Frame::Current();
        const Value least = global[chaosDailyMinimumArmor];
        if (!(f[armor] < least && f[armor] < f[armorCap])) return;
        f[armor] = clamp(least, 0, f[armorCap]);
        sound_limiter(sound::sndPop);
        const Value gain = instance_create_layer(f[x], f[y], k_layer, object::oArmorGain);
        gain[origin] = Value(f[id]);
    });
}

} // namespace

void settle(Frame& f)
{
    if (!(f[step] == "end" && on(f[complete]))) return;
    release(f);
    city_enemies(f);
    card_pass(f);
    const Value warlord_card = global[crisisWarlordID];
    if (warlord_card != -1 && alive(warlord_card)) warlord_card[voidKingSpawnEnemies] = true;
    void_kings();
    global[v_lunarPhase] += 1;
    if (on(f[ancientWaypoint])) global[ancientWaypointActivated] = true;
    king_arrives(f);
    lighthouse_opens(f);
    chaos_armour();
}

} // namespace night
