// Script file load_game: puts a saved run back on the board (load_game) and reads the player's
// global progress (load_global).
//
// The slot file is checked whole before anything on the board is touched: the reader falls back
// to the backup of a damaged slot (the walls read the same generation), and with no usable file
// nothing is cleared, a line names the file and the game goes back to the title. A record that
// cannot be applied (an object that does not exist, a card without a required key or of a key
// the card table lacks, a camera or button with a key missing) is skipped with a line, so one
// bad record never leaves half a board.
#include <memory>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/markup_text.h"
#include "game/scripts/cards/card_table.h"
#include "game/scripts/run/slot_file.h"
#include "game/scripts/save/saved_names.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;

Var v_load_game{"load_game"}, v_load_global{"load_global"};
Var obj{"obj"}, roomID{"roomID"}, currentSave{"currentSave"}, known_blueprints{"known_blueprints"};
Var known_blueprints_names{"known_blueprints_names"}, wonders_base_list{"wonders_base_list"};
Var wonders_mid_list{"wonders_mid_list"}, uniqueSpellCards{"uniqueSpellCards"}, gatewayCards{"gatewayCards"};
Var faerieCityNamesUsed{"faerieCityNamesUsed"}, voidHeraldMusic{"voidHeraldMusic"}, voidKingMusic{"voidKingMusic"};
Var play_battle_music{"play_battle_music"}, switch_music{"switch_music"}, loop{"loop"};
Var layer{"layer"}, object_index{"object_index"}, id{"id"};
Var v_x{"x"}, v_y{"y"}, v_depth{"depth"}, v_state{"state"}, v_key{"key"}, card_scale{"card_scale"};
Var liftAmount{"liftAmount"}, justLoaded{"justLoaded"}, savedCardBelowKey{"savedCardBelowKey"};
Var savedSlot{"savedSlot"}, savedSlotVillageKey{"savedSlotVillageKey"};
Var v__x{"_x"}, v__y{"_y"}, camDistTarget{"camDistTarget"}, camDist{"camDist"};
Var v_text{"text"}, costExploreCredit{"costExploreCredit"}, costBlueprintsCredit{"costBlueprintsCredit"};
Var known_cards{"known_cards"}, known_cards_seen{"known_cards_seen"};
Var name{"name"}, desc{"desc"}, flavor{"flavor"}, sprite{"sprite"}, color{"color"}, value{"value"}, hp{"hp"};
Var attack{"attack"}, type{"type"}, stackable{"stackable"}, customCardName{"customCardName"};
Var createName{"createName"}, createDesc{"createDesc"}, createFlavor{"createFlavor"}, createSprite{"createSprite"};
Var createColor{"createColor"}, createValue{"createValue"}, createHp{"createHp"}, createAttack{"createAttack"};
Var createType{"createType"}, createStackable{"createStackable"};

Fn instance_destroy{"instance_destroy"};
Fn string_length{"string_length"};
Fn string_copy{"string_copy"};
Fn instance_create_layer{"instance_create_layer"};
Fn asset_get_index{"asset_get_index"};
Fn object_exists{"object_exists"};
Fn array_pop{"array_pop"};
Fn array_length{"array_length"};
Fn array_contains{"array_contains"};
Fn is_struct{"is_struct"};
Fn is_string{"is_string"};
Fn is_numeric{"is_numeric"};
Fn is_array{"is_array"};
Fn is_handle{"is_handle"};
Fn file_exists{"file_exists"};
Fn instance_exists{"instance_exists"};
Fn variable_struct_get{"variable_struct_get"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn ds_exists{"ds_exists"};
Fn ds_list_create{"ds_list_create"};
Fn ds_list_destroy{"ds_list_destroy"};
Fn ds_list_read{"ds_list_read"};
Fn ds_list_add{"ds_list_add"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn view_get_camera{"view_get_camera"};
Fn camera_set_view_pos{"camera_set_view_pos"};
Fn card_stats_get{"card_stats_get"};
Fn blueprint_known_check{"blueprint_known_check"};
Fn add_blueprint_name{"add_blueprint_name"};
Fn advanced_settings_init{"advanced_settings_init"};
Fn room_goto{"room_goto"};
Fn show_debug_message{"show_debug_message"};
Fn load_game{"load_game"};
Fn load_global{"load_global"};

// A key of a record and whether the loader may go without it.
struct Key {
    const char* name;
    bool required;
};
// Variable slots for a table of keys, in order.
struct Keys {
    Keys(std::initializer_list<Key> keys)
    {
        for (const Key& k : keys) {
            vars.push_back(std::make_unique<Var>(k.name));
            required.push_back(k.required);
        }
    }
    std::vector<std::unique_ptr<Var>> vars;
    std::vector<bool> required;
};

#define R(n) Key{n, true}
#define O(n) Key{n, false}

// The game-state keys copied into their globals before the learned blueprints, in order.
const Keys k_state_first = {
    O("currentWitch"), O("peacefulMode"), O("newSaveOpening"),
    R("tutorialFirstBooster"), R("tutorialFirstExplore"), R("tutorialFirstVillage"), R("tutorialFirstEnemy"),
    R("tutorialFirstSpell"), R("tutorialFirstSpellbook"), R("tutorialFirstSpellPurchase"), R("tutorialFirstQuest"),
    O("tutorialFirstFamiliarCap"), O("tutorialFirstMoondrop"), O("tutorialFirstCity"), O("tutorialSecondCity"),
    O("tutorialCardLock"), O("tutorialAutobuy"), O("tutorialWitchPortrait"), O("tutorialVillageCollapse"),
    O("tutorialToggle"), O("tutorialChaosFamiliar"), O("tutorialNewMoon"), O("tutorialEnemyHUDCycle"),
    O("tutorialFirstWaypoint"), O("tutorialFirstCorpse"), O("tutorialPhoenixCast"),
    O("achHeal"), O("achFireball"), O("achFreeze"), O("achQuest"), O("achSilverQuest"), O("achGoldenQuest"),
    O("achWonder"), O("achWaypoint1"), O("achWaypoint2"), O("achWaypoint3"), O("achWaypointAncient"),
    O("achHerald"), O("achKing"), O("achDestroyFaerie"), O("achBefriendFaerie"), O("achShield"), O("achSword"),
    O("achRevive"), O("achNexus"), O("achRite"), O("achMeal"), O("achGateway"), O("achLetterSell"),
    O("achAdvancedSettings"), O("achPhoenix"), O("achAlchemists"),
    O("settingsDayLength"), O("settingsMoondropRate"), O("settingsSpellCostRate"), O("settingsEnemyFrequency"),
    O("settingsFaerieCityFrequency"), O("settingsStartingSize"),
    R("cameraCanPan"), R("cameraCanZoom"), R("currentDay"), R("dayTimer"),
    O("lunarPhase"), O("lunarVoidRiftsOpened"), O("alchemistSpellGiven"), O("healingSpellGiven"),
    O("ancientWaypointSpellGiven"),
    R("previousQuest"), R("previousPreviousQuest"),
    O("previousPreviousPreviousQuest"), O("wonderQuestsGiven"), O("cityPrevious"), O("cityPreviousPrevious"),
    O("cityPreviousExploreCount"), O("cityPreviousEnemyCount"), O("cityPreviousReagentsCount"),
    O("ruinsPreviousExploreCount"), O("exploreFirstUse"), O("exploreSecondUse"), O("expansionsPerformed"),
    O("expansionPreviousExploreCount"), O("southExpansionsPerformed"), O("northExpansionsPerformed"),
    R("statsSpellPurchases"),
    O("statsCardsCreated"), O("statsStardropsEarned"), O("statsFamiliarsSummoned"), O("statsEnemiesDefeated"),
    O("statsStandardVillagesCreated"), O("sunAltars"), O("moonAltars"), O("voidKingDayCount"), O("warningPing"),
    O("spawnAncientQuest"), O("previousAncientQuest"), O("timePlayedSeconds"), O("timePlayedMilliseconds"),
    O("timePlayedMinutes"), O("timePlayedHours"), O("timePlayedString"), O("wonderBanishment"),
    O("riteOfCourageActive"), O("riteOfFateActive"), O("riteOfAbundanceActive"), O("advancementSpellCount"),
    O("advancementBuildingCount"), O("advancementStorageCount"), O("advancementReviveCount"),
    O("spellbookToggleCurrent"), O("traderDayCount")};

// After the advanced settings are applied: the first enemy and the boss flags.
const Keys k_state_bosses = {R("firstEnemy"), O("ancientWaypointActivated"), O("voidHeraldDefeated"), O("voidBG")};

// After the music: the rest of the run's flags and counters.
const Keys k_state_last = {
    O("voidKingDefeated"), O("faerieGrovesFound"), O("crisisWarlordWarningGiven"), O("crisisWarlordWarningDays"),
    O("crisisWarlordCounter"), O("crisisInfectionWarningGiven"), O("storyMessageStep"), O("fatedJudgeQuestPrevious"),
    R("tutorialPauseTimer"), R("tutorialTextStep"), R("tutorialExploreStep"),
    O("FlameCakeRecipeGiven"), O("FriendlySoupRecipeGiven"), O("ArchivistsPastaRecipeGiven"),
    O("DiamondPieRecipeGiven"), O("HoneyedTreatRecipeGiven"), O("SpeedyRoastRecipeGiven"),
    O("ArmoredSmoothieRecipeGiven"), O("ExplosiveBerrySaladRecipeGiven"), O("chaosGatewayCost"),
    O("chaosIronCount"), O("chaosLuckySkullCount"), O("phoenixHappinessTimer"), O("voidPhoenixDefeated"),
    O("phoenixTamerWonderCount"), O("phoenixTamerWonderDaysCount")};

// The card's saved variables after its key, in the order they are copied.
const Keys k_card_fields = {
    R("currentHP"), O("attackBonus"), O("armor"), R("previousX"), R("previousY"), R("cardPackCards"),
    O("cardPackCardsStart"), R("useCount"), O("exploreCrystalDepositGiven"), R("villageSlots"),
    O("villageSlotsMax"), O("villageCollapsed"), O("collapsed"), O("templeActiveTimer"), O("templeCooldownTimer"),
    O("templeCooldownTimerStart"), O("productionToggled"), O("radiantBeaconSlotsGranted"),
    O("advancementStorageGrantedCount"), O("customCardName"), R("friendship"), R("citySpawnEnemy"),
    O("collidingWithWall"), O("frozen"), O("weakened"), O("marked"), O("hasteTimer"), O("hasteTimerStart"),
    O("locked"), O("tradeSlotKey"), O("tradeSlotAmount"), O("tradeSlotValueMultiplier"), O("tradeSlotValue"),
    O("faerieWarlordChampionSpawned"), O("voidKingSpawnEnemies"), R("recipeOutputKey"), R("recipeOutputType"),
    R("timer"), R("timerStart"), O("corpseKey"), O("questTimer"), O("questTimerStart"),
    O("storageChestContains"), O("storageChestContainsCount"), O("storageChestContainsCountMax"),
    O("magnetized"), O("happiness")};

#undef R
#undef O

bool has(const Value& record, const char* key) { return variable_instance_exists(record, key).truthy(); }

// Copies the keys the record has into the globals (global) or the current instance.
void copy_keys(Frame& f, const Value& record, const Keys& keys, bool into_globals)
{
    for (const auto& v : keys.vars) {
        if (!has(record, v->name())) continue;
        if (into_globals) global[*v] = record[*v];
        else f[*v] = record[*v];
    }
}

// The first required key of the table the record lacks, or null.
const char* missing_required(const Value& record, const Keys& keys)
{
    for (size_t i = 0; i < keys.vars.size(); ++i)
        if (keys.required[i] && !has(record, keys.vars[i]->name())) return keys.vars[i]->name();
    return nullptr;
}

// Why a record cannot be applied, empty when it can; its object into *object_out. The
// game-state record was checked with the file.
std::string record_problem(const Value& record, Value* object_out)
{
    if (!is_struct(record).truthy()) return "not a record";
    if (!has(record, "obj") || !is_string(record[obj]).truthy()) return "no \"obj\"";
    const Value o = asset_get_index(record[obj]);
    if (o < 0 || !object_exists(o).truthy()) return "\"" + Value(record[obj]).text() + "\" names no object";
    *object_out = o;
    auto numbers = [&](std::initializer_list<const char*> keys) -> std::string {
        for (const char* k : keys) {
            if (!has(record, k)) return std::string("no \"") + k + "\"";
            if (!is_numeric(variable_struct_get(record, k)).truthy())
                return std::string("\"") + k + "\" is not a number";
        }
        return "";
    };
    if (o == object::oCamera) return numbers({"_x", "_y", "camDistTarget"});
    if (o == object::oButtons) {
        if (!has(record, "text")) return "no \"text\"";
        return numbers({"costExploreCredit", "costBlueprintsCredit"});
    }
    if (o == object::oCard) {
        std::string why = numbers({"x", "y", "depth"});
        if (!why.empty()) return why;
        if (!has(record, "state") || !is_string(record[v_state]).truthy()) return "no \"state\"";
        if (!has(record, "key") || cards::card_record_of(record[v_key]).is_undefined())
            return "no card key the card table knows";
        if (!has(record, "savedCardBelowKey")) return "no \"savedCardBelowKey\"";
        if (const char* k = missing_required(record, k_card_fields)) return std::string("no \"") + k + "\"";
    }
    return "";
}

// A list variable made afresh: the list it held is destroyed first, so a load leaves no list
// behind.
void renew_list(const Member& where)
{
    const Value held = where;
    if (is_handle(held).truthy() && ds_exists(held, ds_type_list).truthy()) ds_list_destroy(held);
}

// The learned blueprints and their display names, on the new game manager (self).
void rebuild_blueprints(Frame& f, const Value& record)
{
    renew_list(f[known_blueprints]);
    f[known_blueprints] = ds_list_create();
    const Value text = record[known_blueprints];
    if (text != "") ds_list_read(f[known_blueprints], text);
    if (blueprint_known_check("cMagnetBlueprint").truthy() && !blueprint_known_check("cMagnetLandBlueprint").truthy())
        ds_list_add(f[known_blueprints], "cMagnetLandBlueprint");
    if (blueprint_known_check("cMagnetBlueprint").truthy() &&
        !blueprint_known_check("cMagnetFireballBlueprint").truthy())
        ds_list_add(f[known_blueprints], "cMagnetFireballBlueprint");
    renew_list(f[known_blueprints_names]);
    f[known_blueprints_names] = ds_list_create();
    for (int i = 0; Value(i) < ds_list_size(f[known_blueprints]); ++i) {
        const Value k = ds_list_find_value(f[known_blueprints], i);
        if (ds_list_find_index(f[wonders_base_list], k) != -1) continue;
        if (ds_list_find_index(f[wonders_mid_list], k) != -1) continue;
        if (array_contains(global[uniqueSpellCards], k).truthy()) continue;
        if (array_contains(global[gatewayCards], k).truthy()) continue;
        add_blueprint_name(k);
    }
}

// The game-state record, into the new game manager (self) and the run's globals.
void apply_game(Frame& f, const Value& record)
{
    global[currentSave] = record[currentSave];
    f[roomID] = asset_get_index(record[roomID]);
    copy_keys(f, record, k_state_first, true);
    rebuild_blueprints(f, record);
    if (has(record, "faerieCityNamesUsed")) global[faerieCityNamesUsed] = record[faerieCityNamesUsed];
    advanced_settings_init();
    copy_keys(f, record, k_state_bosses, true);
    const Value music = object::oMusic;
    if (has(record, "voidHeraldMusic")) global[voidHeraldMusic] = record[voidHeraldMusic];
    if (global[voidHeraldMusic].get().truthy() && instance_exists(music).truthy()) music[play_battle_music]();
    if (has(record, "voidKingMusic")) global[voidKingMusic] = record[voidKingMusic];
    if (global[voidKingMusic].get().truthy() && instance_exists(music).truthy()) {
        music[switch_music](Value(knl_asset::sound::musVoidKing), 1);
        music[loop] = true;
    }
    copy_keys(f, record, k_state_last, true);
}

void apply_camera(Frame& f, const Value& record)
{
    camera_set_view_pos(view_get_camera(0), record[v__x], record[v__y]);
    f[camDistTarget] = record[camDistTarget];
    f[camDist] = f[camDistTarget];
}

void apply_button(Frame& f, const Value& record)
{
    f[v_text] = record[v_text];
    f[costExploreCredit] = record[costExploreCredit];
    f[costBlueprintsCredit] = record[costBlueprintsCredit];
}

// A card: its place and state (a card saved in the air lies still on the board), its table values
// from its key in the current language, its saved variables, and the mark that its own step is to
// relink it.
void apply_card(Frame& f, const Value& record)
{
    f[v_x] = record[v_x];
    f[v_y] = record[v_y];
    f[v_state] = record[v_state];
    if (has(record, "card_scale")) f[card_scale] = record[card_scale];
    f[v_depth] = record[v_depth];
    if (f[v_state] == "grabbed" || f[v_state] == "jump") {
        if (f[v_state] == "grabbed") f[v_y] += f[liftAmount];
        f[v_state] = "placed";
        f[v_depth] = 0;
    }
    f[v_key] = record[v_key];
    card_stats_get(f[v_key]);
    f[name] = f[createName];
    f[desc] = f[createDesc];
    f[flavor] = f[createFlavor];
    f[sprite] = f[createSprite];
    f[color] = f[createColor];
    f[value] = f[createValue];
    f[hp] = f[createHp];
    f[attack] = f[createAttack];
    f[type] = f[createType];
    f[stackable] = f[createStackable];
    copy_keys(f, record, k_card_fields, false);
    // The player's name for the card keeps to the name entry's limit.
    if (Value(f[customCardName]).is_string() && string_length(f[customCardName]) > game::k_player_name_limit) {
        show_debug_message("load_game: a card's name of " + string_length(f[customCardName]).text() +
                           " characters is cut to " + std::to_string(game::k_player_name_limit));
        f[customCardName] = string_copy(f[customCardName], 1, game::k_player_name_limit);
    }
    f[justLoaded] = true;
    f[savedCardBelowKey] = record[savedCardBelowKey];
    // The slot the card sat in, named only where another village's slot shared its place.
    f[savedSlot] = has(record, "savedSlot") ? Value(record[savedSlot]) : Value(-1);
    f[savedSlotVillageKey] = has(record, "savedSlotVillageKey") ? Value(record[savedSlotVillageKey]) : Value(-1);
}

void skipped(int index, const std::string& why)
{
    show_debug_message("load_game: record " + std::to_string(index) + " skipped: " + why);
}

} // namespace

// load_game(): with the game manager as self (its Alarm 0), the run of the slot `currentSave`.
KNL_SCRIPT(load_game)
{
    Value records = game::slot_file_read(global[currentSave]);
    if (records.is_undefined()) {
        show_debug_message("load_game: " + global[currentSave].get().text() +
                           " holds no saved game that can be loaded; the board is left as it is");
        room_goto(knl_asset::room::Title);
        return f.ret();
    }

    // The new instances go on the layer of the manager that runs the load.
    const Value where = f[layer];

    // Clearing the board. The cards go without their Destroy event: no loot, no restacking, no
    // statistics.
    With(Value(object::oGame), [&] { instance_destroy(); });
    With(Value(object::oCamera), [&] { instance_destroy(); });
    With(Value(object::oButtons), [&] { instance_destroy(); });
    With(Value(object::oCard), [&] { instance_destroy(f[id], false); });

    // The records from the last to the first: the cards first, the game manager last.
    for (int index = array_length(records).to_int() - 1; index >= 0; --index) {
        const Value record = array_pop(records);
        Value o;
        const std::string why = record_problem(record, &o);
        if (!why.empty()) {
            skipped(index, why);
            continue;
        }
        const Value made = instance_create_layer(0, 0, where, o);
        With(made, [&] {
            const Value kind = f[object_index];
            if (kind == object::oGame) apply_game(f, record);
            else if (kind == object::oCamera) apply_camera(f, record);
            else if (kind == object::oButtons) apply_button(f, record);
            else if (kind == object::oCard) apply_card(f, record);
        });
    }
    return f.ret();
}

// load_global(): the known-card lists of "global.save" (or of its backup when it is damaged);
// with neither, the lists the game manager has just made stay empty. The first entry's lists are
// the ones kept.
KNL_SCRIPT(load_global)
{
    Value records = game::global_file_read("global.save");
    if (records.is_undefined()) {
        // A progress file that cannot be read leaves the player with nothing learnt rather than
        // stopping the game; the reader has said why.
        if (file_exists("global.save").truthy() || file_exists(game::save_backup_name("global.save")).truthy())
            for (const Var* list : {&known_cards, &known_cards_seen}) {
                renew_list(global[*list]);
                global[*list] = ds_list_create();
            }
        return f.ret();
    }
    while (is_array(records).truthy() && array_length(records) > 0) {
        const Value entry = array_pop(records);
        if (!is_struct(entry).truthy() || !has(entry, "known_cards") || !has(entry, "known_cards_seen")) {
            show_debug_message("load_global: an entry of global.save is not a progress record; it is left out");
            continue;
        }
        for (const Var* list : {&known_cards, &known_cards_seen}) {
            renew_list(global[*list]);
            global[*list] = ds_list_create();
            const Value text = entry[*list];
            if (is_string(text).truthy() && text != "") ds_list_read(global[*list], text);
        }
    }
    return f.ret();
}

KNL_GLOBAL_SCRIPT(load_game)
{
    global[v_load_game] = Bind(load_game.method(), f.self());
    global[v_load_global] = Bind(load_global.method(), f.self());
}
