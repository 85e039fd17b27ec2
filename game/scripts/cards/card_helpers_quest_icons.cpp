// Script file card_helpers, quest icons: the icon of a council quest card, drawn under the card on
// the board and at twice the size on the compendium's card page.
#include "engine/script/knl/knl.h"
#include "game/pinned_sprites.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var object_index{"object_index"}, x{"x"}, y{"y"}, z{"z"}, key{"key"};
Var createKey{"createKey"}, windowCenterX{"windowCenterX"}, windowCenterY{"windowCenterY"};
Var image_index{"image_index"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Var image_angle{"image_angle"}, image_alpha{"image_alpha"};

Fn sprite_get_height{"sprite_get_height"};
Fn draw_sprite_ext{"draw_sprite_ext"};

namespace sprite = knl_asset::sprite;
namespace object = knl_asset::object;

// The icon of each council quest; a Silver, Golden or familiar variant shares its quest's icon.
struct IconRow {
    const char* first;
    const char* second;  // null when the icon has one key
    int32_t icon;
};
const IconRow k_icons[] = {
    {"cCouncilQuest0", "cCouncilQuest0Silver", sprite::sQuestIconCouncil0},
    {"cCouncilQuest1", "cCouncilQuest1Silver", sprite::sQuestIconCouncil1},
    {"cCouncilQuest2", nullptr, sprite::sQuestIconCouncil2},
    {"cCouncilQuest3", "cCouncilQuestSilverFamiliar", sprite::sQuestIconCouncil3},
    {"cCouncilQuest4", nullptr, sprite::sQuestIconCouncil4},
    {"cCouncilQuest5", "cCouncilQuest5Silver", sprite::sQuestIconCouncil5},
    {"cCouncilQuest6", nullptr, sprite::sQuestIconCouncil6},
    {"cCouncilQuest7", nullptr, sprite::sQuestIconCouncil7},
    {"cCouncilQuest8", nullptr, sprite::sQuestIconCouncil8},
    {"cCouncilQuest9", "cCouncilQuest9Silver", sprite::sQuestIconCouncil9},
    {"cCouncilQuestGolden", "cCouncilQuestGoldenWonder", sprite::sQuestIconGolden},
};

} // namespace

// function draw_quest_icons() {
//     var icon = noone, scale = 1, ix = x, iy, k;
//     if (object_index == oCard) { k = key; iy = y + 74.5 - z; }
//     if (object_index == oCompendium) {
//         scale = 2; k = createKey; ix = windowCenterX + 100;
//         iy = windowCenterY - sprite_get_height(sCardFrame) * 0.4 + 149;
//     }
//     if (k == "cCouncilQuest0" || k == "cCouncilQuest0Silver") icon = <its icon>; ... (one test per row)
//     if (icon != noone)
//         draw_sprite_ext(icon, image_index, ix, iy, image_xscale * scale, image_yscale * scale, image_angle, -1, image_alpha);
// }
// Any other drawer has no key to show and draws nothing.
KNL_SCRIPT(draw_quest_icons)
{
    Value icon = noone.number;
    Value scale = 1;
    Value ix = f[x];
    Value iy;
    Value k;
    if (f[object_index] == object::oCard) {
        k = f[key];
        iy = Value(f[y]) + 74.5 - f[z];
    }
    if (f[object_index] == object::oCompendium) {
        scale = 2;
        k = f[createKey];
        ix = Value(f[windowCenterX]) + 100;
        iy = Value(f[windowCenterY]) - sprite_get_height(sprite::sCardFrame) * 0.4 + 149;
    }
    for (const IconRow& row : k_icons) {
        if (k == row.first || (row.second != nullptr && k == row.second)) icon = row.icon;
    }
    if (icon != noone.number)
        draw_sprite_ext(icon, f[image_index], ix, iy, Value(f[image_xscale]) * scale, Value(f[image_yscale]) * scale,
                        f[image_angle], -1, f[image_alpha]);
    return f.ret();
}

std::vector<game::PinnedSpriteUse> game::QuestIconUses()
{
    std::vector<PinnedSpriteUse> out;
    for (const IconRow& row : k_icons) out.push_back({row.icon, "quest icon", std::string("the icon of ") + row.first});
    return out;
}
