// oCard, Step: the rules of a card lying placed on the board that move cards by themselves. Magnet
// flags are reset; a watchtower sends a witch card from its stack onto a lone enemy; an
// autosorter files the resource cards on it into a nexus chest; a familiar alone on the board
// goes to a free source on its own once the Mystic Workflow wonder is built and running; a card
// that cannot be stacked sheds the cards on it. The trade and shop slots close the stage.
#include "engine/script/knl/knl.h"
#include "engine/script/maths.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"
#include "game/scripts/utilities/use_tdmc.h"

using namespace knl;

namespace {

Var id{"id"}, key{"key"}, type{"type"}, state{"state"}, current_time{"current_time"};
Var cardTop{"cardTop"}, cardBelow{"cardBelow"}, cardsInStack{"cardsInStack"}, stackCardIDs{"stackCardIDs"};
Var stackable{"stackable"}, frozen{"frozen"}, color{"color"}, buildingSlotID{"buildingSlotID"};
Var manualRecipeCheck{"manualRecipeCheck"}, recipeOutputKey{"recipeOutputKey"}, recipeOutputType{"recipeOutputType"};
Var recipeWitchID{"recipeWitchID"}, timer{"timer"}, cardsInStackChecked{"cardsInStackChecked"};
Var magnetized{"magnetized"}, mysticWorkflowTimer{"mysticWorkflowTimer"};
Var mysticWorkflowTimerSet{"mysticWorkflowTimerSet"}, productionToggled{"productionToggled"};
Var storedInChest{"storedInChest"}, storageChestContains{"storageChestContains"};
Var storageChestContainsCount{"storageChestContainsCount"};
Var storageChestContainsCountMax{"storageChestContainsCountMax"};
// Of the heads-up display.
Var enemiesCount{"enemiesCount"};
// Globals.
Var enemyIDList{"enemyIDList"}, sourceIDList{"sourceIDList"}, witchCard{"witchCard"};
Var wonderMysticWorkflow3{"wonderMysticWorkflow3"}, attackSpellsList{"attackSpellsList"};

Fn restack_list{"restack_list"};
Fn restack{"restack"};
Fn burst_effect{"burst_effect"};
Fn wonder_owned_check{"wonder_owned_check"};
Fn sound_limiter{"sound_limiter"};
Fn instance_destroy{"instance_destroy"};
Fn ds_exists{"ds_exists"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_delete{"ds_list_delete"};
Fn choose{"choose"};

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;
const Value k_card = object::oCard;

using card_step::exists;
using card_step::in_keys;
using card_step::length;
using card_step::truthy;
using card_step::unlist;

bool alone(const Value& card) { return card[cardTop] == card; }

// The sources a Mystic Workflow familiar goes to by itself.
bool workflow_source(const Value& k)
{
    for (const char* s : {"cCrystalDeposit", "cExplore", "cExplore1", "cExplore2", "cExplore3", "cGemDeposit",
                          "cAbandonedLibrary"})
        if (EqualsText(k, s)) return true;
    return false;
}

// The card (self) forgets its recipe: it searches again, and a craft that ran stops.
void recipe_forgotten(Frame& f)
{
    f[manualRecipeCheck] = true;
    f[recipeOutputKey] = -1;
    f[recipeOutputType] = -1;
    f[recipeWitchID] = -1;
    f[timer] = -1;
}

// Closes the gap a card left in the stack of `holder` (its bottom card, or the card itself when it
// lay alone): the rest is linked again on the holder, which searches its recipe anew.
void unlink(Frame& f, const Value& holder, const Value& card)
{
    unlist(holder[stackCardIDs], card);
    With(holder, [&] {
        restack();
        recipe_forgotten(f);
        f[cardsInStackChecked] = false;
    });
}

// The witch card `witch` leaves the stack of `holder` and lands on top of `target`'s stack; the
// stacked-card stage carries it there in the frames that follow.
void hop(Frame& f, const Value& witch, const Value& holder, const Value& target)
{
    sound_limiter(sound::sndHop);
    With(holder, [&] { restack_list(); });
    With(witch, [&] {
        burst_effect(8, object::oSmoke, 0.5, Value());
        f[cardBelow] = target;
        f[state] = "stacked";
        f[buildingSlotID] = target[buildingSlotID];
        f[cardTop] = f[id];
        const Value below = f[cardBelow], top = f[cardTop];
        With(k_card, [&] {
            if (f[cardTop] == below) f[cardTop] = top;
        });
    });
    unlink(f, holder, witch);
}

// The first enemy of the list lying alone and free to be struck, or -1.
Value watchtower_target()
{
    const Value enemies = global[enemyIDList];
    for (Value i = 0; i < ds_list_size(enemies); ++i) {
        const Value enemy = ds_list_find_value(enemies, i);
        if (!exists(enemy)) continue;
        if (enemy[state] == "placed" && alone(enemy) && truthy(enemy[stackable]) && !truthy(enemy[frozen]) &&
            (enemy[key] != "cAncientSentinel" || enemy[color] != c_white))
            return enemy;
    }
    return Value(-1);
}

void watchtower(Frame& f, const Value& interval)
{
    if (!(card_step::text_is(f, key, "cWatchtower") || card_step::text_is(f, key, "cChaosWatchtower")) ||
        f[cardTop] == f[id])
        return;
    if (f[current_time] % interval != 0) return;
    const Value hud = object::oHUD;
    if (!exists(hud) || !(hud[enemiesCount] > 0)) return;
    const Value target = watchtower_target();
    if (target == -1) return;
    const bool chaos = card_step::text_is(f, key, "cChaosWatchtower");
    const Value stack = f[cardsInStack];
    const int n = length(stack);
    for (int i = 0; i < n; ++i) {
        const Value card = stack.at(i);
        if (!exists(card) || card[type] != "Witch") continue;
        if (chaos && card != global[witchCard]) continue;
        hop(f, card, f[id], target);
        return;
    }
}

// Stores the resource cards on an autosorter in a nexus chest that takes their key.
void autosorter(Frame& f)
{
    if (!card_step::text_is(f, key, "cAutosorter") || f[cardTop] == f[id]) return;
    const Value sorter = f[id];
    const Value stack = f[cardsInStack];
    const int n = length(stack);
    Value sort_key = -1;
    for (int i = 0; i < n; ++i) {
        const Value card = stack.at(i);
        if (!exists(card)) continue;
        if (card[type] == "Resource" && card != sorter && card[key] != "cCorpse") {
            sort_key = card[key];
            break;
        }
    }
    if (sort_key == -1) return;

    // A chest that holds the key already wins over an empty one; of the empty ones, the last.
    Value chest = -1, empty = -1;
    With(k_card, [&]() -> bool {
        if (!card_step::text_is(f, key, "cNexusChest")) return true;
        const Value holds = f[storageChestContains];
        if (!(holds == "" || (holds == sort_key && f[storageChestContainsCount] < f[storageChestContainsCountMax])))
            return true;
        if (f[storageChestContainsCount] != 0) {
            chest = f[id];
            return false;
        }
        empty = f[id];
        return true;
    });
    if (chest == -1) chest = empty;
    if (chest == -1) return;

    for (int i = 0; i < n; ++i) {
        const Value card = stack.at(i);
        if (!exists(card) || card[key] != sort_key) continue;
        With(sorter, [&] { restack_list(); });
        With(card, [&] {
            chest[storageChestContains] = f[key];
            chest[storageChestContainsCount] += 1;
            f[storedInChest] = true;
            instance_destroy();
            card_step::play_pitched(sound::sndCardClick);
        });
        With(chest, [&] { burst_effect(8, object::oSmoke, 0.5, Value()); });
        unlink(f, sorter, card);
        if (chest[storageChestContainsCount] == chest[storageChestContainsCountMax]) break;
    }
}

// A familiar alone on the board walks to the last free source of the list, after its countdown.
void mystic_workflow(Frame& f)
{
    if (!card_step::text_is(f, type, "Witch") || f[id] == global[witchCard] || card_step::key_in(f, attackSpellsList))
        return;
    if (f[cardTop] != f[id] || f[buildingSlotID] != -1) return;
    const Value sources = global[sourceIDList];
    if (!(ds_list_size(sources) > 0)) return;
    if (!wonder_owned_check("cMysticWorkflow3").truthy()) return;
    const Value wonder = global[wonderMysticWorkflow3];
    if (!exists(wonder) || !truthy(wonder[productionToggled])) return;
    if (card_step::text_is(f, key, "cFatedJudge")) return;
    const bool scout = card_step::text_is(f, key, "cFamiliarScout");
    if (!scout && f[current_time] % 2 != 0) return;

    Value target = -1;
    for (Value i = 0; i < ds_list_size(sources); ++i) {
        const Value source = ds_list_find_value(sources, i);
        if (!exists(source)) continue;
        if (workflow_source(source[key]) && alone(source) && truthy(source[stackable]) && source[state] == "placed")
            target = source;
    }
    if (target == -1) {
        f[mysticWorkflowTimer] = f[mysticWorkflowTimerSet];
        return;
    }
    if (scout) f[mysticWorkflowTimer] = 0;
    if (f[mysticWorkflowTimer] > 0) {
        f[mysticWorkflowTimer] -= 1;
        return;
    }
    hop(f, f[id], f[id], target);
}

// A card (self) that can no longer be stacked on: the card lying straight on it jumps off,
// carrying the cards above it.
void shed(Frame& f)
{
    if (truthy(f[stackable]) || f[cardTop] == f[id]) return;
    restack_list();
    const Value me = f[id];
    const auto shed_one = [&] {
        if (f[cardBelow] == me) {
            f[state] = "jump";
            f[cardBelow] = noone.number;
            f[buildingSlotID] = -1;
        }
        unlist(me[stackCardIDs], f[id]);
        recipe_forgotten(f);
    };
    const Value stack = f[cardsInStack];
    const int n = length(stack);
    if (n > 0 && exists(stack.at(0))) {
        for (int i = 0; i < n; ++i) {
            const Value card = stack.at(i);
            if (!exists(card) || card == me) continue;
            With(card, shed_one);
        }
    } else {
        const Value top = f[cardTop];
        With(k_card, [&] {
            if (f[id] != me && f[cardTop] == top) shed_one();
        });
    }
    restack();
    recipe_forgotten(f);
}

} // namespace

namespace card_step {

void unlist(const Value& list, const Value& card)
{
    if (!ds_exists(list, ds_type_list).truthy()) return;
    const Value at = ds_list_find_index(list, card);
    if (at != -1) ds_list_delete(list, at);
}

// Stage 15 (the guard holds the placed state), its rules in their order.
void placed_rules(Frame& f, Run& run)
{
    if (!card_step::text_is(f, key, "cMagnet")) f[magnetized] = false;
    // Every placed card draws the interval, watchtower or not, so the draws stay in step. While
    // choose runs the engine's own built-in, its draw is made directly: the same index drawn
    // the same way, without the call.
    static const BuiltinFn choose_own = game::maths_builtin_function("choose");
    const Value interval =
        game::runs_own_builtin(choose, choose_own) ? Value(double(Math_ChooseIndex(5) + 1)) : choose(1, 2, 3, 4, 5);
    watchtower(f, interval);
    autosorter(f);
    mystic_workflow(f);
    shed(f);
    trade_slot(f, run);
}

} // namespace card_step
