// oCard, Step: the trade and shop slots. A slot lights up while a stack of nothing but its currency,
// at least its price high, is dragged; let go over the slot, the stack pays the price from its
// top and the slot hands out its goods. Shift and the interact verb on a slot buy with currency
// taken from the board and the chests instead.
//
// The payment happens in the frame the interact verb is let go: the cards step before oMouse,
// whose step then ends the drag, so the dragged stack is still marked as held here.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/objects/oCard/card_step.h"
#include "game/scripts/cards/card_purchase.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"}, y{"y"}, key{"key"}, highlight{"highlight"}, tradeSlotValue{"tradeSlotValue"};
Var cardTop{"cardTop"}, cardBelow{"cardBelow"}, cardsInStack{"cardsInStack"}, stackGrabbed{"stackGrabbed"};
// Of the camera.
Var mouse_vector_x{"mouse_vector_x"}, mouse_vector_y{"mouse_vector_y"};
// Globals.
Var grabbedCardID{"grabbedCardID"}, chaosGatewayCost{"chaosGatewayCost"};

Fn position_meeting{"position_meeting"};
Fn instance_destroy{"instance_destroy"};
Fn input_check{"input_check"};
Fn input_check_pressed{"input_check_pressed"};
Fn keyboard_check{"keyboard_check"};
Fn auto_purchase{"auto_purchase"};

namespace object = knl_asset::object;
const Value k_card = object::oCard;
const Value k_camera = object::oCamera;
const Value k_interact = int64_t(game::verb::INTERACT);

// What is left of a dragged stack that paid more than the price drops this far.
constexpr double k_change_drop = 10;

using card_step::exists;
using card_step::length;
using card_step::truthy;

// The slot's currency and price; false for a card that is no slot. Every card asks this every
// frame, and nearly every card is no slot: the key is compared where the card holds it, as
// text_is compares (the general read and comparison for a key that is no plain text).
bool price_of(Frame& f, Value& currency, Value& price)
{
    using card_step::text_is;
    if (text_is(f, key, "cTradeHubSlot") || text_is(f, key, "cTraderSlot")) {
        currency = "cStardrop";
        price = f[tradeSlotValue];
    } else if (text_is(f, key, "cIngredientStoreSlot")) {
        currency = "cCookingToken";
        price = f[tradeSlotValue];
    } else if (text_is(f, key, "cChaosGatewaySlot")) {
        currency = "cChaosSkull";
        price = global[chaosGatewayCost];
    } else {
        return false;
    }
    return true;
}

bool pointer_on(Frame& f)
{
    return position_meeting(k_camera[mouse_vector_x], k_camera[mouse_vector_y], f[id]).truthy();
}

// Whether every card of the dragged stack is of the currency (a card gone pays nothing).
bool all_currency(const Value& stack, const Value& currency)
{
    const int n = length(stack);
    for (int i = 0; i < n; ++i) {
        const Value card = stack.at(i);
        if (!exists(card) || card[key] != currency) return false;
    }
    return true;
}

// Whether the cards the drag carries (those the payment would take) are all of the currency and
// at least the price many. The grabbed card's stack list need not name the cards the drag
// carries: in a played run a witch carried alone held a list of the 19 stardrops of a pile, the
// slot read her as the pile, and the payment, which takes the carried cards, took her as the
// price. So a list that passes is checked against the carried cards themselves.
bool carried_pays(Frame& f, const Value& currency, const Value& price)
{
    Value carried = 0;
    bool all = true;
    With(k_card, [&]() -> bool {
        if (!truthy(f[stackGrabbed])) return true;
        if (f[key] != currency) all = false;
        carried += 1;
        return all;
    });
    return all && carried >= price;
}

// The dragged stack pays the price from its top, one card a pass over the cards.
void payment(Frame& f, const Value& price)
{
    Value paid = 0;
    while (paid < price) {
        bool paid_one = false;
        With(k_card, [&]() -> bool {
            if (!truthy(f[stackGrabbed]) || f[id] != f[cardTop]) return true;
            if (f[cardBelow] == noone.number) {
                global[grabbedCardID] = noone.number;
            } else {
                const Value me = f[id], below = f[cardBelow];
                With(k_card, [&] {
                    if (f[id] != me && f[cardTop] == me) f[cardTop] = below;
                });
            }
            paid += 1;
            paid_one = true;
            instance_destroy();
            return !(paid == price);
        });
        if (!paid_one) break;
    }
}

} // namespace

namespace card_step {

void trade_slot(Frame& f, Run&)
{
    Value currency, price;
    if (!price_of(f, currency, price)) return;

    const Value grabbed = global[grabbedCardID];
    if (grabbed != noone.number && exists(grabbed)) {
        const Value stack = grabbed[cardsInStack];
        if (all_currency(stack, currency) && Value(length(stack)) >= price && carried_pays(f, currency, price)) {
            f[highlight] = true;
            if (pointer_on(f) && !input_check(k_interact, Value(), Value()).truthy()) {
                cards::hand_over_from_slot(f);
                payment(f, price);
                const Value left = global[grabbedCardID];
                if (exists(left)) left[y] += k_change_drop;
            }
        }
    }

    if (pointer_on(f) && keyboard_check(vk_shift).truthy() &&
        input_check_pressed(k_interact, Value(), Value()).truthy())
        auto_purchase(currency, price);
}

} // namespace card_step
