// oCard, Step: a card of a loaded game finds its place again. The saved game keeps no instance
// ids, only the key of the card a card lay on, so after a short countdown each loaded card links
// itself to that card, a building sits down in its village slot again, a card off the board is
// put back on it, and the unique cards name themselves in the global registers.
#include <cmath>
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"
#include "game/scripts/cards/card_placement.h"

using namespace knl;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, depth{"depth"}, key{"key"}, state{"state"}, sprite{"sprite"};
Var justLoaded{"justLoaded"}, justLoadedTimer{"justLoadedTimer"}, savedCardBelowKey{"savedCardBelowKey"};
Var savedSlot{"savedSlot"}, savedSlotVillageKey{"savedSlotVillageKey"}, slot_number{"slot"};
Var cardBelow{"cardBelow"}, cardTop{"cardTop"}, buildingSlotID{"buildingSlotID"}, stackable{"stackable"};
Var type{"type"};
Var currentHP{"currentHP"}, card_scale{"card_scale"}, cardNameplateHeight{"cardNameplateHeight"};
Var slottedBuildingID{"slottedBuildingID"}, originVillage{"originVillage"}, citySlot{"citySlot"};
Var cardStackYStart{"cardStackYStart"}, cardStackYCollapsed{"cardStackYCollapsed"}, collapsed{"collapsed"};
Var void_boss_id_list{"void_boss_id_list"};
// Globals.
Var voidShieldlingCount{"voidShieldlingCount"}, fortuneTellerExists{"fortuneTellerExists"};
Var voidKing1ID{"voidKing1ID"}, voidKing2ID{"voidKing2ID"}, voidKing3ID{"voidKing3ID"};
Var crisisWarlordID{"crisisWarlordID"}, storyMessageCardID{"storyMessageCardID"}, fatedJudgeID{"fatedJudgeID"};
Var fatedJudgeQuestID{"fatedJudgeQuestID"}, returnOrdersID{"returnOrdersID"};
Var judgmentQuestCards{"judgmentQuestCards"};
Var wonderRecursiveArmor3{"wonderRecursiveArmor3"}, wonderLunatorium3{"wonderLunatorium3"};
Var wonderFatedHourglass3{"wonderFatedHourglass3"}, wonderVault3{"wonderVault3"};
Var wonderMysticWorkflow3{"wonderMysticWorkflow3"}, wonderGrandmasterAlchemist3{"wonderGrandmasterAlchemist3"};
Var wonderRadiantBeacon3{"wonderRadiantBeacon3"}, wonderMausoleum3{"wonderMausoleum3"};
Var wonderVoidLantern3{"wonderVoidLantern3"}, wonderAcceleratedRites3{"wonderAcceleratedRites3"};
Var wonderTradeConnections3{"wonderTradeConnections3"};

Fn collision_rectangle_list{"collision_rectangle_list"};
Fn ds_list_create{"ds_list_create"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_destroy{"ds_list_destroy"};
Fn ds_list_add{"ds_list_add"};
Fn find_closest{"find_closest"};
Fn variable_instance_exists{"variable_instance_exists"};

namespace object = knl_asset::object;
namespace sprites = knl_asset::sprite;
const Value k_card = object::oCard;

// How near (on each axis) a card must lie to the card it is linked to again.
constexpr double k_relink_reach = 5;

// The eleven third-tier wonders and their registers.
struct Wonder {
    const char* key;
    const Var* global;
};
const Wonder k_wonders[] = {
    {"cRecursiveArmor3", &wonderRecursiveArmor3},
    {"cLunatorium3", &wonderLunatorium3},
    {"cFatedHourglass3", &wonderFatedHourglass3},
    {"cVault3", &wonderVault3},
    {"cMysticWorkflow3", &wonderMysticWorkflow3},
    {"cGrandmasterAlchemist3", &wonderGrandmasterAlchemist3},
    {"cRadiantBeacon3", &wonderRadiantBeacon3},
    {"cMausoleum3", &wonderMausoleum3},
    {"cVoidLantern3", &wonderVoidLantern3},
    {"cAcceleratedRites3", &wonderAcceleratedRites3},
    {"cTradeConnections3", &wonderTradeConnections3},
};

bool is_key(Frame& f, const char* k) { return card_step::text_is(f, key, k); }

// Whether a card other than the one restoring already names c as the card it lies on.
bool already_taken(Frame& f, const Value& c)
{
    const Value me = f[id];
    bool taken = false;
    With(k_card, [&]() -> bool {
        if (f[id] == me || f[cardBelow] != c) return true;
        taken = true;
        return false;
    });
    return taken;
}

// A stacked card looks along its own top edge for the card it lay on: straight above it (less
// than 5 off sideways), higher up, exactly one depth level behind it, stackable and of the saved
// key. It then hands the top of its own upper part down to every card that still names the card
// below as its top, so that a stack's cards agree on one top whichever of them restores first.
//
// Cards of one kind saved close together (two stacks side by side, or a card lying half over a
// stack of its own kind) fit that description for more than one card, and the strip finds them
// in no particular order. A card that took a card another card already lies on would fork the
// board into two branches on one card, and the save after would write one branch under the
// other; a card that took a farther card than its own would move its stack there. So of the
// cards that fit, a card takes the one nearest to where the card it lay on was saved (a stack's
// spacing above it: a save writes each stacked card there) that no other card names as its card
// below. Measured from the card itself instead, the bottom of a neighbouring stack saved a little
// higher would look nearer than its own card, and the two stacks would swap their upper cards.
// Whether the card found its card below.
bool relink_stacked(Frame& f)
{
    Value spacing = f[cardStackYStart];
    if (f[collapsed].get().truthy()) spacing -= f[cardStackYCollapsed];
    const Value half_w = card_step::sprite_size(f, false) * 0.5 * f[card_scale];
    const Value top_edge = f[y] - card_step::sprite_size(f, true) * 0.5 * f[card_scale];
    const Value list = ds_list_create();
    collision_rectangle_list(f[x] - half_w, top_edge, f[x] + half_w, top_edge + f[cardNameplateHeight], k_card, false,
                             true, list, false);
    const int n = ds_list_size(list).to_int();
    Value below = noone.number;
    double nearest = 0;
    for (int i = 0; i < n; ++i) {
        const Value c = ds_list_find_value(list, i);
        if (!(std::abs((c[x] - f[x]).real()) < k_relink_reach)) continue;
        if (!(c[y] < f[y]) || f[depth] != c[depth] - 1) continue;
        if (!c[stackable].get().truthy() || c[key] != f[savedCardBelowKey]) continue;
        if (already_taken(f, c[id])) continue;
        const double d = std::hypot((c[x] - f[x]).real(), (f[y] - c[y] - spacing).real());
        if (below != noone.number && !(d < nearest)) continue;
        below = c[id];
        nearest = d;
    }
    ds_list_destroy(list);
    if (below == noone.number) return false;

    f[cardBelow] = below;
    const Value my_top = f[cardTop];
    Value my_slot = f[buildingSlotID];
    With(k_card, [&] {
        if (f[cardTop] != below) return;
        f[cardTop] = my_top;
        if (f[buildingSlotID] != -1) my_slot = f[buildingSlotID];
    });
    f[buildingSlotID] = my_slot;
    if (my_slot != -1) {
        With(k_card, [&] {
            if (f[cardTop] == my_top) f[buildingSlotID] = my_slot;
        });
    }
    return true;
}

// The ids of the loaded cards that lie off the board on no card below, waiting for the rest of
// the load to find their cards below (see restore_loaded).
std::vector<double> g_off_board;

// Whether a card of the load has still to restore.
bool load_restoring(Frame& f)
{
    bool restoring = false;
    With(k_card, [&]() -> bool {
        if (!card_step::own_flag(f, justLoaded)) return true;
        restoring = true;
        return false;
    });
    return restoring;
}

// The card moved back onto the board, with the cards that lie on it: the whole stack moves by
// the card's own jump, so that the cards on it stay on it.
void put_back_with_its_stack(Frame& f, card_step::Run& run, double card)
{
    Value dx = 0, dy = 0, top = noone.number;
    With(Value(card), [&] {
        const Value from_x = f[x], from_y = f[y];
        card_step::loose_bounds(f, run);
        dx = f[x] - from_x;
        dy = f[y] - from_y;
        top = f[cardTop];
    });
    With(k_card, [&] {
        if (f[id].get().real() == card || f[cardTop] != top) return;
        f[x] = f[x] + dx;
        f[y] = f[y] + dy;
    });
}

// Whether the card owns village slots. A village pushed beyond the board is left to its own
// push-back in its first frame of play, which its slots and their buildings follow as they follow
// a village moved in play. A stack on one of its buildings taller than the board below it pushes
// the village up whenever it meets the bottom wall, and the village's push-back brings it down
// again, frame after frame, so a save may catch it beyond the top wall; put back by the restore,
// the village and every stack in its slots moved within the load, and the board loaded was not
// the board saved.
bool owns_slots(Frame& f)
{
    const Value me = f[id];
    bool owns = false;
    With(object::oVillageSlot, [&]() -> bool {
        if (f[originVillage] != me) return true;
        owns = true;
        return false;
    });
    return owns;
}

// Whether the card is a placed building. A building off the board is left to play's own bounds
// in its first frame, as in play. A village laid on a building of its own slots hangs its slot
// row below that building: the building follows its slot, the village follows the building, and
// the row sinks into the bottom wall, where a save may catch all of it. The restore finds no slot
// near such a building (the slots hang below the village where it lies now), and put back here,
// each building of the row jumped by its own distance to the board and the village went with the
// one it lay on: the board loaded was not the board saved.
bool placed_building(Frame& f)
{
    return card_step::text_is(f, state, "placed") && card_step::text_is(f, type, "Building");
}

// Whether the slot lies within reach of the card on each axis.
bool within_reach(const Value& slot, const Value& card)
{
    return card_step::within_slot_reach(Value(slot[x]).real(), Value(slot[y]).real(), Value(card[x]).real(),
                                        Value(card[y]).real());
}

// Whether the card's record named the slot (its number and its village's key) and the card lies
// within reach of it.
bool names_slot(const Value& card, const Value& slot)
{
    if (!variable_instance_exists(card, "savedSlot").truthy() || card[savedSlot] == -1) return false;
    const Value village = slot[originVillage];
    if (slot[slot_number] != card[savedSlot] || !card_step::exists(village) || village[key] != card[savedSlotVillageKey])
        return false;
    return within_reach(slot, card);
}

// Whether another placed card lies nearer to the slot than this one. A card in a slot follows
// it to the unit, so the card saved on the slot's own place is the one that sat in it; a loose
// card put down a little beside a slotted building (a potion two units off a Mana Extractor) is
// within reach of that slot too. Seated there, it and the stack on it went to the slot's place
// with the load, and the board loaded was not the board saved.
// At the same distance a building comes before a card of another kind: what a building makes
// starts out on the building's own place before it leaps off, and saved in that moment, a grown
// silversage took its herbalist's slot in the load and left the herbalist loose.
// A card whose record names a slot (see named_slot) sat in it when saved: no card is nearer to
// that slot than it, and it is nearer than any card that does not name it (two buildings on one
// place, the one just made by the other, lie at the same distance).
bool nearer_card_on_slot(Frame& f, const Value& slot)
{
    const Value me = f[id];
    if (names_slot(me, slot)) return false;
    const double mine = std::hypot((slot[x] - f[x]).real(), (slot[y] - f[y]).real());
    const bool building = card_step::text_is(f, type, "Building");
    bool nearer = false;
    With(k_card, [&]() -> bool {
        if (f[id] == me || !card_step::text_is(f, state, "placed")) return true;
        const double theirs = std::hypot((slot[x] - f[x]).real(), (slot[y] - f[y]).real());
        if (!(theirs < mine || (theirs == mine && !building && card_step::text_is(f, type, "Building")) ||
              names_slot(f[id], slot)))
            return true;
        nearer = true;
        return false;
    });
    return nearer;
}

// Whether the slot could hold the card at all. A Faerie City's slot takes only witch cards and
// resources that stack from the player, so a card of another kind saved within reach of one lay
// loose beside it in play: a Familiar Blueprint put down four units below a city's slot, seated
// there by the load, went with its stack to the slot's place, and the board loaded was not the
// board saved. The one other card a city's slot holds is the enemy the city sends out into it (a
// hostile city's fighter, a hive's ogre), which must sit down in it again: left loose, the city
// saw its slot empty and sent another fighter the next night, and every load added one more
// striking the witch each night.
bool slot_could_hold(Frame& f, const Value& slot) { return cards::slot_could_hold(f[id], slot); }

// The slot within reach that the save named for the card (its number and its village's key), or
// -1. The save names it when another village's slot stands on the same place: two villages
// pushing apart pass through places where a slot of one lies on a slot of the other, and two
// locked villages may stay so. The nearest of two slots on one place is whichever the walk meets
// first, and a Crystal Quarry saved in the sixth slot of a Forest Village came back in the first
// slot of the Ruins Village beside it (the player bot's seed 12, day 123). It names it too when
// another placed card lies on the slot's place (see nearer_card_on_slot).
Value named_slot(Frame& f)
{
    if (!variable_instance_exists(f[id], "savedSlot").truthy() || f[savedSlot] == -1) return -1;
    Value named = -1;
    With(object::oVillageSlot, [&]() -> bool {
        const Value slot = f[id];
        if (!names_slot(f.other(), slot)) return true;
        named = slot;
        return false;
    });
    return named;
}

// A placed card sits down again in the village slot it lies on, if within a unit of it on each axis,
// the slot could hold it and no other placed card lies nearer to it; of two slots on one place,
// in the one the save named.
void reseat_in_slot(Frame& f)
{
    Value slot = named_slot(f);
    if (slot == -1) slot = find_closest(object::oVillageSlot, true, Value());
    if (!card_step::exists(slot)) return;
    if (!within_reach(slot, f[id])) return;
    if (!slot_could_hold(f, slot)) return;
    if (nearer_card_on_slot(f, slot)) return;
    f[cardBelow] = noone.number;
    f[buildingSlotID] = slot;
    slot[slottedBuildingID] = f[id];
    const Value top = f[cardTop];
    With(k_card, [&] {
        if (f[cardTop] == top) f[buildingSlotID] = slot;
    });
}

// The global registers that name unique cards, and the counts of some kinds.
void register_card(Frame& f)
{
    const Value me = f[id];
    if (is_key(f, "cVoidBoss")) ds_list_add(Value(object::oGame)[void_boss_id_list], me);
    if (is_key(f, "cVoidShieldling")) global[voidShieldlingCount] += 1;
    if (is_key(f, "cFortuneTeller")) global[fortuneTellerExists] = true;
    if (is_key(f, "cVoidKing1") || is_key(f, "cSuperVoidKing1")) {
        global[voidKing1ID] = me;
        if (f[currentHP] <= 0) {
            f[sprite] = sprites::sVoidKing1Defeated;
            f[stackable] = false;
        }
    }
    if (is_key(f, "cVoidKing2") || is_key(f, "cSuperVoidKing2")) global[voidKing2ID] = me;
    if (is_key(f, "cVoidKing3") || is_key(f, "cSuperVoidKing3")) {
        global[voidKing3ID] = me;
        if (f[currentHP] <= 0) {
            f[sprite] = sprites::sVoidKing3Defeated;
            f[stackable] = false;
        }
    }
    if (is_key(f, "cFaerieWarlord")) global[crisisWarlordID] = me;
    for (const Wonder& w : k_wonders)
        if (is_key(f, w.key)) global[*w.global] = me;
    if (is_key(f, "cMessage")) global[storyMessageCardID] = me;
    if (is_key(f, "cFatedJudge")) global[fatedJudgeID] = me;
    if (card_step::key_in(f, judgmentQuestCards)) global[fatedJudgeQuestID] = me;
    if (is_key(f, "cReturnOrders")) global[returnOrdersID] = me;
}

// Whether the restore puts the card back onto the board where it lies, on no card below: a card
// off the board, unless it is a village owning slots or a placed building (see owns_slots and
// placed_building). The board's edges are asked by object, or instance by instance when given.
bool put_back_by_restore(Frame& f, const card_step::BoardEdges* edges)
{
    if ((card_step::text_is(f, state, "placed") && owns_slots(f)) || placed_building(f)) return false;
    return edges != nullptr ? card_step::off_board(f, false, *edges) : card_step::off_board(f, false);
}

// Enough push-backs for a card that one push-back leaves off the board still (a card beyond a
// corner), and a bound on a card no push-back brings onto it.
constexpr int k_restore_push_backs = 4;

} // namespace

namespace card_step {

// The push-back is the restore's own, repeated until the card lies on the board: a card saved
// where one push-back leaves it off the board would be pushed again by the restore. The card is
// moved to the place asked about only for the question, and is back on its own place after it.
void place_after_restore(Frame& f, const BoardEdges& edges, Value* at_x, Value* at_y)
{
    const Value own_x = f[x], own_y = f[y];
    f[x] = *at_x;
    f[y] = *at_y;
    for (int i = 0; i < k_restore_push_backs && put_back_by_restore(f, &edges); ++i) loose_bounds(f, edges);
    *at_x = f[x];
    *at_y = f[y];
    f[x] = own_x;
    f[y] = own_y;
}

// Stage 8: counts down, then restores once. The step ends after this stage in every frame in
// which it runs (the frame of the restore included).
void restore_loaded(Frame& f, Run& run)
{
    if (f[justLoadedTimer] > 0) {
        f[justLoadedTimer] -= 1;
        return;
    }
    const bool on_a_card = card_step::text_is(f, state, "stacked") && relink_stacked(f);
    if (card_step::text_is(f, state, "placed")) reseat_in_slot(f);
    // A card that lies on another belongs to its stack, and the stack's wall check judges the
    // stack as one from the next frame on. Put back by their own places, the last cards of a stack
    // reaching onto the bottom wall (a stack at rest may reach a few units onto it, one that grew
    // as the pause opened further) were taken out of it one by one, and a card restoring after
    // the card it lay on had moved no longer found it and came back loose.
    // Any other card off the board is put back, whatever its state, or it would stay there; but
    // only once every card of the load has found its card below, and with the cards that lie on
    // it, so that a stack whose bottom card lay in a wall comes back whole. A village owning slots
    // and a placed building are left to play (see owns_slots and placed_building).
    if (!on_a_card && put_back_by_restore(f, nullptr)) g_off_board.push_back(f[id].get().real());
    register_card(f);
    f[justLoaded] = false;
    if (g_off_board.empty() || load_restoring(f)) return;
    const std::vector<double> cards = std::move(g_off_board);
    g_off_board.clear();
    for (const double card : cards)
        if (card_step::exists(Value(card))) put_back_with_its_stack(f, run, card);
}

} // namespace card_step
