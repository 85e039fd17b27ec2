// Script file card_helpers, restacking: collecting a stack's cards from its bottom card upward
// by their links, and relinking and laying out the cards of that list again, the first of them at
// the bottom in the base's building slot and the last on top.
#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_placement.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"};
Var y{"y"};
Var z{"z"};
Var depth{"depth"};
Var state{"state"};
Var collapsed{"collapsed"};
Var cardTop{"cardTop"};
Var cardBelow{"cardBelow"};
Var stackCardIDs{"stackCardIDs"};
Var cardStackY{"cardStackY"};
Var cardStackYCollapsed{"cardStackYCollapsed"};
Var buildingSlotID{"buildingSlotID"};
Var slottedBuildingID{"slottedBuildingID"};
Var manualRecipeCheck{"manualRecipeCheck"};
Var cardsInStackChecked{"cardsInStackChecked"};

Fn ds_exists{"ds_exists"};
Fn ds_list_add{"ds_list_add"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_clear{"ds_list_clear"};
Fn instance_exists{"instance_exists"};

const Value k_card = knl_asset::object::oCard;

} // namespace

// function restack_list() {
//     ds_list_add(stackCardIDs, id);
//     var last = id, found = true;
//     while (found) {
//         found = false;
//         with (oCard) if (id != other.id && cardTop == other.cardTop && cardBelow == last
//                          && ds_list_find_index(stackCardIDs, id) == -1) {
//             ds_list_add(other.stackCardIDs, id); last = id; found = true;
//         }
//     }
// }
// A pass takes only a card lying on the card taken last, and never the base, so the cards taken
// form a chain up from the base in which no card can come twice (its card below would have had
// to come twice first, down to the base): the passes end after at most one per card, plus one,
// whatever the links, cycles and forks included. A card whose own list holds its id is the base
// of a list being built elsewhere and is not taken.
KNL_SCRIPT(restack_list)
{
    const Value list = f[stackCardIDs];
    const Value base = f[id];
    const Value top = f[cardTop];
    ds_list_add(list, base);
    Value last = base;
    bool found = true;
    while (found) {
        found = false;
        With(k_card, [&] {
            const Value card = f[id];
            if (card == base || f[cardTop] != top || f[cardBelow] != last) return;
            if (ds_list_find_index(f[stackCardIDs], card) != -1) return;
            ds_list_add(list, card);
            last = card;
            found = true;
        });
    }
    return f.ret();
}

// function restack() {
//     var previous = noone, bottom = noone;
//     if (ds_exists(stackCardIDs, ds_type_list)) for (var i = 0; i < ds_list_size(stackCardIDs); i++) {
//         var c = stackCardIDs[| i];
//         if (instance_exists(c)) with (c) {
//             cardTop = id; cardBelow = previous;
//             if (cardBelow != noone && instance_exists(cardBelow)) {
//                 y = cardBelow.y + cardStackY; if (collapsed) y -= cardStackYCollapsed; z = cardBelow.z;
//             } else {
//                 depth = 0; cardBelow = noone; state = "placed"; buildingSlotID = other.buildingSlotID;
//                 if (buildingSlotID != -1 && instance_exists(buildingSlotID)) buildingSlotID.slottedBuildingID = id;
//                 else buildingSlotID = -1;
//                 manualRecipeCheck = true; bottom = id;
//             }
//             previous = id;
//             var below = cardBelow, mine = cardTop;
//             with (oCard) if (cardTop == below) cardTop = mine;
//         }
//     }
//     <every card sharing the base's top takes bottom's slot>; <a base left alone is its own top>
//     cardsInStackChecked = false;
//     if (ds_exists(stackCardIDs, ds_type_list)) ds_list_clear(stackCardIDs);
// }
// Ids of cards destroyed meanwhile are passed over, so the card above one lies on the card below
// it; the base may itself be destroyed (its destroy event restacks), and its slot still passes to
// the new bottom card.
KNL_SCRIPT(restack)
{
    Value previous = noone.number;
    Value bottom = noone.number;
    const Value list = f[stackCardIDs];
    if (ds_exists(list, ds_type_list).truthy()) {
        for (int i = 0; Value(i) < ds_list_size(list); ++i) {
            const Value card = ds_list_find_value(list, i);
            if (!instance_exists(card).truthy()) continue;
            With(card, [&] {
                const Value base = f.other();
                f[cardTop] = f[id];
                f[cardBelow] = previous;
                const Value below = f[cardBelow];
                if (below != noone.number && instance_exists(below).truthy()) {
                    f[y] = below[y] + f[cardStackY];
                    if (Value(f[collapsed]).truthy()) f[y] -= f[cardStackYCollapsed];
                    f[z] = below[z];
                } else {
                    f[depth] = 0;
                    f[cardBelow] = noone.number;
                    f[state] = "placed";
                    f[buildingSlotID] = base[buildingSlotID];
                    const Value slot = f[buildingSlotID];
                    // A slot passes only to a card it could hold (the load seats no other).
                    if (slot != -1 && instance_exists(slot).truthy() && cards::slot_could_hold(f[id], slot))
                        slot[slottedBuildingID] = f[id];
                    else f[buildingSlotID] = -1;
                    f[manualRecipeCheck] = true;
                    bottom = f[id];
                }
                previous = f[id];
                // The cards walked so far name the card before this one as their top: now this one.
                const Value old_top = f[cardBelow];
                const Value new_top = f[cardTop];
                With(k_card, [&] {
                    if (f[cardTop] == old_top) f[cardTop] = new_top;
                });
            });
        }
    }

    // Every card of the base's stack lies in the bottom card's slot.
    const Value top = f[cardTop];
    int count = 0;
    With(k_card, [&] {
        if (f[cardTop] != top) return;
        ++count;
        if (instance_exists(bottom).truthy()) f[buildingSlotID] = bottom[buildingSlotID];
    });
    if (count == 1) f[cardTop] = f[id];
    f[cardsInStackChecked] = false;
    if (ds_exists(f[stackCardIDs], ds_type_list).truthy()) ds_list_clear(f[stackCardIDs]);
    return f.ret();
}
