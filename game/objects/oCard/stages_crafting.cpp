// oCard, Step: crafting. The gate lets only a placed or carried card craft, and only while play
// is not paused; such a card matches its stack against the recipes and, with a recipe, counts
// its timer down by the day's speed. When the time is up the recipe completes in the same frame:
// the first output case that fits runs (most make the output card), and then either the stack's
// source card spends one of its uses and the stack crafts again, or the completion of the
// recipe's kind follows, which uses the ingredients up and closes the recipe.
#include <iterator>

#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_cells.h"
#include "game/objects/oCard/card_step.h"
#include "game/objects/oCard/crafting.h"
#include "game/scripts/cards/card_table.h"
#include "knl_assets.h"

using namespace knl;
using crafting::Completion;

namespace {

Var x{"x"}, y{"y"}, key{"key"}, type{"type"}, state{"state"};
Var recipeOutputKey{"recipeOutputKey"}, recipeOutputType{"recipeOutputType"}, recipeWitchID{"recipeWitchID"};
Var recipeSourceCardID{"recipeSourceCardID"}, manualRecipeCheck{"manualRecipeCheck"}, corpseKey{"corpseKey"};
Var timer{"timer"}, timerPaused{"timerPaused"}, productionToggled{"productionToggled"}, useCount{"useCount"};
Var buildingSlotID{"buildingSlotID"}, frozen{"frozen"}, villageCelestialLinkID{"villageCelestialLinkID"};
// Of other objects.
Var originVillage{"originVillage"}, slottedBuildingID{"slottedBuildingID"}, familiarsCount{"familiarsCount"};
// Globals, read live.
Var playerPaused{"playerPaused"}, daySpeed{"daySpeed"}, tutorialPauseTimer{"tutorialPauseTimer"};
Var summonFamiliarPortals{"summonFamiliarPortals"}, familiarCap{"familiarCap"};
Var tutorialFirstFamiliarCap{"tutorialFirstFamiliarCap"}, tutorialTextStep{"tutorialTextStep"};
Var currentWitch{"currentWitch"}, celestialLinks{"celestialLinks"}, ancientEmpireID{"ancientEmpireID"};

Fn crafting_reset{"crafting_reset"};
Fn find_recipe_for_stack{"find_recipe_for_stack"};
Fn text_box_tutorial{"text_box_tutorial"};
Fn card_type_get{"card_type_get"};
Fn phoenix_building_check{"phoenix_building_check"};
Fn restack_list{"restack_list"};
Fn create_card{"create_card"};
Fn clamp{"clamp"};
Fn string{"string"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn show_debug_message{"show_debug_message"};
Fn sparkle_effect{"sparkle_effect"};

namespace object = knl_asset::object;
const Value k_slot = object::oVillageSlot;

// The countdown never holds more than 999 x 999 frames.
constexpr double k_timer_cap = 998001;

using card_step::exists;
using card_step::own;
using card_step::own_flag;
using card_step::in_keys;
using card_step::truthy;
using crafting::slot_village;

bool output_is(Frame& f, const char* k) { return EqualsText(f[recipeOutputKey], k); }
bool kind_is(Frame& f, const char* t) { return EqualsText(f[recipeOutputType], t); }
bool key_is(Frame& f, const char* k) { return EqualsText(f[key], k); }
bool chaos() { return global[currentWitch] == "chaos"; }

// ---- the countdown ----

// The familiar cap holds a summoning portal while the familiars fill it; the first hold explains
// itself once.
void familiar_cap(Frame& f)
{
    if (!card_step::key_in(f, summonFamiliarPortals)) return;
    const Value familiars = Value(object::oHUD)[familiarsCount];
    if (familiars >= global[familiarCap]) {
        f[timerPaused] = true;
        if (!truthy(global[tutorialFirstFamiliarCap])) {
            global[tutorialTextStep] = "familiar cap";
            text_box_tutorial();
            global[tutorialFirstFamiliarCap] = true;
        }
    } else {
        f[timerPaused] = false;
    }
}

// Whether the timer runs this frame: not held, production on, and the village of the card's slot
// (if any) not frozen.
bool counting(Frame& f)
{
    if (truthy(f[timerPaused]) || !truthy(f[productionToggled])) return false;
    const Value slot = f[buildingSlotID];
    if (slot == -1) return true;
    const Value village = slot_village(slot);
    return village == -1 || !Value(village[frozen]).truthy();
}

// ---- the completion ----

// The extra copy of a resource that the celestial links or a friendly soup earn a building in a
// village. A building outside any slot has no village to ask and earns none.
int extra_outputs(Frame& f)
{
    if (!card_step::text_is(f, type, "Building") || !kind_is(f, "building")) return 0;
    const Value village = slot_village(f[buildingSlotID]);
    if (village == -1) return 0;
    const Value output_type = card_type_get(f[recipeOutputKey]);
    int extra = 0;
    if (global[currentWitch] == "celestial" && global[celestialLinks] > 1 && output_type == "Resource" &&
        village[villageCelestialLinkID] != -1)
        extra += 1;
    if (global[currentWitch] == "chef" && (output_type == "Resource" || output_is(f, "all_ingredients"))) {
        int soups = 0;
        With(k_slot, [&] {
            if (f[originVillage] != village) return;
            const Value held = f[slottedBuildingID];
            if (exists(held) && held[key] == "cFriendlySoup") ++soups;
        });
        if (soups >= 1) extra += 1;
    }
    return extra;
}

// Case 20, the standard output: the output card and its extra copies. A key that names neither
// a card of the table nor a card list of the game manager (a revival without a corpse leaves
// "revival") would make a card that copies whatever record was read last: nothing is made then,
// and the log says so.
void standard_output(Frame& f, Completion& c)
{
    const Value made = f[recipeOutputKey];
    if (cards::card_record_of(made).is_undefined() &&
        !variable_instance_exists(object::oGame, string(made)).truthy()) {
        show_debug_message(Value("oCard: the recipe output \"") + made +
                           "\" names no card and no card list; nothing is made");
        return;
    }
    crafting::make(f, made, Value());
    for (int i = 0; i < c.extra; ++i) crafting::make(f, made, Value());
}

// Output cases that do not run on their own: no output card, only the completion step follows.
void no_output(Frame&, Completion&) {}

// The output cases in their order; the first that holds runs and no later one.
struct OutputCase {
    bool (*holds)(Frame&);
    void (*run)(Frame&, Completion&);
};
const OutputCase k_output_cases[] = {
    /* 1 */ {[](Frame& f) { return output_is(f, "cHealBlueprint") || output_is(f, "cHoneyedTreat heal") ||
                                   output_is(f, "cPhoenixTreat heal"); },
             crafting::heal_witch},
    /* 2 */ {[](Frame& f) { return output_is(f, "cFamiliarHealBlueprint") || output_is(f, "cSuperFamiliarHealBlueprint"); },
             crafting::heal_familiars},
    /* 3 */ {[](Frame& f) { return key_is(f, "cHerbalist") && output_is(f, "cSilversage"); }, crafting::herbalist},
    /* 4 */ {[](Frame& f) { return key_is(f, "cTerrainRecycler") && output_is(f, "cReagents"); },
             crafting::terrain_recycler},
    /* 5 */ {[](Frame& f) { return key_is(f, "cVillageUpgrade") && output_is(f, "cVillageUpgrade"); },
             crafting::village_upgrade},
    /* 6 */ {[](Frame& f) { return key_is(f, "cDarkRitual") && output_is(f, "cDarkRitual"); }, crafting::dark_ritual},
    /* 7 */ {[](Frame& f) {
                 if (!kind_is(f, "city")) return false;
                 return output_is(f, "cStardrop") || key_is(f, "cFamiliarMerchant") || key_is(f, "cFlameOfFriendship") ||
                        key_is(f, "cFlameOfTrade") || key_is(f, "cFlameOfWar") ||
                        (key_is(f, "cFamiliarPhoenix") && phoenix_building_check("cTrainingCampPhoenix").truthy());
             },
             crafting::city_trade},
    /* 8 */ {[](Frame& f) { return output_is(f, "void_rift_list"); }, crafting::rift_wave},
    /* 9 */ {[](Frame& f) { return (output_is(f, "cSword") && !kind_is(f, "building")) || output_is(f, "cWitchsSanctumAttack"); },
             crafting::attack_bonus},
    /* 10 */ {[](Frame& f) { return (output_is(f, "cShield") && !kind_is(f, "building")) || output_is(f, "cWitchsSanctumArmor"); },
              crafting::armor_gain},
    /* 11 */ {[](Frame& f) { return output_is(f, "haste"); }, crafting::haste},
    /* 12 */ {[](Frame& f) { return output_is(f, "revival") && f[corpseKey] != -1; }, crafting::revival},
    /* 13 */ {[](Frame& f) { return output_is(f, "burial spell"); }, crafting::burial},
    /* 14 */ {[](Frame& f) { return output_is(f, "cAncientQuest0") && global[ancientEmpireID] != -1; },
              crafting::ancient_friendship},
    /* 15 */ {[](Frame& f) { return output_is(f, "cCouncilQuestGoldenWonder") || output_is(f, "cCouncilQuestGolden"); },
              crafting::golden_spell_choice},
    /* 16 */ {[](Frame& f) { return output_is(f, "faerie bribe"); }, no_output},
    /* 17 */ {[](Frame& f) { return output_is(f, "return orders"); }, no_output},
    /* 18 */ {[](Frame& f) { return output_is(f, "cSummonFamiliarFated") && chaos(); }, crafting::chaos_sword},
    /* 19 */ {[](Frame& f) { return output_is(f, "cFamiliarFaerieChampion") && chaos(); }, crafting::chaos_champion},
    /* 20 */ {[](Frame& f) {
                  return !card_step::text_is(f, type, "Enemy") &&
                         (!output_is(f, "cMoondrop") || key_is(f, "cLighthouseFilled"));
              },
              standard_output},
};
static_assert(std::size(k_output_cases) == 20, "a completion has 20 output cases");

// The completion of the recipe's kind, in one run: the enemy's strike and defeat, the city's
// actions, the ingredients used up, the acting card's aftermath, the close.
void complete_by_kind(Frame& f, Completion& c)
{
    c.recruited = false;
    if (card_step::text_is(f, type, "Enemy")) {
        crafting::enemy_strike(f, c);
        crafting::enemy_defeat(f, c);
    }
    if (kind_is(f, "city")) crafting::city_actions(f, c);
    crafting::consume_ingredients(f);
    crafting::aftermath(f, c);
    crafting::close(f);
}

void complete(Frame& f)
{
    Completion c;
    c.extra = extra_outputs(f);
    for (const OutputCase& output : k_output_cases) {
        if (!output.holds(f)) continue;
        output.run(f, c);
        break;
    }
    // A source with uses left spends one and the whole stack crafts again; otherwise the stack
    // is listed, bottom first, for the completion of the recipe's kind.
    const Value source = f[recipeSourceCardID];
    if (exists(source) && source[useCount] > 0) {
        source[useCount] -= 1;
        f[recipeOutputKey] = -1;
        f[recipeOutputType] = -1;
        f[timer] = -1;
        f[manualRecipeCheck] = true;
        return;
    }
    restack_list();
    complete_by_kind(f, c);
}

} // namespace

namespace crafting {

Value slot_village(const Value& slot)
{
    if (!exists(slot)) return -1;
    const Value village = slot[originVillage];
    return exists(village) ? village : Value(-1);
}

Value acting_card(Frame& f)
{
    const Value acting = f[recipeWitchID];
    return exists(acting) ? acting : Value(-1);
}

void sparkle_on(const Value& card)
{
    With(card, [&] { sparkle_effect(8, 0.8, Value()); });
}

void make(Frame& f, const Value& made, const Value& stacks)
{
    create_card(made, f[x], f[y], true, stacks, Value(), Value(), Value());
}

} // namespace crafting

namespace card_step {

// Stage 24: the production gate and the recipe search.
void crafting_gate(Frame& f, Run& run)
{
    run.crafting = false;
    const bool crafts = card_step::text_is(f, state, "placed") || card_step::text_is(f, state, "grabbed");
    if (!crafts || card_step::global_flag(playerPaused)) {
        if (card_step::text_is(f, state, "stacked") && (own(f, recipeOutputKey) != -1 || own(f, timer) != -1))
            crafting_reset();
        return;
    }
    if (!own_flag(f, timerPaused) && own_flag(f, productionToggled)) find_recipe_for_stack();
    if (own(f, recipeOutputKey) == -1) {
        // Every placed card without a recipe comes here every frame of play, its timer mostly at
        // -1 already: the write is made only where the timer holds something else.
        const RValue* held = card_step::own_cell(f, timer);
        if (held == nullptr || !held->Is(RValueKind::Number) || held->real != -1.0) f[timer] = -1;
        return;
    }
    run.crafting = true;
}

// Stage 25: the countdown, and the completion once the time is up (whatever holds the timer).
void crafting(Frame& f, Run&)
{
    if (f[timer] == -1) return;
    if (f[timer] > 0) {
        familiar_cap(f);
        if (!counting(f)) return;
        if (truthy(global[tutorialPauseTimer]))
            f[timer] -= 1;
        else
            f[timer] = clamp(f[timer] - global[daySpeed], 0, k_timer_cap);
        return;
    }
    complete(f);
}

} // namespace card_step
