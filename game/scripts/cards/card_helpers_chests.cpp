// Script file card_helpers, storage chests: the two orientations of the rule that lets a resource
// card go into a chest, and put_in_chest, which counts the card and as much of its stack as the
// chest has room for into the chest and destroys them.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"};
Var key{"key"};
Var type{"type"};
Var jumpStacked{"jumpStacked"};
Var storedInChest{"storedInChest"};
Var stackCardIDs{"stackCardIDs"};
Var cardsInStack{"cardsInStack"};
Var storageChestContains{"storageChestContains"};
Var storageChestContainsCount{"storageChestContainsCount"};
Var storageChestContainsCountMax{"storageChestContainsCountMax"};
Var chestCards{"chestCards"};
Var specialChestCards{"specialChestCards"};

Fn restack_list{"restack_list"};
Fn restack{"restack"};
Fn sound_limiter{"sound_limiter"};
Fn audio_sound_pitch{"audio_sound_pitch"};
Fn random_range{"random_range"};
Fn array_length{"array_length"};
Fn array_contains{"array_contains"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_delete{"ds_list_delete"};
Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};

// The click of a card going into a chest.
const Value k_sound_stored = knl_asset::sound::sndCardClick;

bool has_room(const Value& chest)
{
    return Value(chest[storageChestContainsCount]) < Value(chest[storageChestContainsCountMax]);
}

// Whether the resource card may go into the chest. Neither the pause, the cards' states nor
// whether they are live is tested: the caller does that.
bool chest_takes(const Value& resource, const Value& chest)
{
    const Value chest_key = chest[key];
    if (!array_contains(global[chestCards], chest_key).truthy() &&
        !array_contains(global[specialChestCards], chest_key).truthy())
        return false;
    if (resource[type] != "Resource") return false;
    const Value resource_key = resource[key];
    if (resource_key == "cCorpse") return false;
    const Value holds = chest[storageChestContains];
    if (holds != "" && holds != resource_key) return false;
    return has_room(chest);
}

} // namespace

// function card_placement_conditions_storage_chest_other(chest) {
//     return (array_contains(global.chestCards, chest.key) || array_contains(global.specialChestCards, chest.key))
//         && type == "Resource" && key != "cCorpse"
//         && (chest.storageChestContains == "" || chest.storageChestContains == key)
//         && chest.storageChestContainsCount < chest.storageChestContainsCountMax;
// }
KNL_SCRIPT(card_placement_conditions_storage_chest_other) { return f.ret(Value(chest_takes(f[id], f.arg(0)))); }

// The same rule with the chest as self and the resource card as the argument.
KNL_SCRIPT(card_placement_conditions_storage_chest_self) { return f.ret(Value(chest_takes(f.arg(0), f[id]))); }

// function put_in_chest(chest) {
//     chest.storageChestContains = key; chest.storageChestContainsCount += 1; storedInChest = true;
//     if (!jumpStacked) restack_list();
//     var own = ds_list_find_index(stackCardIDs, id); if (own != -1) ds_list_delete(stackCardIDs, own);
//     for (var i = 0; i < array_length(cardsInStack); i++) {
//         if (cardsInStack[i] == id || !instance_exists(cardsInStack[i])) continue;
//         with (cardsInStack[i]) if (chest.storageChestContainsCount < chest.storageChestContainsCountMax) {
//             chest.storageChestContains = key; chest.storageChestContainsCount += 1;
//             storedInChest = true; instance_destroy();
//         }
//     }
//     audio_sound_pitch(sound_limiter(sndCardClick), random_range(0.9, 1.1));
//     if (!jumpStacked) restack();
//     instance_destroy();
// }
// The card itself goes in without a test of room: the caller has tested a drop rule. It is
// destroyed last, not before the rest of its stack is stored and restacked, so that no code runs
// as a destroyed card and its destroy event sees the stack already rebuilt; the cards stored, the
// chest's count and kind and the stack that stays are what they would be had it gone first.
KNL_SCRIPT(put_in_chest)
{
    const Value chest = f.arg(0);
    chest[storageChestContains] = f[key];
    chest[storageChestContainsCount] += 1;
    f[storedInChest] = true;
    if (!Value(f[jumpStacked]).truthy()) restack_list();
    const Value list = f[stackCardIDs];
    const Value own = ds_list_find_index(list, f[id]);
    if (own != -1) ds_list_delete(list, own);

    // The rest of the stack, bottom first, while the chest has room; the others stay.
    const Value self_id = f[id];
    for (int i = 0; Value(i) < array_length(f[cardsInStack]); ++i) {
        const Value card = Value(f[cardsInStack]).at(i);
        if (card == self_id || !instance_exists(card).truthy()) continue;
        With(card, [&] {
            if (!has_room(chest)) return;
            chest[storageChestContains] = f[key];
            chest[storageChestContainsCount] += 1;
            f[storedInChest] = true;
            instance_destroy();
        });
    }

    const Value voice = sound_limiter(k_sound_stored);
    audio_sound_pitch(voice, random_range(0.9, 1.1));
    // The cards that stayed form a stack again, the first of them at the bottom.
    if (!Value(f[jumpStacked]).truthy()) restack();
    instance_destroy();
    return f.ret();
}
