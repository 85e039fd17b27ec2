// Stand-in for the menu helper advanced_settings_init until the menu helpers are written: the
// run's advanced settings applied to the day length, the moondrop pools and the enemy cap that
// game_init has just set.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var settingsDayLength{"settingsDayLength"}, settingsMoondropRate{"settingsMoondropRate"};
Var settingsEnemyFrequency{"settingsEnemyFrequency"};
Var dayTimerMax{"dayTimerMax"}, cityPreviousEnemyCountCap{"cityPreviousEnemyCountCap"};
Var booster_fate{"booster_fate"}, booster_fate_silver{"booster_fate_silver"};

Fn ds_list_add{"ds_list_add"};

namespace builtin {
Fn floor{"floor"};
}

const Value k_game = knl_asset::object::oGame;

// One moondrop in the fate booster and two in the silver one.
void add_moondrops()
{
    ds_list_add(k_game[booster_fate], "cMoondrop");
    ds_list_add(k_game[booster_fate_silver], "cMoondrop");
    ds_list_add(k_game[booster_fate_silver], "cMoondrop");
}

} // namespace

KNL_SCRIPT(advanced_settings_init)
{
    const Value day_length = global[settingsDayLength];
    if (day_length == 0) global[dayTimerMax] = 7200;
    else if (day_length == 2) global[dayTimerMax] = 12600;

    const Value moondrops = global[settingsMoondropRate];
    if (moondrops > 0) add_moondrops();
    if (moondrops > 1) add_moondrops();

    const Value enemies = global[settingsEnemyFrequency];
    if (enemies == 0) global[cityPreviousEnemyCountCap] = global[cityPreviousEnemyCountCap] * 2;
    else if (enemies == 2) global[cityPreviousEnemyCountCap] = global[cityPreviousEnemyCountCap] / 2;
    else if (enemies == 3) global[cityPreviousEnemyCountCap] = builtin::floor(global[cityPreviousEnemyCountCap] / 3);
    return f.ret();
}
