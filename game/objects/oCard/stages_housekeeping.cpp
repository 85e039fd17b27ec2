// oCard, Step: the card's housekeeping: its texts follow a change of language, a village or city
// gets its outline of building slots (and a void stronghold its haze), a name the player typed
// is taken over once the text field has closed, and the cards the card's own list names are
// locked for good.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_cells.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, key{"key"}, type{"type"};
Var currentLanguagePrevious{"currentLanguagePrevious"}, localize{"localize"}, folioCacheName{"folioCacheName"};
Var villageOutlineID{"villageOutlineID"}, villageSlots{"villageSlots"}, hazeID{"hazeID"}, locked{"locked"};
Var renamingCard{"renamingCard"}, customCardName{"customCardName"};
Var permaLockedChecked{"permaLockedChecked"}, permaLockedCards{"permaLockedCards"}, permaLocked{"permaLocked"};
// Of the outline and the haze.
Var origin{"origin"}, city{"city"}, image_blend{"image_blend"}, image_yscale{"image_yscale"};
// Globals.
Var currentLanguage{"currentLanguage"}, ancientEmpireID{"ancientEmpireID"};
Var text_input_output{"text_input_output"}, playerPaused{"playerPaused"};

Fn card_localize{"card_localize"};
Fn instance_create_layer{"instance_create_layer"};
Fn instance_exists{"instance_exists"};
Fn array_contains{"array_contains"};

namespace object = knl_asset::object;

// The outline lies this far below its card.
constexpr double k_outline_drop = 80;
// The void's red haze (red 221, green 64, blue 74), and the ancient empire's white one, taller.
constexpr double k_void_tint = 4866269;
constexpr double k_empire_haze_height = 1.95;

} // namespace

namespace card_step {

// Stage 1: a change of language asks for the texts and the name's layout anew; the texts are
// read whenever they are asked for.
void language_refresh(Frame& f, Run&)
{
    // The card keeps the very text it last took from the global, so while both cells still hold
    // that one text they are equal without a comparison; anything else is compared the general way.
    const RValue* now = card_step::global_cell(currentLanguage);
    const RValue* was = card_step::own_cell(f, currentLanguagePrevious);
    const bool same_text = now != nullptr && was != nullptr && now->Is(RValueKind::String) &&
                           was->Is(RValueKind::String) && now->str != nullptr && now->str == was->str;
    if (!same_text && global[currentLanguage] != f[currentLanguagePrevious]) {
        f[currentLanguagePrevious] = global[currentLanguage];
        f[localize] = true;
        f[folioCacheName] = true;
    }
    if (card_step::own_flag(f, localize)) {
        card_localize(f[key], Value());
        f[localize] = false;
    }
}

// Stage 2: the outline of a village or city that has none yet; a city has one slot. A void
// nest, hive or the ancient empire gets its haze with it, so never a second one.
void village_outline(Frame& f, Run&)
{
    if (card_step::text_is(f, type, "City")) f[villageSlots] = 1;
    const Value me = f[id];
    const Value outline = instance_create_layer(f[x], f[y] + k_outline_drop, "Instances", object::oVillageOutline);
    outline[origin] = me;
    f[villageOutlineID] = outline;
    outline[villageSlots] = f[villageSlots];
    if (card_step::text_is(f, type, "City")) outline[city] = true;

    if (!card_step::text_is(f, key, "cVoidNest") && !card_step::text_is(f, key, "cVoidHive") &&
        !card_step::text_is(f, key, "cAncientEmpire"))
        return;
    const Value haze = instance_create_layer(f[x], f[y], "Instances", object::oHaze);
    haze[origin] = me;
    f[hazeID] = haze;
    haze[image_blend] = k_void_tint;
    if (card_step::text_is(f, key, "cAncientEmpire")) {
        haze[image_yscale] = k_empire_haze_height;
        haze[image_blend] = c_white;
        f[locked] = true;
        global[ancientEmpireID] = me;
    }
}

// Stage 6's guard: a rename whose text field has closed.
bool renaming_done(Frame& f, Run&)
{
    return card_step::own_flag(f, renamingCard) && !instance_exists(object::ctrl_text_input).truthy();
}

// Stage 6: whatever the field left behind, an empty text too, is the card's name now, and play
// goes on.
void renaming_finish(Frame& f, Run&)
{
    f[renamingCard] = false;
    f[customCardName] = global[text_input_output];
    global[playerPaused] = false;
}

// Stage 7: once per card instance (and again after a load, which makes the card anew).
void perma_lock_check(Frame& f, Run&)
{
    f[permaLockedChecked] = true;
    const Value keys = f[permaLockedCards];
    if (keys.is_array() && array_contains(keys, f[key]).truthy()) {
        f[locked] = true;
        f[permaLocked] = true;
    }
}

} // namespace card_step
