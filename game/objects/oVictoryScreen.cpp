// oVictoryScreen: the run's goal is reached. Play freezes and a credits box shows the victory text
// with the run's numbers; once no message box is left the screen ends, play resumes at normal
// speed and the rewards appear (doubled by the third void lantern when its production is on),
// and the void king counts as defeated, so a later defeat of a void king rewards at once.
#include "engine/script/knl/knl.h"
#include "game/objects/screen_takeover.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;

Var x{"x"}, y{"y"}, id{"id"}, create_x{"create_x"}, create_y{"create_y"};
Var productionToggled{"productionToggled"};
Var prompt{"prompt"}, credits{"credits"}, origin{"origin"}, text{"text"}, waitToInteract{"waitToInteract"};
Var playerPaused{"playerPaused"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"}, daySpeed{"daySpeed"};
Var achKing{"achKing"}, voidKingDefeated{"voidKingDefeated"}, peacefulMode{"peacefulMode"};
Var wonderVoidLantern3{"wonderVoidLantern3"}, currentWitch{"currentWitch"};

Fn instance_destroy{"instance_destroy"}, instance_create_layer{"instance_create_layer"}, instance_exists{"instance_exists"};
// Named by its compiled name: the plain one reads like a key of the text table.
Fn victory_screen_text{"knl_Script_victory_screen_text"};
Fn sound_limiter{"sound_limiter"}, card_place_center{"card_place_center"};
Fn wonder_owned_check{"wonder_owned_check"}, create_card{"create_card"};

const Value k_text_box = object::oTextBox;

} // namespace

KNL_EVENT(oVictoryScreen, Create, 0)
{
    game::screens::take_over(f, false, false);
    const Value box = instance_create_layer(f[x], f[y], "Instances", k_text_box);
    box[prompt] = true;
    box[credits] = true;
    box[origin] = f[id];
    // The text is made with the box as the caller, as the box would make its own.
    With(box, [&] { f[text] = victory_screen_text(); });
    box[waitToInteract] = 300;
    sound_limiter(knl_asset::sound::sndMorning);
    global[achKing] = true;
}

// Every message box counts, not only the screen's own.
KNL_EVENT(oVictoryScreen, Step, 0)
{
    if (!instance_exists(k_text_box).truthy()) instance_destroy();
}

KNL_EVENT(oVictoryScreen, Destroy, 0)
{
    global[playerPaused] = false;
    global[cameraCanPan] = true;
    global[cameraCanZoom] = true;
    global[daySpeed] = 1;
    Value at_x = f[x], at_y = f[y];
    if (global[peacefulMode].get().truthy()) {
        card_place_center();
        at_x = f[create_x];
        at_y = f[create_y];
    }
    // The wonder's slot is read only once the wonder is known to be owned.
    int m = 1;
    if (wonder_owned_check("cVoidLantern3").truthy() &&
        Value(global[wonderVoidLantern3])[productionToggled].get().truthy())
        m = 2;
    const struct {
        const char* key;
        int count;
    } rewards[] = {{"cVoidCore", m}, {"cSilverLight", m}, {"cSilverLight", m}, {"cVoidSalts", 5 * m},
                   {"cSuperFamiliarHealBlueprint", global[currentWitch] == "chaos" ? 0 : 1}, {"cCardPackLighthouse", 1}};
    for (const auto& r : rewards)
        for (int i = 0; i < r.count; ++i) create_card(r.key, at_x, at_y, true);
    global[voidKingDefeated] = true;
}
