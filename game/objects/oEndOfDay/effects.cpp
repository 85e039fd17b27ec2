// oEndOfDay's step effects, each applied once as its step's message starts to fade out: the sun's
// heal, the council's quests and the sickness crisis, the moon quests, the ancient quest, the
// revival, the visitors (letter, judge, trader, phoenix tamer), the void herald, the faerie
// cities' fall and help, the warlord and the infection's place.
#include "game/objects/oEndOfDay/night.h"

using namespace knl;

namespace night {

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;

Var wonderFatedHourglass3{"wonderFatedHourglass3"}, wonderVoidLantern3{"wonderVoidLantern3"};
Var previousQuest{"previousQuest"}, previousPreviousQuest{"previousPreviousQuest"};
Var previousPreviousPreviousQuest{"previousPreviousPreviousQuest"}, familiarCap{"familiarCap"};
Var crisisInfectionWarningGiven{"crisisInfectionWarningGiven"};
Var crisisInfectionFriendlyCityCountRequired{"crisisInfectionFriendlyCityCountRequired"};
Var crisisInfectionSpawnDay{"crisisInfectionSpawnDay"}, wonderQuestsGiven{"wonderQuestsGiven"};
Var spawnAncientQuest{"spawnAncientQuest"}, previousAncientQuest{"previousAncientQuest"};
Var storyMessageStep{"storyMessageStep"}, traderDayCount{"traderDayCount"};
Var phoenixTamerWonderDaysCount{"phoenixTamerWonderDaysCount"}, voidPhoenixDefeated{"voidPhoenixDefeated"};
Var voidHeraldMusic{"voidHeraldMusic"}, all_quests{"all_quests"}, infection_friendly_city_list{"infection_friendly_city_list"};
Var familiarsCount{"familiarsCount"}, cardTop{"cardTop"}, cardBelow{"cardBelow"};
Var direction{"direction"}, sprite_index{"sprite_index"}, moveSpd{"moveSpd"}, image_xscale{"image_xscale"};
Var image_yscale{"image_yscale"}, scaleRate{"scaleRate"}, play_battle_music{"play_battle_music"};

Fn create_card{"create_card"}, card_place_center{"card_place_center"}, blueprint_known_check{"blueprint_known_check"};
Fn wonder_owned_check{"wonder_owned_check"}, card_find{"card_find"}, restack_list{"restack_list"}, restack{"restack"};
Fn sound_limiter{"sound_limiter"}, screen_shake{"screen_shake"}, instance_create_layer{"instance_create_layer"};
Fn instance_destroy{"instance_destroy"}, ds_list_size{"ds_list_size"}, ds_list_find_value{"ds_list_find_value"};
Fn ds_list_find_index{"ds_list_find_index"}, ds_list_delete{"ds_list_delete"}, irandom{"irandom"};
Fn ds_exists{"ds_exists"};
Fn random_range{"random_range"}, choose{"choose"}, sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"}, advanced_moondrop_create{"advanced_moondrop_create"};

const Value k_cards = object::oCard;
const Value k_game = object::oGame;

bool is(const Value& s, const char* name) { return EqualsText(s, name); }

// A third-tier wonder owned with its production switched on doubles what it boosts.
bool doubled(const char* wonder, const Var& wonder_id)
{
    return wonder_owned_check(wonder).truthy() && Value(global[wonder_id])[productionToggled].get().truthy();
}

void at_view_centre(const Value& card_key, bool flip)
{
    Value cx, cy;
    view_centre(cx, cy);
    create_card(card_key, cx, cy, flip);
}

// The placed spot: a free board spot near the view centre, stored on the night.
void at_placed_spot(Frame& f, const Value& card_key)
{
    card_place_center();
    create_card(card_key, f[create_x], f[create_y], false);
}

void focus_on_placed_spot(Frame& f) { camera_focus(-550, f[create_x], f[create_y], 100); }

void sun(Frame& f)
{
    const Value witch = global[witchCard];
    if (alive(witch)) With(witch, [&] { f[currentHP] += 2; });
    sound_limiter(sound::sndHeal);
    const Value x0 = f[windowCenterX] + 100, y0 = f[windowCenterY] + 149;
    const Value w = sprite_get_width(sprite::sHealthPip), h = sprite_get_height(sprite::sHealthPip);
    for (int i = 0; i < 10; ++i) {
        const Value heart = instance_create_layer(random_range(x0 - w * 0.6, x0 + w * 0.6),
                                                  random_range(y0 - h * 0.65, y0 + h * 0.75), k_layer,
                                                  object::oHitSparkHeart);
        heart[direction] = 90;
        heart[sprite_index] = sprite::sSpark;
        heart[image_blend] = c_white;
        heart[moveSpd] = choose(2, 2.5);
        heart[image_xscale] = choose(2, 3);
        heart[image_yscale] = Value(heart[image_xscale]);
        heart[scaleRate] = choose(0.12, 0.06);
    }
}

bool some_city(bool hostile)
{
    bool found = false;
    With(k_cards, [&] {
        Frame& f = *Frame::Current();
        if (f[type] == "City" && (f[friendshipState] == "Hostile") == hostile) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

// A council quest's own condition.
bool quest_allowed(const Value& q, bool gem)
{
    if (is(q, "cCouncilQuest2")) return !global[peacefulMode].get().truthy();
    if (is(q, "cCouncilQuest3")) return Value(object::oHUD)[familiarsCount] < global[familiarCap];
    if (is(q, "cCouncilQuest5")) return blueprint_known_check("cCapriPenBlueprint").truthy();
    if (is(q, "cCouncilQuest6")) return some_city(false) && card_find("cFamiliarMerchant") != -1;
    if (is(q, "cCouncilQuest7")) return some_city(true) && card_find("cFamiliarWarrior") != -1;
    if (is(q, "cCouncilQuest8")) return card_find("cFamiliarApprentice") != -1;
    if (is(q, "cCouncilQuest9") || is(q, "cCouncilQuestSilverFamiliar")) return gem;
    return true;
}

bool acceptable(const Value& q, bool gem)
{
    if (q == -1 || q == global[previousQuest] || q == global[previousPreviousQuest] ||
        q == global[previousPreviousPreviousQuest])
        return false;
    for (const char* never : {"cCouncilQuestGolden", "cCouncilQuestGoldenWonder", "cCouncilQuest0Silver",
                              "cCouncilQuest1Silver", "cCouncilQuest5Silver", "cCouncilQuest9Silver"})
        if (is(q, never)) return false;
    return quest_allowed(q, gem);
}

// The council hands out one quest (two with the fated hourglass), never one of the last three;
// the first council of a run always gives the familiar quest (the phoenix witch's first quest).
// An empty quest list gives nothing.
void council()
{
    const int wanted = doubled("cFatedHourglass3", wonderFatedHourglass3) ? 2 : 1;
    int given = 0;
    const Value quests = Value(k_game[all_quests]);
    const int size = ds_list_size(quests).to_int();
    for (int attempt = 0; size > 0 && attempt <= 9800 && given < wanted; ++attempt) {
        Value q = ds_list_find_value(quests, irandom(size - 1));
        const bool gem = blueprint_known_check("cGemForgeBlueprint").truthy();
        if (!acceptable(q, gem)) continue;
        if (global[previousQuest] == -4) q = "cCouncilQuest3";
        if (global[currentWitch] == "phoenix" && is(q, "cCouncilQuest3")) q = "cCouncilQuest0";
        global[previousPreviousPreviousQuest] = Value(global[previousPreviousQuest]);
        global[previousPreviousQuest] = Value(global[previousQuest]);
        global[previousQuest] = q;
        if (gem) {
            if (is(q, "cCouncilQuest0")) q = "cCouncilQuest0Silver";
            else if (is(q, "cCouncilQuest1")) q = "cCouncilQuest1Silver";
            else if (is(q, "cCouncilQuest5")) q = "cCouncilQuest5Silver";
            else if (is(q, "cCouncilQuest9") && blueprint_known_check("cGemQuarryBlueprint").truthy())
                q = "cCouncilQuest9Silver";
        }
        at_view_centre(q, true);
        ++given;
    }
    // The sickness crisis begins at a council once enough friendly cities can be reached.
    if (!global[crisisInfectionWarningGiven].get().truthy() &&
        ds_list_size(k_game[infection_friendly_city_list]) >= global[crisisInfectionFriendlyCityCountRequired] &&
        global[currentDay] >= global[crisisInfectionSpawnDay] && global[voidKing2ID] == -1 &&
        !global[peacefulMode].get().truthy()) {
        global[crisisInfectionWarningGiven] = true;
        at_view_centre("cSickness", true);
    }
}

void moon_quest(Frame& f, bool wonder)
{
    Value card_key = "cSummonVoid";
    int count = 1;
    if (f[step] == "full") {
        card_key = wonder ? "cCouncilQuestGoldenWonder" : "cCouncilQuestGolden";
        if (wonder) global[wonderQuestsGiven] += 1;
        if (!wonder && doubled("cFatedHourglass3", wonderFatedHourglass3)) count = 2;
    } else if (doubled("cVoidLantern3", wonderVoidLantern3)) {
        count = 2;
    }
    for (int i = 0; i < count; ++i) at_view_centre(card_key, true);
}

void ancient()
{
    global[spawnAncientQuest] = false;
    Value card_key = "cAncientQuest0";
    if (global[previousAncientQuest] == 1) card_key = "cAncientQuest1";
    if (global[previousAncientQuest] == 2) card_key = "cAncientQuest2";
    global[previousAncientQuest] += 1;
    at_view_centre(card_key, true);
}

// The corpse turns into a revival card; its stack closes over the gap it leaves. A corpse lying
// alone is its own bottom card.
void revival(Frame& f)
{
    const Value corpse = f[corpseID];
    if (alive(corpse)) {
        With(corpse, [&] {
            at_view_centre("cSummonFamiliarRevival", false);
            const Value top = f[cardTop], me = f[id];
            Value bottom = me;
            With(k_cards, [&] {
                if (f[cardTop] == top && f[cardBelow] == -4) {
                    bottom = f[id];
                    return false;
                }
                return true;
            });
            With(bottom, [] { restack_list(); });
            instance_destroy();
            With(bottom, [&] {
                const Value list = f[stackCardIDs];
                if (list != -1 && ds_exists(list, ds_type_list).truthy()) {
                    const Value at = ds_list_find_index(list, me);
                    if (at != -1) ds_list_delete(list, at);
                }
                restack();
            });
        });
    }
    f[corpseID] = -1;
}

void judge(Frame& f)
{
    at_placed_spot(f, "cFatedJudge");
    focus_on_placed_spot(f);
    screen_shake(10, 70);
    f[rememberedDaySpeed] = 1;
    global[storyMessageStep] += 1;
}

void herald(Frame& f)
{
    at_placed_spot(f, "cVoidHerald");
    focus_on_placed_spot(f);
    screen_shake(10, 70);
    f[rememberedDaySpeed] = 1;
    Value(object::oMusic)[play_battle_music]();
    global[voidHeraldMusic] = true;
}

// The city falls: its moondrops and bone lie where it stood, its buildings fall loose and the
// enemies in its slots vanish with it.
void faerie_destroy(Frame& f)
{
    const Value city = f[faerieDestroyTarget];
    if (!alive(city)) return;
    instance_create_layer(city[x], city[y], k_layer, object::oPing);
    With(Value(object::oAlert), [&] { f[image_alpha] = 0.85; });
    sound_limiter(sound::sndHeavyHit);
    With(city, [&] {
        instance_destroy();
        create_card("cMoondrop", f[x], f[y], true);
        create_card("cMoondrop", f[x], f[y], true);
        advanced_moondrop_create(2);
        create_card("cBone", f[x], f[y], true);
        const Value me = f[id];
        With(Value(object::oVillageSlot), [&] {
            if (f[originVillage] != me) return;
            instance_destroy();
            const Value card = f[slottedBuildingID];
            if (card == -1 || !alive(card)) return;
            With(card, [&] {
                restack_list();
                f[state] = "placed";
                f[buildingSlotID] = -1;
                if (f[type] == "Enemy") {
                    instance_destroy();
                    leave_own_list(f);
                } else {
                    restack();
                }
            });
        });
    });
}

void faerie_friendly(Frame& f)
{
    const Value city = f[faerieFriendlyTarget];
    if (!alive(city)) return;
    for (int i = 0; f[faerieFriendlyCount] > i; ++i)
        for (int k = 0; k < 4; ++k) create_card("cFamiliarFaerieFighter", city[x], city[y], true, true);
}

void warlord_comes(Frame& f)
{
    card_place_center();
    create_card("cFaerieWarlord", f[create_x], f[create_y], false);
    create_card("cFaerieFighter", f[create_x], f[create_y], false, false);
    focus_on_placed_spot(f);
    screen_shake(10, 70);
    f[rememberedDaySpeed] = 1;
}

void infection_shown(Frame& f)
{
    const Value city = ds_list_find_value(k_game[infection_friendly_city_list], 0);
    if (alive(city)) camera_focus(-550, city[x], city[y], 100);
    f[rememberedDaySpeed] = 1;
}

} // namespace

void apply_effect(Frame& f, bool wonder)
{
    const Value s = f[step];
    if (is(s, "sun")) sun(f);
    else if (is(s, "council")) council();
    else if (is(s, "full") || is(s, "new")) moon_quest(f, wonder);
    else if (is(s, "ancient")) ancient();
    else if (is(s, "revival")) revival(f);
    else if (is(s, "message")) at_placed_spot(f, "cMessage");
    else if (is(s, "judge")) judge(f);
    else if (is(s, "trader")) {
        global[traderDayCount] = 0;
        at_placed_spot(f, "cTrader");
    } else if (is(s, "phoenix tamer")) {
        global[phoenixTamerWonderDaysCount] = 0;
        at_placed_spot(f, global[voidPhoenixDefeated].get().truthy() ? "cPhoenixTamerWonder" : "cPhoenixTamer");
    } else if (is(s, "herald2")) herald(f);
    else if (is(s, "faerie destroy")) faerie_destroy(f);
    else if (is(s, "faerie friendly")) faerie_friendly(f);
    else if (is(s, "warlord")) warlord_comes(f);
    else if (is(s, "infection")) infection_shown(f);
}

} // namespace night
