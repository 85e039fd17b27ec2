// Script file card_helpers, the board's spatial questions about cards: the cards in a rectangle
// around a card, nearest first, and the card or village slot that a card goes to, with the
// magnets and chests that pull a new card in.
#include <algorithm>
#include <vector>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"};
Var y{"y"};
Var id{"id"};
Var key{"key"};
Var state{"state"};
Var cardTop{"cardTop"};
Var cardsInStack{"cardsInStack"};
Var maxStackSize{"maxStackSize"};
Var magnetized{"magnetized"};
Var storageChestContains{"storageChestContains"};
Var storageChestContainsCount{"storageChestContainsCount"};
Var storageChestContainsCountMax{"storageChestContainsCountMax"};
Var magnetChestCards{"magnetChestCards"};
Var attackSpellsList{"attackSpellsList"};
Var all_ingredients{"all_ingredients"};
Var bbox_left{"bbox_left"}, bbox_top{"bbox_top"}, bbox_right{"bbox_right"}, bbox_bottom{"bbox_bottom"};

Fn sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"};
Fn collision_rectangle_list{"collision_rectangle_list"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn instance_place{"instance_place"};
Fn point_distance{"point_distance"};
Fn is_array{"is_array"};
Fn array_length{"array_length"};
Fn array_contains{"array_contains"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_create{"ds_list_create"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_destroy{"ds_list_destroy"};
Fn card_type_get{"card_type_get"};
// Built-ins whose names the C library also uses.
namespace builtin {
Fn random{"random"};
}

const Value k_card = knl_asset::object::oCard;
const Value k_game = knl_asset::object::oGame;
// The card-sized sprite whose size spans the search rectangle.
const Value k_card_sprite = knl_asset::sprite::sCardFrame;
// The distance a candidate starts to beat: nothing this far or farther wins without a key.
constexpr double k_no_distance = 998001;
// How far past the caller's box the search for cards that may meet it reaches: a few pixels, so
// that boxes rounded to whole pixels on either side are never missed.
constexpr double k_box_slack = 2;

// Whether the stack of the card running now (self) can take one more card: the cards listed in
// its `cardsInStack` (none when that is not an array) and the new one, against its
// `maxStackSize`. A size that cannot be compared (undefined) fails the test.
bool stack_has_room(Frame& f)
{
    Value stack = f[cardsInStack];
    Value held = is_array(stack).truthy() ? array_length(stack) : Value(0);
    return held + 1 <= Value(f[maxStackSize]);
}

// The magnet rules, tried in order as the candidate (self) for a new card of `wanted`: any one
// that holds pulls the card in.
bool pulls(Frame& f, const Value& wanted)
{
    const Value own = f[key];
    // A magnetized stack of the same key, at its top and at rest, with room.
    if (variable_instance_exists(f[id], "magnetized").truthy() && Value(f[magnetized]).truthy() && own == wanted &&
        f[cardTop] == f[id] && f[state] != "jump" && is_array(f[cardsInStack]).truthy() && stack_has_room(f))
        return true;
    // A magnet chest that collects the key and is not full.
    if (array_contains(global[magnetChestCards], own).truthy() && f[storageChestContains] == wanted &&
        Value(f[storageChestContainsCount]) < Value(f[storageChestContainsCountMax]))
        return true;
    if (own == "cMagnetLand" && card_type_get(wanted) == "Land" && stack_has_room(f)) return true;
    if (own == "cMagnetIngredient" && ds_list_find_index(k_game[all_ingredients], wanted) != -1 && stack_has_room(f))
        return true;
    // Shackles are attack spells that no fireball magnet takes.
    return own == "cMagnetFireball" && array_contains(global[attackSpellsList], wanted).truthy() &&
           wanted != "cShackledFaerie" && wanted != "cShackledVoid" && stack_has_room(f);
}

// The ids of the target's instances whose boxes reach the caller's box: every instance whose
// mask meets the caller's is among them, since masks that meet have boxes that overlap.
std::vector<double> touching_boxes(const Value& caller, const Value& target)
{
    const Value list = ds_list_create();
    collision_rectangle_list(caller[bbox_left] - k_box_slack, caller[bbox_top] - k_box_slack,
                             caller[bbox_right] + k_box_slack, caller[bbox_bottom] + k_box_slack, target, false, false,
                             list, false);
    std::vector<double> ids;
    const int n = ds_list_size(list).to_int();
    ids.reserve(size_t(n));
    for (int i = 0; i < n; ++i) ids.push_back(ds_list_find_value(list, i).real());
    ds_list_destroy(list);
    return ids;
}

} // namespace

// function nearby_cards_list(card, list, scale = 1) {
//     var hw = sprite_get_width(sCardFrame) * 0.5 * scale;
//     var hh = sprite_get_height(sCardFrame) * 0.5;
//     collision_rectangle_list(card.x - hw * scale, card.y - hh * scale, card.x + hw * scale,
//                              card.y + hh * scale * 10, oCard, false, false, list, true);
// }
// The scale widens the rectangle twice over and its height once: with scale s it reaches
// s² half card widths to each side, s half card heights above and 10 s below.
KNL_SCRIPT(nearby_cards_list)
{
    Value card = f.arg(0);
    Value list = f.arg(1);
    Value scale = f.arg(2);
    if (scale.is_undefined()) scale = 1;
    const Value half_width = sprite_get_width(k_card_sprite) * 0.5 * scale;
    const Value half_height = sprite_get_height(k_card_sprite) * 0.5;
    const Value cx = card[x];
    const Value cy = card[y];
    collision_rectangle_list(cx - half_width * scale, cy - half_height * scale, cx + half_width * scale,
                             cy + half_height * scale * 10, k_card, false, false, list, true);
    return f.ret();
}

// function find_closest(target, overlap = false, key = false) {
//     var chosen = -1, best = 998001;
//     with (target) {
//         if (other.id == id) continue;
//         if (variable_instance_exists(id, "cardTop") && other.cardTop == cardTop) continue;
//         if (overlap && !instance_place(x, y, other.id)) continue;
//         if (key != false && !(magnet rules)) continue;
//         var d = point_distance(x, y, other.x, other.y);
//         if (d < best || (key != false && random(100) < 50)) { best = d; chosen = id; }
//     }
//     return chosen;
// }
// With a key, a candidate that is not nearer still wins half the time, so new cards spread over
// the magnets that want them instead of always feeding the nearest.
KNL_SCRIPT(find_closest)
{
    Value target = f.arg(0);
    const bool overlap = f.arg(1).truthy();
    Value wanted = f.arg(2);
    if (wanted.is_undefined()) wanted = false;
    const bool keyed = wanted != Value(false);
    Value chosen = -1;
    Value best = k_no_distance;
    // The drop asks this of every card on the board, and only the few whose boxes reach the
    // dragged card's can meet it: those are found at the first instance visited, and the walk,
    // which still visits every instance in the with statement's order so that ties fall as
    // before, tests only them.
    const bool narrow = overlap && !keyed;
    bool narrowed = false;
    std::vector<double> near;
    With(target, [&] {
        const Value caller = f.other();
        if (narrow) {
            if (!narrowed) {
                near = touching_boxes(caller, target);
                narrowed = true;
            }
            if (std::find(near.begin(), near.end(), f[id].get().real()) == near.end()) return;
        }
        if (caller[id] == f[id]) return;
        if (variable_instance_exists(f[id], "cardTop").truthy() && caller[cardTop] == f[cardTop]) return;
        if (overlap && !instance_place(f[x], f[y], caller[id]).truthy()) return;
        if (keyed && !pulls(f, wanted)) return;
        const Value d = point_distance(f[x], f[y], caller[x], caller[y]);
        if (d < best || (keyed && builtin::random(100) < 50)) {
            best = d;
            chosen = f[id];
        }
    });
    return f.ret(chosen);
}
