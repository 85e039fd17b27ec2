// Script file menu_helpers, the card counters: cards of a key or a type, the tracked resources,
// the heads-up display's six counts, faerie cities, and the enemies that can attack or belong to
// the void. They only read the board; hud_count_cards writes the display's own counters.
#include <initializer_list>

#include "engine/core/reference.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_list.h"
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"

using namespace knl;

namespace {

// Card variables.
Var key{"key"}, type{"type"}, state{"state"}, color{"color"}, stackable{"stackable"}, frozen{"frozen"};
Var attack{"attack"};
Var storageChestContains{"storageChestContains"}, storageChestContainsCount{"storageChestContainsCount"};

// The run's id lists and key arrays.
Var stardropIDList{"stardropIDList"}, crystalIDList{"crystalIDList"}, manaIDList{"manaIDList"};
Var potionIDList{"potionIDList"}, cookingTokenIDList{"cookingTokenIDList"}, chaosSkullIDList{"chaosSkullIDList"};
Var reagentsIDList{"reagentsIDList"}, chestIDList{"chestIDList"}, enemyIDList{"enemyIDList"};
Var familiarTrackerList{"familiarTrackerList"};
Var specialChestCards{"specialChestCards"}, attackSpellsList{"attackSpellsList"};
Var voidKingCards{"voidKingCards"}, voidKingArmCards{"voidKingArmCards"};

// The heads-up display's counters.
Var stardropsCount{"stardropsCount"}, crystalsCount{"crystalsCount"}, manaCount{"manaCount"};
Var potionsCount{"potionsCount"}, familiarsCount{"familiarsCount"}, enemiesCount{"enemiesCount"};

Fn count_resource_cards{"count_resource_cards"};
Fn array_contains{"array_contains"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn instance_exists{"instance_exists"};

const Value k_card = knl_asset::object::oCard;

bool is_one_of(const Value& k, std::initializer_list<const char*> keys)
{
    for (const char* other : keys)
        if (k == other) return true;
    return false;
}

bool in(const Var& array, const Value& k) { return array_contains(global[array], k).truthy(); }

// The list a handle names, when it is a list reference to a live slot: the list ds_list_size and
// ds_list_find_value would read. Null for anything else (which the built-ins judge, errors and
// all).
CDS_List* live_list(const Value& list)
{
    const RValue& v = list.raw();
    if (!v.Is(RValueKind::Ref) || Ref_Type(v.v64) != k_RefDsList) return nullptr;
    return DsLists().At(Ref_Index(v.v64));
}

// Runs the body for every entry of a ds_list, in list order. The size is read once, as
// ds_list_size gives it, and each entry as ds_list_find_value gives it (a copy without the
// list's marks); the heads-up display walks the resource lists (a crowded board's hundreds of
// crystals) every step.
template <class Body>
void each_in_list(const Value& list, Body body)
{
    if (CDS_List* const held = live_list(list)) {
        const int size = held->Size();
        for (int i = 0; i < size; ++i) {
            // The body only reads (the list may still grow or shrink under it): an entry gone
            // since is read as the built-in reads it.
            const RValue* entry = held == live_list(list) ? held->Get(i) : nullptr;
            if (entry == nullptr) {
                body(ds_list_find_value(list, i));
                continue;
            }
            RValue out;
            Ds_CopyOut(&out, entry);
            body(Value::Adopt(out));
        }
        return;
    }
    const int size = ds_list_size(list).to_int();
    for (int i = 0; i < size; ++i) body(ds_list_find_value(list, i));
}

// The same over the enemy list's live cards: an id whose card has gone without leaving the list
// is passed over, since reading a variable of a missing instance is an error that would stop
// the heads-up display's every step.
template <class Body>
void each_live_enemy(Body body)
{
    each_in_list(global[enemyIDList], [&](const Value& card) {
        if (instance_exists(card).truthy()) body(card);
    });
}

bool white(const Value& card) { return card[color] == c_white; }
bool flag(const Value& v) { return v.truthy(); }

} // namespace

// function count_cards(key, byType = false): cards of the key (not while they jump) plus what
// every chest but the special ones holds of it, or, by type, the cards of that type less attack
// spells among witches and white sentinels among enemies. Any other byType counts nothing.
KNL_SCRIPT(count_cards)
{
    const Value wanted = f.arg(0);
    Value by_type = f.arg(1);
    if (by_type.is_undefined()) by_type = false;
    Value count = 0;
    With(k_card, [&] {
        if (by_type == false) {
            if (f[key] == wanted && f[state] != "jump") count += 1;
            if (f[storageChestContains] == wanted && !in(specialChestCards, f[key]))
                count += f[storageChestContainsCount];
        } else if (by_type == true && f[type] == wanted) {
            const bool attack_spell = wanted == "Witch" && in(attackSpellsList, f[key]);
            const bool white_sentinel = wanted == "Enemy" && f[key] == "cAncientSentinel" && f[color] == c_white;
            if (!attack_spell && !white_sentinel) count += 1;
        }
    });
    return f.ret(count);
}

// function count_resource_cards(key, skipJumping = false): the cards on the board of one of the
// seven tracked resources (from its id list) plus what the storage, magnet and nexus chests hold
// of it; 0 for any other key.
KNL_SCRIPT(count_resource_cards)
{
    const Value wanted = f.arg(0);
    Value skip_jumping = f.arg(1);
    if (skip_jumping.is_undefined()) skip_jumping = false;
    struct Tracked {
        const char* key;
        const Var& list;
    };
    const Tracked tracked[] = {{"cStardrop", stardropIDList},       {"cCrystal", crystalIDList},
                               {"cMana", manaIDList},               {"cPotion", potionIDList},
                               {"cCookingToken", cookingTokenIDList}, {"cChaosSkull", chaosSkullIDList},
                               {"cReagents", reagentsIDList}};
    const Var* list = nullptr;
    for (const Tracked& t : tracked)
        if (list == nullptr && wanted == t.key) list = &t.list;
    if (list == nullptr) return f.ret(Value(0));
    Value count = 0;
    each_in_list(global[*list], [&](const Value& card) {
        if (!card_step::exists(card)) return;
        if (skip_jumping.truthy() && card[state] == "jump") return;
        count += 1;
    });
    each_in_list(global[chestIDList], [&](const Value& chest) {
        if (chest[storageChestContains] == wanted) count += chest[storageChestContainsCount];
    });
    return f.ret(count);
}

// function hud_count_cards(): the heads-up display's six counters, run with the display as
// self. A white enemy is not counted; an arm of the void king counts only while stackable.
KNL_SCRIPT(hud_count_cards)
{
    Value familiars = 0, enemies = 0;
    each_live_enemy([&](const Value& card) {
        if (white(card)) return;
        const Value k = card[key];
        if (!in(voidKingCards, k) || flag(card[stackable]) || k == "cVoidKing2" || k == "cSuperVoidKing2")
            enemies += 1;
    });
    familiars += ds_list_size(global[familiarTrackerList]);
    f[stardropsCount] = count_resource_cards("cStardrop");
    f[crystalsCount] = count_resource_cards("cCrystal");
    f[manaCount] = count_resource_cards("cMana");
    f[potionsCount] = count_resource_cards("cPotion");
    f[familiarsCount] = familiars;
    f[enemiesCount] = enemies;
    return f.ret();
}

// function count_faerie_cities(): the cities on the board but the void's nests and hives and the
// ancient empire.
KNL_SCRIPT(count_faerie_cities)
{
    Value count = 0;
    With(k_card, [&] {
        if (f[type] == "City" && !is_one_of(f[key], {"cVoidNest", "cVoidHive", "cAncientEmpire"})) count += 1;
    });
    return f.ret(count);
}

// function count_violent_enemies(): the enemies that can attack: not frozen, with some attack,
// not white, and no arm of the void king that is not stackable.
KNL_SCRIPT(count_violent_enemies)
{
    Value count = 0;
    each_live_enemy([&](const Value& card) {
        count += 1;
        if (flag(card[frozen]) || card[attack] <= 0 || white(card) ||
            (in(voidKingArmCards, card[key]) && !flag(card[stackable])))
            count -= 1;
    });
    return f.ret(count);
}

// function count_void_enemies(): the enemies of the void: not the faerie fighters or the
// sentinel, and the third arms of the void kings only while stackable.
KNL_SCRIPT(count_void_enemies)
{
    Value count = 0;
    each_live_enemy([&](const Value& card) {
        count += 1;
        const Value k = card[key];
        if (is_one_of(k, {"cFaerieFighter", "cFaerieChampion", "cFaerieWarlord", "cAncientSentinel"}) ||
            (is_one_of(k, {"cVoidKing3", "cSuperVoidKing3"}) && !flag(card[stackable])))
            count -= 1;
    });
    return f.ret(count);
}
