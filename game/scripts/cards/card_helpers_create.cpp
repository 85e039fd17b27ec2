// Script file card_helpers, card creation: create_card, the one way a new card reaches the board
// during play, from a key or a list of keys, with its spawn walk onto clear ground, its record,
// its creation sound, its stacking or landing jump, and the run's creation counts. The key draw
// of a list and the per-key setup rules live beside it (card_helpers_draw, _explore, _setup_*).
#include <cmath>

#include "engine/core/console.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_create.h"
#include "knl_assets.h"

using namespace knl;
using cards::CreateCall;
using cards::creator_key;

namespace {

Var x{"x"};
Var y{"y"};
Var id{"id"};
Var room_width{"room_width"};
Var room_height{"room_height"};
Var image_angle{"image_angle"};

// Card record fields, and the creator's copies of them.
Var key{"key"};
Var name{"name"};
Var desc{"desc"};
Var flavor{"flavor"};
Var sprite{"sprite"};
Var color{"color"};
Var value{"value"};
Var hp{"hp"};
Var currentHP{"currentHP"};
Var attack{"attack"};
Var type{"type"};
Var stackable{"stackable"};
Var createKey{"createKey"};
Var createName{"createName"};
Var createDesc{"createDesc"};
Var createFlavor{"createFlavor"};
Var createSprite{"createSprite"};
Var createColor{"createColor"};
Var createValue{"createValue"};
Var createHp{"createHp"};
Var createAttack{"createAttack"};
Var createType{"createType"};
Var createStackable{"createStackable"};

// Stacks and jumps.
Var state{"state"};
Var flipping{"flipping"};
Var cardBelow{"cardBelow"};
Var cardTop{"cardTop"};
Var cardsInStack{"cardsInStack"};
Var maxStackSize{"maxStackSize"};
Var buildingSlotID{"buildingSlotID"};
Var jumpDirection{"jumpDirection"};
Var jumpDistance{"jumpDistance"};
Var jumpSpd{"jumpSpd"};
Var storageChestContains{"storageChestContains"};
Var storageChestContainsCount{"storageChestContainsCount"};
Var storageChestContainsCountMax{"storageChestContainsCountMax"};

// The run's counts and the chest key sets.
Var statsCardsCreated{"statsCardsCreated"};
Var statsStardropsEarned{"statsStardropsEarned"};
Var statsFamiliarsSummoned{"statsFamiliarsSummoned"};
Var chestCards{"chestCards"};
Var specialChestCards{"specialChestCards"};

Fn create_card{"create_card"};
Fn card_stats_get{"card_stats_get"};
Fn nearby_cards_list{"nearby_cards_list"};
Fn find_closest{"find_closest"};
Fn sound_limiter{"sound_limiter"};
Fn sparkle_effect{"sparkle_effect"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn variable_instance_get{"variable_instance_get"};
Fn is_string{"is_string"};
Fn is_array{"is_array"};
Fn string{"string"};
Fn array_length{"array_length"};
Fn array_contains{"array_contains"};
Fn ds_list_create{"ds_list_create"};
Fn ds_list_destroy{"ds_list_destroy"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn irandom{"irandom"};
Fn random_range{"random_range"};
Fn choose{"choose"};
Fn clamp{"clamp"};
Fn point_direction{"point_direction"};
Fn point_distance{"point_distance"};
Fn lengthdir_x{"lengthdir_x"};
Fn lengthdir_y{"lengthdir_y"};
Fn collision_point{"collision_point"};
Fn place_meeting{"place_meeting"};
Fn place_empty{"place_empty"};
Fn instance_exists{"instance_exists"};
Fn instance_create_layer{"instance_create_layer"};
Fn audio_sound_pitch{"audio_sound_pitch"};
// Built-ins whose names the C library also uses.
namespace builtin {
Fn random{"random"};
Fn floor{"floor"};
}

namespace object = knl_asset::object;
const Value k_card = object::oCard;
const Value k_game = object::oGame;
const Value k_wall = object::oWall;
const Value k_haze = object::oHaze;
const Value k_playable = object::oPlayableSpace;
const Value k_village_outline = object::oVillageOutline;
// Ground where a jumping card must not land.
const Value k_no_landing = object::oNoLanding;
const Value k_opening = object::oOpening;
const Value k_room_transition = object::oRoomTransition;
// The target number of the with statement's other instance (the creator, inside the with).
const Value k_other = -2;

// The creation sounds, by what the new card is.
namespace sound = knl_asset::sound;
const Value k_sound_from_pack = sound::sndBuild;
const Value k_sound_from_void_summon = sound::sndCreateMagic;
const Value k_sound_enemy = sound::sndCreateSoft;
const Value k_sound_stardrop = sound::sndChest;
const Value k_sound_potion = sound::sndCreatePack;
const Value k_sound_other = sound::sndCreateBright;

// A jump covers its distance in 1 / 0.16 frames.
constexpr double k_jump_speed = 0.16;
// The free spot search: its tries, and the farthest a nearby stack may lie.
constexpr int k_landing_tries = 100;
constexpr double k_nearby_reach = 550;

bool is_chest_key(const Value& k) { return k == "cStorageChest" || k == "cMagnetChest" || k == "cNexusChest"; }

// Runs `body` with a new list, destroyed afterwards also when the body raises an error.
template <class Body>
void with_temp_list(Body body)
{
    const Value list = ds_list_create();
    try {
        body(list);
    } catch (...) {
        ds_list_destroy(list);
        throw;
    }
    ds_list_destroy(list);
}

// The spawn walk: moves the spawn point towards the room's centre, 10 pixels at a time rounded
// down, until it lies on the playable space, off the walls, and off the haze unless the card is
// an enemy. Run as the creator, whose create fields name the card's type.
//
// The walk is bounded: when the centre itself is walled, hazed or off the playable space, no
// point on the way is clear and the walk would never end. A step gains at least 8.5 pixels
// towards the centre while it is farther than a step, so ceil(d / 8) + 2 steps (d the start's
// distance) reach the centre; a walk that gets that far without clear ground gives up and
// makes the card at the centre, with one debug line naming the key and the point.
void spawn_walk(Frame& f, CreateCall& call)
{
    const Value cx = f[room_width] * 0.5;
    const Value cy = f[room_height] * 0.5;
    const auto blocked = [&](const Value& px, const Value& py) {
        return collision_point(px, py, k_wall, false, false).truthy() ||
               (collision_point(px, py, k_haze, false, false).truthy() && f[createType] != "Enemy") ||
               !collision_point(px, py, k_playable, false, false).truthy();
    };
    const Value start_x = call.spawnX, start_y = call.spawnY;
    const double limit = std::ceil(point_distance(start_x, start_y, cx, cy).real() / 8) + 2;
    int steps = 0;
    while (blocked(call.spawnX, call.spawnY)) {
        if (!(steps < limit)) {
            DebugConsole().Output("create_card: no clear ground between (%s, %s) and the room centre for \"%s\"; the "
                                  "card is made at the centre (%s, %s)\n",
                                  start_x.text().c_str(), start_y.text().c_str(), call.key.text().c_str(),
                                  cx.text().c_str(), cy.text().c_str());
            call.spawnX = cx;
            call.spawnY = cy;
            return;
        }
        const Value direction = point_direction(call.spawnX, call.spawnY, cx, cy);
        call.spawnX = builtin::floor(call.spawnX + lengthdir_x(10, direction));
        call.spawnY = builtin::floor(call.spawnY + lengthdir_y(10, direction));
        ++steps;
    }
}

// As the new card: the creation sound at a slightly varied pitch, chosen by the creator, then by
// the card's type and key as its record gave them. Silent while the intro or a room transition
// runs.
void play_creation_sound(Frame& f, const CreateCall& call)
{
    if (instance_exists(k_opening).truthy() || instance_exists(k_room_transition).truthy()) return;
    const Value from = creator_key(f);
    Value snd = k_sound_other;
    if (from == "cCardPack") snd = k_sound_from_pack;
    else if (from == "cSummonVoid") snd = k_sound_from_void_summon;
    else if (call.type == "Enemy") snd = k_sound_enemy;
    else if (call.key == "cStardrop") snd = k_sound_stardrop;
    else if (call.key == "cPotion") snd = k_sound_potion;
    const Value voice = sound_limiter(snd);
    audio_sound_pitch(voice, random_range(0.9, 1.1));
}

// Puts the card running now on the card `below`, on top of below's stack, in below's slot; every
// card of that stack names the new card as its top.
void stack_on(Frame& f, const Value& below)
{
    f[cardBelow] = below;
    f[state] = "stacked";
    const Value below_top = Value(f[cardBelow])[cardTop];
    if (f[cardBelow] != below_top) f[cardBelow] = below_top;
    f[buildingSlotID] = below[buildingSlotID];
    const Value old_top = f[cardBelow];
    const Value new_top = f[cardTop];
    With(k_card, [&] {
        if (f[cardTop] == old_top) f[cardTop] = new_top;
    });
}

// Sets the card running now to jump from where it is to (px, py).
void aim_jump(Frame& f, const Value& px, const Value& py)
{
    f[jumpDirection] = point_direction(f[x], f[y], px, py);
    f[jumpDistance] = point_distance(f[x], f[y], px, py);
    f[jumpSpd] = k_jump_speed * Value(f[jumpDistance]);
}

// How many cards the stack of `w` holds: those near its first listed card that share its top
// when it lists a live one, else every card that shares its top.
int stack_size_of(Frame& f, const Value& w)
{
    const Value top = w[cardTop];
    const Value listed = w[cardsInStack];
    int n = 0;
    if (is_array(listed).truthy() && array_length(listed) > 0 && instance_exists(listed.at(0)).truthy()) {
        with_temp_list([&](const Value& near) {
            nearby_cards_list(listed.at(0), near, Value());
            for (int i = 0; i < ds_list_size(near).to_int(); ++i)
                if (ds_list_find_value(near, i)[cardTop] == top) ++n;
        });
    } else {
        With(k_card, [&] {
            if (f[cardTop] == top) ++n;
        });
    }
    return n;
}

// Whether the new card (self) may join the nearby card `w`, by the tests in their order.
bool may_join(Frame& f, const CreateCall& call, const Value& w)
{
    if (w == noone.number || !instance_exists(w).truthy() || w == f[id]) return false;
    if (!(point_distance(f[x], f[y], w[x], w[y]) < k_nearby_reach)) return false;
    if (!variable_instance_exists(w, "key").truthy()) return false;
    const Value own = w[key];
    // The same key; or, for a jumping card with effects, a chest that collects it and has room.
    const bool collects = call.applyEffects.truthy() && call.animateJump.truthy() && is_chest_key(own) &&
                          w[storageChestContains] == call.key &&
                          Value(w[storageChestContainsCount]) < Value(w[storageChestContainsCountMax]);
    if (own != call.key && !collects) return false;
    const bool w_on_top = w[cardTop] == w[id];
    const bool silversage = call.key == "cSilversage";
    if (!silversage && !w_on_top) return false;
    // Silversage does not join the silversage a herbalist holds in its slot.
    if (silversage && !(w[buildingSlotID] == -1 || !instance_exists(w[cardBelow]).truthy() ||
                        w[cardBelow][key] != "cHerbalist" || !w_on_top))
        return false;
    if (!Value(f[stackable]).truthy() || !Value(w[stackable]).truthy()) return false;
    if (w[type] == "Building" && w[buildingSlotID] != -1) return false;
    if (!place_meeting(w[x], w[y], k_playable).truthy() || place_meeting(w[x], w[y], k_haze).truthy()) return false;
    return Value(stack_size_of(f, w) + 1) <= Value(f[maxStackSize]);
}

// The first card near the new one, nearest first, whose stack it may join; noone when none.
Value nearby_stack(Frame& f, const CreateCall& call)
{
    Value found = noone.number;
    with_temp_list([&](const Value& near) {
        nearby_cards_list(f[id], near, 5);
        for (int i = 0; i < ds_list_size(near).to_int(); ++i) {
            const Value w = ds_list_find_value(near, i);
            if (may_join(f, call, w)) {
                found = w;
                break;
            }
        }
    });
    return found;
}

// As the new card with the creator as other: where the card ends up. It is put on a
// given card, or looks for the closest card of its key, the herbalist that made it or a nearby
// stack; it then stacks at once, jumps to that card, or jumps to a free spot near where it is.
void land(Frame& f, CreateCall& call)
{
    if (!call.animateJump.truthy()) {
        f[flipping] = false;
        sparkle_effect(8, 0.8, Value());
    }
    Value target = noone.number;
    if (call.stackTarget != -1 && instance_exists(call.stackTarget).truthy()) {
        target = call.stackTarget;
        stack_on(f, target);
    } else if (call.autoStack.truthy() || call.isDuplicate.truthy()) {
        // The closest card of its key, a magnet or a collecting chest pulls the card in, jumping.
        if ((call.animateJump.truthy() || call.key == "cStardrop") && call.applyEffects.truthy() &&
            !is_chest_key(call.key)) {
            const Value closest = find_closest(k_card, false, call.key);
            if (closest != -1 && place_meeting(closest[x], closest[y], k_playable).truthy()) {
                target = closest;
                call.animateJump = true;
            }
        }
        // Silversage goes onto the herbalist that grew it while its stack has room.
        if (target == noone.number && call.key == "cSilversage" && instance_exists(k_other).truthy() &&
            creator_key(f) == "cHerbalist") {
            const Value stack = f.other()[cardsInStack];
            const Value held = is_array(stack).truthy() ? array_length(stack) : Value(0);
            if (held + 1 <= Value(f[maxStackSize])) target = f.other()[id];
        }
        if (target == noone.number && f[type] != "Witch" && f[type] != "Enemy" && !call.isDuplicate.truthy())
            target = nearby_stack(f, call);
        if (target != noone.number && !call.animateJump.truthy() && call.autoStack.truthy()) stack_on(f, target);
    }
    if (target != noone.number && call.animateJump.truthy() && (call.autoStack.truthy() || call.isDuplicate.truthy())) {
        f[state] = "jump";
        f[image_angle] = choose(15, -15);
        aim_jump(f, target[x], target[y]);
        f[cardBelow] = target;
    }
    if (target == noone.number && call.animateJump.truthy()) {
        f[state] = "jump";
        f[image_angle] = choose(15, -15);
        // Nearer spots first (half the create event's distance), then farther out; when every
        // try is taken the card keeps the create event's jump.
        for (int i = 0; i < k_landing_tries; ++i) {
            const Value direction = builtin::random(360);
            const Value factor = clamp(0.05 * i, 0.5, 2);
            const Value reach = f[jumpDistance] * factor;
            const Value px = f[x] + lengthdir_x(reach, direction);
            const Value py = f[y] + lengthdir_y(reach, direction);
            if (place_empty(px, py, k_card).truthy() && place_empty(px, py, k_village_outline).truthy() &&
                place_empty(px, py, k_no_landing).truthy() && !place_meeting(px, py + 400, k_haze).truthy()) {
                f[jumpDirection] = direction;
                f[jumpDistance] = point_distance(f[x], f[y], px, py);
                f[jumpSpd] = k_jump_speed * Value(f[jumpDistance]);
                break;
            }
        }
    }
}

// As the new card: the run's counts, by the key and the type the card was made with. Cards
// taken out of a chest are not new.
void count_creation(Frame& f, const CreateCall& call)
{
    const Value from = creator_key(f);
    const bool from_chest = array_contains(global[chestCards], from).truthy() ||
                            array_contains(global[specialChestCards], from).truthy();
    if (call.type != "Blueprint" && !from_chest) global[statsCardsCreated] += 1;
    if (call.key == "cStardrop" && !from_chest) global[statsStardropsEarned] += 1;
    if (call.key == "cSummonFamiliar" || call.key == "cSummonFamiliarFated" || call.key == "cSummonFamiliarAncient")
        global[statsFamiliarsSummoned] += 1;
}

} // namespace

namespace cards {

Value creator_key(Frame& f)
{
    const Value creator = f.other();
    if (!variable_instance_exists(creator, "key").truthy()) return Value();
    return creator[key];
}

bool card_gone(const CreateCall& call) { return !instance_exists(call.card).truthy(); }

void apply_setup_rules(Frame& f, CreateCall& call)
{
    for (const std::span<const SetupRule> half : {village_rules(), witch_rules()}) {
        for (const SetupRule rule : half) {
            if (card_gone(call)) return;
            rule(f, call);
        }
    }
}

Value random_entry(const Value& list) { return ds_list_find_value(list, irandom(ds_list_size(list) - 1)); }

bool key_is(Frame& f, std::initializer_list<const char*> keys)
{
    const Value own = f[key];
    for (const char* k : keys)
        if (EqualsText(own, k)) return true;
    return false;
}

void follow_up(Frame& f, const char* made) { create_card(made, f[x], f[y], true, Value(), Value(), Value(), Value()); }

} // namespace cards

// function create_card(cardKey, spawnX, spawnY, animateJump, autoStack = true, applyEffects = true,
//                      stackTarget = -1, isDuplicate = false) {
//     var resourceRoll = random(100), recordRoll = random(100);
//     if (variable_instance_exists(oGame, string(cardKey))) cardKey = variable_instance_get(oGame, cardKey);
//     var key = is_string(cardKey) ? cardKey : <a key drawn from the list>;
//     card_stats_get(key);
//     <spawn walk>
//     var card = instance_create_layer(spawnX, spawnY, "Instances", oCard);
//     with (card) {
//         key = other.createKey; ... stackable = other.createStackable;
//         if (!stackable) autoStack = false;
//         <setup rules>  <creation sound>  <stacking and landing>  <counts>
//     }
// }
// The callers pass all eight arguments; each of the last four is replaced by its default only
// when undefined. The result is undefined: a caller finds the new card on the board.
KNL_SCRIPT(create_card)
{
    CreateCall call;
    call.cardKey = f.arg(0);
    call.spawnX = f.arg(1);
    call.spawnY = f.arg(2);
    call.animateJump = f.arg(3);
    call.autoStack = f.arg(4);
    call.applyEffects = f.arg(5);
    call.stackTarget = f.arg(6);
    call.isDuplicate = f.arg(7);
    if (call.autoStack.is_undefined()) call.autoStack = true;
    if (call.applyEffects.is_undefined()) call.applyEffects = true;
    if (call.stackTarget.is_undefined()) call.stackTarget = -1;
    if (call.isDuplicate.is_undefined()) call.isDuplicate = false;

    call.resourceRoll = builtin::random(100);
    call.recordRoll = builtin::random(100);

    // A list may be named by the game manager's variable that holds it ("explore_1").
    if (variable_instance_exists(k_game, string(call.cardKey)).truthy())
        call.cardKey = variable_instance_get(k_game, call.cardKey);
    call.key = is_string(call.cardKey).truthy() ? call.cardKey : cards::draw_key_from_list(f, call);

    card_stats_get(call.key);
    spawn_walk(f, call);
    call.card = instance_create_layer(call.spawnX, call.spawnY, "Instances", k_card);

    With(call.card, [&] {
        const Value creator = f.other();
        f[key] = creator[createKey];
        f[name] = creator[createName];
        f[desc] = creator[createDesc];
        f[flavor] = creator[createFlavor];
        f[sprite] = creator[createSprite];
        f[color] = creator[createColor];
        f[value] = creator[createValue];
        f[hp] = creator[createHp];
        f[currentHP] = f[hp];
        f[attack] = creator[createAttack];
        f[type] = creator[createType];
        f[stackable] = creator[createStackable];
        if (!Value(f[stackable]).truthy()) call.autoStack = false;
        call.type = f[type];

        cards::apply_setup_rules(f, call);
        play_creation_sound(f, call);
        // A card its own rules destroyed (the phoenix witch's ancient summon) lands nowhere: it
        // must not join a stack, or the cards there would name a dead card as their top.
        if (!cards::card_gone(call)) land(f, call);
        count_creation(f, call);
    });
    return f.ret();
}
