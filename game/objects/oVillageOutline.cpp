// oVillageOutline: the marked area under a village card. It follows its card, makes the
// village's building slots as the card's slot count first reaches each number, keeps villages
// from overlapping by pushing their cards apart, and draws itself with a shadow, shrinking away
// while the village is collapsed. It goes when its card goes.
#include <cmath>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, z{"z"}, id{"id"}, depth{"depth"}, sprite_index{"sprite_index"}, image_index{"image_index"};
Var image_angle{"image_angle"}, image_alpha{"image_alpha"}, image_blend{"image_blend"};
Var origin{"origin"}, liftAmount{"liftAmount"}, liftRate{"liftRate"}, move{"move"};
Var villageSlots{"villageSlots"}, city{"city"}, collapsed{"collapsed"}, collapsedPrevious{"collapsedPrevious"};
Var scale{"scale"}, scaleTarget{"scaleTarget"}, scaleTargetStart{"scaleTargetStart"}, scaleRate{"scaleRate"};
Var scaleTimer{"scaleTimer"};
// The slot flags, slot 1 first.
Var createSlot1{"createSlot1"}, createSlot2{"createSlot2"}, createSlot3{"createSlot3"}, createSlot4{"createSlot4"};
Var createSlot5{"createSlot5"}, createSlot6{"createSlot6"}, createSlot7{"createSlot7"}, createSlot8{"createSlot8"};
const Var* const k_create_slot[] = {&createSlot1, &createSlot2, &createSlot3, &createSlot4,
                                    &createSlot5, &createSlot6, &createSlot7, &createSlot8};
// Of the card and the slots.
Var key{"key"}, locked{"locked"}, stackGrabbed{"stackGrabbed"}, villageCollapsed{"villageCollapsed"};
Var friendshipState{"friendshipState"}, originVillage{"originVillage"}, slot{"slot"}, citySlot{"citySlot"};
Var spdDir{"spdDir"};

Fn use_tdmc{"use_tdmc"};
Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};
Fn instance_create_layer{"instance_create_layer"};
Fn place_meeting{"place_meeting"};
Fn instance_place{"instance_place"};
Fn variable_instance_get{"variable_instance_get"};
Fn point_direction{"point_direction"};
Fn point_distance{"point_distance"};
Fn sprite_get_width{"sprite_get_width"};
Fn twerp{"twerp"};
Fn draw_sprite_ext{"draw_sprite_ext"};

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
const Value k_outline = object::oVillageOutline;
const Value k_slot = object::oVillageSlot;
const Value k_room_transition = object::oRoomTransition;
// The outline by slot count, one slot first.
const Value k_outline_sprites[] = {sprite::sVillageOutline,  sprite::sVillageOutline2, sprite::sVillageOutline3,
                                   sprite::sVillageOutline4, sprite::sVillageOutline5, sprite::sVillageOutline6,
                                   sprite::sVillageOutline7, sprite::sVillageOutline8};
const Value k_temple_outline = sprite::sVillageOutlineTemple;
// Light blue (red 33, green 182, blue 255), white, and a hostile city's red; red in the low byte.
constexpr double k_blue = 16758305;
constexpr double k_hostile = 4667864;
// The out-back easing curve.
constexpr int k_ease_out_back = 3;

bool card_gone(Frame& f) { return f[origin] == -1 || !instance_exists(f[origin]).truthy(); }

// A card that exists, is not being dragged, and whose outline stands expanded, may be pushed.
bool pushable(const Value& other)
{
    const Value card = other[origin];
    return card != -1 && instance_exists(card).truthy() && variable_instance_get(card, "state") != "grabbed" &&
           !Value(other[collapsed]).truthy() && !Value(card[stackGrabbed]).truthy();
}

// The card's own motion struct moves it, with its own collision test.
void push(Frame& f, const Value& card, const Value& speed, const Value& direction)
{
    With(card, [&] { f[move][spdDir](speed, direction); });
}

} // namespace

KNL_EVENT(oVillageOutline, Create, 0)
{
    f[origin] = -1;
    f[z] = 0;
    f[liftAmount] = 5;
    f[liftRate] = 1;
    f[move] = use_tdmc(Value(), Value(), Value(), Value());
    for (const Var* flag : k_create_slot) f[*flag] = true;
    f[villageSlots] = -1;
    f[city] = false;
    f[collapsed] = false;
    f[collapsedPrevious] = f[collapsed];
    f[scale] = 1;
    f[scaleTarget] = f[scale];
    f[scaleTargetStart] = 0;
    f[scaleRate] = 15;
    f[scaleTimer] = 0;
}

// Step: slots as they come due, following the card, pushing an overlapping village away.
KNL_EVENT(oVillageOutline, Step, 0)
{
    if (card_gone(f)) {
        instance_destroy();
        return;
    }
    const Value card = f[origin];
    for (int n = 1; n <= 8; ++n) {
        const Var& flag = *k_create_slot[n - 1];
        if (!Value(f[flag]).truthy() || (n != 1 && card[villageSlots] < n)) continue;
        f[flag] = false;
        const Value made = instance_create_layer(f[x], f[y], "Instances", k_slot);
        const Value outline = f[id], village = f[origin], is_city = f[city];
        With(made, [&] {
            f[origin] = outline;
            f[originVillage] = village;
            f[slot] = n;
            if (n == 1) f[citySlot] = is_city;
        });
    }
    f[x] = card[x];
    f[y] = card[y] + 80;
    f[depth] = 1;
    f[z] = card[z];

    if (instance_exists(k_room_transition).truthy() || Value(card[locked]).truthy() ||
        Value(f[collapsed]).truthy() || Value(card[stackGrabbed]).truthy() ||
        !place_meeting(f[x], f[y], k_outline).truthy())
        return;
    const Value other = instance_place(f[x], f[y], k_outline);
    if (!pushable(other)) return;
    const Value ox = other[x], oy = other[y];
    Value away = point_direction(ox, oy, f[x], f[y]);
    Value toward = point_direction(f[x], f[y], ox, oy);
    Value distance = point_distance(f[x], f[y], ox, oy);
    // Outlines on one point have no direction between them: this one's card goes east and the
    // other's west (the other outline's own step then sees them apart). Closer than a pixel
    // counts as a pixel, so the speed stays finite and bounded.
    if (distance.real() == 0) {
        away = 0;
        toward = 180;
    }
    if (distance < 1) distance = 1;
    push(f, card, sprite_get_width(f[sprite_index]) * 2 / distance, away);
    const Value other_card = other[origin];
    if (!Value(other_card[locked]).truthy())
        push(f, other_card, sprite_get_width(other[sprite_index]) * 2 / distance, toward);
}

KNL_EVENT(oVillageOutline, Draw, 0)
{
    if (f[origin] == -1) return;
    if (!instance_exists(f[origin]).truthy()) {
        instance_destroy();
        return;
    }
    const Value card = f[origin];
    const Value slots = card[villageSlots];
    if (slots == 1 || Value(f[city]).truthy())
        f[sprite_index] = k_outline_sprites[0];
    else
        for (int n = 2; n <= 8; ++n)
            if (slots == n) f[sprite_index] = k_outline_sprites[n - 1];
    if (card[key] == "cTempleOfRites") f[sprite_index] = k_temple_outline;

    Value lift = 6;
    if (Value(card[stackGrabbed]).truthy()) lift = card[liftAmount];

    f[collapsed] = card[villageCollapsed];
    if (f[collapsedPrevious] != f[collapsed]) {
        f[collapsedPrevious] = f[collapsed];
        f[scaleTimer] = 0;
    }
    if (Value(f[collapsed]).truthy()) {
        f[scaleTarget] = 0;
        f[scaleTargetStart] = 1;
    } else {
        f[scaleTarget] = 1;
        f[scaleTargetStart] = 0;
    }
    f[scale] = twerp(k_ease_out_back, f[scaleTargetStart], f[scaleTarget], f[scaleTimer] / f[scaleRate]);
    f[scaleTimer] += 1;

    draw_sprite_ext(f[sprite_index], f[image_index], f[x], f[y] + lift, f[scale], f[scale], f[image_angle], 0, 0.3);

    f[image_blend] = k_blue;
    if (card[key] == "cFortuneTeller" || card[key] == "cPhoenixTamer" || card[key] == "cPhoenixTamerWonder")
        f[image_blend] = c_white;
    if (Value(f[city]).truthy()) f[image_blend] = card[friendshipState] == "Hostile" ? k_hostile : c_white;

    draw_sprite_ext(f[sprite_index], f[image_index], f[x], f[y] - f[z], f[scale], f[scale], f[image_angle],
                    f[image_blend], f[image_alpha]);
}
