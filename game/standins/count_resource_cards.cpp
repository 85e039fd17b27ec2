// Stand-in for the menu helper count_resource_cards until the menu helpers are written: the cards
// of one of the seven tracked resources (from the run's id list of that resource, jumping ones
// left out on request) plus what the storage, magnet and nexus chests hold of it.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var state{"state"};
Var storageChestContains{"storageChestContains"};
Var storageChestContainsCount{"storageChestContainsCount"};
Var stardropIDList{"stardropIDList"};
Var crystalIDList{"crystalIDList"};
Var manaIDList{"manaIDList"};
Var potionIDList{"potionIDList"};
Var cookingTokenIDList{"cookingTokenIDList"};
Var chaosSkullIDList{"chaosSkullIDList"};
Var reagentsIDList{"reagentsIDList"};
Var chestIDList{"chestIDList"};

Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn instance_exists{"instance_exists"};

} // namespace

// function count_resource_cards(key, skipJumping = false)
KNL_SCRIPT(count_resource_cards)
{
    const Value wanted = f.arg(0);
    Value skip_jumping = f.arg(1);
    if (skip_jumping.is_undefined()) skip_jumping = false;
    struct Tracked {
        const char* key;
        const Var& list;
    };
    const Tracked tracked[] = {{"cStardrop", stardropIDList},   {"cCrystal", crystalIDList},
                               {"cMana", manaIDList},           {"cPotion", potionIDList},
                               {"cCookingToken", cookingTokenIDList}, {"cChaosSkull", chaosSkullIDList},
                               {"cReagents", reagentsIDList}};
    const Var* list = nullptr;
    for (const Tracked& t : tracked)
        if (wanted == t.key) list = &t.list;
    if (list == nullptr) return f.ret(Value(0));
    Value count = 0;
    const Value cards = global[*list];
    for (int i = 0; i < ds_list_size(cards).to_int(); ++i) {
        const Value card = ds_list_find_value(cards, i);
        if (!instance_exists(card).truthy()) continue;
        if (skip_jumping.truthy() && card[state] == "jump") continue;
        count += 1;
    }
    const Value chests = global[chestIDList];
    for (int i = 0; i < ds_list_size(chests).to_int(); ++i) {
        const Value chest = ds_list_find_value(chests, i);
        if (chest[storageChestContains] == wanted) count += chest[storageChestContainsCount];
    }
    return f.ret(count);
}
