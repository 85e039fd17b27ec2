// oCard, Step: cards that rest on something. A stacked card follows the card below it and shares
// its stack's depth order, height, magnetism, member list, lock and collapsed look; a card in a
// village slot glides onto the slot, registers a celestial link with its village and, as a nexus
// chest, feeds idle producers; a leaping card flies its jump curve and lands on its target's
// stack, in its target chest, beside a full target with its fellow leapers, or on the board.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_cells.h"
#include "game/objects/oCard/card_step.h"
#include "game/scripts/utilities/use_tdmc.h"
#include "knl_assets.h"

using namespace knl;

namespace {

// x and y through the slots that know their names at compile time: a read on the card is the
// field itself.
XVar x;
YVar y;
Var id{"id"}, z{"z"}, depth{"depth"}, current_time{"current_time"};
Var key{"key"}, type{"type"}, state{"state"}, move{"move"};
Var cardBelow{"cardBelow"}, cardTop{"cardTop"}, cardsInStack{"cardsInStack"}, buildingSlotID{"buildingSlotID"};
Var cardStackY{"cardStackY"}, cardStackYKing{"cardStackYKing"}, cardStackYCollapsed{"cardStackYCollapsed"};
Var stackGrabbed{"stackGrabbed"}, collapsed{"collapsed"}, magnetized{"magnetized"}, locked{"locked"};
Var maxStackSize{"maxStackSize"}, stackCardIDs{"stackCardIDs"}, jumpCurve{"jumpCurve"}, jumpPercent{"jumpPercent"};
Var jumpSpd{"jumpSpd"}, jumpDirection{"jumpDirection"}, jumpDepthSet{"jumpDepthSet"}, jumpStacked{"jumpStacked"};
Var jumpPosition{"jumpPosition"}, storageChestContains{"storageChestContains"};
Var storageChestContainsCount{"storageChestContainsCount"}, timer{"timer"}, productionToggled{"productionToggled"};
Var villageCelestialLinkID{"villageCelestialLinkID"}, villageCollapsed{"villageCollapsed"};
// Of other objects.
Var originVillage{"originVillage"}, celestial_link_id_list{"celestial_link_id_list"};
// Globals.
Var voidKingCards{"voidKingCards"}, chestCards{"chestCards"}, specialChestCards{"specialChestCards"};
Var buildingIDList{"buildingIDList"}, blueprintIDList{"blueprintIDList"}, questIDList{"questIDList"};
Var nonProductionBuildings{"nonProductionBuildings"};

Fn lengthdir_x{"lengthdir_x"};
Fn lengthdir_y{"lengthdir_y"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_add{"ds_list_add"};
Fn animcurve_channel_evaluate{"animcurve_channel_evaluate"};
Fn approach{"approach"};
Fn nexus_automation{"nexus_automation"};
Fn autocaster_check{"autocaster_check"};
Fn fated_delegate_check{"fated_delegate_check"};
Fn card_placement_conditions_storage_chest_other{"card_placement_conditions_storage_chest_other"};
Fn put_in_chest{"put_in_chest"};
Fn restack_list{"restack_list"};
Fn restack{"restack"};
Fn create_card{"create_card"};
Fn burst_effect{"burst_effect"};

namespace builtin {
Fn floor{"floor"};
Fn random{"random"};
}

namespace object = knl_asset::object;
const Value k_card = object::oCard;
const Value k_game = object::oGame;
const Value k_starbit = object::oStarbit;

// A resting card closes this part of the gap to its place each frame: slowly while carried (or
// in a slot or on a void king, where the movement controller moves it), almost at once otherwise.
constexpr double k_follow_dead_zone = 0.1;
constexpr double k_follow_carried = 0.6;
constexpr double k_follow_resting = 0.99;
// The jump: drawn over everything when it starts, sinking back by this much a frame, along the
// curve in this many frames, moving over the ground at this part of its speed.
constexpr double k_jump_depth = -100;
constexpr double k_jump_depth_ease = 2.5;
constexpr double k_jump_frames = 30;
constexpr double k_jump_ground_speed = 0.2;
constexpr int k_void_boss_shieldlings = 2;
constexpr int k_landing_stars = 6;
constexpr double k_landing_star_scale = 0.95;
// The nexus chest acts only in frames whose millisecond clock is a multiple of this.
constexpr double k_nexus_cadence = 3;

using card_step::exists;
using card_step::own;
using card_step::own_flag;
using card_step::truthy;
using card_step::in_keys;
using card_step::play_pitched;
using card_step::length;

// ---- the nexus chest ----

using Qualifies = bool (*)(const Value& card);

// Feeds every card of a list that qualifies, the list read afresh at each position, so the chest
// goes on while its count shrinks.
void feed(Frame& f, const Var& list_var, Qualifies qualifies)
{
    const Value list = global[list_var];
    for (int i = 0; Value(i) < ds_list_size(list); ++i) {
        const Value card = ds_list_find_value(list, i);
        if (!exists(card) || !qualifies(card)) continue;
        With(card, [&] { nexus_automation(f[id]); });
    }
}

bool idle_in_slot(const Value& card)
{
    return card[timer] == -1 && card[buildingSlotID] != -1 && card[productionToggled].get().truthy() &&
           card[state] == "placed";
}

void nexus_chest(Frame& f)
{
    feed(f, buildingIDList,
         [](const Value& c) { return idle_in_slot(c) && !in_keys(nonProductionBuildings, c[key]); });
    feed(f, blueprintIDList, [](const Value& c) { return idle_in_slot(c) && autocaster_check(c).truthy(); });
    feed(f, questIDList, [](const Value& c) { return idle_in_slot(c) && fated_delegate_check(c).truthy(); });
}

// ---- landing ----

// The card starts a stack of its own with the fellow leapers aimed at the same target, up to
// the stack's size.
void own_stack(Frame& f, const Value& target)
{
    f[state] = "placed";
    f[cardBelow] = noone.number;
    f[buildingSlotID] = -1;
    restack_list();
    const Value list = f[stackCardIDs];
    With(k_card, [&] {
        if (ds_list_size(list) >= f[maxStackSize]) return false;
        if (f[cardBelow] == target && card_step::text_is(f, state, "jump")) {
            ds_list_add(list, f[id]);
            f[state] = "stacked";
        }
        return true;
    });
    restack();
}

// Whether card c lies on `me`, straight or through the cards between them (the chain of the cards
// each lies on reaches `me`); c == me counts. The walk stops on a chain that never ends.
bool rests_on(const Value& c, const Value& me)
{
    Value at = c;
    for (int guard = 0; guard < 256 && exists(at); ++guard) {
        if (at == me) return true;
        at = at[cardBelow];
    }
    return false;
}

// The card a leaper comes down on when it leaps at the target: the top of the target's stack. A
// card made on a stack and set leaping at it at once is that stack's top already, and so may be
// a card it carries: it comes down on the highest card from the target up that is neither itself
// nor lying on it, so that it never lies on itself or on a card above it.
Value landing_card(Frame& f, const Value& target)
{
    const Value me = f[id];
    const Value top = target[cardTop];
    if (!rests_on(top, me)) return top;
    Value at = target;
    for (int guard = 0; guard < 256; ++guard) {
        Value next = noone.number;
        With(k_card, [&]() -> bool {
            if (f[cardBelow] != at || rests_on(f[id], me)) return true;
            next = f[id];
            return false;
        });
        if (next == noone.number) break;
        at = next;
    }
    return at;
}

void land_on(Frame& f, const Value& target)
{
    f[state] = "stacked";
    f[buildingSlotID] = target[buildingSlotID];
    f[jumpStacked] = true;
    if (card_step::text_is(f, type, "Resource") &&
        (in_keys(chestCards, target[key]) || in_keys(specialChestCards, target[key]))) {
        if (card_placement_conditions_storage_chest_other(target).truthy()) put_in_chest(target);
        else own_stack(f, target);
        return;
    }
    if (target != target[cardTop]) f[cardBelow] = landing_card(f, target);
    const Value below = f[cardBelow];
    int count = 0;
    With(k_card, [&] {
        if (f[cardTop] == below) ++count;
    });
    if (Value(count + 1) > f[maxStackSize]) own_stack(f, target);
    if (card_step::text_is(f, state, "placed")) return;
    const Value top = f[cardTop];
    With(k_card, [&] {
        if (f[cardTop] == below) f[cardTop] = top;
    });
}

} // namespace

namespace card_step {

// Stage 18: the stacked card moves to its place under the card below and takes on what the
// stack shares.
void follow_below(Frame& f, Run&)
{
    const Value below = own(f, cardBelow);
    if (!exists(below)) {
        f[state] = "placed";
        f[cardBelow] = noone.number;
        f[depth] = 0;
        return;
    }
    // The card below is found once and its variables read where they lie.
    CInstance* const below_inst = live_card(below);
    const auto of_below = [&](const Var& v) {
        return card_step::read_of(below_inst, below, v);
    };
    const Value px = of_below(x);
    Value py = of_below(y) + own(f, cardStackY);
    if (in_keys(voidKingCards, of_below(key))) py = py + own(f, cardStackYKing);
    if (own_flag(f, collapsed)) py = py - own(f, cardStackYCollapsed);

    const Value stack = f[cardsInStack];
    Value bottom = noone.number;
    if (length(stack) > 0 && exists(card_step::entry(stack, 0))) bottom = card_step::entry(stack, 0);
    const bool on_king = bottom != noone.number && in_keys(voidKingCards, bottom[key]);

    const Value at_x = f[x], at_y = f[y];
    const Value direction = card_step::direction_between(at_x, at_y, px, py);
    const Value distance = card_step::distance_between(at_x, at_y, px, py);
    if (distance > k_follow_dead_zone) {
        if (own(f, buildingSlotID) != -1 || on_king) {
            game::controller_spd_dir(f[move], builtin::floor(distance * k_follow_carried), direction);
        } else {
            const double rate = own_flag(f, stackGrabbed) ? k_follow_carried : k_follow_resting;
            const Value step = builtin::floor(distance * rate);
            f[x] += lengthdir_x(step, direction);
            f[y] += lengthdir_y(step, direction);
        }
    }
    f[depth] = of_below(depth) - 1;
    f[z] = of_below(z);
    if (!card_step::text_is(f, key, "cMagnet")) f[magnetized] = of_below(magnetized);
    f[cardsInStack] = of_below(cardsInStack);
    if (own_flag(f, locked)) {
        f[locked] = false;
        if (bottom != noone.number) bottom[locked] = true;
    }
    f[collapsed] = of_below(collapsed);
}

// Stage 19: a card in a village slot glides onto it and keeps in step with its village.
void slot_placement(Frame& f, Run&)
{
    const Value slot = f[buildingSlotID];
    if (!exists(slot)) {
        f[buildingSlotID] = -1;
        return;
    }
    // With its village card gone the slot still stands until its own Draw, and its End Step of this
    // frame releases the card: back on the board with its stack, or destroyed when it is an enemy.
    // Letting go here first would leave the slot nothing to release and a slotted enemy loose.
    if (!exists(slot[originVillage])) return;
    const Value village = slot[originVillage];
    const Value at_x = f[x], at_y = f[y], slot_x = slot[x], slot_y = slot[y];
    const Value direction = card_step::direction_between(at_x, at_y, slot_x, slot_y);
    const Value distance = card_step::distance_between(at_x, at_y, slot_x, slot_y);
    if (distance > k_follow_dead_zone && exists(f[id]))
        game::controller_spd_dir(f[move], builtin::floor(distance * k_follow_carried), direction);
    f[depth] = slot[depth] - 1;
    if (!truthy(f[collapsed])) f[z] = slot[z];

    // A link destroyed earlier in its own step (banished, say) has let its village go in its
    // Destroy event; the rest of the step must not make it the village's link again.
    if (card_step::text_is(f, key, "cCelestialLink") && village[key] != "cBottleVillage" &&
        village[key] != "cTempleOfRites" && village[villageCelestialLinkID] == -1 && exists(f[id])) {
        village[villageCelestialLinkID] = f[id];
        ds_list_add(k_game[celestial_link_id_list], f[id]);
    }

    if (card_step::text_is(f, key, "cNexusChest") && !card_step::text_is(f, storageChestContains, "") &&
        f[storageChestContainsCount] > 0 && f[current_time] % Value(k_nexus_cadence) == 0)
        nexus_chest(f);

    f[collapsed] = village[villageCollapsed];
}

// Stage 22: the leap along the jump curve, and the landing once the curve is back at the ground.
void jump(Frame& f, Run&)
{
    if (!truthy(f[jumpDepthSet])) {
        f[depth] = k_jump_depth;
        f[jumpDepthSet] = true;
        aim_clear_of_panels(f);
    }
    f[depth] = approach(f[depth], 0, k_jump_depth_ease);
    f[jumpPercent] += 1 / k_jump_frames;
    f[jumpPosition] = animcurve_channel_evaluate(f[jumpCurve], f[jumpPercent]);
    f[z] = f[jumpPosition];
    if (f[z] > 0) {
        game::controller_spd_dir(f[move], f[jumpSpd] * k_jump_ground_speed, f[jumpDirection]);
        return;
    }

    const Value target = f[cardBelow];
    if (target != noone.number && exists(target) && !target[stackGrabbed].get().truthy()) {
        land_on(f, target);
    } else {
        f[state] = "placed";
        f[cardBelow] = noone.number;
        f[buildingSlotID] = -1;
        if (card_step::text_is(f, key, "cVoidBoss"))
            for (int i = 0; i < k_void_boss_shieldlings; ++i) create_card("cVoidShieldling", f[x], f[y], true, false);
    }
    f[depth] = 0;
    // A card that came down on a stack stands one level in front of the card below at once, as
    // its next step would set it. Were the board frozen in between (the pause menu opened in the
    // landing frame, and the game saved from it), the save would write it at its stack's own level
    // and place, where the load cannot tell it lay on that card, and the stack would come back
    // apart.
    if (const Value below = f[cardBelow]; card_step::text_is(f, state, "stacked") && exists(below))
        f[depth] = below[depth] - 1;
    f[jumpDirection] = builtin::random(360);
    f[jumpPercent] = 0;
    burst_effect(k_landing_stars, k_starbit, k_landing_star_scale);
}

// Every card that is not leaping.
void jump_flags_clear(Frame& f, Run&)
{
    f[jumpDepthSet] = false;
    f[jumpStacked] = false;
}

} // namespace card_step
