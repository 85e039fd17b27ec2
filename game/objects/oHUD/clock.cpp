// oHUD, Create and Step: the heads-up display's layout anchors and state, and the day clock of the
// whole run. The Step alone advances the day and ends it by starting the night; it also takes the
// day-speed keys, gives the warning ping once a day when the enemies can beat the witch and the
// night is near, refreshes the resource counters and follows the hide-HUD switch.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/objects/oHUD/hud.h"
#include "knl_assets.h"

using namespace knl;
using namespace game::hud;

namespace {

// The display's own variables.
Var x{"x"}, y{"y"}, image_xscale{"image_xscale"}, visible{"visible"}, room{"room"};
Var HUDY{"HUDY"}, resourceCountersY{"resourceCountersY"}, timerX{"timerX"}, dayX{"dayX"};
Var timerButtonX{"timerButtonX"}, resourceCountersX{"resourceCountersX"}, heartsX{"heartsX"}, witchX{"witchX"};
Var portraitScale{"portraitScale"}, portraitScaleBase{"portraitScaleBase"};
Var portraitBlend{"portraitBlend"}, portraitBlendBase{"portraitBlendBase"};
Var rememberedDaySpeed{"rememberedDaySpeed"};
Var stardropsCount{"stardropsCount"}, crystalsCount{"crystalsCount"}, manaCount{"manaCount"};
Var potionsCount{"potionsCount"}, familiarsCount{"familiarsCount"}, enemiesCount{"enemiesCount"};
Var scrollingSurface{"scrollingSurface"}, scrollX{"scrollX"};

// The run's clock and the holds on it.
Var dayTimer{"dayTimer"}, dayTimerMax{"dayTimerMax"}, daySpeed{"daySpeed"}, daySpeedFast{"daySpeedFast"};
Var currentDay{"currentDay"}, warningPing{"warningPing"};
Var tutorialPauseTimer{"tutorialPauseTimer"}, playerPaused{"playerPaused"}, devPauseDayTimer{"devPauseDayTimer"};
Var devHideHUD{"devHideHUD"}, fatedJudgeID{"fatedJudgeID"};
Var witchCard{"witchCard"}, enemyIDList{"enemyIDList"}, voidKingArmCards{"voidKingArmCards"};
Var witchArmorDamaged{"witchArmorDamaged"}, witchArmorGained{"witchArmorGained"};
Var witchDamageTaken{"witchDamageTaken"}, witchHealingReceived{"witchHealingReceived"};

// Card variables.
Var currentHP{"currentHP"}, armor{"armor"}, frozen{"frozen"}, attack{"attack"}, color{"color"};
Var key{"key"}, stackable{"stackable"};

Fn display_get_gui_width{"display_get_gui_width"};
Fn display_get_gui_height{"display_get_gui_height"};
Fn input_check_pressed{"input_check_pressed"};
Fn sound_limiter{"sound_limiter"};
Fn instance_exists{"instance_exists"};
Fn instance_create_layer{"instance_create_layer"};
Fn count_violent_enemies{"count_violent_enemies"};
Fn hud_count_cards{"hud_count_cards"};
Fn liquid_shader_create{"liquid_shader_create"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn array_contains{"array_contains"};

const Value k_sound_warning = knl_asset::sound::sndCreateMagic;
// Frames left in the day below which the warning ping may sound.
constexpr double k_warning_frames = 1320;

bool pressed(int64_t verb) { return input_check_pressed(Value(verb)).truthy(); }
bool held(const Var& flag) { return global[flag].get().truthy(); }

// The anchors follow the GUI size; each uses the ones before it.
void layout(Frame& f)
{
    const Value w = display_get_gui_width();
    const Value h = display_get_gui_height();
    f[y] = h;
    f[x] = w + 311.04;
    f[HUDY] = h * 0.972;
    f[resourceCountersY] = h * 0.9;
    f[timerX] = w - 442;
    f[dayX] = f[timerX] - 107;
    f[timerButtonX] = f[timerX] + 100;
    f[resourceCountersX] = f[timerButtonX] - 25;
    f[heartsX] = f[timerButtonX] + 70;
    f[witchX] = w;
}

// The speed keys, in order: each pressed one acts, so a later one wins.
void speed_verbs()
{
    if (pressed(game::verb::TIMER_PLAY)) {
        global[daySpeed] = 1;
        sound_limiter(k_sound_play);
    }
    if (pressed(game::verb::TIMER_FAST)) {
        global[daySpeed] = global[daySpeedFast];
        sound_limiter(k_sound_fast);
    }
    if (pressed(game::verb::TIMER_PAUSE)) {
        global[daySpeed] = 0;
        sound_limiter(k_sound_pause);
    }
}

// The pause toggle: resumes the remembered speed, or pauses and remembers the speed.
void speed_toggle(Frame& f)
{
    if (!pressed(game::verb::TIMER_TOGGLE)) return;
    if (global[daySpeed] == 0) {
        global[daySpeed] = f[rememberedDaySpeed];
        if (global[daySpeed] == 1) sound_limiter(k_sound_play);
        if (global[daySpeed] == global[daySpeedFast]) sound_limiter(k_sound_fast);
    } else {
        f[rememberedDaySpeed] = global[daySpeed];
        global[daySpeed] = 0;
        sound_limiter(k_sound_pause);
    }
}

// The clock: the day advances by the speed, and the first running frame that finds it full
// ends it (whatever the speed; the surplus of the last step is dropped).
void day_clock(Frame& f)
{
    if (global[dayTimer] < global[dayTimerMax]) {
        global[dayTimer] += global[daySpeed];
        return;
    }
    global[dayTimer] = 0;
    global[currentDay] += 1;
    instance_create_layer(f[x], f[y], k_layer, k_end_of_day);
    global[warningPing] = false;
}

// The enemies the warning marks: the ones count_violent_enemies counts.
bool violent(Frame& f)
{
    if (Value(f[frozen]).truthy() || !(f[attack] > 0) || f[color] == c_white) return false;
    return !(array_contains(global[voidKingArmCards], f[key]).truthy() && !Value(f[stackable]).truthy());
}

// Once a day, near nightfall, when the attack-capable enemies are at least the witch's hit
// points and armour: a ping over each of them and the warning sound. An id of a card that has
// gone runs no body of the with.
void warning_ping(Frame& f)
{
    if (held(warningPing) || !instance_exists(global[witchCard]).truthy()) return;
    const Value witch = global[witchCard];
    const Value threat = count_violent_enemies();
    const Value defence = witch[currentHP] + witch[armor];
    if (!(threat >= defence && global[dayTimerMax] - global[dayTimer] < k_warning_frames)) return;
    for (int i = 0; i < ds_list_size(global[enemyIDList]).to_int(); ++i) {
        With(ds_list_find_value(global[enemyIDList], i), [&] {
            if (violent(f)) instance_create_layer(f[x], f[y], k_layer, k_ping);
        });
    }
    sound_limiter(k_sound_warning);
    global[warningPing] = true;
}

} // namespace

// Create: the anchors, the portrait's rest state, the remembered speed, empty counters, no strip
// surface yet, and the liquid shader's uniform handles.
KNL_EVENT(oHUD, Create, 0)
{
    layout(f);
    f[image_xscale] = -1;
    f[portraitScale] = 1;
    f[portraitScaleBase] = f[portraitScale];
    f[portraitBlend] = 0;
    f[portraitBlendBase] = f[portraitBlend];
    f[rememberedDaySpeed] = global[daySpeed];
    for (const Var* count : {&stardropsCount, &crystalsCount, &manaCount, &potionsCount, &familiarsCount, &enemiesCount})
        f[*count] = 0;
    f[scrollingSurface] = noone.number;
    f[scrollX] = 0;
    liquid_shader_create();
}

// Step: layout, speed keys, clock, warning, counters, then the HUD's visibility.
KNL_EVENT(oHUD, Step, 0)
{
    layout(f);
    if (!held(tutorialPauseTimer) && !held(playerPaused)) {
        speed_verbs();
        speed_toggle(f);
    }
    if (!held(tutorialPauseTimer) && !held(devPauseDayTimer) && !held(playerPaused)) day_clock(f);
    warning_ping(f);
    hud_count_cards();
    if (global[fatedJudgeID] != -1) f[familiarsCount] = 999;
    if (pressed(game::verb::TOGGLE_HUD) && !held(playerPaused) && f[room] == knl_asset::room::Main)
        global[devHideHUD] = !held(devHideHUD);
    f[visible] = !held(devHideHUD);
    // Signals raised while hidden would flash stale when the HUD returns.
    if (!Value(f[visible]).truthy()) {
        global[witchArmorDamaged] = false;
        global[witchArmorGained] = false;
        global[witchDamageTaken] = 0;
        global[witchHealingReceived] = 0;
    }
}
