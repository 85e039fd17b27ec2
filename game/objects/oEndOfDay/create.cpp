// oEndOfDay, Create and Destroy: nightfall freezes play, sets up the fight, the screen and the
// timers, and decides once which events the night holds (its moon, heals, revival, herald, void
// king, faerie cities, crises, letters, lighthouse, trader and phoenix tamer); the events are left
// as flags that the step machine turns into steps. Destroy only shows the tutorial boxes again:
// the board is handed back by the new day's settlement.
#include "game/objects/oEndOfDay/night.h"

using namespace knl;
using namespace night;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;
namespace shader = knl_asset::shader;

Var moonAltars{"moonAltars"}, phoenixSoulLinkID{"phoenixSoulLinkID"}, familiarTrackerList{"familiarTrackerList"};
Var enemyIDList{"enemyIDList"}, advancementReviveCount{"advancementReviveCount"}, buildingIDList{"buildingIDList"};
Var southExpansionsPerformed{"southExpansionsPerformed"}, voidKingDayCount{"voidKingDayCount"};
Var crisisWarlordWarningID{"crisisWarlordWarningID"}, crisisWarlordWarningDays{"crisisWarlordWarningDays"};
Var crisisInfectionWarningID{"crisisInfectionWarningID"}, storyMessageCardID{"storyMessageCardID"};
Var storyMessageStep{"storyMessageStep"}, returnOrdersID{"returnOrdersID"}, lighthouseID{"lighthouseID"};
Var traderDayCount{"traderDayCount"}, traderDayCountGoal{"traderDayCountGoal"};
Var phoenixTamerExists{"phoenixTamerExists"}, voidPhoenixDefeated{"voidPhoenixDefeated"};
Var voidPhoenixExists{"voidPhoenixExists"}, phoenixTamerWonderDaysCount{"phoenixTamerWonderDaysCount"};
Var phoenixTamerWonderCount{"phoenixTamerWonderCount"}, v_lunarPhase{"lunarPhase"};
Var startY{"startY"}, infection_friendly_city_list{"infection_friendly_city_list"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn instance_destroy{"instance_destroy"}, instance_exists{"instance_exists"}, count_violent_enemies{"count_violent_enemies"};
Fn choose{"choose"}, animcurve_get_channel{"animcurve_get_channel"}, sound_limiter{"sound_limiter"};
Fn shader_get_uniform{"shader_get_uniform"}, liquid_shader_create{"liquid_shader_create"};
Fn witch_heal{"witch_heal"}, sparkle_effect{"sparkle_effect"}, ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"}, wonder_owned_check{"wonder_owned_check"}, card_find{"card_find"};
Fn count_cards{"count_cards"}, random{"random"}, blueprint_known_check{"blueprint_known_check"};

const Value k_text_box = object::oTextBox;
const Value k_tutorial = object::oTextBoxTutorial;
const Value k_cards = object::oCard;
const Value k_slots = object::oVillageSlot;

bool on(const Member& m) { return m.get().truthy(); }
bool flag(const Var& v) { return global[v].get().truthy(); }
bool key_is(Frame& f, const char* k) { return f[key] == Value(k); }

// The moon of the night: none before day 8; then every 8th count of the moon counter a full moon
// and 4 counts after it a new one (no new moon in peaceful mode).
void moon(Frame& f)
{
    f[lunarPhase] = "noone";
    if (!(global[currentDay] > 7)) return;
    const Value phase = global[v_lunarPhase];
    if (phase % Value(8) == 0) f[lunarPhase] = "full";
    if (!flag(peacefulMode) && phase % Value(8) == 4) f[lunarPhase] = "new";
}

// The moon altars heal the witch, and with the phoenix witch's soul link her phoenix familiars;
// every void colossus recovers fully.
void heals(Frame& f)
{
    if (global[moonAltars] > 0) {
        witch_heal(global[witchCard], global[moonAltars]);
        if (global[currentWitch] == "phoenix" && global[phoenixSoulLinkID] != -1) {
            const Value list = global[familiarTrackerList];
            for (int i = 0; i < ds_list_size(list).to_int(); ++i) {
                const Value familiar = ds_list_find_value(list, i);
                if (!alive(familiar)) continue;
                With(familiar, [&] {
                    if (key_is(f, "cFamiliarPhoenix")) {
                        witch_heal(f[id], global[moonAltars]);
                        sparkle_effect(8, 0.8);
                    }
                });
            }
        }
    }
    const Value enemies = global[enemyIDList];
    for (int i = 0; i < ds_list_size(enemies).to_int(); ++i) {
        const Value enemy = ds_list_find_value(enemies, i);
        if (!alive(enemy)) continue;
        With(enemy, [&] {
            if (key_is(f, "cVoidColossus")) {
                f[currentHP] = Value(f[hp]);
                sparkle_effect(8, 0.8);
            }
        });
    }
}

// A corpse may rise tonight: the chance grows with the revive advancement and the corpses, and
// the third mausoleum adds 20.
void revival(Frame& f)
{
    f[corpseID] = -1;
    const bool mausoleum = wonder_owned_check("cMausoleum3").truthy();
    if (!(global[advancementReviveCount] > 0 || mausoleum)) return;
    const Value corpse = card_find("cCorpse");
    if (corpse == -1) return;
    Value chance = global[advancementReviveCount] * 2 + count_cards("cCorpse");
    if (mausoleum) chance += 20;
    if (random(100) < chance) f[corpseID] = corpse;
}

// The first built ancient waypoint standing placed in a slot brings the herald; in peaceful mode
// the herald counts as defeated at once.
void waypoint(Frame& f)
{
    f[ancientWaypoint] = false;
    f[ancientWaypointID] = -1;
    if (!flag(ancientWaypointActivated)) {
        const Value list = global[buildingIDList];
        for (int i = 0; i < ds_list_size(list).to_int(); ++i) {
            const Value card = ds_list_find_value(list, i);
            if (card == -1 || !alive(card)) continue;
            if (card[key] == "cAncientWaypoint" && card[state] == "placed" && card[buildingSlotID] != -1) {
                f[ancientWaypoint] = true;
                f[ancientWaypointID] = card;
                break;
            }
        }
    }
    if (on(f[ancientWaypoint]) && flag(peacefulMode)) {
        global[voidHeraldDefeated] = true;
        global[ancientWaypointActivated] = true;
        f[ancientWaypoint] = false;
    }
}

// After the first southern expansion the void king comes on the first night on which no void nest
// or hive stands in the south.
void king(Frame& f)
{
    f[summonKing] = false;
    if (global[southExpansionsPerformed] != 1) return;
    // Without the marker no card counts as standing in the south.
    const Value marker = object::oMapMarkerBottomRight;
    const Value edge = instance_exists(marker).truthy() ? Value(marker[startY]) : Value();
    bool nest = false;
    With(k_cards, [&] {
        if ((key_is(f, "cVoidNest") || key_is(f, "cVoidHive")) && f[y] > edge) {
            nest = true;
            return false;
        }
        return true;
    });
    if (!nest) f[summonKing] = true;
}

// While the void king is on the board the faerie cities suffer by the nights since he came.
void faeries(Frame& f)
{
    f[faerieHostileID] = -1;
    f[faerieNeutralID] = -1;
    f[faerieFriendlyID] = -1;
    f[faerieDestroyTarget] = -1;
    f[faerieFriendlyTarget] = -1;
    f[faerieFriendlyCount] = 0;
    f[faerieDestroy] = false;
    f[faerieFriendly] = false;
    if (global[voidKing2ID] == -1 || !alive(global[voidKing2ID])) return;
    Value hostile = -1, neutral = -1, friendly = -1, friends = 0;
    With(k_cards, [&] {
        if (f[type] != "City" || key_is(f, "cVoidNest") || key_is(f, "cVoidHive") || key_is(f, "cAncientEmpire")) return;
        const bool capital = key_is(f, "cFaerieCapital");
        if (f[friendshipState] == "Hostile" && !capital) hostile = f[id];
        if (f[friendshipState] == "Neutral" && !capital) neutral = f[id];
        if (f[friendshipState] == "Friendly") {
            friendly = f[id];
            friends += 1;
        }
    });
    f[faerieHostileID] = hostile;
    f[faerieNeutralID] = neutral;
    f[faerieFriendlyID] = friendly;
    f[faerieFriendlyCount] = friends;
    const Value d = global[voidKingDayCount];
    const auto destroy = [&](const Value& target) {
        f[faerieDestroy] = true;
        f[faerieDestroyTarget] = target;
    };
    const auto any = [&] { return hostile != -1 ? hostile : (neutral != -1 ? neutral : friendly); };
    if ((d == 0 || d == 1) && hostile != -1)
        destroy(hostile);
    else if (d == 1 && neutral != -1)
        destroy(neutral);
    else if (d == 2 && any() != -1)
        destroy(any());
    else if (d == 3 && friendly != -1) {
        f[faerieFriendly] = true;
        f[faerieFriendlyTarget] = friendly;
    } else if (d >= 4 && d <= 8 && any() != -1)
        destroy(any());
}

// The crises: the warlord after his warning (one night later at the earliest), the infection
// when friendly cities can be reached; neither on a new moon, beside a herald, king or faerie
// event, while the void king lives, or in peaceful mode.
void crises(Frame& f)
{
    const bool calm = f[lunarPhase] != "new" && !on(f[ancientWaypoint]) && !on(f[summonKing]) &&
                      !on(f[faerieDestroy]) && global[voidKing2ID] == -1 && !flag(peacefulMode);
    f[warlord] = calm && global[crisisWarlordWarningID] != -1 && global[crisisWarlordWarningDays] > 0;
    if (global[crisisWarlordWarningID] != -1) global[crisisWarlordWarningDays] += 1;
    f[infection] = calm && !on(f[warlord]) && global[crisisInfectionWarningID] != -1 &&
                   ds_list_size(Value(object::oGame)[infection_friendly_city_list]) > 0;
}

// The story letters and the judge come only while no letter lies on the board.
void letters(Frame& f)
{
    f[deliverMessage] = false;
    f[judgeTime] = false;
    if (global[storyMessageCardID] != -1) return;
    const Value s = global[storyMessageStep];
    if (global[currentDay] == 4) f[deliverMessage] = true;
    if (s == 2 && blueprint_known_check("cFirstWaypointBlueprint").truthy()) f[deliverMessage] = true;
    if (s == 3 && blueprint_known_check("cSecondWaypointBlueprint").truthy()) f[deliverMessage] = true;
    if (s == 4 && blueprint_known_check("cThirdWaypointBlueprint").truthy()) f[deliverMessage] = true;
    if (s == 5) f[judgeTime] = true;
    if (s == 6 && global[returnOrdersID] == -1) f[deliverMessage] = true;
    if (s == 7) f[deliverMessage] = true;
}

// The trader on the board leaves every night, with her slots; the next one comes on day 15 and
// then whenever the count of days since has reached the goal (two fewer with the third trade
// connections wonder).
void trader(Frame& f)
{
    With(k_cards, [&] {
        if (!key_is(f, "cTrader")) return;
        const Value me = f[id];
        With(k_slots, [&] {
            if (f[originVillage] == me) instance_destroy();
        });
        instance_destroy();
    });
    With(k_cards, [&] {
        if (key_is(f, "cTraderSlot")) instance_destroy();
    });
    f[traderTime] = false;
    if (global[currentDay] == 15) global[traderDayCount] = 999;
    if (global[currentDay] > 15) global[traderDayCount] += 1;
    Value goal = global[traderDayCountGoal];
    if (wonder_owned_check("cTradeConnections3").truthy()) goal -= 2;
    if (global[traderDayCount] >= goal) f[traderTime] = true;
}

// The phoenix witch's tamer: once the second waypoint is known and no void phoenix has come, and
// again after the void phoenix's defeat every few days while tamer wonders remain.
void phoenix_tamer(Frame& f)
{
    f[phoenixTamerTime] = false;
    if (global[currentWitch] != "phoenix") return;
    const bool tamer = flag(phoenixTamerExists), defeated = flag(voidPhoenixDefeated);
    if (!tamer && blueprint_known_check("cSecondWaypointBlueprint").truthy() && !defeated && !flag(voidPhoenixExists))
        f[phoenixTamerTime] = true;
    if (defeated && !tamer) global[phoenixTamerWonderDaysCount] += 1;
    if (defeated && !tamer && global[phoenixTamerWonderCount] < 3 && global[phoenixTamerWonderDaysCount] > 5)
        f[phoenixTamerTime] = true;
}

} // namespace

KNL_EVENT(oEndOfDay, Create, 0)
{
    // Play freezes.
    global[playerPaused] = true;
    global[cameraCanPan] = false;
    global[cameraCanZoom] = false;
    f[rememberedDaySpeed] = global[daySpeed];
    global[daySpeed] = 0;
    global[devHideHUD] = false;
    With(k_text_box, [] { instance_destroy(); });

    for (const Var* v : {&spinning, &falling, &damageTaken, &drawCard, &witchInSound, &witchOutSound, &combat,
                         &combatHappened})
        f[*v] = false;
    f[hits] = count_violent_enemies();
    f[hitsStart] = Value(f[hits]);
    if (flag(riteOfFateActive)) {
        f[hits] = 0;
        f[hitsStart] = 0;
    }

    const bool fast = flag(optionsFastEnd);
    f[windowCenterX] = display_get_gui_width() * 0.5;
    f[windowCenterY] = display_get_gui_height() * 0.5;
    f[cardY] = f[windowCenterY] - display_get_gui_height() * 0.7;
    f[cardAngle] = choose(75, -75);
    f[cardScale] = 1;
    f[cardScaleBase] = Value(f[cardScale]);
    f[cardSpinSpeed] = 1;
    f[cardAnimateCurve] = animcurve_get_channel(knl_asset::curve::curveShrink, "curve1");
    f[cardAnimatePercent] = 0;

    f[timer] = 170;
    f[timerSet] = Value(f[timer]);
    f[hitTimer] = fast ? 15 : 45;
    f[hitTimerSet] = Value(f[hitTimer]);
    f[death] = false;
    f[deathTimer] = f[hitTimerSet] * 0.8;

    f[overlayAlpha] = 0;
    f[overlayAlphaTarget] = 0.8;
    f[councilAlpha] = 0;
    f[councilAlphaTarget] = 0;
    f[textAlpha] = 0;
    f[textAlphaTarget] = 1;
    if (fast && f[hits] == 0) f[textAlphaTarget] = 0;
    f[textY] = Value(f[windowCenterY]);
    f[fadeSpeed] = 0.05;

    f[step] = fast ? "enemies" : "hour";
    f[complete] = false;
    moon(f);
    sound_limiter(sound::sndNightFall);
    f[unskippableEvents] = Array({"herald1", "herald2", "herald3", "king", "lighthouse", "faerie destroy",
                                  "faerie friendly", "warlord", "infection", "message", "judge", "end"});
    if (instance_exists(k_tutorial).truthy()) With(k_tutorial, [&] { f[visible] = false; });

    heals(f);
    revival(f);
    waypoint(f);
    king(f);
    faeries(f);
    crises(f);
    letters(f);
    f[lighthouse] = global[lighthouseID] != -1;
    trader(f);
    phoenix_tamer(f);

    const Value burn = shader::shBurn, drop = shader::shHaze;
    f[v_Value] = shader_get_uniform(burn, "Value");
    f[PosX] = shader_get_uniform(burn, "PosX");
    f[PosY] = shader_get_uniform(burn, "PosY");
    f[texture] = shader_get_uniform(burn, "Texture");
    f[burnSprite] = sprite::sBurnBanner;
    f[burnXStart] = 0.5;
    f[burnYStart] = 0.25;
    f[Power] = shader_get_uniform(drop, "Power");
    f[Width] = shader_get_uniform(drop, "Width");
    f[Speed] = shader_get_uniform(drop, "Speed");
    f[CurrentTime] = shader_get_uniform(drop, "time");
    f[dropTexture] = shader_get_uniform(drop, "Texture");
    f[heraldBGAlpha] = 0;
    f[heraldBGAlphaTarget] = 0;
    liquid_shader_create();
}

KNL_EVENT(oEndOfDay, Destroy, 0)
{
    if (instance_exists(k_tutorial).truthy()) With(k_tutorial, [&] { f[visible] = true; });
}
