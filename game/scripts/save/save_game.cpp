// Script file save_game: writes the running game to its slot file and the player's global
// progress to "global.save". A slot file is the JSON text of an array of records (the game
// state, the board camera, each purchase button, each card) followed by one 0 byte; the global
// file holds one record of the two known-card lists in the same form.
//
// Each file replaces its previous version in one step: the save area's writes put a temporary
// file beside the target and rename it over, so a crash mid-save leaves the old file whole. The
// old file is first copied to the backup name (never moved away), so a failed write still
// leaves the current file where the game reads it. A current file that does not even parse is
// not copied, so it never replaces a good backup.
#include <algorithm>
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "game/scripts/run/slot_file.h"
#include "game/scripts/save/saved_names.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;

Var v_save_game{"save_game"};
Var obj{"obj"}, roomID{"roomID"}, known_blueprints{"known_blueprints"}, object_index{"object_index"};
Var currentSave{"currentSave"}, playerPaused{"playerPaused"};
Var known_cards{"known_cards"}, known_cards_seen{"known_cards_seen"};
Var v_x{"x"}, v_y{"y"}, v_depth{"depth"}, v_state{"state"}, v_key{"key"}, id{"id"};
Var cardBelow{"cardBelow"}, cardTop{"cardTop"}, buildingSlotID{"buildingSlotID"};
Var cardStackYStart{"cardStackYStart"}, cardStackYCollapsed{"cardStackYCollapsed"}, collapsed{"collapsed"};
Var savedCardBelowKey{"savedCardBelowKey"}, camDistTarget{"camDistTarget"}, v_text{"text"};
Var costExploreCredit{"costExploreCredit"}, costBlueprintsCredit{"costBlueprintsCredit"};
Var v__x{"_x"}, v__y{"_y"}, card_scale{"card_scale"};
Var origin{"origin"}, originVillage{"originVillage"};
Var savedSlot{"savedSlot"}, savedSlotVillageKey{"savedSlotVillageKey"}, slot_number{"slot"};

Fn instance_exists{"instance_exists"};
Fn object_get_name{"object_get_name"};
Fn room_get_name{"room_get_name"};
Fn view_get_camera{"view_get_camera"};
Fn camera_get_view_x{"camera_get_view_x"};
Fn camera_get_view_y{"camera_get_view_y"};
Fn ds_list_write{"ds_list_write"};
Fn array_push{"array_push"};
Fn json_stringify{"json_stringify"};
Fn string_byte_length{"string_byte_length"};
Fn buffer_create{"buffer_create"};
Fn buffer_write{"buffer_write"};
Fn buffer_save{"buffer_save"};
Fn buffer_delete{"buffer_delete"};
Fn file_exists{"file_exists"};
Fn file_copy{"file_copy"};
Fn show_debug_message{"show_debug_message"};
Fn save_state_record{"save_state_record"};
Fn save_camera_record{"save_camera_record"};
Fn save_credit_record{"save_credit_record"};
Fn save_card_record{"save_card_record"};
Fn save_global_record{"save_global_record"};
Fn save_game{"save_game"};
Var room{"room"};

// The game-state record's keys between `roomID` and `known_blueprints` that copy the global of
// the same name, in key order.
const saves::Names k_state_before_blueprints = {
    "currentWitch", "peacefulMode", "newSaveOpening", "settingsDayLength", "settingsMoondropRate",
    "settingsSpellCostRate", "settingsEnemyFrequency", "settingsFaerieCityFrequency", "settingsStartingSize",
    "tutorialFirstBooster", "tutorialFirstExplore", "tutorialFirstVillage", "tutorialFirstEnemy",
    "tutorialFirstSpell", "tutorialFirstSpellbook", "tutorialFirstSpellPurchase", "tutorialFirstQuest",
    "tutorialFirstFamiliarCap", "tutorialFirstMoondrop", "tutorialFirstCity", "tutorialSecondCity",
    "tutorialCardLock", "tutorialAutobuy", "tutorialWitchPortrait", "tutorialVillageCollapse", "tutorialToggle",
    "tutorialChaosFamiliar", "tutorialNewMoon", "tutorialEnemyHUDCycle", "tutorialFirstWaypoint",
    "tutorialFirstCorpse", "tutorialPhoenixCast", "achHeal", "achFireball", "achFreeze", "achQuest",
    "achSilverQuest", "achGoldenQuest", "achWonder", "achWaypoint1", "achWaypoint2", "achWaypoint3",
    "achWaypointAncient", "achHerald", "achKing", "achDestroyFaerie", "achBefriendFaerie", "achShield", "achSword",
    "achRevive", "achNexus", "achRite", "achMeal", "achGateway", "achLetterSell", "achAdvancedSettings",
    "achPhoenix", "achAlchemists", "cameraCanPan", "cameraCanZoom", "currentDay", "dayTimer", "lunarPhase",
    "lunarVoidRiftsOpened", "alchemistSpellGiven", "healingSpellGiven", "ancientWaypointSpellGiven",
    "previousQuest", "previousPreviousQuest", "previousPreviousPreviousQuest", "wonderQuestsGiven",
    "cityPrevious", "cityPreviousPrevious", "cityPreviousExploreCount", "cityPreviousEnemyCount",
    "cityPreviousReagentsCount", "ruinsPreviousExploreCount", "exploreFirstUse", "exploreSecondUse",
    "expansionsPerformed", "expansionPreviousExploreCount", "southExpansionsPerformed",
    "northExpansionsPerformed", "statsSpellPurchases", "statsCardsCreated", "statsStardropsEarned",
    "statsFamiliarsSummoned", "statsEnemiesDefeated", "statsStandardVillagesCreated", "sunAltars", "moonAltars",
    "voidKingDayCount", "warningPing", "spawnAncientQuest", "previousAncientQuest", "timePlayedSeconds",
    "timePlayedMilliseconds", "timePlayedMinutes", "timePlayedHours", "timePlayedString", "wonderBanishment",
    "riteOfCourageActive", "riteOfFateActive", "riteOfAbundanceActive", "advancementSpellCount",
    "advancementBuildingCount", "advancementStorageCount", "advancementReviveCount", "spellbookToggleCurrent",
    "traderDayCount"};

// The game-state record's keys after `known_blueprints`, each the global of the same name.
const saves::Names k_state_after_blueprints = {
    "faerieCityNamesUsed", "firstEnemy", "ancientWaypointActivated", "voidHeraldDefeated", "voidBG",
    "voidHeraldMusic", "voidKingMusic", "voidKingDefeated", "faerieGrovesFound", "crisisWarlordWarningGiven",
    "crisisWarlordWarningDays", "crisisWarlordCounter", "crisisInfectionWarningGiven", "storyMessageStep",
    "fatedJudgeQuestPrevious", "tutorialPauseTimer", "tutorialTextStep", "tutorialExploreStep",
    "FlameCakeRecipeGiven", "FriendlySoupRecipeGiven", "ArchivistsPastaRecipeGiven", "DiamondPieRecipeGiven",
    "HoneyedTreatRecipeGiven", "SpeedyRoastRecipeGiven", "ArmoredSmoothieRecipeGiven",
    "ExplosiveBerrySaladRecipeGiven", "chaosGatewayCost", "chaosIronCount", "chaosLuckySkullCount",
    "phoenixHappinessTimer", "voidPhoenixDefeated", "phoenixTamerWonderCount", "phoenixTamerWonderDaysCount"};

// The card record's keys after `key`, each the card's variable of the same name, in key order
// (`savedCardBelowKey` last).
const saves::Names k_card_fields = {
    "currentHP", "attackBonus", "armor", "previousX", "previousY", "cardPackCards", "cardPackCardsStart",
    "useCount", "exploreCrystalDepositGiven", "villageSlots", "villageSlotsMax", "villageCollapsed", "collapsed",
    "templeActiveTimer", "templeCooldownTimer", "templeCooldownTimerStart", "productionToggled",
    "radiantBeaconSlotsGranted", "advancementStorageGrantedCount", "customCardName", "friendship",
    "citySpawnEnemy", "collidingWithWall", "frozen", "weakened", "marked", "hasteTimer", "hasteTimerStart", "locked",
    "tradeSlotKey", "tradeSlotAmount", "tradeSlotValueMultiplier", "tradeSlotValue", "faerieWarlordChampionSpawned",
    "voidKingSpawnEnemies", "recipeOutputKey", "recipeOutputType", "timer", "timerStart", "corpseKey",
    "questTimer", "questTimerStart", "storageChestContains", "storageChestContainsCount",
    "storageChestContainsCountMax", "magnetized", "happiness", "savedCardBelowKey"};

Value object_name(const Frame& f) { return object_get_name(f[object_index]); }

// Where a card is saved: its own place and depth, the place its stack gives it when it is
// stacked on a card that exists, or its building slot's place, as the load will set the slot,
// when it lies in one. A card lying on no card is saved where the load's restore leaves it, and
// a stack where the restore leaves its base (see loose_place).
struct Place {
    Value x, y, depth;
};
Place saved_place(Frame& f);

// How far below its village card an outline hangs (it goes there in its own step).
constexpr double k_outline_below_village = 80;
// The villages whose own places are being worked out for their slots, innermost last. A village
// lying on a building in one of its own slots asks for its own place again through that slot;
// the question is not sent round a second time.
std::vector<Value> g_placing_villages;

bool placing(const Value& village)
{
    return std::find(g_placing_villages.begin(), g_placing_villages.end(), village) != g_placing_villages.end();
}

// Where a building slot stands once the board is loaded: beside its outline as now, with the
// outline hung below its village's saved place. In a frame in which the village moved after its
// outline's step (a stack still settling, a village pushed by another's outline), the slot stands
// where the village was a moment ago; a building saved there would be seated on the loaded slot,
// a little off the saved place.
//
// A village's own saved place may hang on another village's slot in turn: a village laid on a
// stack whose bottom card sits in another village's slot is saved on that stack, at that slot's
// place in the load. Each village of such a chain is asked for its saved place, not only the
// first: the player bot's Phoenix Tamer lay on a herbalist's silversage in a Forest Village's
// slot, the Forest Village was pushed three units in the save's frame after its outline's step,
// and the chest in the tamer's slot was saved by the forest slot's place of a moment ago, three
// units off the slot the load gave the tamer, and came back loose.
void loaded_slot_place(Frame& f, const Value& slot, Value* sx, Value* sy)
{
    *sx = slot[v_x];
    *sy = slot[v_y];
    const Value outline = slot[origin], village = slot[originVillage];
    if (!instance_exists(outline).truthy() || !instance_exists(village).truthy() || placing(village)) return;
    Place at;
    g_placing_villages.push_back(village);
    // Taken off again however the question ends (a script error raised in it included).
    struct Done {
        ~Done() { g_placing_villages.pop_back(); }
    } done;
    With(village, [&] { at = saved_place(f); });
    *sx = *sx + (at.x - outline[v_x]);
    *sy = *sy + (at.y + k_outline_below_village - outline[v_y]);
}

// The card at the bottom of the chain of cards below c (each card the one its card below names),
// if that card lies on the board or is carried; -1 otherwise. The walk stops on a chain that
// never ends. *links is the number of cards walked down to it.
Value bottom_below(const Value& c, int* links)
{
    Value at = c;
    *links = 0;
    for (int guard = 0; guard < 256; ++guard) {
        const Value next = at[cardBelow];
        if (!instance_exists(next).truthy()) break;
        at = next;
        ++*links;
    }
    if (at == c) return -1;
    if (at[v_state] == "placed" || at[v_state] == "grabbed") return at;
    return -1;
}

// Where a card lying on no card and in no slot is saved: where the load's restore leaves it. A
// card pushed onto a wall by another card after its own push-back of the frame lies there at the
// frame's end, and a pause opened in that frame holds it there: the player bot's pile of 24
// stardrops, pushed to and fro among the buildings it lay over, was saved with its base half in
// the top wall. The restore put the base back onto the board, 189 to the right and 65 down, and
// the whole stack went with it, so the board loaded was not the board saved. Saved where the
// restore puts it, the card lies on the board when loaded and the restore leaves it there. A
// card in a slot is saved on the slot's place and left as it was.
//
// The board's edges are found once for the save (see card_step::BoardEdges). Where there is no
// playable space (in any room but the board's), every card is saved by its own place.
const card_step::BoardEdges* g_edges = nullptr;

void loose_place(Frame& f, const Value& card, Value* px, Value* py)
{
    if (g_edges == nullptr || g_edges->playable.empty() || card[v_state] == "stacked") return;
    const Value slot = card[buildingSlotID];
    if (slot != -1 && instance_exists(slot).truthy()) return;
    With(card, [&] { card_step::place_after_restore(f, *g_edges, px, py); });
}

Place saved_place(Frame& f)
{
    Place p{f[v_x], f[v_y], f[v_depth]};
    const Value below = f[cardBelow];
    if (f[v_state] == "stacked" && instance_exists(below).truthy()) {
        // The stack's base: the card its chain of cards below ends on, when that card lies on the
        // board or is carried; else the last card sharing its top lying on the board or carried,
        // else the highest one of those (the first of equal depths), else the card itself.
        Value base = -1, highest_depth = -999, highest = -1;
        const Value top = f[cardTop];
        With(Value(object::oCard), [&] {
            if (f[cardTop] != top) return;
            if (f[v_state] == "placed" || f[v_state] == "grabbed") base = f[id];
            if (f[v_depth] > highest_depth) {
                highest_depth = f[v_depth];
                highest = f[id];
            }
        });
        // The chain of cards below is what a stacked card follows in play, and what the load
        // links it to again; the top its stack's cards name can disagree with it. Cards lying on
        // one stack that still named the top of another (the player bot's board held four
        // stardrops on a stack on a familiar that named the top of a stack beside a storage
        // chest) shared that top with the other stack's base and were written by it: in the other
        // stack, at depths its own cards had already, so that the load found two cards of each
        // depth there and could link only one of each. A card sharing its top with no card on the
        // board is saved by its chain too: saved by its own place, a card resting a hair off its
        // place (the follow closes no gap under a whole unit) came back to it within the load.
        int links = 0;
        const Value chain = bottom_below(f[id], &links);
        if (chain != -1) base = chain;
        if (base == -1) base = highest;
        if (base == -1) base = f[id];
        // A card stands one depth level in front of its card below, down to the base, and the
        // load links it again only to a card one level behind it. A card whose card below has just
        // changed (the card between used up in that frame, by a recipe or the witch's heal) takes
        // its new depth and place in its next step; saved before it, at its old depth and place,
        // it came back loose. It is saved at the depth and place its chain gives it.
        Value d = chain != -1 ? base[v_depth] - links : f[v_depth];
        if (base[v_state] == "grabbed") d += 100;
        p.depth = d;
        if (base[v_depth] == -1) d += 1;
        if (d < 0) d = -d;
        Value bx = base[v_x], by = base[v_y];
        const Value slot = base[buildingSlotID];
        if (slot != -1 && instance_exists(slot).truthy()) loaded_slot_place(f, slot, &bx, &by);
        else if (base != f[id]) loose_place(f, base, &bx, &by);
        p.x = bx;
        Value offset = f[cardStackYStart];
        if (f[collapsed].get().truthy()) offset -= f[cardStackYCollapsed];
        p.y = by + offset * d;
    }
    const Value slot = f[buildingSlotID];
    if (f[v_state] == "placed" && slot != -1 && instance_exists(slot).truthy()) loaded_slot_place(f, slot, &p.x, &p.y);
    else loose_place(f, f[id], &p.x, &p.y);
    return p;
}

// Whether a village slot other than the card's own takes a place within reach of (px, py) in
// the load: two villages pushing apart pass through places where a slot of one lies on a slot
// of the other, and two locked villages may stay so. The load seats a card in the nearest slot
// it lies on, and of two on one place that is whichever it meets first, so such a card's record
// names its own slot (its number and its village's key) for the load.
bool slot_place_shared(Frame& f, const Value& own, const Value& px, const Value& py)
{
    bool shared = false;
    With(Value(object::oVillageSlot), [&]() -> bool {
        if (f[id] == own) return true;
        Value sx, sy;
        loaded_slot_place(f, f[id], &sx, &sy);
        if (!card_step::within_slot_reach(sx.real(), sy.real(), px.real(), py.real())) return true;
        shared = true;
        return false;
    });
    return shared;
}

// Whether another placed card lies within reach of (px, py), the place a slotted card is saved
// on. What a building makes starts out on the building's own place before it leaps off, and a
// building can make a building: saved in that moment, the two lie on the slot's place at the same
// distance, and the load seated whichever it met first (the player bot's seed 20, day 29: a Chaos
// Gateway's slot card gave its slot to the Cult of Chaos it had just made). Such a card's record
// names its own slot for the load as well. The card's place in play is asked beside its saved
// one, which the slot's village may have moved.
bool slot_place_taken_by_another(Frame& f, const Value& px, const Value& py)
{
    const Value me = f[id];
    const double mx = Value(f[v_x]).real(), my = Value(f[v_y]).real();
    bool taken = false;
    With(Value(object::oCard), [&]() -> bool {
        if (f[id] == me || f[v_state] != "placed") return true;
        const double ox = Value(f[v_x]).real(), oy = Value(f[v_y]).real();
        if (!card_step::within_slot_reach(ox, oy, px.real(), py.real()) && !card_step::within_slot_reach(ox, oy, mx, my))
            return true;
        taken = true;
        return false;
    });
    return taken;
}

// A record as a new struct with its keys set in order.
Value record() { return Struct({}); }

// Writes the records as the JSON text plus one 0 byte to path, after copying the file there to
// its backup name.
void write_file(const Value& records, const Value& path)
{
    const Value text = json_stringify(records);
    const Value size = string_byte_length(text) + Value(1);
    const Value buffer = buffer_create(size, buffer_fixed, 1);
    buffer_write(buffer, buffer_string, text);
    const Value backup = game::save_backup_name(path.text());
    if (file_exists(path).truthy()) {
        if (game::save_file_parses(path)) file_copy(path, backup);
        else show_debug_message("save_game: " + path.text() + " is damaged; " + backup.text() + " is kept as it is");
    }
    if (!buffer_save(buffer, path).truthy()) show_debug_message("save_game: " + path.text() + " could not be written");
    buffer_delete(buffer);
}

} // namespace

// save_state_record(roomName): the game-state record of the game manager that is self.
KNL_SCRIPT(save_state_record)
{
    Value r = record();
    r[obj] = object_name(f);
    r[currentSave] = global[currentSave];
    r[roomID] = f.arg(0);
    for (const auto& v : k_state_before_blueprints) r[*v] = global[*v];
    r[known_blueprints] = ds_list_write(f[known_blueprints]);
    for (const auto& v : k_state_after_blueprints) r[*v] = global[*v];
    return f.ret(r);
}

// save_camera_record(): the board camera that is self, with view 0's left and top edge.
KNL_SCRIPT(save_camera_record)
{
    Value r = record();
    const Value camera = view_get_camera(0);
    r[obj] = object_name(f);
    r[v__x] = camera_get_view_x(camera);
    r[v__y] = camera_get_view_y(camera);
    r[camDistTarget] = f[camDistTarget];
    return f.ret(r);
}

// save_credit_record(): the purchase button that is self.
KNL_SCRIPT(save_credit_record)
{
    Value r = record();
    r[obj] = object_name(f);
    r[v_text] = f[v_text];
    r[costExploreCredit] = f[costExploreCredit];
    r[costBlueprintsCredit] = f[costBlueprintsCredit];
    return f.ret(r);
}

// save_card_record(x, y, depth): the card that is self, saved at the place given.
KNL_SCRIPT(save_card_record)
{
    Value r = record();
    r[obj] = object_name(f);
    r[v_x] = f.arg(0);
    r[v_y] = f.arg(1);
    r[v_state] = f[v_state];
    r[card_scale] = f[card_scale];
    r[v_depth] = f.arg(2);
    r[v_key] = f[v_key];
    for (const auto& v : k_card_fields) r[*v] = f[*v];
    return f.ret(r);
}

// save_global_record(): the two known-card lists as list texts.
KNL_SCRIPT(save_global_record)
{
    Value r = record();
    r[known_cards] = ds_list_write(global[known_cards]);
    r[known_cards_seen] = ds_list_write(global[known_cards_seen]);
    return f.ret(r);
}

// save_game(): refuses while play is paused without the pause menu open (the menu's own "quit"
// saves while paused); otherwise writes the slot file named by `currentSave`, then
// "global.save". Every card's `savedCardBelowKey` is set on the way.
KNL_SCRIPT(save_game)
{
    if (global[playerPaused].get().truthy() && !instance_exists(object::oPause).truthy()) return f.ret();

    Value records = Array({});
    const Value room_name = room_get_name(f[room]);
    With(Value(object::oGame), [&] { array_push(records, save_state_record(room_name)); });
    With(Value(object::oCamera), [&] { array_push(records, save_camera_record()); });
    With(Value(object::oButtons), [&] { array_push(records, save_credit_record()); });
    const card_step::BoardEdges edges = card_step::board_edges(f);
    g_edges = &edges;
    // Let go however the save ends (a script error raised in it included).
    struct Done {
        ~Done() { g_edges = nullptr; }
    } done;
    With(Value(object::oCard), [&] {
        f[savedCardBelowKey] = -1;
        const Value below = f[cardBelow];
        if (instance_exists(below).truthy()) f[savedCardBelowKey] = below[v_key];
        const Place p = saved_place(f);
        Value r = save_card_record(p.x, p.y, p.depth);
        const Value slot = f[buildingSlotID];
        if (f[v_state] == "placed" && slot != -1 && instance_exists(slot).truthy() &&
            instance_exists(slot[originVillage]).truthy() &&
            (slot_place_shared(f, slot, p.x, p.y) || slot_place_taken_by_another(f, p.x, p.y))) {
            r[savedSlot] = slot[slot_number];
            r[savedSlotVillageKey] = Value(slot[originVillage])[v_key];
        }
        array_push(records, r);
    });
    write_file(records, global[currentSave]);

    Value progress = Array({});
    array_push(progress, save_global_record());
    write_file(progress, "global.save");
    return f.ret();
}

KNL_GLOBAL_SCRIPT(save_game) { global[v_save_game] = Bind(save_game.method(), f.self()); }
