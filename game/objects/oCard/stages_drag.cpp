// oCard, Step: the card the player carries. It follows the pointer; on the first frame of the
// drag it gathers the cards stacked on it, cuts them loose from the stack below (each part's top
// found by its chain of cards below) and from the village slot, and marks where the carried stack
// could go; every frame it keeps clear of walls and haze (a village also of the board's blocked
// areas); and when the interact verb is let go, or play pauses, it lands: on the nearest stack
// that takes it, into a chest, into a nearer village slot, or on the bare board. A pack or chest
// put back where it was taken counts as a click and deals its cards.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/objects/oCard/card_cells.h"
#include "game/objects/oCard/card_step.h"
#include "game/scripts/cards/card_placement.h"
#include "game/scripts/utilities/use_tdmc.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, z{"z"}, depth{"depth"}, room_width{"room_width"}, room_height{"room_height"};
Var key{"key"}, type{"type"}, state{"state"}, stackable{"stackable"}, move{"move"};
Var x_offset{"x_offset"}, y_offset{"y_offset"}, setGrabOffset{"setGrabOffset"}, liftAmount{"liftAmount"};
Var stackGrabbed{"stackGrabbed"}, cardTop{"cardTop"}, cardBelow{"cardBelow"}, cardsInStack{"cardsInStack"};
Var cardsInStackAllSame{"cardsInStackAllSame"}, allWitchesInStack{"allWitchesInStack"};
Var buildingSlotID{"buildingSlotID"}, cardStackY{"cardStackY"}, cardStackYTarget{"cardStackYTarget"};
Var cardStackYTight{"cardStackYTight"}, cardStackYCollapsed{"cardStackYCollapsed"};
Var cardNameplateHeight{"cardNameplateHeight"}, villageSlots{"villageSlots"}, villageSlotsMax{"villageSlotsMax"};
Var villageCollapsed{"villageCollapsed"}, villageCelestialLinkID{"villageCelestialLinkID"};
Var highlight{"highlight"}, purchaseMade{"purchaseMade"}, previousX{"previousX"}, previousY{"previousY"};
Var previousCardBottom{"previousCardBottom"}, timerPaused{"timerPaused"}, flashAlpha{"flashAlpha"};
Var cardPackCards{"cardPackCards"}, cardPackCardsStart{"cardPackCardsStart"}, locked{"locked"};
Var storageChestContains{"storageChestContains"}, storageChestContainsCount{"storageChestContainsCount"};
// Of other objects.
Var mouse_vector_x{"mouse_vector_x"}, mouse_vector_y{"mouse_vector_y"}, hoverStackTopID{"hoverStackTopID"};
Var grabbedTimerAllow{"grabbedTimerAllow"}, celestial_link_id_list{"celestial_link_id_list"};
Var originVillage{"originVillage"}, slottedBuildingID{"slottedBuildingID"}, citySlot{"citySlot"};
Var collapsed{"collapsed"}, paused{"paused"}, rememberedDaySpeed{"rememberedDaySpeed"};
Var booster_fate{"booster_fate"}, booster_fate_silver{"booster_fate_silver"}, booster_ancient{"booster_ancient"};
Var booster_message_default{"booster_message_default"}, booster_message_single{"booster_message_single"};
Var booster_message_final{"booster_message_final"}, booster_lighthouse{"booster_lighthouse"};
Var booster_starter{"booster_starter"};
// Globals.
Var mouseState{"mouseState"}, grabbedCardID{"grabbedCardID"}, playerPaused{"playerPaused"}, daySpeed{"daySpeed"};
Var lockedIntoSlotCards{"lockedIntoSlotCards"}, hazeWhitelist{"hazeWhitelist"}, chestCards{"chestCards"};
Var specialChestCards{"specialChestCards"}, recordCards{"recordCards"}, riteCards{"riteCards"};
Var gatewayCards{"gatewayCards"}, attackSpellsList{"attackSpellsList"}, witchCard{"witchCard"};
Var phoenixFiresOfIndustryID{"phoenixFiresOfIndustryID"}, sunAltars{"sunAltars"}, moonAltars{"moonAltars"};
Var optionsAutoPause{"optionsAutoPause"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"};
Var tutorialPauseTimer{"tutorialPauseTimer"}, tutorialFirstBooster{"tutorialFirstBooster"};
Var tutorialTextStep{"tutorialTextStep"};

Fn instance_number{"instance_number"};
Fn instance_destroy{"instance_destroy"};
Fn place_meeting{"place_meeting"};
Fn point_direction{"point_direction"};
Fn point_distance{"point_distance"};
Fn array_contains{"array_contains"};
Fn array_push{"array_push"};
Fn sprite_get_width{"sprite_get_width"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_delete{"ds_list_delete"};
Fn keyboard_check{"keyboard_check"};
Fn show_debug_message{"show_debug_message"};
Fn input_check{"input_check"};
Fn card_placement_conditions{"card_placement_conditions"};
Fn card_placement_conditions_storage_chest_self{"card_placement_conditions_storage_chest_self"};
Fn card_placement_conditions_storage_chest_other{"card_placement_conditions_storage_chest_other"};
Fn slot_placement_conditions{"slot_placement_conditions"};
Fn autocaster_check{"autocaster_check"};
Fn fated_delegate_check{"fated_delegate_check"};
Fn find_closest{"find_closest"};
Fn put_in_chest{"put_in_chest"};
Fn create_card{"create_card"};
Fn text_box_tutorial{"text_box_tutorial"};

namespace builtin {
Fn floor{"floor"};
Fn abs{"abs"};
}

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;
namespace sprite = knl_asset::sprite;
const Value k_card = object::oCard;
const Value k_slot = object::oVillageSlot;
const Value k_camera = object::oCamera;
const Value k_mouse = object::oMouse;
const Value k_spellbook = object::oSpellbook;
const Value k_game = object::oGame;
const Value k_pause = object::oPause;
const Value k_wall = object::oWall;
const Value k_haze = object::oHaze;
const Value k_blocker = object::oBlocker;

const Value k_interact = int64_t(game::verb::INTERACT);

// The dragged card is drawn over everything.
constexpr double k_drag_depth = -100;
// A carried stack of more cards than this closes up.
constexpr int k_tight_stack = 10;
// How far a dragged village's tallest slotted stack reaches below it, open and collapsed.
constexpr double k_village_reach = 162;
constexpr double k_village_reach_collapsed = 82;
constexpr double k_village_reach_collapsed_extra = 7;
// The part of a village's width that may overlap a blocked area, and how a collapsed one narrows.
constexpr double k_village_margin = 100;
constexpr double k_village_margin_per_slot = 10;
constexpr double k_collapsed_width = 0.7;
// A pack or chest moved less than this in each axis was clicked, not moved.
constexpr double k_click_slack = 10;
// A chest hands out this many cards at once while Shift is held.
constexpr int k_chest_shift_count = 5;

// Cards that never stack onto anything when dropped (besides chests).
const char* const k_never_stacks[] = {"cWitchsSanctumArmor", "cWitchsSanctumAttack", "cTradeHubSlot",
                                      "cChefSanctumArmor",   "cChefSanctumAttack",   "cIngredientStoreSlot",
                                      "cTraderSlot"};

using card_step::exists;
using card_step::truthy;
using card_step::in_keys;
using card_step::play_pitched;
bool chest_key(const Value& card_key) { return in_keys(chestCards, card_key) || in_keys(specialChestCards, card_key); }
using card_step::length;


// A clearance search that moves the card a pixel at a time; a board solid everywhere would keep
// it searching for ever, so each search stops after the room's size in steps and says so, once
// for each card that meets it.
double g_clearance_logged = noone.number;

void clearance_gave_up(Frame& f, const char* what)
{
    if (f[id] == g_clearance_logged) return;
    g_clearance_logged = f[id].get().real();
    show_debug_message(Value("oCard: a dragged card found no clear place ") + what +
                       " within the room's size; the search stopped");
}

// Which card lies on which: (the card below, the card lying on it), in the order they were found.
using LyingOn = std::vector<std::pair<double, Value>>;

// The top of a stack by its chain: from the card up, card by card, the first listed card lying on
// the one reached (on a board that has forked, the first in the order listed), until none does.
// Each step takes a card not taken before on a sound board, so a chain that loops stops too.
Value top_of_chain(const Value& card, const LyingOn& on)
{
    Value top = card;
    for (size_t steps = 0; steps < on.size(); ++steps) {
        const double at = top.real();
        const auto next = std::find_if(on.begin(), on.end(), [at](const auto& c) { return c.first == at; });
        if (next == on.end()) break;
        top = next->second;
    }
    return top;
}

// The top of the stack a card lies in: the cards lying on others are those stacked on the board,
// in instance order; carried cards and cards in the air are not in the stack.
Value joined_top(Frame& f, const Value& card)
{
    LyingOn on;
    With(k_card, [&] {
        if (!card_step::text_is(f, state, "stacked") || card_step::own_flag(f, stackGrabbed)) return;
        const Value below = card_step::own(f, cardBelow);
        if (exists(below)) on.emplace_back(below.real(), f[id]);
    });
    return top_of_chain(card, on);
}

// ---- first frame ----

// A chain of cards below is followed at most this far: a board holds far fewer cards in one stack,
// and a chain that loops back on itself must still end.
constexpr int k_chain_limit = 4096;

// The top of the carried stack: the carried cards stacked on one another, from the dragged card
// up. The stack's cards share it.
Value carried_top(const Value& me, const Value& stack)
{
    const int n = length(stack);
    LyingOn on;
    on.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const Value card = stack.at(i);
        if (card != me && exists(card) && card[state] == "stacked") on.emplace_back(card[cardBelow].get().real(), card);
    }
    return top_of_chain(me, on);
}

// Every card from `from` down its chain of cards below to the stack's bottom names `top` as its
// top. A carried card is never reached on a sound board; one reached all the same ends the walk.
void name_top_down_the_chain(const Value& from, const Value& top)
{
    Value at = from;
    for (int steps = 0; steps < k_chain_limit && exists(at); ++steps) {
        CInstance* const card = card_step::live_card(at);
        if (card_step::read_of(card, at, stackGrabbed).truthy()) break;
        if (card_step::read_of(card, at, cardTop) != top) at[cardTop] = top;
        at = card_step::read_of(card, at, cardBelow);
    }
}

// The cards carried on the dragged card. The rule: pass after pass (at most once per card on the
// board), every card in instance order whose card below is grabbed or carried is carried too, so
// the carried mark climbs the stack one card per pass whatever the instance order; the list takes
// the cards in the order they first come in, and the passes end at one that brings in nothing.
//
// Only cards lying on an existing card can ever come in, and nothing here changes which card a
// card lies on, whether it exists, or any card's state; what a pass changes is the carried mark
// of the cards it brings in. So the cards on other cards are found in one walk, the marks of the
// cards they lie on are read once and then kept here as cards come in, and the passes run over
// those few cards alone, in the same order, bringing them in in the same order. A card already
// in would only do the same again in a later pass: its depth is one above a depth that no longer
// changes, its slot is already cleared, and it gets another empty list.
struct Lying {
    Value card, below;
    // Where the card below keeps its carried mark in the marks below.
    size_t below_mark = 0;
    bool in = false;
};

void gather(Frame& f)
{
    const Value me = f[id];
    Value list = f[cardsInStack];
    const Value my_key = f[key], my_slot = f[buildingSlotID];
    const int passes = instance_number(k_card).to_int();
    std::vector<Lying> lying;
    With(k_card, [&] {
        const Value below = card_step::own(f, cardBelow);
        if (exists(below)) lying.push_back(Lying{f[id], below});
    });
    // Whether each card that something lies on is grabbed or carried: one mark per such card,
    // read from it once (nothing here changes a card's state) and then kept up to date as cards
    // come in. A card that nothing lies on is asked by no one, so it needs no mark. The marks
    // are kept in the order of the cards' ids, found by a search of the sorted ids.
    std::vector<double> ids;
    ids.reserve(lying.size());
    for (const Lying& c : lying) ids.push_back(c.below.real());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const auto mark_at = [&ids](double card) {
        const auto at = std::lower_bound(ids.begin(), ids.end(), card);
        return at != ids.end() && *at == card ? size_t(at - ids.begin()) : ids.size();
    };
    // Read in the order the cards first come up below another card.
    constexpr char k_unread = 2;
    std::vector<char> marks(ids.size(), k_unread);
    for (Lying& c : lying) {
        c.below_mark = mark_at(c.below.real());
        char& mark = marks[c.below_mark];
        if (mark == k_unread) {
            CInstance* const below = card_step::live_card(c.below);
            mark = card_step::read_of(below, c.below, state) == "grabbed" ||
                   card_step::read_of(below, c.below, stackGrabbed).truthy();
        }
    }
    // Where a card's own mark is (none past the end), when something lies on it.
    std::vector<size_t> own_mark(lying.size());
    for (size_t i = 0; i < lying.size(); ++i) own_mark[i] = mark_at(lying[i].card.real());
    for (int pass = 0; pass < passes; ++pass) {
        bool added = false;
        for (size_t i = 0; i < lying.size(); ++i) {
            Lying& c = lying[i];
            if (c.in || !marks[c.below_mark]) continue;
            c.in = true;
            const Value card = c.card;
            card[cardsInStack] = Array({});
            // Only a card new to the list counts as brought in (the dragged card heads it).
            if (!array_contains(list, card).truthy()) {
                array_push(list, card);
                added = true;
            }
            card[stackGrabbed] = true;
            if (own_mark[i] < marks.size()) marks[own_mark[i]] = true;
            card[depth] = c.below[depth] - 1;
            if (card[buildingSlotID] != -1 && card[buildingSlotID] == my_slot) card[buildingSlotID] = -1;
            if (card[key] != my_key) {
                card[cardsInStackAllSame] = false;
                me[cardsInStackAllSame] = false;
            }
            if (card[type] != "Witch") {
                card[allWitchesInStack] = false;
                me[allWitchesInStack] = false;
            }
        }
        if (!added) break;
    }
}

// A slot's village, when the slot and the village are there.
Value village_of(const Value& slot)
{
    if (!exists(slot)) return Value(noone.number);
    const Value village = slot[originVillage];
    return exists(village) ? village : Value(noone.number);
}

// A witch card other than the player's and other than an attack spell, or a sacrifice.
bool offering(const Value& card)
{
    const Value k = card[key];
    if (card[type] == "Witch" && card != global[witchCard] && !in_keys(attackSpellsList, k)) return true;
    return k == "cShackledFaerie" || k == "cShackledVoid" || k == "cBone" || in_keys(riteCards, k);
}

bool never_stacks(const Value& card_key)
{
    for (const char* k : k_never_stacks)
        if (EqualsText(card_key, k)) return true;
    return false;
}

// The marks the drawing shows on every stack and slot the carried stack could go to.
void highlight_targets(Frame& f)
{
    const Value me = f[id];
    const Value my_key = f[key], my_type = f[type], my_top = f[cardTop];
    const bool all_same = truthy(f[cardsInStackAllSame]);
    if (!chest_key(my_key) && !never_stacks(my_key)) {
        // Nothing here changes what the rules read: each stack's top is only marked.
        const cards::PlacementAsks asks(me);
        // The carried card and the top it names, when both are references, are compared with a
        // top by their bits too.
        const bool me_ref = me.raw().Is(RValueKind::Ref), my_top_ref = my_top.raw().Is(RValueKind::Ref);
        With(k_card, [&] {
            // Only a stack's top is marked, and most cards are not one: a card whose top is a
            // reference is passed over when that reference is not its own (two references are
            // equal exactly when their bits are), before anything else of it is read.
            const RValue* top_cell = card_step::own_cell(f, cardTop);
            const CInstance* self = f.self_instance();
            const bool top_ref = top_cell != nullptr && top_cell->Is(RValueKind::Ref) && self != nullptr &&
                                 self->Kind() == ObjectKind::Instance;
            if (top_ref && top_cell->v64 != Value::Ref(k_RefInstance, self->m_id).raw().v64) return;
            if (top_ref && me_ref && my_top_ref) {
                // The card's top is its own id (the reference its id reads as), so the top is the
                // card; it is passed over when it is the carried card or the carried stack's top.
                if (top_cell->v64 == me.raw().v64 || top_cell->v64 == my_top.raw().v64) return;
            } else {
                const Value top = card_step::own(f, cardTop), self_id = f[id];
                if (top != self_id || self_id == me || top == my_top) return;
            }
            if (!card_placement_conditions(me).truthy()) return;
            if (card_step::text_is(f, type, "Enemy") && my_type != "Witch") return;
            if (chest_key(f[key]) && !(card_placement_conditions_storage_chest_self(me).truthy() && all_same)) return;
            f[highlight] = true;
        });
    }

    const bool my_stackable = truthy(f[stackable]);
    With(k_slot, [&] {
        const Value slot = f[id];
        const Value village = village_of(slot);
        if (village == noone.number) return;
        const bool free = f[slottedBuildingID] == -1;
        if (truthy(f[citySlot])) {
            if (free && my_stackable && (my_type == "Witch" || my_type == "Resource") && !chest_key(my_key))
                f[highlight] = true;
            return;
        }
        const bool autocaster = autocaster_check(slot).truthy();
        const bool delegate = fated_delegate_check(slot).truthy();
        const Value vkey = village[key];
        const bool plain = !autocaster && !delegate && vkey != "cJukebox";
        const bool offered =
            (my_type == "Building" && plain) || (autocaster && my_type == "Blueprint") ||
            (delegate && my_type == "Quest" && my_stackable) ||
            ((my_key == "cFamiliarAstrologian" ||
              (my_key == "cFamiliarPhoenix" && global[phoenixFiresOfIndustryID] != -1)) &&
             plain) ||
            vkey == "cTempleOfRites" || (vkey == "cJukebox" && in_keys(recordCards, my_key));
        if (!offered || !free || truthy(f[collapsed])) return;
        if (my_key == "cVillageUpgrade" && !(village[villageSlots] < village[villageSlotsMax])) return;
        if (vkey == "cTempleOfRites" && !offering(me)) return;
        if (in_keys(recordCards, my_key) && vkey != "cJukebox") return;
        if (in_keys(gatewayCards, my_key)) return;
        f[highlight] = true;
    });
}

void first_frame(Frame& f, bool held_in_slot)
{
    const Value me = f[id];
    f[stackGrabbed] = true;
    global[mouseState] = "grabbing";
    global[grabbedCardID] = me;
    f[depth] = k_drag_depth;
    if (!card_step::text_is(f, key, "cVoidWarningRed")) k_mouse[hoverStackTopID] = f[cardTop];

    f[cardsInStack] = Array({me});
    f[cardsInStackAllSame] = true;
    f[allWitchesInStack] = card_step::text_is(f, type, "Witch");
    gather(f);
    const Value stack = f[cardsInStack];
    const int n = length(stack);
    const Value witches = f[allWitchesInStack];
    for (int i = 0; i < n; ++i)
        if (exists(stack.at(i))) stack.at(i)[allWitchesInStack] = witches;

    // The stack is cut in two along its chain of cards below: every carried card names the
    // carried stack's top, and every card left below names the card that was under this one.
    // The tops the cards held before are not asked: a card whose top had gone stale (another
    // stack's, or a card that is gone) would keep it, and a stack later laid on it would go to
    // that other top. (A carried card still in the air keeps its own top until it lands.)
    const Value top = carried_top(me, stack);
    if (f[cardTop] != top) f[cardTop] = top;
    for (int i = 0; i < n; ++i) {
        const Value card = stack.at(i);
        if (exists(card) && card[state] == "stacked" && card[cardTop] != top) card[cardTop] = top;
    }
    const Value below = f[cardBelow];
    if (exists(below)) name_top_down_the_chain(below, below);
    f[cardBelow] = noone.number;

    if (n > k_tight_stack)
        for (int i = 0; i < n; ++i) {
            const Value card = stack.at(i);
            if (exists(card)) card[cardStackYTarget] = card[cardStackYTight];
        }

    const Value slot = f[buildingSlotID];
    if (slot != -1 && !held_in_slot) {
        if (exists(slot)) {
            const Value village = village_of(slot);
            if (card_step::text_is(f, key, "cCelestialLink") && village != noone.number &&
                village[villageCelestialLinkID] == me) {
                village[villageCelestialLinkID] = -1;
                const Value links = k_game[celestial_link_id_list];
                const Value at = ds_list_find_index(links, me);
                if (at != -1) ds_list_delete(links, at);
            }
            if (slot[slottedBuildingID] == me) slot[slottedBuildingID] = -1;
        }
        f[buildingSlotID] = -1;
    }

    highlight_targets(f);
}

// ---- every frame ----

void follow_pointer(Frame& f)
{
    const Value mx = k_camera[mouse_vector_x], my = k_camera[mouse_vector_y];
    if (truthy(f[setGrabOffset])) {
        f[x_offset] = mx - f[x];
        f[y_offset] = my - f[y] + f[liftAmount];
        f[setGrabOffset] = false;
        // A card taken from the spellbook hangs centred under the pointer.
        if (exists(k_spellbook) && k_spellbook[grabbedTimerAllow].get().truthy()) {
            f[x_offset] = 0;
            f[y_offset] = 0;
        }
    }
    const Value tx = mx - f[x_offset], ty = my - f[y_offset];
    const Value direction = point_direction(f[x], f[y], tx, ty);
    const Value distance = point_distance(f[x], f[y], tx, ty);
    game::controller_spd_dir(f[move], builtin::floor(distance), direction);
}

// The carried stack is lifted pixel by pixel until its foot is clear of walls, and of haze
// unless every carried card is a witch or the card may lie in haze.
void keep_clear(Frame& f)
{
    const bool haze_ok = truthy(f[allWitchesInStack]) || in_keys(hazeWhitelist, f[key]);
    const int limit = f[room_height].get().to_int();
    for (int steps = 0;; ++steps) {
        const Value foot = f[y] + Value(length(f[cardsInStack])) * f[cardStackY] + 1;
        const bool blocked = place_meeting(f[x], foot, k_wall).truthy() ||
                             (!haze_ok && place_meeting(f[x], foot, k_haze).truthy());
        if (!blocked) return;
        if (steps >= limit) return clearance_gave_up(f, "above a wall or haze");
        f[y] -= 1;
    }
}

// A dragged village keeps its tallest slotted stack off the walls and its sides off the board's
// blocked areas.
void keep_village_clear(Frame& f)
{
    const Value me = f[id];
    Value tallest = noone.number;
    int best = -1;
    With(k_card, [&] {
        const Value slot = f[buildingSlotID];
        if (slot == -1 || !exists(slot) || !card_step::text_is(f, state, "placed")) return;
        if (village_of(slot) != me) return;
        const int n = length(f[cardsInStack]);
        if (n > best) {
            best = n;
            tallest = f[id];
        }
    });
    const bool folded = truthy(f[villageCollapsed]);
    if (tallest != noone.number) {
        const Value n = best;
        const Value reach = folded ? n * (f[cardStackY] - f[cardStackYCollapsed]) + k_village_reach_collapsed +
                                         f[cardNameplateHeight] + k_village_reach_collapsed_extra
                                   : n * f[cardStackY] + k_village_reach + f[cardNameplateHeight];
        const int limit = f[room_height].get().to_int();
        for (int steps = 0; place_meeting(f[x], f[y] + reach + 1, k_wall).truthy(); ++steps) {
            if (steps >= limit) {
                clearance_gave_up(f, "for a village's stacks");
                break;
            }
            f[y] -= 1;
        }
    }

    const int slots = f[villageSlots].get().to_int();
    const Value outline = slots >= 2 && slots <= 8 ? Value(sprite::sVillageOutline2 + (slots - 2))
                                                   : Value(sprite::sVillageOutline);
    Value width = sprite_get_width(outline);
    if (folded) width = width * k_collapsed_width;
    const Value half = width * 0.5;
    Value margin = k_village_margin;
    if (folded && slots > 3) margin = margin + Value(slots) * k_village_margin_per_slot;
    const Value reach = half - margin;
    const int limit = f[room_width].get().to_int();
    for (int steps = 0; place_meeting(f[x] - reach, f[y], k_blocker).truthy(); ++steps) {
        if (steps >= limit) {
            clearance_gave_up(f, "beside a blocked area");
            break;
        }
        f[x] += 1;
    }
    for (int steps = 0; place_meeting(f[x] + reach, f[y], k_blocker).truthy(); ++steps) {
        if (steps >= limit) {
            clearance_gave_up(f, "beside a blocked area");
            break;
        }
        f[x] -= 1;
    }
}

// ---- the drop ----

// The booster list a pack deals from.
Value booster_of(Frame& f)
{
    const Value k = f[key];
    if (k == "cCardPackFate") return k_game[booster_fate];
    if (k == "cCardPackFateSilver") return k_game[booster_fate_silver];
    if (k == "cCardPackAncient") return k_game[booster_ancient];
    if (k == "cMessage") {
        if (f[cardPackCardsStart] == 1) return k_game[booster_message_single];
        if (f[cardPackCardsStart] == 4) return k_game[booster_message_final];
        return k_game[booster_message_default];
    }
    if (k == "cCardPackLighthouse") return k_game[booster_lighthouse];
    return k_game[booster_starter];
}

// A pack or chest let go where it was taken was clicked: the pack deals a card (its last one
// destroys it and frees the camera), the chest hands out one stored card, or five with Shift.
void click_pack_or_chest(Frame& f)
{
    const bool pack = card_step::text_is(f, type, "Pack");
    if (!pack && !chest_key(f[key])) return;
    if (!(builtin::abs(f[previousX] - f[x]) < k_click_slack && builtin::abs(f[previousY] - f[y]) < k_click_slack))
        return;
    if (pack) {
        f[flashAlpha] = 2;
        create_card(booster_of(f), f[x], f[y], true);
        f[cardPackCards] -= 1;
        if (f[cardPackCards] == 0) {
            instance_destroy();
            global[cameraCanPan] = true;
            global[cameraCanZoom] = true;
            global[tutorialPauseTimer] = false;
            if (!Value(global[tutorialFirstBooster]).truthy()) {
                global[tutorialTextStep] = "explore";
                text_box_tutorial();
                global[tutorialFirstBooster] = true;
            }
        }
        return;
    }
    if (!(f[storageChestContainsCount] > 0)) return;
    const int count = keyboard_check(vk_shift).truthy() ? k_chest_shift_count : 1;
    for (int i = 0; i < count; ++i) {
        create_card(f[storageChestContains], f[x], f[y], true, true, false);
        f[storageChestContainsCount] -= 1;
        if (f[storageChestContainsCount] == 0) {
            if (!truthy(f[locked]) && !in_keys(specialChestCards, f[key])) f[storageChestContains] = "";
            break;
        }
    }
}

bool drops(Frame&)
{
    if (!input_check(k_interact, Value(), Value()).truthy()) return true;
    if (Value(global[playerPaused]).truthy()) return true;
    return k_pause[paused].get().truthy();
}

void drop(Frame& f, bool held_in_slot)
{
    const Value me = f[id];
    f[setGrabOffset] = true;
    if (held_in_slot) {
        f[state] = "placed";
        f[cardBelow] = noone.number;
        f[depth] = 0;
        f[z] = f[liftAmount];
    } else {
        const Value near_card = find_closest(k_card, true, Value());
        const Value near_slot = find_closest(k_slot, true, Value());
        bool slot_first = false;
        if (exists(near_card) && exists(near_slot) && near_slot[slottedBuildingID] == -1 &&
            point_distance(f[x], f[y], near_slot[x], near_slot[y]) <
                point_distance(f[x], f[y], near_card[x], near_card[y]) &&
            slot_placement_conditions(near_slot).truthy())
            slot_first = true;

        const bool onto_stack =
            card_placement_conditions(near_card).truthy() && !slot_first &&
            (near_card[type] != "Enemy" || card_step::text_is(f, type, "Witch")) &&
            (!chest_key(near_card[key]) ||
             (card_placement_conditions_storage_chest_other(near_card).truthy() && truthy(f[cardsInStackAllSame]))) &&
            !card_step::text_is(f, key, "cStorageChest") && !card_step::text_is(f, key, "cMagnetChest") &&
            !truthy(f[purchaseMade]);
        if (onto_stack) {
            if (card_placement_conditions_storage_chest_other(near_card).truthy() &&
                (!card_step::text_is(f, key, "cMagnet") || near_card[key] == "cMagnetChest")) {
                put_in_chest(near_card);
                play_pitched(sound::sndCardClick);
            } else {
                f[state] = "stacked";
                // The carried stack lies on the top of the stack it joins, found by that stack's
                // chain and not by the top its cards name (which may have gone stale), and every
                // card of that chain takes the carried stack's top.
                const Value below = joined_top(f, near_card);
                f[cardBelow] = below;
                f[buildingSlotID] = near_card[buildingSlotID];
                const Value top = f[cardTop], slot = f[buildingSlotID];
                name_top_down_the_chain(below, top);
                With(k_card, [&] {
                    if (f[cardTop] == top) f[buildingSlotID] = slot;
                });
                f[z] = 0;
                play_pitched(sound::sndCardStack);
            }
        } else if (slot_placement_conditions(near_slot).truthy()) {
            f[state] = "placed";
            f[cardBelow] = noone.number;
            f[depth] = 0;
            f[y] += f[liftAmount];
            f[z] = f[liftAmount];
            f[buildingSlotID] = near_slot;
            near_slot[slottedBuildingID] = me;
            const Value top = f[cardTop], slot = f[buildingSlotID];
            With(k_card, [&] {
                if (f[cardTop] == top) f[buildingSlotID] = slot;
            });
            play_pitched(sound::sndCardStack);
            if (f[buildingSlotID] != -1) {
                if (card_step::text_is(f, key, "cSunAltar")) global[sunAltars] += 1;
                if (card_step::text_is(f, key, "cMoonAltar")) global[moonAltars] += 1;
            }
        } else {
            f[state] = "placed";
            f[cardBelow] = noone.number;
            f[depth] = 0;
            if (!place_meeting(f[x], f[y] + f[liftAmount], k_blocker).truthy()) f[y] += f[liftAmount];
            f[z] = f[liftAmount];
            const bool familiar =
                card_step::text_is(f, type, "Witch") && !in_keys(attackSpellsList, f[key]) && me != global[witchCard];
            play_pitched(familiar ? sound::sndWitchDrop : sound::sndCardDrop);
        }
    }

    click_pack_or_chest(f);
    f[previousX] = f[x];
    f[previousY] = f[y];
    const Value paused_bottom = f[previousCardBottom];
    if (paused_bottom != -1) {
        if (exists(paused_bottom)) paused_bottom[timerPaused] = false;
        f[previousCardBottom] = -1;
    }
    With(k_mouse, [&] {
        if (Value(global[optionsAutoPause]).truthy() && global[daySpeed] == 0) global[daySpeed] = f[rememberedDaySpeed];
    });
}

} // namespace

namespace card_step {

void drag(Frame& f, Run&)
{
    const bool held_in_slot = in_keys(lockedIntoSlotCards, f[key]);
    if (!held_in_slot) follow_pointer(f);
    if (!truthy(f[stackGrabbed])) first_frame(f, held_in_slot);
    keep_clear(f);
    if (card_step::text_is(f, type, "Village")) keep_village_clear(f);
    if (drops(f)) drop(f, held_in_slot);
}

} // namespace card_step
