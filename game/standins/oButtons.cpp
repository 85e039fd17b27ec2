// Stand-in for the board button's pre-create event until the heads-up display is written: every
// button starts as the "Sell" button, which the board room's code renames for two of them, with
// its price drawn at rest and no credit paid toward the next explore card or spell.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var text{"text"}, costScale{"costScale"}, costScaleMax{"costScaleMax"};
Var costExploreCredit{"costExploreCredit"}, costBlueprintsCredit{"costBlueprintsCredit"};
Var soldPotionX{"soldPotionX"}, soldPotionY{"soldPotionY"};
} // namespace

KNL_EVENT(oButtons, PreCreate, 0)
{
    f[text] = "Sell";
    f[costScale] = 1;
    f[costScaleMax] = 2.5;
    f[costExploreCredit] = 0;
    f[costBlueprintsCredit] = 0;
    f[soldPotionX] = 0;
    f[soldPotionY] = 0;
}
