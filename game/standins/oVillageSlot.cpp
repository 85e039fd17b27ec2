// Stand-in for the village slot's create event until the village slots are written: gives a
// new slot the starting variables that card creation, the card searches and the slotted cards read.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var origin{"origin"};
Var originVillage{"originVillage"};
Var highlight{"highlight"};
Var slottedBuildingID{"slottedBuildingID"};
Var tradeSlotKey{"tradeSlotKey"};
Var citySlot{"citySlot"};
Var collapsed{"collapsed"};
Var z{"z"};

} // namespace

// No outline, no village card and nothing slotted yet; the outline that makes a slot sets its
// origin, village and number right after.
KNL_EVENT(oVillageSlot, Create, 0)
{
    f[origin] = -1;
    f[originVillage] = -1;
    f[highlight] = false;
    f[slottedBuildingID] = -1;
    f[tradeSlotKey] = -1;
    f[citySlot] = false;
    f[collapsed] = false;
    f[z] = 0;
}
