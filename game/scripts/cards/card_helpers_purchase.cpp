// Script file card_helpers, automatic purchasing: a Shift-click on a seller (a purchase button of
// the button bar, or a trade slot card) pays its price from the currency cards on the board and
// then from the storage chests, and hands over what it sells; without enough currency the seller
// jolts and a sound plays.
#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_purchase.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, key{"key"}, text{"text"}, state{"state"}, object_index{"object_index"};
Var cardsInStack{"cardsInStack"}, cardTop{"cardTop"}, stackCardIDs{"stackCardIDs"};
Var storageChestContains{"storageChestContains"}, storageChestContainsCount{"storageChestContainsCount"};
Var locked{"locked"};
Var chest_accessed_list{"chest_accessed_list"}, _list_copy{"_list_copy"};
Var costScale{"costScale"}, costScaleMax{"costScaleMax"}, wiggleAmount{"wiggleAmount"};
Var costExploreCredit{"costExploreCredit"}, costBlueprintsCredit{"costBlueprintsCredit"};
Var soldPotionX{"soldPotionX"}, soldPotionY{"soldPotionY"};
Var tradeSlotKey{"tradeSlotKey"}, tradeSlotAmount{"tradeSlotAmount"};
Var origin{"origin"}, purchaseCost{"purchaseCost"}, chaosGateway{"chaosGateway"};
Var mouse_vector_x{"mouse_vector_x"}, mouse_vector_y{"mouse_vector_y"};
Var exploreLevel{"exploreLevel"}, wonderQuestsGiven{"wonderQuestsGiven"}, witchCard{"witchCard"};
Var chestIDList{"chestIDList"};
Var stardropIDList{"stardropIDList"}, crystalIDList{"crystalIDList"}, manaIDList{"manaIDList"};
Var potionIDList{"potionIDList"}, cookingTokenIDList{"cookingTokenIDList"}, chaosSkullIDList{"chaosSkullIDList"};

Fn count_resource_cards{"count_resource_cards"};
Fn restack_list{"restack_list"};
Fn restack{"restack"};
Fn burst_effect{"burst_effect"};
Fn create_card{"create_card"};
Fn sound_limiter{"sound_limiter"};
Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};
Fn instance_number{"instance_number"};
Fn instance_find{"instance_find"};
Fn instance_create_layer{"instance_create_layer"};
Fn array_length{"array_length"};
Fn ds_list_create{"ds_list_create"};
Fn ds_list_destroy{"ds_list_destroy"};
Fn ds_list_copy{"ds_list_copy"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_add{"ds_list_add"};
Fn ds_list_delete{"ds_list_delete"};
Fn ds_exists{"ds_exists"};

namespace object = knl_asset::object;

const Value k_camera = object::oCamera;

// The global id list kept for each currency; null for a key that has none.
const Var* currency_list(const Value& currency)
{
    struct Row {
        const char* key;
        const Var& list;
    };
    static const Row rows[] = {{"cStardrop", stardropIDList},   {"cCrystal", crystalIDList},
                               {"cMana", manaIDList},           {"cPotion", potionIDList},
                               {"cCookingToken", cookingTokenIDList}, {"cChaosSkull", chaosSkullIDList}};
    for (const Row& r : rows)
        if (currency == r.key) return &r.list;
    return nullptr;
}

// The bottom card of the running card's stack: itself when it lies on the board, else the first
// card its stack names, else the first laid card that shares its top; itself when none is found.
Value bottom_of_stack(Frame& f)
{
    if (f[state] == "placed") return f[id];
    const Value stack = f[cardsInStack];
    if (array_length(stack) > 0 && instance_exists(stack.at(0)).truthy()) return stack.at(0);
    const Value top = f[cardTop];
    const int cards = instance_number(object::oCard).to_int();
    for (int i = 0; i < cards; ++i) {
        const Value card = instance_find(object::oCard, i);
        if (card[cardTop] == top && card[state] == "placed") return card;
    }
    return f[id];
}

// The purchase's list of chests drawn from is the seller's own for the purchase only: it goes
// before the purchase returns, whichever way it ends.
void drop_chest_list(Frame& f)
{
    const Value list = f[chest_accessed_list];
    if (ds_exists(list, ds_type_list).truthy()) ds_list_destroy(list);
    f[chest_accessed_list] = -1;
}

void hand_over_from_button(Frame& f, const Value& cost)
{
    if (f[text] == "Explore") {
        Value explore = "cExplore";
        const Value level = global[exploreLevel];
        if (level == 1) explore = "cExplore1";
        if (level == 2) explore = "cExplore2";
        if (level == 3) explore = "cExplore3";
        create_card(explore, k_camera[mouse_vector_x] + 10, k_camera[mouse_vector_y] - 300, true);
        f[costExploreCredit] = 0;
    }
    if (f[text] == "Spells") {
        const Value button = f[id];
        const Value price = cost + f[costBlueprintsCredit];
        const Value choice = instance_create_layer(f[x], f[y], "Instances", object::oSpellChoice);
        With(choice, [&] {
            f[origin] = button;
            f[purchaseCost] = price;
        });
        f[soldPotionX] = k_camera[mouse_vector_x] + 10;
        f[soldPotionY] = k_camera[mouse_vector_y] - 300;
        f[costBlueprintsCredit] = 0;
    }
}

} // namespace

namespace cards {

void hand_over_from_slot(Frame& f)
{
    const Value slot = f[key];
    if (slot == "cTradeHubSlot" || slot == "cIngredientStoreSlot" || slot == "cTraderSlot") {
        // The slot hands out the whole part of its amount: a count of two and a half is two cards
        // (counting up to the amount itself would make a third of the half).
        const Value amount = f[tradeSlotAmount];
        int whole = 0;
        while (Value(whole + 1) <= amount) ++whole;
        for (int i = 0; i < whole; ++i) create_card(f[tradeSlotKey], f[x], f[y], true);
        if (f[tradeSlotKey] == "cCouncilQuestGoldenWonder") global[wonderQuestsGiven] += 1;
    }
    if (slot == "cChaosGatewaySlot") {
        const Value witch = global[witchCard];
        const Value choice = instance_create_layer(f[x], f[y], "Instances", object::oSpellChoice);
        With(choice, [&] {
            f[origin] = witch;
            f[chaosGateway] = true;
            f[purchaseCost] = 3;
        });
        witch[soldPotionX] = f[x];
        witch[soldPotionY] = f[y];
    }
}

} // namespace cards

// function auto_purchase(currency, cost) {
//     if (count_resource_cards(currency, true) >= cost) {
//         var spent = 0;
//         chest_accessed_list = ds_list_create();
//         var list; switch (currency) { case "cStardrop": list = global.stardropIDList; ... default: return 0; }
//         _list_copy = ds_list_create(); ds_list_copy(_list_copy, list);
//         for (var i = 0; i < ds_list_size(_list_copy); i++) {
//             with (_list_copy[| i]) {
//                 var bottom = <the stack's bottom card>;
//                 with (bottom) restack_list();
//                 instance_destroy(); spent++;
//                 with (bottom) { var at = ds_list_find_index(stackCardIDs, other.id);
//                                 if (at != -1) ds_list_delete(stackCardIDs, at); restack(); }
//             }
//             if (spent == cost) break;
//         }
//         ds_list_destroy(_list_copy);
//         <draw the rest from the chests of chestIDList, in order>
//         <a burst of smoke over each chest drawn from>
//         <hand over: the explore card, the spell choice, the trade goods or the chaos gateway's choice>
//         if (ds_exists(chest_accessed_list, ds_type_list)) ds_list_clear(chest_accessed_list);
//     } else {
//         if (object_index == oButtons) costScale = costScaleMax;
//         if (object_index == oCard) wiggleAmount = 1;
//         sound_limiter(sndBack);
//     }
// }
// The price is paid while less than it is spent, tested before each card and each chest draw, so
// a price of 0 or less spends nothing and still hands over the goods, and a fractional price is
// paid with the next whole card (an equality test after each card would spend every card for
// either). The list of chests drawn from is destroyed at the end, not only emptied, and on the
// way out for a currency without a list too, so repeated purchases do not leave lists behind.
KNL_SCRIPT(auto_purchase)
{
    const Value currency = f.arg(0), cost = f.arg(1);
    if (!(count_resource_cards(currency, true) >= cost)) {
        if (f[object_index] == object::oButtons) f[costScale] = f[costScaleMax];
        if (f[object_index] == object::oCard) f[wiggleAmount] = 1;
        sound_limiter(knl_asset::sound::sndBack);
        return f.ret();
    }

    Value spent = 0;
    f[chest_accessed_list] = ds_list_create();
    const Var* ids = currency_list(currency);
    if (ids == nullptr) {
        drop_chest_list(f);
        return f.ret(Value(0));
    }

    // The walk goes over a copy: each destroyed card takes itself off the live list.
    f[_list_copy] = ds_list_create();
    ds_list_copy(f[_list_copy], global[*ids]);
    for (Value i = 0; i < ds_list_size(f[_list_copy]) && spent < cost; ++i) {
        With(ds_list_find_value(f[_list_copy], i), [&] {
            const Value bottom = bottom_of_stack(f);
            With(bottom, [&] { restack_list(); });
            const Value spent_card = f[id];
            instance_destroy();
            spent += 1;
            With(bottom, [&] {
                const Value at = ds_list_find_index(f[stackCardIDs], spent_card);
                if (at != -1) ds_list_delete(f[stackCardIDs], at);
                restack();
            });
        });
    }
    ds_list_destroy(f[_list_copy]);

    const Value accessed = f[chest_accessed_list];
    const Value chests = global[chestIDList];
    for (Value i = 0; spent < cost && i < ds_list_size(chests); ++i) {
        With(ds_list_find_value(chests, i), [&] {
            if (f[storageChestContains] != currency || !(spent < cost) || !(f[storageChestContainsCount] > 0)) return;
            if (ds_list_find_index(accessed, f[id]) == -1) ds_list_add(accessed, f[id]);
            while (spent < cost) {
                f[storageChestContainsCount] -= 1;
                spent += 1;
                if (f[storageChestContainsCount] == 0) {
                    if (!Value(f[locked]).truthy()) f[storageChestContains] = "";
                    break;
                }
            }
        });
    }
    for (Value i = 0; i < ds_list_size(accessed); ++i)
        With(ds_list_find_value(accessed, i), [&] { burst_effect(8, object::oSmoke, 0.5); });

    if (f[object_index] == object::oButtons) hand_over_from_button(f, cost);
    if (f[object_index] == object::oCard) cards::hand_over_from_slot(f);
    drop_chest_list(f);
    return f.ret();
}
