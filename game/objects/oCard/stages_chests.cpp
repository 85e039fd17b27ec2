// oCard, Step: storage chests. The three ordinary chests learn their capacity every frame; the
// special chests open on the first frame they are exactly full: the fortune chest pays for a
// board expansion, the phoenix tamer chests call the void-touched phoenix or offer a spell, and
// the lighthouse chests become the lighthouse's sections. Opening removes the chest (and, for
// most, the village it stands in), so each chest opens once.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, key{"key"}, buildingSlotID{"buildingSlotID"};
Var storageChestContainsCountMax{"storageChestContainsCountMax"};
Var soldPotionX{"soldPotionX"}, soldPotionY{"soldPotionY"};
// Of the slot, the camera, the ping and the spell choice.
Var originVillage{"originVillage"}, expansionTime{"expansionTime"}, rememberedDaySpeed{"rememberedDaySpeed"};
Var image_blend{"image_blend"}, scaleRate{"scaleRate"};
Var origin{"origin"}, phoenixTamerWonder{"phoenixTamerWonder"}, purchaseCost{"purchaseCost"};
// Globals.
Var advancementStorageCount{"advancementStorageCount"}, expansionsPerformed{"expansionsPerformed"};
Var playerPaused{"playerPaused"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"};
Var devHideHUD{"devHideHUD"}, daySpeed{"daySpeed"}, ancientEmpireID{"ancientEmpireID"};
Var spawnAncientQuest{"spawnAncientQuest"}, witchCard{"witchCard"}, phoenixTamerWonderCount{"phoenixTamerWonderCount"};

Fn instance_create_layer{"instance_create_layer"};
Fn instance_destroy{"instance_destroy"};
Fn create_card{"create_card"};
Fn sound_limiter{"sound_limiter"};
Fn screen_shake{"screen_shake"};
Fn wonder_owned_check{"wonder_owned_check"};

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

// The spell a full phoenix tamer wonder chest offers costs this much.
constexpr double k_wonder_spell_cost = 3;

bool is_key(Frame& f, const char* k) { return card_step::text_is(f, key, k); }

Value ping_at(const Value& px, const Value& py)
{
    return instance_create_layer(px, py, "Instances", object::oPing);
}

// The village whose slot the chest stands in goes (nothing when the slot is gone).
void destroy_owning_village(Frame& f)
{
    const Value slot = f[buildingSlotID];
    if (!card_step::exists(slot)) return;
    const Value village = slot[originVillage];
    if (card_step::exists(village)) With(village, [&] { instance_destroy(); });
}

// The fortune chest's board expansion: the camera plays the expansion while play and the day
// clock stand.
void board_expansion(Frame& f)
{
    global[expansionsPerformed] += 1;
    global[playerPaused] = true;
    global[cameraCanPan] = false;
    global[cameraCanZoom] = false;
    global[devHideHUD] = true;
    const Value camera = object::oCamera;
    camera[expansionTime] = true;
    camera[rememberedDaySpeed] = global[daySpeed];
    global[daySpeed] = 0;
    With(Value(object::oTextBox), [&] { instance_destroy(); });
    if (global[ancientEmpireID] == -1) return;
    bool quest_present = false;
    With(Value(object::oCard), [&]() -> bool {
        if (is_key(f, "cAncientQuest0") || is_key(f, "cAncientQuest1") || is_key(f, "cAncientQuest2"))
            quest_present = true;
        return !quest_present;
    });
    if (!quest_present) global[spawnAncientQuest] = true;
}

// A lighthouse chest becomes its section where it stands; the village it stood in goes with a
// white ping.
void lighthouse_section(Frame& f, const char* section)
{
    create_card(section, f[x], f[y], true, Value(), Value(), Value(), Value());
    const Value slot = f[buildingSlotID];
    if (card_step::exists(slot)) {
        const Value village = slot[originVillage];
        if (card_step::exists(village)) {
            With(village, [&] {
                const Value ping = ping_at(f[x], f[y]);
                ping[image_blend] = c_white;
                instance_destroy();
            });
        }
    }
    instance_destroy();
    sound_limiter(sound::sndBuild);
}

} // namespace

namespace card_step {

// Stage 34: a special chest exactly full opens (its guard holds the fullness test).
void open_full_chest(Frame& f, Run&)
{
    if (is_key(f, "cFortuneChest")) {
        board_expansion(f);
        sound_limiter(sound::sndExpansion);
        const Value ping = ping_at(f[x], f[y]);
        ping[image_blend] = c_white;
        ping[scaleRate] = ping[scaleRate] * 2;
        destroy_owning_village(f);
        instance_destroy();
    }
    if (is_key(f, "cPhoenixTamerChest")) {
        create_card("cVoidTouchedPhoenix", f[x], f[y], false, false, Value(), Value(), Value());
        screen_shake(10, 8);
        const Value ping = ping_at(f[x], f[y]);
        ping[scaleRate] = ping[scaleRate] * 2;
        destroy_owning_village(f);
        instance_destroy();
    }
    if (is_key(f, "cPhoenixTamerWonderChest")) {
        const Value choice = instance_create_layer(f[x], f[y], "Instances", object::oSpellChoice);
        const Value witch = global[witchCard];
        choice[origin] = witch;
        choice[phoenixTamerWonder] = true;
        choice[purchaseCost] = k_wonder_spell_cost;
        if (exists(witch)) {
            witch[soldPotionX] = f[x];
            witch[soldPotionY] = f[y];
        }
        global[phoenixTamerWonderCount] += 1;
        destroy_owning_village(f);
        instance_destroy();
    }
    if (is_key(f, "cLighthouseFoundationChest")) lighthouse_section(f, "cLighthouseFoundation");
    if (is_key(f, "cLighthouseSpireChest")) lighthouse_section(f, "cLighthouseSpire");
    if (is_key(f, "cLighthouseLampChest")) lighthouse_section(f, "cLighthouseLamp");
    if (is_key(f, "cLighthouseCoreChest")) lighthouse_section(f, "cLighthouseCore");
}

// Stage 39: an ordinary chest's capacity by its kind, the vault wonder and the storage advances.
void chest_capacity(Frame& f, Run&)
{
    Value c = 60;
    if (is_key(f, "cMagnetChest")) c = 100;
    if (is_key(f, "cNexusChest")) c = 200;
    if (wonder_owned_check("cVault3").truthy()) c = 1000;
    f[storageChestContainsCountMax] = c + Value(10) * global[advancementStorageCount];
}

} // namespace card_step
