// Script file card_helpers, the placement rules: whether a moved card may be laid on the top card
// of another stack, and whether a card may be dropped into a building slot. Both only read, test
// their conditions in a fixed order and let the first failing one decide, so a read that would
// fail (the pause menu missing, say) is reached only when every earlier test passed.
#include <cstring>

#include "engine/core/ref_array.h"
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "game/scripts/cards/card_placement.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"};
Var key{"key"};
Var type{"type"};
Var value{"value"};
Var state{"state"};
Var stackable{"stackable"};
Var collapsed{"collapsed"};
Var cardTop{"cardTop"};
Var cardsInStack{"cardsInStack"};
Var maxStackSize{"maxStackSize"};
Var purchaseMade{"purchaseMade"};
Var villageSlots{"villageSlots"};
Var villageSlotsMax{"villageSlotsMax"};

// The slot's own.
Var originVillage{"originVillage"};
Var slottedBuildingID{"slottedBuildingID"};
Var citySlot{"citySlot"};

// Of the game manager and the pause menu.
Var advancements_list{"advancements_list"};
Var paused{"paused"};

// The run's globals and key sets.
Var playerPaused{"playerPaused"};
Var witchCard{"witchCard"};
Var phoenixFiresOfIndustryID{"phoenixFiresOfIndustryID"};
Var chestCards{"chestCards"};
Var specialChestCards{"specialChestCards"};
Var lighthouseSectionCards{"lighthouseSectionCards"};
Var attackSpellsList{"attackSpellsList"};
Var riteCards{"riteCards"};
Var recordCards{"recordCards"};
Var gatewayCards{"gatewayCards"};

Fn autocaster_check{"autocaster_check"};
Fn fated_delegate_check{"fated_delegate_check"};
Fn ds_list_find_index{"ds_list_find_index"};

const Value k_card = knl_asset::object::oCard;
const Value k_game = knl_asset::object::oGame;
const Value k_pause = knl_asset::object::oPause;

// array_contains(global keys, wanted), searched where the array lies (the card step's search).
bool in_keys(const Var& keys, const Value& wanted) { return card_step::in_keys(keys, wanted); }

// array_length of a value as the built-in answers it (0 for what is no array).
Value length_of(const Value& v)
{
    const RValue& r = v.raw();
    return Value(double(r.Is(RValueKind::Array) && r.arr != nullptr ? r.arr->m_length : 0));
}

// array_length(self's own variable): an array self holds is measured where it lies; anything else
// is read the general way.
Value own_length(const Frame& f, const Var& var)
{
    const RValue* cell = card_step::own_cell(f, var);
    if (cell != nullptr && cell->Is(RValueKind::Array)) return length_of(Value::View(*cell));
    return length_of(f[var]);
}

// EqualsText(v, text) with a text value compared where it lies: the marks of a carried stack
// test each stack top's type and key against the waivers' names.
inline bool is_text(const Value& v, const char* text)
{
    const RValue& r = v.raw();
    if (!r.Is(RValueKind::String)) return EqualsText(v, text);
    return std::strcmp(r.str != nullptr ? r.str->m_text : "", text) == 0;
}

bool is_chest(const Value& wanted) { return in_keys(chestCards, wanted) || in_keys(specialChestCards, wanted); }

// Play is stopped while the player has paused it or the pause menu is open; the pause menu is
// read through its object, so a board without one raises the runtime's error here.
bool play_stopped() { return Value(global[playerPaused]).truthy() || Value(k_pause[paused]).truthy(); }

// The trade and shop slot cards, which never stack.
bool is_slot_card(const Value& k)
{
    return k == "cTradeHubSlot" || k == "cIngredientStoreSlot" || k == "cChaosGatewaySlot" || k == "cTraderSlot";
}

} // namespace

// function card_placement_conditions(other_card) {
//     if (other_card == -1) return false;
//     var a = array_length(cardsInStack), b = array_length(other_card.cardsInStack);
//     if (a == 0 || b == 0) { <count the cards sharing each top, in one pass> }
//     var advancement = ds_list_find_index(oGame.advancements_list, key) != -1
//                    || ds_list_find_index(oGame.advancements_list, other_card.key) != -1;
//     (only asked for where a rule needs its waiver: the look-ups only read)
//     return other_card.state != "jump" && state != "jump" && !global.playerPaused && !oPause.paused
//         && (<rule 1> || <its exceptions>) && (<rule 2> || <its exceptions>)
//         && stackable && other_card.stackable && !collapsed && !other_card.collapsed
//         && (a + b <= maxStackSize || <either is a chest>) && <neither is a slot card>;
// }
// Self is the card that stays where it is (a stack's top), the argument the one laid on it, or
// the other way round: the value rules and the stack limit read self's side, so the caller's
// orientation matters.
KNL_SCRIPT(card_placement_conditions)
{
    const Value other_card = f.arg(0);
    if (other_card == -1) return f.ret(false);
    // The other card is found once and its variables read where they lie, as reads through its
    // id give them; a pass of asks about it keeps what it read (see PlacementAsks).
    cards::PlacementAsks* const kept = cards::PlacementAsks::About(other_card);
    CInstance* const other_inst = kept ? kept->instance : card_step::live_card(other_card);
    const auto of_other = [&](const Var& v, std::optional<Value> cards::PlacementAsks::*slot) {
        if (!kept) return card_step::read_of(other_inst, other_card, v);
        std::optional<Value>& at = kept->*slot;
        if (!at) at = card_step::read_of(other_inst, other_card, v);
        return *at;
    };
    // A fact of the other card or the run, kept by the pass when there is one.
    const auto fact = [&](std::optional<bool> cards::PlacementAsks::*slot, const auto& work) {
        if (!kept) return bool(work());
        std::optional<bool>& at = kept->*slot;
        if (!at) at = bool(work());
        return *at;
    };
    using P = cards::PlacementAsks;

    // Sizes: the stacks' lists, or, when either is not filled in, the cards that share each top.
    // Self's own variables are read where they lie (the carried stack's marks ask this of every
    // stack's top).
    using card_step::own;
    using card_step::own_flag;
    Value a = own_length(f, cardsInStack);
    Value b;
    if (!kept) b = length_of(card_step::read_of(other_inst, other_card, cardsInStack));
    else {
        if (!kept->stack_size) kept->stack_size = length_of(card_step::read_of(other_inst, other_card, cardsInStack));
        b = *kept->stack_size;
    }
    if (a == 0 || b == 0) {
        const Value own_top = own(f, cardTop);
        const Value other_top = of_other(cardTop, &P::top);
        int own_count = 0, other_count = 0;
        With(k_card, [&] {
            const Value top = f[cardTop];
            if (top == own_top) ++own_count;
            if (top == other_top) ++other_count;
        });
        a = own_count;
        b = other_count;
    }

    // The list is read here, where the rule reads it; the two look-ups in it wait until a waiver
    // is asked for (most pairs pass both rules without one).
    Value advancements;
    if (!kept) advancements = k_game[advancements_list];
    else {
        if (!kept->advancements) kept->advancements = k_game[advancements_list].get();
        advancements = *kept->advancements;
    }

    if (of_other(state, &P::state) == "jump") return f.ret(false);
    if (card_step::text_is(f, state, "jump")) return f.ret(false);
    if (fact(&P::stopped, play_stopped)) return f.ret(false);

    const Value own_key = own(f, key), other_key = of_other(key, &P::key);
    const Value own_type = own(f, type), other_type = of_other(type, &P::type);
    const Value own_value = own(f, value), other_value = of_other(value, &P::value);

    // Cards that mix with anything, whatever their worth: either card alone, the magnet with a
    // source, or either key in the advancements list. Only the look-ups can fail, and they come
    // last, after every test of the two cards alone.
    const auto waives_alone = [](const Value& card_type, const Value& card_key) {
        return is_text(card_type, "Witch") || is_text(card_type, "Blueprint") || is_text(card_type, "Quest") ||
               is_text(card_key, "cStardrop") || is_text(card_key, "cCorpse") || is_text(card_key, "cLighthouseFilled");
    };
    const auto own_listed = [&] {
        if (!kept || !own_key.is_string()) return ds_list_find_index(advancements, own_key) != -1;
        for (const auto& [k, listed] : kept->tops_listed)
            if (k == own_key) return listed;
        const bool listed = ds_list_find_index(advancements, own_key) != -1;
        kept->tops_listed.emplace_back(own_key, listed);
        return listed;
    };
    const auto waives_both = [&] {
        return waives_alone(own_type, own_key) || fact(&P::waives_alone, [&] { return waives_alone(other_type, other_key); }) ||
               (is_text(own_type, "Source") && is_text(other_key, "cMagnet")) ||
               (is_text(own_key, "cMagnet") && is_text(other_type, "Source")) ||
               own_listed() || fact(&P::listed, [&] { return ds_list_find_index(advancements, other_key) != -1; });
    };
    // A beacon goes on land and land on a beacon, and lighthouse sections join one another, but
    // only between cards of the same nature.
    const auto waives_kind = [&] {
        return (own_type == "Land" && other_key == "cBeacon") || (own_key == "cBeacon" && other_type == "Land") ||
               in_keys(lighthouseSectionCards, own_key) || in_keys(lighthouseSectionCards, other_key);
    };

    // Rule 1: worth something goes with worth something, worth nothing with worth nothing.
    const bool like_with_like = (own_value > 0 && other_value > 0) || (own_value <= 0 && other_value <= 0);
    // Rule 2: a self worth nothing takes only its own kind.
    const bool own_kind = own_value > 0 || own_key == other_key;
    if (!like_with_like || !own_kind) {
        const bool waived = waives_both();
        if (!like_with_like && !waived) return f.ret(false);
        if (!own_kind && !waived && !waives_kind()) return f.ret(false);
    }

    if (!own_flag(f, stackable)) return f.ret(false);
    if (!of_other(stackable, &P::stackable).truthy()) return f.ret(false);
    if (own_flag(f, collapsed)) return f.ret(false);
    if (of_other(collapsed, &P::collapsed).truthy()) return f.ret(false);
    if (!(a + b <= own(f, maxStackSize)) && !is_chest(own_key) && !is_chest(other_key)) return f.ret(false);
    if (is_slot_card(own_key) || fact(&P::slot_card, [&] { return is_slot_card(other_key); })) return f.ret(false);
    return f.ret(true);
}

// ---- many asks about one card ----

namespace cards {

namespace {
PlacementAsks* g_innermost_asks = nullptr;
}

PlacementAsks::PlacementAsks(const Value& card_)
    : card(card_), instance(card_step::live_card(card_)), m_outer(g_innermost_asks)
{
    g_innermost_asks = this;
}

PlacementAsks::~PlacementAsks() { g_innermost_asks = m_outer; }

PlacementAsks* PlacementAsks::About(const Value& card)
{
    for (PlacementAsks* asks = g_innermost_asks; asks != nullptr; asks = asks->m_outer)
        if (asks->card == card) return asks;
    return nullptr;
}

} // namespace cards

namespace {

// The village path of slot_placement_conditions, as the card, for a slot that is not -1.
bool village_slot_takes(Frame& f, const Value& slot)
{
    if (play_stopped()) return false;
    const Value owner = slot[originVillage];
    const Value own_key = f[key], own_type = f[type];
    const auto owner_is = [&](const char* k) { return EqualsText(owner[key], k); };
    const auto special_slot = [&] {
        return autocaster_check(slot).truthy() || fated_delegate_check(slot).truthy();
    };

    // The kinds of card the slot takes, by its owner.
    const bool building = own_type == "Building" && !special_slot() && !owner_is("cJukebox");
    const bool kind = building || (autocaster_check(slot).truthy() && own_type == "Blueprint") ||
                      (fated_delegate_check(slot).truthy() && own_type == "Quest" && Value(f[stackable]).truthy()) ||
                      ((own_key == "cFamiliarAstrologian" ||
                        (own_key == "cFamiliarPhoenix" && global[phoenixFiresOfIndustryID] != -1)) &&
                       !special_slot() && !owner_is("cJukebox")) ||
                      owner_is("cTempleOfRites") || (owner_is("cJukebox") && in_keys(recordCards, own_key));
    if (!kind) return false;

    if (slot[slottedBuildingID] != -1) return false;
    if (Value(slot[collapsed]).truthy()) return false;
    if (Value(f[purchaseMade]).truthy()) return false;
    if (own_key == "cVillageUpgrade" && !(Value(owner[villageSlots]) < Value(owner[villageSlotsMax]))) return false;
    if (owner_is("cTempleOfRites")) {
        const bool offering =
            (own_type == "Witch" && f[id] != global[witchCard] && !in_keys(attackSpellsList, own_key)) ||
            own_key == "cShackledFaerie" || own_key == "cShackledVoid" || in_keys(riteCards, own_key) ||
            own_key == "cBone";
        if (!offering) return false;
    }
    if (in_keys(recordCards, own_key) && !owner_is("cJukebox")) return false;
    if (in_keys(gatewayCards, own_key)) return false;
    return !Value(slot[citySlot]).truthy();
}

// The city path, as the card, for a slot that is not -1.
bool city_slot_takes(Frame& f, const Value& slot)
{
    if (play_stopped()) return false;
    if (!Value(slot[citySlot]).truthy()) return false;
    if (!cards::city_slot_takes_kind(f)) return false;
    if (slot[slottedBuildingID] != -1) return false;
    return !Value(f[purchaseMade]).truthy();
}

} // namespace

namespace {

// A Faerie City's slot takes a witch card or a resource that stacks, and no chest.
bool city_kind(const Value& can_stack, const Value& kind, const Value& card_key)
{
    return can_stack.truthy() && (kind == "Witch" || kind == "Resource") && !is_chest(card_key);
}

} // namespace

namespace cards {

bool city_slot_takes_kind(Frame& f) { return city_kind(f[stackable], f[type], f[key]); }

bool slot_could_hold(const Value& card, const Value& slot)
{
    if (!Value(slot[citySlot]).truthy()) return true;
    const Value kind = card[type];
    if (kind == "Enemy") return true;
    return city_kind(card[stackable], kind, card[key]);
}

} // namespace cards

// function slot_placement_conditions(slot) {
//     if (slot != -1 && !global.playerPaused && !oPause.paused && <a kind the slot takes>
//         && slot.slottedBuildingID == -1 && !slot.collapsed && !purchaseMade && <village upgrade room>
//         && <temple offering> && <records to the jukebox> && !<gateway card> && !slot.citySlot)
//         return true;
//     if (slot != -1 && !global.playerPaused && !oPause.paused && slot.citySlot && stackable
//         && (type == "Witch" || type == "Resource") && slot.slottedBuildingID == -1
//         && !<chest card> && !purchaseMade)
//         return true;
//     return false;
// }
KNL_SCRIPT(slot_placement_conditions)
{
    const Value slot = f.arg(0);
    if (slot == -1) return f.ret(false);
    return f.ret(Value(village_slot_takes(f, slot) || city_slot_takes(f, slot)));
}
