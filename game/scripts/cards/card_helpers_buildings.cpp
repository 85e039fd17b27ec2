// Script file card_helpers, building checks: whether a card or slot belongs to the autocaster or
// the fated delegate, whether (and how many) phoenix buildings of a key stand in village slots,
// and the three inputs of the phoenix familiars' happiness.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var buildingIDList{"buildingIDList"};
Var phoenixMonumentIDList{"phoenixMonumentIDList"};
Var phoenixMonolithIDList{"phoenixMonolithIDList"};
Var phoenix_monuments{"phoenix_monuments"};
Var phoenix_threat{"phoenix_threat"};
Var phoenix_enemies{"phoenix_enemies"};
Var key{"key"};
Var state{"state"};
Var buildingSlotID{"buildingSlotID"};
Var originVillage{"originVillage"};
Var object_index{"object_index"};

Fn blueprint_known_check{"blueprint_known_check"};
Fn count_violent_enemies{"count_violent_enemies"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};

const Value k_card = knl_asset::object::oCard;
const Value k_village_slot = knl_asset::object::oVillageSlot;

// The waypoint blueprints that each add one to the phoenix threat, in the order they are asked.
const char* const k_waypoint_blueprints[] = {"cFirstWaypointBlueprint", "cSecondWaypointBlueprint",
                                             "cThirdWaypointBlueprint", "cAncientWaypointBlueprint"};

// Whether the card lies in a slot of a building of the owner key, or is itself a slot of one.
bool in_slot_of(const Value& card, const char* owner)
{
    if (card[object_index] == k_card && card[buildingSlotID] != -1 &&
        card[buildingSlotID][originVillage][key] == owner)
        return true;
    return card[object_index] == k_village_slot && card[originVillage][key] == owner;
}

// The standing buildings of a key in `buildingIDList`: those in a village slot and lying there
// (a building held in the hand or lying loose on the board does not stand). With `first_only`
// the walk ends at the first.
int standing_buildings(Frame& f, const Value& wanted, bool first_only)
{
    int count = 0;
    const Value list = global[buildingIDList];
    for (int i = 0; i < ds_list_size(list).to_int(); ++i) {
        bool stands = false;
        With(ds_list_find_value(list, i), [&] {
            stands = f[key] == wanted && f[buildingSlotID] != -1 && f[state] == "placed";
        });
        if (stands) {
            ++count;
            if (first_only) break;
        }
    }
    return count;
}

} // namespace

// function autocaster_check(card) {
//     if (card.object_index == oCard && card.buildingSlotID != -1
//         && card.buildingSlotID.originVillage.key == "cAutocaster") return true;
//     else if (card.object_index == oVillageSlot && card.originVillage.key == "cAutocaster") return true;
//     return false;
// }
KNL_SCRIPT(autocaster_check) { return f.ret(Value(in_slot_of(f.arg(0), "cAutocaster"))); }

KNL_SCRIPT(fated_delegate_check) { return f.ret(Value(in_slot_of(f.arg(0), "cFatedDelegate"))); }

// function phoenix_building_check(key) {
//     for (var i = 0; i < ds_list_size(global.buildingIDList); i++)
//         with (ds_list_find_value(global.buildingIDList, i))
//             if (self.key == key && buildingSlotID != -1 && state == "placed") return true;
//     return false;
// }
KNL_SCRIPT(phoenix_building_check) { return f.ret(Value(standing_buildings(f, f.arg(0), true) > 0)); }

KNL_SCRIPT(phoenix_building_count) { return f.ret(Value(standing_buildings(f, f.arg(0), false))); }

// function phoenix_calculate_happiness() {
//     phoenix_monuments = 0;
//     phoenix_monuments += ds_list_size(global.phoenixMonumentIDList);
//     phoenix_monuments += ds_list_size(global.phoenixMonolithIDList) * 5;
//     phoenix_threat = 1;
//     if (blueprint_known_check("cFirstWaypointBlueprint")) phoenix_threat += 1;  ... four in all
//     phoenix_enemies = count_violent_enemies();
// }
KNL_SCRIPT(phoenix_calculate_happiness)
{
    f[phoenix_monuments] = 0;
    f[phoenix_monuments] += ds_list_size(global[phoenixMonumentIDList]);
    f[phoenix_monuments] += ds_list_size(global[phoenixMonolithIDList]) * 5;
    f[phoenix_threat] = 1;
    for (const char* blueprint : k_waypoint_blueprints)
        if (blueprint_known_check(blueprint).truthy()) f[phoenix_threat] += 1;
    f[phoenix_enemies] = count_violent_enemies();
    return f.ret();
}
