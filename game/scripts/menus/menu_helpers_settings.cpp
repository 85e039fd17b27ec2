// Script file menu_helpers, the advanced settings: back to their defaults, applied to the run's
// day length, moondrop pools and exploration enemy cap, and the extra moondrops a higher
// moondrop rate brings.
#include "engine/script/knl/knl.h"
#include "game/scripts/ui/explore_keys.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var settingsDayLength{"settingsDayLength"}, settingsMoondropRate{"settingsMoondropRate"};
Var settingsSpellCostRate{"settingsSpellCostRate"}, settingsEnemyFrequency{"settingsEnemyFrequency"};
Var settingsFaerieCityFrequency{"settingsFaerieCityFrequency"}, settingsStartingSize{"settingsStartingSize"};
Var settingsDayLengthDefault{"settingsDayLengthDefault"}, settingsMoondropRateDefault{"settingsMoondropRateDefault"};
Var settingsSpellCostRateDefault{"settingsSpellCostRateDefault"};
Var settingsEnemyFrequencyDefault{"settingsEnemyFrequencyDefault"};
Var settingsFaerieCityFrequencyDefault{"settingsFaerieCityFrequencyDefault"};
Var settingsStartingSizeDefault{"settingsStartingSizeDefault"};

Var dayTimerMax{"dayTimerMax"}, cityPreviousEnemyCountCap{"cityPreviousEnemyCountCap"};
Var booster_fate{"booster_fate"}, booster_fate_silver{"booster_fate_silver"};
Var x{"x"}, y{"y"};
// What an earlier application left: on the game manager, the pools it added moondrops to and
// how many steps it added; as globals, the cap before and after its scaling.
Var advancedMoondropPools{"advancedMoondropPools"}, advancedMoondropSteps{"advancedMoondropSteps"};
Var advancedEnemyCapBase{"advancedEnemyCapBase"}, advancedEnemyCapScaled{"advancedEnemyCapScaled"};

Fn ds_list_add{"ds_list_add"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_delete{"ds_list_delete"};
Fn instance_exists{"instance_exists"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn variable_global_exists{"variable_global_exists"};
Fn create_card{"create_card"};

namespace builtin {
Fn floor{"floor"};
}

const Value k_game = knl_asset::object::oGame;

// Removes the last "cMoondrop" entry of a list.
void remove_last_moondrop(const Value& list)
{
    for (int i = ds_list_size(list).to_int() - 1; i >= 0; --i) {
        if (ds_list_find_value(list, i) != "cMoondrop") continue;
        ds_list_delete(list, i);
        return;
    }
}

// The moondrop entries of the fate pools: one in the fate pool and two in the silver one per
// step above x1. The steps added before to these same pools count, so a second application (a
// run loaded after game_init has applied the settings once) adds nothing more, and a lower rate
// takes entries back.
void apply_moondrop_pools(const Value& rate)
{
    const int wanted = (rate > 0 ? 1 : 0) + (rate > 1 ? 1 : 0);
    const bool any_game = instance_exists(k_game).truthy();
    if (!any_game && wanted == 0) return;
    const Value fate = k_game[booster_fate], silver = k_game[booster_fate_silver];
    const Value pools = Array({fate, silver});
    int added = 0;
    if (variable_instance_exists(k_game, "advancedMoondropSteps").truthy()) {
        const Value before = k_game[advancedMoondropPools];
        if (before.is_array() && before.at(0) == fate && before.at(1) == silver)
            added = Value(k_game[advancedMoondropSteps]).to_int();
    }
    for (; added < wanted; ++added) {
        ds_list_add(fate, "cMoondrop");
        ds_list_add(silver, "cMoondrop");
        ds_list_add(silver, "cMoondrop");
    }
    for (; added > wanted; --added) {
        remove_last_moondrop(fate);
        remove_last_moondrop(silver);
        remove_last_moondrop(silver);
    }
    k_game[advancedMoondropPools] = pools;
    k_game[advancedMoondropSteps] = added;
}

// The exploration enemy cap by the enemy frequency. A cap still at the value an earlier
// application produced is scaled again from the cap that application started from, so loading a
// run after game_init does not scale it twice; any other cap (game_init's 12) is the new base.
void apply_enemy_cap(const Value& frequency)
{
    Value cap = global[cityPreviousEnemyCountCap];
    if (variable_global_exists("advancedEnemyCapScaled").truthy() && cap == global[advancedEnemyCapScaled])
        cap = global[advancedEnemyCapBase];
    global[advancedEnemyCapBase] = cap;
    if (frequency == 0) cap = cap * 2;
    else if (frequency == 2) cap = cap / 2;
    else if (frequency == 3) cap = builtin::floor(cap / 3);
    global[cityPreviousEnemyCountCap] = cap;
    global[advancedEnemyCapScaled] = cap;
}

} // namespace

// function reset_advanced_settings(): the six settings back to their defaults.
KNL_SCRIPT(reset_advanced_settings)
{
    global[settingsDayLength] = global[settingsDayLengthDefault];
    global[settingsMoondropRate] = global[settingsMoondropRateDefault];
    global[settingsSpellCostRate] = global[settingsSpellCostRateDefault];
    global[settingsEnemyFrequency] = global[settingsEnemyFrequencyDefault];
    global[settingsFaerieCityFrequency] = global[settingsFaerieCityFrequencyDefault];
    global[settingsStartingSize] = global[settingsStartingSizeDefault];
    return f.ret();
}

// function advanced_settings_init(): the day length, the moondrops of the fate pools and the
// exploration enemy cap of the run, from the settings. game_init runs it for every run and
// load_game again after restoring a saved run's settings; each application replaces what the
// one before did to the same run, where adding to it would pile up moondrops and shrink the cap
// with every load.
KNL_SCRIPT(advanced_settings_init)
{
    const Value day_length = global[settingsDayLength];
    if (day_length == 0) global[dayTimerMax] = 7200;
    else if (day_length == 2) global[dayTimerMax] = 12600;
    apply_moondrop_pools(global[settingsMoondropRate]);
    apply_enemy_cap(global[settingsEnemyFrequency]);
    // The explore lists take their fixed keys here, for the witch of this run or of the run just
    // loaded; the explore tooltip only reads them.
    game::EnsureExploreKeys();
    return f.ret();
}

// function advanced_moondrop_create(amount, x = self.x, y = self.y): one more moondrop per
// moondrop the caller dropped for each step of the moondrop rate above x1, at (x, y).
KNL_SCRIPT(advanced_moondrop_create)
{
    const Value amount = f.arg(0);
    Value at_x = f.arg(1), at_y = f.arg(2);
    if (at_x.is_undefined()) at_x = f[x];
    if (at_y.is_undefined()) at_y = f[y];
    const Value rate = global[settingsMoondropRate];
    const int times = amount.to_int();
    for (int step = 0; step < 2; ++step) {
        if (!(rate > step)) continue;
        for (int i = 0; i < times; ++i) create_card("cMoondrop", at_x, at_y, true);
    }
    return f.ret();
}
