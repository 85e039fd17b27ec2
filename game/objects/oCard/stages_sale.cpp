// oCard, Step: selling and banishing the stack under the pointer. The sell verb turns a stack whose
// every card may be sold into one stardrop per point of its value; with the banishment wonder
// (or in a developer build) Shift and the sell verb destroy the stack without payment. A
// developer build also strengthens a card on Shift and the interact verb.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, key{"key"}, type{"type"}, value{"value"}, cardTop{"cardTop"}, cardsInStack{"cardsInStack"};
Var buildingSlotID{"buildingSlotID"}, storageChestContains{"storageChestContains"};
Var currentHP{"currentHP"}, attackBonus{"attackBonus"};
// Of the game manager.
Var wonders_base_list{"wonders_base_list"}, wonders_mid_list{"wonders_mid_list"};
// Globals.
Var tutorialFirstSpellbook{"tutorialFirstSpellbook"}, devBuild{"devBuild"}, wonderBanishment{"wonderBanishment"};
Var uniqueSpellCards{"uniqueSpellCards"};

Fn input_check{"input_check"};
Fn input_check_pressed{"input_check_pressed"};
Fn keyboard_check{"keyboard_check"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn instance_destroy{"instance_destroy"};
Fn create_card{"create_card"};

namespace object = knl_asset::object;
const Value k_card = object::oCard;
const Value k_interact = int64_t(game::verb::INTERACT);
const Value k_sell = int64_t(game::verb::SELL);

using card_step::exists;
using card_step::in_keys;
using card_step::length;

bool pressed(const Value& verb) { return input_check_pressed(verb, Value(), Value()).truthy(); }
bool held(const Value& verb) { return input_check(verb, Value(), Value()).truthy(); }
bool shift() { return keyboard_check(vk_shift).truthy(); }

bool wonder(const Value& card_key)
{
    const Value manager = object::oGame;
    return ds_list_find_index(manager[wonders_base_list], card_key) != -1 ||
           ds_list_find_index(manager[wonders_mid_list], card_key) != -1;
}

// Whether the card (self) may not be sold: worth nothing, an unread blueprint, in a building slot,
// a chest holding cards, a base or middle wonder, or a unique spell.
bool unsellable(Frame& f)
{
    const bool blueprint = card_step::text_is(f, type, "Blueprint");
    if (!(f[value] > 0) && !blueprint) return true;
    if (blueprint && !Value(global[tutorialFirstSpellbook]).truthy()) return true;
    if (f[buildingSlotID] != -1) return true;
    if (!card_step::text_is(f, storageChestContains, "")) return true;
    if (wonder(f[key])) return true;
    return card_step::key_in(f, uniqueSpellCards);
}

void sale(Frame& f)
{
    if (!pressed(k_sell) || held(k_interact)) return;
    Value total = 0;
    bool sellable = true;
    int count = 0;
    const Value stack = f[cardsInStack];
    const int n = length(stack);
    for (int i = 0; i < n; ++i) {
        const Value card = stack.at(i);
        if (!exists(card)) continue;
        With(card, [&] {
            ++count;
            if (unsellable(f)) sellable = false;
            else if (f[value] > 0) total += f[value];
        });
    }
    if (!sellable) return;
    // A single card worth one makes its stardrop where it was, without looking for others to join.
    const bool joins = !(count == 1 && total == 1);
    for (Value i = 0; i < total; ++i) create_card("cStardrop", f[x], f[y], false, joins);
    for (int i = 0; i < n; ++i) {
        const Value card = stack.at(i);
        if (exists(card)) With(card, [] { instance_destroy(); });
    }
}

void banishment(Frame& f)
{
    if (!(Value(global[devBuild]).truthy() || Value(global[wonderBanishment]).truthy())) return;
    if (!pressed(k_sell) || !shift() || pressed(k_interact)) return;
    const Value top = f[cardTop];
    With(k_card, [&] {
        if (f[cardTop] == top) instance_destroy();
    });
}

void developer_shortcuts(Frame& f)
{
    if (!Value(global[devBuild]).truthy() || !pressed(k_interact) || !shift()) return;
    f[currentHP] += 1;
    f[attackBonus] += 10;
}

} // namespace

namespace card_step {

// After the hovered card's lift, lock and pick-up, in this order.
void sale_and_banishment(Frame& f)
{
    sale(f);
    banishment(f);
    developer_shortcuts(f);
}

} // namespace card_step
