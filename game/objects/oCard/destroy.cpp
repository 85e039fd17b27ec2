// oCard, Destroy: whoever destroys a card, it leaves its traces (smoke, the burn-away, a sound),
// a dead familiar leaves a corpse or an egg, the witch card's end ends the game, and the run's
// bookkeeping is kept straight: the id lists of its kind, its building slot, tutorials, quests,
// bosses, the crisis warning, story letters, achievements and statistics. Last it asks for its
// two lists to be freed. Cards this event makes or destroys run their own events at once,
// inside this one.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "game/objects/rising_spark.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, id{"id"}, z{"z"};
Var key{"key"}, type{"type"}, state{"state"}, sprite{"sprite"}, color{"color"}, card_scale{"card_scale"};
Var storedInChest{"storedInChest"}, currentHP{"currentHP"}, happiness{"happiness"};
Var buildingSlotID{"buildingSlotID"}, slottedBuildingID{"slottedBuildingID"};
Var previousCardBottom{"previousCardBottom"}, timerPaused{"timerPaused"};
Var stackCardIDs{"stackCardIDs"}, questFulfilled{"questFulfilled"};
Var friendship{"friendship"}, citySpawnEnemy{"citySpawnEnemy"}, faerieBribeDestroy{"faerieBribeDestroy"};
Var questTimer{"questTimer"}, frozen{"frozen"}, dsCleanup{"dsCleanup"};
Var void_boss_id_list{"void_boss_id_list"}, infection_friendly_city_list{"infection_friendly_city_list"};
Var villageCelestialLinkID{"villageCelestialLinkID"}, celestial_link_id_list{"celestial_link_id_list"};

// Globals, read and written live.
Var witchCard{"witchCard"}, attackSpellsList{"attackSpellsList"}, chestCards{"chestCards"};
Var recordCards{"recordCards"}, summonFamiliarPortals{"summonFamiliarPortals"};
Var judgmentQuestCards{"judgmentQuestCards"}, letterCards{"letterCards"};
Var tutorialFirstExplore{"tutorialFirstExplore"}, tutorialTextStep{"tutorialTextStep"};
Var questIDList{"questIDList"}, peacefulMode{"peacefulMode"}, ancientEmpireID{"ancientEmpireID"};
Var voidHeraldDefeated{"voidHeraldDefeated"}, voidShieldlingCount{"voidShieldlingCount"};
Var fortuneTellerExists{"fortuneTellerExists"}, voidPhoenixExists{"voidPhoenixExists"};
Var voidPhoenixDefeated{"voidPhoenixDefeated"}, phoenixTamerExists{"phoenixTamerExists"};
Var sunAltars{"sunAltars"}, crisisWarlordWarningGiven{"crisisWarlordWarningGiven"};
Var crisisWarlordCounter{"crisisWarlordCounter"}, crisisWarlordSpawnDay{"crisisWarlordSpawnDay"};
Var crisisWarlordID{"crisisWarlordID"}, crisisInfectionWarningGiven{"crisisInfectionWarningGiven"};
Var voidKing2ID{"voidKing2ID"}, currentDay{"currentDay"};
Var storyMessageCardID{"storyMessageCardID"}, storyMessageStep{"storyMessageStep"};
Var fatedJudgeID{"fatedJudgeID"}, fatedJudgeQuestID{"fatedJudgeQuestID"};
Var achRevive{"achRevive"}, achLetterSell{"achLetterSell"}, statsEnemiesDefeated{"statsEnemiesDefeated"};

// The global id lists and the card each one keeps.
Var familiarTrackerList{"familiarTrackerList"}, buildingIDList{"buildingIDList"};
Var blueprintIDList{"blueprintIDList"}, enemyIDList{"enemyIDList"}, sourceIDList{"sourceIDList"};
Var stardropIDList{"stardropIDList"}, crystalIDList{"crystalIDList"}, manaIDList{"manaIDList"};
Var potionIDList{"potionIDList"}, cookingTokenIDList{"cookingTokenIDList"}, chaosSkullIDList{"chaosSkullIDList"};
Var chaosAltarIDList{"chaosAltarIDList"}, chestIDList{"chestIDList"}, recordIDList{"recordIDList"};
Var reagentsIDList{"reagentsIDList"}, phoenixMonumentIDList{"phoenixMonumentIDList"};
Var phoenixMonolithIDList{"phoenixMonolithIDList"};

Fn burst_effect{"burst_effect"};
Fn sound_limiter{"sound_limiter"};
Fn create_card{"create_card"};
Fn restack_list{"restack_list"};
Fn restack{"restack"};
Fn text_box_tutorial{"text_box_tutorial"};
Fn instance_create_layer{"instance_create_layer"};
Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn array_contains{"array_contains"};
Fn random_range{"random_range"};
Fn clamp{"clamp"};
Fn sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"};

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;
namespace spr = knl_asset::sprite;

constexpr const char* k_layer = "Instances";
// The first explore's tutorial raises this many sparkles over each button background.
constexpr int k_explore_sparkles = 160;

bool key_is(Frame& f, const char* k) { return EqualsText(f[key], k); }
bool type_is(Frame& f, const char* t) { return EqualsText(f[type], t); }
bool listed(const Var& keys, Frame& f) { return array_contains(global[keys], f[key]).truthy(); }

using card_step::unlist;

// The global id lists, each with the test a card passes to be kept in it.
struct IdList {
    const Var& list;
    bool (*test)(Frame&);
};
const IdList k_id_lists[] = {
    {familiarTrackerList, [](Frame& f) { return type_is(f, "Witch"); }},
    {buildingIDList, [](Frame& f) { return type_is(f, "Building"); }},
    {blueprintIDList, [](Frame& f) { return type_is(f, "Blueprint"); }},
    {questIDList, [](Frame& f) { return type_is(f, "Quest"); }},
    {enemyIDList, [](Frame& f) { return type_is(f, "Enemy"); }},
    {sourceIDList, [](Frame& f) { return type_is(f, "Source"); }},
    {stardropIDList, [](Frame& f) { return key_is(f, "cStardrop"); }},
    {crystalIDList, [](Frame& f) { return key_is(f, "cCrystal"); }},
    {manaIDList, [](Frame& f) { return key_is(f, "cMana"); }},
    {potionIDList, [](Frame& f) { return key_is(f, "cPotion"); }},
    {cookingTokenIDList, [](Frame& f) { return key_is(f, "cCookingToken"); }},
    {chaosSkullIDList, [](Frame& f) { return key_is(f, "cChaosSkull"); }},
    {chaosAltarIDList, [](Frame& f) { return key_is(f, "cChaosAltar"); }},
    {chestIDList, [](Frame& f) { return listed(chestCards, f); }},
    {recordIDList, [](Frame& f) { return listed(recordCards, f); }},
    {reagentsIDList, [](Frame& f) { return key_is(f, "cReagents"); }},
    {phoenixMonumentIDList, [](Frame& f) { return key_is(f, "cPhoenixMonument"); }},
    {phoenixMonolithIDList, [](Frame& f) { return key_is(f, "cPhoenixMonolith"); }},
};

// Cards whose going has consequences of their own.
struct KeyEffect {
    const char* key;
    void (*effect)(Frame&);
};
const KeyEffect k_key_effects[] = {
    {"cSummonVoid", [](Frame& f) { instance_create_layer(f[x], f[y], k_layer, object::oPing); }},
    {"cVoidSlime",
     [](Frame& f) {
         for (int i = 0; i < 2; ++i) create_card("cVoidSmallSlime", f[x], f[y], true, false, Value(), Value(), Value());
     }},
    {"cVoidGiantSlime",
     [](Frame& f) {
         for (int i = 0; i < 2; ++i) create_card("cVoidSlime", f[x], f[y], true, false, Value(), Value(), Value());
     }},
    {"cVoidBoss", [](Frame& f) { unlist(Value(object::oGame)[void_boss_id_list], f[id]); }},
    {"cVoidShieldling", [](Frame&) { global[voidShieldlingCount] -= 1; }},
    {"cFortuneTeller", [](Frame&) { global[fortuneTellerExists] = false; }},
    {"cVoidTouchedPhoenix",
     [](Frame&) {
         global[voidPhoenixExists] = false;
         global[voidPhoenixDefeated] = true;
     }},
    {"cPhoenixTamer", [](Frame&) { global[phoenixTamerExists] = false; }},
    {"cPhoenixTamerWonder", [](Frame&) { global[phoenixTamerExists] = false; }},
};

// 3. The witch card's end ends the game; a dead familiar leaves a corpse, a phoenix an egg.
void witch_or_familiar(Frame& f)
{
    if (f[id] == global[witchCard]) {
        instance_create_layer(f[x], f[y], k_layer, object::oGameOver);
        return;
    }
    const bool dead_familiar = type_is(f, "Witch") && !listed(attackSpellsList, f) && !key_is(f, "cFatedJudge") &&
                               f[currentHP] <= 0;
    if (!dead_familiar && !key_is(f, "cVoidTouchedPhoenix")) return;
    if (key_is(f, "cFamiliarPhoenix") || key_is(f, "cVoidTouchedPhoenix")) {
        f[happiness] = clamp(f[happiness] - 25, 0, 100);
        create_card("cPhoenixEgg", f[x], f[y], true, true, true, Value(), Value());
    } else {
        create_card("cCorpse", f[x], f[y], true, true, true, Value(), Value());
    }
}

// 6. The first explore card used up opens the purchase tutorial and showers the buttons.
void first_explore(Frame& f)
{
    if (global[tutorialFirstExplore].get().truthy() || !key_is(f, "cExplore")) return;
    global[tutorialTextStep] = "purchase";
    text_box_tutorial();
    global[tutorialFirstExplore] = true;
    const Value w = sprite_get_width(spr::sHUDPanel);
    const Value h = sprite_get_height(spr::sHUDPanel);
    With(Value(object::oButtonBG), [&] {
        const Value bx = f[x], by = f[y];
        for (int i = 0; i < k_explore_sparkles; ++i) {
            const Value sx = random_range(bx, bx + w);
            const Value sy = random_range(by - h * 0.9, by + h * 0.6);
            game::RisingSpark(sx, sy);
        }
    });
}

// 7. An enemy's end fulfils the council's hunting quest; a summoning portal's its summoning one.
void quests(Frame& f)
{
    const Value list = global[questIDList];
    const bool enemy = type_is(f, "Enemy");
    const bool portal = listed(summonFamiliarPortals, f);
    for (int i = 0; Value(i) < ds_list_size(list); ++i) {
        const Value q = ds_list_find_value(list, i);
        if (enemy && q[key] == "cCouncilQuest2") q[questFulfilled] = true;
        if (portal && q[key] == "cCouncilQuest3") q[questFulfilled] = true;
    }
}

// 9. The ancient empire: a sentinel's end angers the empire; the empire's end takes its
// sentinels and quests with it.
void ancient_empire(Frame& f)
{
    if (key_is(f, "cAncientSentinel") && !global[peacefulMode].get().truthy() && global[ancientEmpireID] != -1) {
        With(global[ancientEmpireID], [&] {
            if (f[friendship] != 0) {
                f[friendship] = 0;
                f[citySpawnEnemy] = true;
            }
        });
    }
    if (!key_is(f, "cAncientEmpire")) return;
    global[ancientEmpireID] = -1;
    With(Value(object::oCard), [&] {
        if (key_is(f, "cAncientSentinel") || key_is(f, "cAncientQuest0") || key_is(f, "cAncientQuest1") ||
            key_is(f, "cAncientQuest2"))
            instance_destroy();
    });
}

// 12. A sun altar leaving its slot takes itself out of the stack it holds together.
// Every village that names the link as its own lets it go, and so does the game manager's list of
// links in slots.
void celestial_link_gone(const Value& link)
{
    With(Value(object::oCard), [&] {
        Frame& v = *Frame::Current();
        if (v[villageCelestialLinkID] == link) v[villageCelestialLinkID] = -1;
    });
    unlist(Value(object::oGame)[celestial_link_id_list], link);
}

void sun_altar(Frame& f)
{
    if (!key_is(f, "cSunAltar") || f[buildingSlotID] == -1 || f[state] != "placed") return;
    global[sunAltars] -= 1;
    restack_list();
    unlist(f[stackCardIDs], f[id]);
    restack();
}

// 13. The faerie warlord's warning, given once per run when the faerie cities start to fall.
void warlord_warning(Frame& f)
{
    if (global[crisisWarlordWarningGiven].get().truthy() || global[peacefulMode].get().truthy() || !type_is(f, "City")) return;
    if (key_is(f, "cFaerieCity1") || key_is(f, "cVoidNest") || key_is(f, "cVoidHive") || key_is(f, "cAncientEmpire"))
        return;
    if (f[faerieBribeDestroy].get().truthy() || global[voidKing2ID] != -1) return;
    bool warn = false;
    if (key_is(f, "cFaerieCapital")) {
        warn = true;
    } else if (!instance_exists(object::oEndOfDay).truthy()) {
        if (global[currentDay] >= global[crisisWarlordSpawnDay] - global[crisisWarlordCounter] &&
            global[crisisWarlordCounter] > 0)
            warn = true;
        else
            global[crisisWarlordCounter] += 1;
    }
    if (!warn) return;
    create_card("cFaeriesMark", f[x], f[y], true, Value(), Value(), Value(), Value());
    global[crisisWarlordWarningGiven] = true;
}

// 16 and 17. The story letters and the fated judge.
void story(Frame& f)
{
    if (key_is(f, "cMessage")) {
        global[storyMessageCardID] = -1;
        if (global[storyMessageStep] == 3)
            create_card("cNexusInABox", f[x], f[y], true, Value(), Value(), Value(), Value());
    }
    if (!key_is(f, "cFatedJudge")) return;
    global[storyMessageStep] += 1;
    global[fatedJudgeID] = -1;
    const Value quest = global[fatedJudgeQuestID];
    if (quest != -1 && instance_exists(quest).truthy()) quest[questTimer] = 1;
    // The judge's frost lifts from every village.
    With(Value(object::oCard), [&] {
        if (!type_is(f, "Village")) return;
        f[frozen] = false;
        sound_limiter(sound::sndThaw);
        burst_effect(8, object::oSmoke, 0.5, spr::sFrostShard);
    });
}

} // namespace

KNL_EVENT(oCard, Destroy, 0)
{
    // 1 and 2. Smoke for every card; the burn-away and the sound unless the card went into a chest.
    burst_effect(8, object::oSmoke, 0.5, Value());
    if (!f[storedInChest].get().truthy()) {
        const Value burn = instance_create_layer(f[x], f[y], k_layer, object::oCardBurn);
        burn[key] = f[key];
        burn[sprite] = f[sprite];
        burn[color] = f[color];
        burn[card_scale] = f[card_scale];
        burn[z] = f[z];
        sound_limiter(sound::sndBegin);
    }

    witch_or_familiar(f);

    // 4. Every id list of the card's kinds lets it go.
    for (const IdList& row : k_id_lists)
        if (row.test(f)) unlist(global[row.list], f[id]);

    // 5. Its building slot is free again. The slot may have gone first: when night falls on a
    // visiting trader, its slots go before the cards that lay in them.
    const Value slot = f[buildingSlotID];
    if (slot != -1 && f[state] == "placed" && instance_exists(slot).truthy() && slot[slottedBuildingID] == f[id])
        slot[slottedBuildingID] = -1;
    // A celestial link that goes from its slot is its village's link no more, or the village
    // would go on counting a link that is gone.
    if (key_is(f, "cCelestialLink")) celestial_link_gone(f[id]);

    first_explore(f);
    quests(f);

    // 8. Cards with consequences of their own.
    for (const KeyEffect& row : k_key_effects)
        if (key_is(f, row.key)) row.effect(f);

    ancient_empire(f);

    // 10. The void herald is beaten.
    if (key_is(f, "cVoidHerald")) global[voidHeraldDefeated] = true;

    // 11. The stack this card was lifted from crafts again.
    const Value bottom = f[previousCardBottom];
    if (bottom != -1 && instance_exists(bottom).truthy()) bottom[timerPaused] = false;

    sun_altar(f);
    warlord_warning(f);

    // 14 and 15. The warlord's register; a city gone no longer counts against the infection.
    if (global[crisisWarlordID] != -1 && global[crisisWarlordID] == f[id]) global[crisisWarlordID] = -1;
    if (!global[crisisInfectionWarningGiven].get().truthy() && type_is(f, "City"))
        unlist(Value(object::oGame)[infection_friendly_city_list], f[id]);

    story(f);

    // 18. The judgment quest is over.
    if (listed(judgmentQuestCards, f)) global[fatedJudgeQuestID] = -1;

    // 19 and 20. Achievements and statistics.
    if (key_is(f, "cCorpse")) global[achRevive] = true;
    if (listed(letterCards, f) && !global[achLetterSell].get().truthy()) global[achLetterSell] = true;
    if (type_is(f, "Enemy")) global[statsEnemiesDefeated] += 1;

    // 21. The lists go at the end of the card's own step, or in its Clean Up event.
    f[dsCleanup] = true;
}
