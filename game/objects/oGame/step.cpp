// oGame's step: the run-wide values kept up to date every frame. The game goes quiet while its
// window is in the background; the board's familiar buildings, celestial links and waypoints are
// counted into the familiar cap, the explore level and the expansion figures; the play-time
// clock runs; the explore chance and the spell prerequisites follow the witch; the phoenix
// familiars' happiness moves; the run's achievement flags reach the store; the store's screenshot
// requests are answered.
#include <iterator>

#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_cells.h"
#include "game/scripts/data/recipe_lists.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;

Var resumeSound{"resumeSound"}, chaosReset{"chaosReset"}, prerequisitesWitch{"prerequisitesWitch"};
Var pristinePrerequisites{"pristinePrerequisites"};
Var records_member{"records"}, quests_member{"quests"}, advancements_member{"advancements"};
Var optionsMuteMinimized{"optionsMuteMinimized"}, optionsSound{"optionsSound"}, optionsMusic{"optionsMusic"};
Var optionsMusicMaxAdjust{"optionsMusicMaxAdjust"}, playerPaused{"playerPaused"}, currentWitch{"currentWitch"};
Var v_type{"type"}, v_key{"key"}, v_state{"state"}, villageCelestialLinkID{"villageCelestialLinkID"};
Var buildingSlotID{"buildingSlotID"}, originVillage{"originVillage"};
Var celestialLinks{"celestialLinks"}, familiarCap{"familiarCap"}, familiarCapBase{"familiarCapBase"};
Var exploreLevel{"exploreLevel"}, expansionsCost{"expansionsCost"}, expansionsPerformed{"expansionsPerformed"};
Var expansionCap{"expansionCap"}, room{"room"}, paused{"paused"};
Var timePlayedMilliseconds{"timePlayedMilliseconds"}, timePlayedSeconds{"timePlayedSeconds"};
Var timePlayedMinutes{"timePlayedMinutes"}, timePlayedHours{"timePlayedHours"}, timePlayedString{"timePlayedString"};
Var exploreUniqueResourceChance{"exploreUniqueResourceChance"}, spellPrerequisites{"spellPrerequisites"};
Var witch{"witch"}, required{"required"}, all_quests{"all_quests"}, advancements_list{"advancements_list"};
Var currentDay{"currentDay"}, phoenixHappinessTimer{"phoenixHappinessTimer"};
Var phoenixHappinessTimerSet{"phoenixHappinessTimerSet"}, daySpeed{"daySpeed"};
Var familiarTrackerList{"familiarTrackerList"}, happiness{"happiness"};
Var phoenix_monuments{"phoenix_monuments"}, phoenix_threat{"phoenix_threat"}, phoenix_enemies{"phoenix_enemies"};
Var statsSpellPurchases{"statsSpellPurchases"}, storyMessageStep{"storyMessageStep"};
Var statsStandardVillagesCreated{"statsStandardVillagesCreated"}, tutorialExploreStep{"tutorialExploreStep"};
Var statsStardropsEarned{"statsStardropsEarned"};
// The run's achievement flags.
Var achHeal{"achHeal"}, achFireball{"achFireball"}, achFreeze{"achFreeze"}, achQuest{"achQuest"};
Var achSilverQuest{"achSilverQuest"}, achGoldenQuest{"achGoldenQuest"}, achWonder{"achWonder"}, achWaypoint1{"achWaypoint1"};
Var achWaypoint2{"achWaypoint2"}, achWaypoint3{"achWaypoint3"}, achWaypointAncient{"achWaypointAncient"}, achHerald{"achHerald"};
Var achKing{"achKing"}, achDestroyFaerie{"achDestroyFaerie"}, achBefriendFaerie{"achBefriendFaerie"}, achShield{"achShield"};
Var achSword{"achSword"}, achRevive{"achRevive"}, achNexus{"achNexus"}, achRite{"achRite"};
Var achMeal{"achMeal"}, achGateway{"achGateway"}, achLetterSell{"achLetterSell"}, achPhoenix{"achPhoenix"};
Var achAlchemists{"achAlchemists"};
Var achAdvancedSettings{"achAdvancedSettings"};

Fn window_has_focus{"window_has_focus"};
Fn audio_group_set_gain{"audio_group_set_gain"};
Fn instance_exists{"instance_exists"};
Fn blueprint_known_check{"blueprint_known_check"};
Fn phoenix_calculate_happiness{"phoenix_calculate_happiness"};
Fn string_get{"string_get"};
Fn string{"string"};
Fn clamp{"clamp"};
Fn array_length{"array_length"};
Fn variable_clone{"variable_clone"};
Fn ds_list_clear{"ds_list_clear"};
Fn ds_list_add{"ds_list_add"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_delete{"ds_list_delete"};
Fn date_current_datetime{"date_current_datetime"};
Fn screen_save{"screen_save"};
Fn window_get_width{"window_get_width"};
Fn window_get_height{"window_get_height"};
Fn steam_get_achievement{"steam_get_achievement"};
Fn steam_set_achievement{"steam_set_achievement"};
Fn steam_is_screenshot_requested{"steam_is_screenshot_requested"};
Fn steam_send_screenshot{"steam_send_screenshot"};
Fn steam_update{"steam_update"};

constexpr int k_effects_group = 0;
constexpr int k_music_group = 1;

bool truthy(const Value& v) { return v.truthy(); }

// 1. Silence while the window is in the background (when the player asks for it), and the
// option gains back once it has the focus again, unless the game-over screen is up.
void background_silence(Frame& f)
{
    if (!window_has_focus().truthy() && truthy(global[optionsMuteMinimized])) {
        audio_group_set_gain(k_effects_group, 0, 0);
        audio_group_set_gain(k_music_group, 0, 0);
        f[resumeSound] = true;
    } else if (!instance_exists(object::oGameOver).truthy() && truthy(f[resumeSound])) {
        audio_group_set_gain(k_effects_group, global[optionsSound] / Value(10), 0);
        audio_group_set_gain(k_music_group, global[optionsMusic] / Value(10) * global[optionsMusicMaxAdjust], 0);
        f[resumeSound] = false;
    }
}

// The village card of the slot a card lies in is of the key given.
bool slot_village_is(const Value& slot, const char* key)
{
    if (!instance_exists(slot).truthy()) return false;
    const Value village = slot[originVillage];
    return instance_exists(village).truthy() && village[v_key] == key;
}

// 2. The board census, while play runs.
void board_census(Frame& f)
{
    Value links = 0, slots = 0, waypoint = 0;
    const Value witch_now = global[currentWitch];
    // The witch is a copy taken before the walk, so what it is compared with is known once. Every
    // card is asked each frame of play: its own variables are read and its texts compared where
    // they lie (card_cells.h), in the order the rules read them; anything else is read the
    // general way.
    const bool celestial = witch_now == "celestial", phoenix = witch_now == "phoenix";
    With(Value(object::oCard), [&] {
        if (celestial && card_step::text_is(f, v_type, "Village") && card_step::own(f, villageCelestialLinkID) != -1)
            links += 1;
        const bool in_slot = card_step::own(f, buildingSlotID) != -1 && card_step::text_is(f, v_state, "placed");
        if (!phoenix && in_slot) {
            if (card_step::text_is(f, v_key, "cFamiliarHome")) {
                slots += 2;
                if (slot_village_is(f[buildingSlotID], "cBottleVillage")) slots += 1;
            } else if (card_step::text_is(f, v_key, "cFamiliarNeighborhood")) {
                slots += 5;
                if (slot_village_is(f[buildingSlotID], "cBottleVillage")) slots += 1;
            }
        }
        if (in_slot) {
            const char* waypoints[] = {"cFirstWaypoint", "cSecondWaypoint", "cThirdWaypoint"};
            for (int level = 1; level <= 3; ++level)
                if (card_step::text_is(f, v_key, waypoints[level - 1]) && waypoint < level) waypoint = level;
        }
    });
    global[celestialLinks] = links;
    global[familiarCap] = global[familiarCapBase] + slots;
    if (witch_now == "phoenix") global[familiarCap] = 999;
    global[exploreLevel] = waypoint;
    global[expansionsCost] = Value(15) + global[expansionsPerformed] * Value(10);
    global[expansionCap] = 0;
    if (blueprint_known_check("cSecondWaypointBlueprint").truthy()) global[expansionCap] += 3;
    if (blueprint_known_check("cThirdWaypointBlueprint").truthy()) global[expansionCap] += 5;
}

// The pause screen holds the clock; a board without one counts as not paused.
bool pause_screen_paused()
{
    const Value pause = object::oPause;
    return instance_exists(pause).truthy() && truthy(pause[paused]);
}

// 3. The play-time clock: frames in the board room while the pause screen is not paused, carried
// into seconds, minutes and hours.
void play_clock()
{
    if (global[room] == knl_asset::room::Main && !pause_screen_paused()) global[timePlayedMilliseconds] += 1;
    const std::pair<const Var*, const Var*> carries[] = {{&timePlayedMilliseconds, &timePlayedSeconds},
                                                         {&timePlayedSeconds, &timePlayedMinutes},
                                                         {&timePlayedMinutes, &timePlayedHours}};
    for (const auto& [part, next] : carries) {
        if (global[*part] >= 60) {
            global[*part] = 0;
            global[*next] += 1;
        }
    }
    global[timePlayedString] = string(global[timePlayedHours]) + string_get("ui_time_hour") + Value(" ") +
                               string(global[timePlayedMinutes]) + string_get("ui_time_minute");
}

// 4. The explore chance by witch.
void explore_chance()
{
    const Value w = global[currentWitch];
    if (w == "chef") global[exploreUniqueResourceChance] = 15;
    else if (w == "chaos") {
        if (global[exploreUniqueResourceChance] > 0) global[exploreUniqueResourceChance] = 6;
        if (blueprint_known_check("cSecondWaypointBlueprint").truthy()) global[exploreUniqueResourceChance] = 0;
    } else if (w == "phoenix") global[exploreUniqueResourceChance] = 12;
}

// A prerequisite change: the witch it is for, the record's key, and either a new owner witch or a
// new list of required keys.
struct Edit {
    const char* witch;
    const char* key;
    const char* owner;
    std::initializer_list<const char*> required;
};
const Edit k_edits[] = {
    {"chaos", "cFamiliarFrostweaver", "celestial", {}},
    {"chaos", "cTrainingCampBlueprint", "celestial", {}},
    {"chaos", "cTempleOfRitesBlueprint", nullptr, {"cSorcerersSchoolBlueprint", "cBottleVillageBlueprint"}},
    {"chaos", "cWatchtowerBlueprint", "celestial", {}},
    {"phoenix", "cFamiliarFrostweaver", "celestial", {}},
    {"phoenix", "cTrainingCampBlueprint", "celestial", {}},
    {"phoenix", "cMarketBlueprint", "celestial", {}},
    {"phoenix", "cSorcerersSchoolBlueprint", "celestial", {}},
    {"phoenix", "cEmbassyBlueprint", "celestial", {}},
    {"phoenix", "cOutpostBlueprint", "celestial", {}},
    {"phoenix", "cSoulTrainerBlueprint", "celestial", {}},
    {"phoenix", "cFamiliarHomeBlueprint", "celestial", {}},
    {"phoenix", "cFamiliarNeighborhoodBlueprint", "celestial", {}},
    {"phoenix", "cFamiliarHealBlueprint", "celestial", {}},
    {"phoenix", "cAdvancementRevive", "celestial", {}},
    {"phoenix", "cRevivalBlueprint", "celestial", {}},
    {"phoenix", "cBurialBlueprint", "celestial", {}},
    {"phoenix", "cMausoleum1", "celestial", {}},
    {"phoenix", "cFaerieBribeBlueprint", nullptr, {"cFlameOfFriendshipBlueprint"}},
    {"phoenix", "cFireballBlueprint", nullptr, {"cSorcerersSchoolPhoenixBlueprint"}},
    {"phoenix", "cTempleOfRitesBlueprint", nullptr,
     {"cTrainingCampPhoenixBlueprint", "cSorcerersSchoolPhoenixBlueprint", "cBottleVillageBlueprint",
      "cEmberHearthBlueprint"}},
    {"phoenix", "cThirdWaypointBlueprint", nullptr, {"cNexusVillageBlueprint", "cSpellArchiveBlueprint"}},
    {"phoenix", "cRiteOfIron", "celestial", {}},
    {"phoenix", "cRiteOfRescue", "celestial", {}},
    {"phoenix", "cRiteOfCourage", "celestial", {}},
};

// The phoenix witch's quests and advancement that do not apply to her.
const char* const k_phoenix_quests_removed[] = {"cCouncilQuest3", "cCouncilQuest6", "cCouncilQuest7",
                                                 "cCouncilQuest8", "cCouncilQuestSilverFamiliar"};

void delete_key(const Value& list, const char* key)
{
    const Value at = ds_list_find_index(list, key);
    if (at != -1) ds_list_delete(list, at);
}

// The manager's lists of card keys as plain arrays, to put back what a witch's changes took out.
Value list_items(const Value& list)
{
    Value items = Array({});
    const int n = ds_list_size(list).to_int();
    for (int i = 0; i < n; ++i) items[i] = ds_list_find_value(list, i);
    return items;
}
void set_list_items(const Value& list, const Value& items)
{
    ds_list_clear(list);
    const int n = array_length(items).to_int();
    for (int i = 0; i < n; ++i) ds_list_add(list, items.at(i));
}

// 5. The chaos and phoenix witches' prerequisite changes, once per witch. What the changes touch
// (the prerequisite records, the quests and the advancements) is kept as it was before them and
// put back when the witch changes, so a run of one witch after a run of another (the manager
// lives on between runs) sees only its own witch's changes.
void prerequisite_edits(Frame& f)
{
    if (truthy(f[chaosReset])) f[prerequisitesWitch] = Value();
    const Value w = global[currentWitch];
    const Value applied = f[prerequisitesWitch];
    if (!applied.is_undefined() && applied != w) {
        const Value kept = f[pristinePrerequisites];
        global[spellPrerequisites] = variable_clone(kept[records_member]);
        set_list_items(f[all_quests], kept[quests_member]);
        set_list_items(f[advancements_list], kept[advancements_member]);
        f[prerequisitesWitch] = Value();
        f[chaosReset] = true;
    }
    if ((w != "chaos" && w != "phoenix") || !truthy(f[chaosReset])) return;
    f[chaosReset] = false;
    f[pristinePrerequisites] = Struct({{records_member, variable_clone(global[spellPrerequisites])},
                                       {quests_member, list_items(f[all_quests])},
                                       {advancements_member, list_items(f[advancements_list])}});
    f[prerequisitesWitch] = w;
    const Value records = global[spellPrerequisites];
    const int n = array_length(records).to_int();
    for (int i = 0; i < n; ++i) {
        const Value r = records.at(i);
        for (const Edit& e : k_edits) {
            if (w != e.witch || r[v_key] != e.key) continue;
            if (e.owner != nullptr) {
                r[witch] = e.owner;
                continue;
            }
            Value list = Array({});
            int k = 0;
            for (const char* key : e.required) list[k++] = Value(key);
            r[required] = list;
        }
    }
    if (w == "phoenix") {
        for (const char* k : k_phoenix_quests_removed) delete_key(f[all_quests], k);
        delete_key(f[advancements_list], "cAdvancementRevive");
    }
}

// 6. The phoenix familiars' happiness, once per period while the phoenix run plays on the board.
void phoenix_happiness(Frame& f)
{
    if (global[currentWitch] != "phoenix" || !(global[currentDay] > 3) || global[room] != knl_asset::room::Main ||
        truthy(global[playerPaused]))
        return;
    if (global[phoenixHappinessTimer] > 0) {
        global[phoenixHappinessTimer] -= global[daySpeed];
        return;
    }
    global[phoenixHappinessTimer] = global[phoenixHappinessTimerSet];
    phoenix_calculate_happiness();
    const Value change = f[phoenix_monuments] - f[phoenix_threat] - f[phoenix_enemies];
    const Value list = global[familiarTrackerList];
    for (int i = 0; Value(i) < ds_list_size(list); ++i) {
        const Value card = ds_list_find_value(list, i);
        if (!instance_exists(card).truthy() || card[v_key] != "cFamiliarPhoenix") continue;
        card[happiness] = clamp(card[happiness] + change, 0, 100);
    }
}

// 7. The achievements: each row's id and when it is granted.
// A row is granted by its flag when it names one, else by its condition.
struct Achievement {
    const char* id;
    const Var* flag;
    bool (*granted)();
};
const Achievement k_achievements[] = {
    {"ACH_HEAL", &achHeal, nullptr},
    {"ACH_FIREBALL", &achFireball, nullptr},
    {"ACH_FREEZE", &achFreeze, nullptr},
    {"ACH_QUEST", &achQuest, nullptr},
    {"ACH_SILVER_QUEST", &achSilverQuest, nullptr},
    {"ACH_GOLDEN_QUEST", &achGoldenQuest, nullptr},
    {"ACH_WONDER", &achWonder, nullptr},
    {"ACH_SPELL", nullptr, [] { return global[statsSpellPurchases] > 0; }},
    {"ACH_50_SPELL", nullptr, [] { return global[statsSpellPurchases] >= 50; }},
    {"ACH_LETTER", nullptr, [] { return global[storyMessageStep] > 7; }},
    {"ACH_WAYPOINT_1", &achWaypoint1, nullptr},
    {"ACH_WAYPOINT_2", &achWaypoint2, nullptr},
    {"ACH_WAYPOINT_3", &achWaypoint3, nullptr},
    {"ACH_WAYPOINT_ANCIENT", &achWaypointAncient, nullptr},
    {"ACH_HERALD", &achHerald, nullptr},
    {"ACH_KING", &achKing, nullptr},
    {"ACH_DESTROY_FAERIE", &achDestroyFaerie, nullptr},
    {"ACH_BEFRIEND_FAERIE", &achBefriendFaerie, nullptr},
    {"ACH_10_FAMILIAR", nullptr, [] { return ds_list_size(global[familiarTrackerList]) >= 10; }},
    {"ACH_5_VILLAGE", nullptr, [] { return global[statsStandardVillagesCreated] >= 5; }},
    {"ACH_EXPLORE_100", nullptr, [] { return global[tutorialExploreStep] >= 100; }},
    {"ACH_EXPLORE_500", nullptr, [] { return global[tutorialExploreStep] >= 500; }},
    {"ACH_STARDROP_500", nullptr, [] { return global[statsStardropsEarned] >= 500; }},
    {"ACH_STARDROP_1000", nullptr, [] { return global[statsStardropsEarned] >= 1000; }},
    {"ACH_STARDROP_2000", nullptr, [] { return global[statsStardropsEarned] >= 2000; }},
    {"ACH_SHIELD", &achShield, nullptr},
    {"ACH_SWORD", &achSword, nullptr},
    {"ACH_REVIVE", &achRevive, nullptr},
    {"ACH_NEXUS", &achNexus, nullptr},
    {"ACH_RITE", &achRite, nullptr},
    {"ACH_LINK", nullptr, [] { return global[celestialLinks] > 1; }},
    {"ACH_MEAL", &achMeal, nullptr},
    {"ACH_GATEWAY", &achGateway, nullptr},
    {"ACH_LETTER_SELL", &achLetterSell, nullptr},
    {"ACH_FORTUNE", nullptr, [] { return global[expansionsPerformed] > 0; }},
    {"ACH_ADVANCED_SETTINGS", nullptr, [] { return global[achAdvancedSettings] > 0; }},
    {"ACH_PHOENIX", &achPhoenix, nullptr},
    {"ACH_ALCHEMISTS", &achAlchemists, nullptr},
};

void achievements()
{
    const bool play_paused = truthy(global[playerPaused]);
    for (const Achievement& a : k_achievements) {
        if (steam_get_achievement(a.id).truthy()) continue;
        if (play_paused && std::string(a.id) != "ACH_KING") continue;
        if (a.flag != nullptr ? truthy(global[*a.flag]) : a.granted()) steam_set_achievement(a.id);
    }
}

// 8. A screenshot the store asked for, saved under the game's name and handed over.
void screenshots()
{
    if (!steam_is_screenshot_requested().truthy()) return;
    const Value file = Value("Kilnary_") + string(date_current_datetime()) + Value(".png");
    screen_save(file);
    steam_send_screenshot(file, window_get_width(), window_get_height());
}

} // namespace

KNL_EVENT(oGame, Step, 0)
{
    background_silence(f);
    if (!truthy(global[playerPaused])) board_census(f);
    play_clock();
    explore_chance();
    prerequisite_edits(f);
    phoenix_happiness(f);
    achievements();
    screenshots();
    steam_update();
}
