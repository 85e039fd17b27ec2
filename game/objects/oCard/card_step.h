// The card step's stages, shared between the step frame (step.cpp, which runs them in their
// fixed order) and the files of the stage groups that hold their rules.
#pragma once

#include <cstdint>
#include <vector>

#include "game/objects/oCard/card_cells.h"

class CInstance;

namespace knl {
class Frame;
class Value;
class Member;
class Var;
}

namespace card_step {

// What one run of the step carries from stage to stage: whether the crafting gate let the
// crafting stage through this frame.
struct Run {
    bool crafting = false;
};

// approach(value, target, step): for three plain numbers, while the call would run the game's
// own script, the script's arithmetic is made here (the stages ease a few values of every card
// each frame); anything else calls the script.
knl::Value approach_to(const knl::Value& value, const knl::Value& target, const knl::Value& step);

// Per-frame upkeep the frame itself spells out.
void lift_timers(knl::Frame& f, Run& run);
void stack_spacing(knl::Frame& f, Run& run);
void slot_collapse_upkeep(knl::Frame& f, Run& run);
void timer_bar_position(knl::Frame& f, Run& run);
void scale_easing(knl::Frame& f, Run& run);

// At the start of a leap onto bare board, the leap turned so that the card comes down in sight,
// clear of the heads-up display's panels (stages_landing.cpp).
void aim_clear_of_panels(knl::Frame& f);

// Stages 9 to 12: the card among the others on the board.
bool push_apart_guard(knl::Frame& f, Run& run);
void push_apart(knl::Frame& f, Run& run);
bool placed_upkeep_guard(knl::Frame& f, Run& run);
void placed_upkeep(knl::Frame& f, Run& run);
bool loose_bounds_guard(knl::Frame& f, Run& run);
void loose_bounds(knl::Frame& f, Run& run);
// Whether the card lies off the playable space, on a wall, or in haze it may not enter (any haze
// counts unless haze_allowed); loose_bounds moves such a card back.
bool off_board(knl::Frame& f, bool haze_allowed);
// The instances that bound the board (the playable space, the walls and the haze), found one by
// one, and the same two questions asked of them instance by instance. In the frame in which the
// pause's quit wakes the board for its save, the woken instances are back in their objects' lists
// only once the frame's stage is over, and a question by object finds none of them; a question
// by instance finds each. Elsewhere both give the same answers.
struct BoardEdges {
    std::vector<double> playable, walls, haze;
};
BoardEdges board_edges(knl::Frame& f);
bool off_board(knl::Frame& f, bool haze_allowed, const BoardEdges& edges);
void loose_bounds(knl::Frame& f, const BoardEdges& edges);
void top_change(knl::Frame& f, Run& run);
// Whether the id names a live instance. The card rules keep -1 and noone for "none"; the
// language would take -1 as self, so a missing card or slot would read as the card itself.
bool exists(const knl::Value& instance);
// instance_exists(object) for one of the game's objects, answered by the engine directly (the
// stages ask a few of these of every card each frame).
bool object_exists(int32_t object);
// The live instance an id names (an instance reference or a plain id), as a read through the id
// finds it; null otherwise. Its variables read through Member(instance, ...) are what reads
// through the id give, without finding it again.
CInstance* live_card(const knl::Value& card);
// exists(card), and when it holds, live_card(card) in *live: a card named by its reference is
// looked up once for both.
bool exists_live(const knl::Value& card, CInstance** live);
// A variable of the card, from the instance live_card found for it (null: read through the id).
knl::Value read_of(CInstance* instance, const knl::Value& card, const knl::Var& var);
// Small helpers the stage files share: a member's truth, whether a global array of card keys
// holds a key, an array's length (0 for what is no array), and a card sound through the sound
// limiter at a pitch drawn between 0.9 and 1.1.
bool truthy(const knl::Member& m);
// text_is (whether the card's own variable equals a text as EqualsText compares it) is inline,
// in card_cells.h.
// in_keys for the card's own key, read where it lies when it is a plain text.
bool key_in(const knl::Frame& f, const knl::Var& global_keys);
// point_direction and point_distance: plain numbers go straight to the engine's formulas, in its
// single precision, as the built-ins take them; anything else goes through the built-ins.
knl::Value direction_between(const knl::Value& x1, const knl::Value& y1, const knl::Value& x2, const knl::Value& y2);
knl::Value distance_between(const knl::Value& x1, const knl::Value& y1, const knl::Value& x2, const knl::Value& y2);
// The card's sprite width or height as the rules measure it (self is the card).
knl::Value sprite_size(knl::Frame& f, bool height);
// sprite_get_width(spr): while the name runs the sprite area's own built-in, a sprite named as the
// built-in reads a plain name (a whole number, a 32- or 64-bit integer, whose low 32 bits it
// takes, or a sprite reference) is measured where the table holds it, as the built-in measures
// it (-1 for no sprite there); anything else is asked of the built-in. Every card that pushes
// measures its sprite once or twice a frame.
knl::Value width_of_sprite(const knl::Value& spr);
bool in_keys(const knl::Var& global_keys, const knl::Value& card_key);
// array_contains(array, key) for a card key, compared as the built-in compares (a text element
// byte for byte, any other by the general comparison); the walk is made here, as the stages ask
// a key list or two of every card each frame.
bool contains_key(const knl::Value& array, const knl::Value& card_key);
// The truth of a global flag, read live. Inline, in card_cells.h: the rules read some twenty
// flags for every card each frame.
int length(const knl::Value& array);
// array[index] as a read of it gives it: a card's id or reference the array holds is copied where
// it lies; anything else (and an index out of the array) is read the general way.
knl::Value entry(const knl::Value& array, int index);
void play_pitched(const knl::Value& sound);
// Whether a card's building slot (or -1) leaves it free to move: no slot, or the slot of a
// village that is not being dragged.
bool slot_free(const knl::Value& slot);

// Stage 13: the hover test, the hovered card's lift and actions, and the lift reset.
bool hovered(knl::Frame& f, Run& run);
void hover_input(knl::Frame& f, Run& run);
void lift_reset(knl::Frame& f, Run& run);

// Stage 13, after the hovered card's own actions: the sale, the banishment and the developer
// shortcuts.
void sale_and_banishment(knl::Frame& f);

// Stage 15: the rules of a placed card (magnets, watchtowers, the autosorter, Mystic Workflow
// familiars, shedding), ending with the trade and shop slots.
void placed_rules(knl::Frame& f, Run& run);
// Takes the card out of a stack's list of card ids (a card's stackCardIDs), when it is listed
// there and the list still exists.
void unlist(const knl::Value& list, const knl::Value& card);
void trade_slot(knl::Frame& f, Run& run);

// Stage 16: dragging and dropping.
void drag(knl::Frame& f, Run& run);

// Stages 18, 19 and 22: following the card below, the building slot, the jump.
void follow_below(knl::Frame& f, Run& run);
void slot_placement(knl::Frame& f, Run& run);
void jump(knl::Frame& f, Run& run);
void jump_flags_clear(knl::Frame& f, Run& run);

// The crafting gate: decides whether the crafting stage runs.
void crafting_gate(knl::Frame& f, Run& run);
// The crafting stage: the countdown, and the recipe's completion once its time is up.
void crafting(knl::Frame& f, Run& run);

// The flip, wiggle and settling of a card's image, and the red warning's spin.
void flip_and_wiggle(knl::Frame& f, Run& run);
void warning_spin(knl::Frame& f, Run& run);

// The damage pulse of a hit card, and the text caches the draw event draws from.
void damage_pulse(knl::Frame& f, Run& run);
void text_caches(knl::Frame& f, Run& run);

// Stages 1, 2, 6 and 7: the language refresh, the village outline and haze, the renaming finish
// and the perma-lock check.
void language_refresh(knl::Frame& f, Run& run);
void village_outline(knl::Frame& f, Run& run);
bool renaming_done(knl::Frame& f, Run& run);
void renaming_finish(knl::Frame& f, Run& run);
void perma_lock_check(knl::Frame& f, Run& run);

// Stages 3 to 5: the void kings, the faerie warlord and the void infection.
void void_king_rules(knl::Frame& f, Run& run);
void faerie_warlord(knl::Frame& f, Run& run);
void void_infection(knl::Frame& f, Run& run);

// How near (on each axis) a loaded card must lie to the slot it sits down in again. The save
// writes a card in a slot on the place the slot takes in the load, to the unit, so a card saved
// even a few units off a slot lay loose beside it in play: a pile of crystals pushed four units
// under a faerie city's empty slot was seated in it by the load and came back on the slot's place.
constexpr double k_slot_reach = 1;
// Whether (ax, ay) lies within k_slot_reach of (bx, by) on each axis.
inline bool within_slot_reach(double ax, double ay, double bx, double by)
{
    return (ax - bx < k_slot_reach && bx - ax < k_slot_reach) && (ay - by < k_slot_reach && by - ay < k_slot_reach);
}

// Stage 8: a loaded card's countdown, then its restore.
void restore_loaded(knl::Frame& f, Run& run);
// Where the card (self) comes to rest when a load makes it at (*at_x, *at_y) on no card below:
// the place the restore's push-back gives a card off the board there, or that place itself when
// the restore leaves it be. The save writes a loose card there (save_game.cpp).
void place_after_restore(knl::Frame& f, const BoardEdges& edges, knl::Value* at_x, knl::Value* at_y);

// The registries: the witch (29), blueprints and known cards (31), the id lists (32), the
// celestial links (35), the crisis warnings (42) and the lighthouse and achievements (43).
void witch_register(knl::Frame& f, Run& run);
void blueprint_check(knl::Frame& f, Run& run);
void id_tracking(knl::Frame& f, Run& run);
void celestial_link_leave(knl::Frame& f, Run& run);
void crisis_warnings(knl::Frame& f, Run& run);
void achievement_flags(knl::Frame& f, Run& run);

// The status upkeep: purchase (30), frozen and haste (36), spell creation (37), witch stats
// (38), the radiant beacon slot (40), the void boss and kings (43), land value (45).
void purchase_offset(knl::Frame& f, Run& run);
void frozen_and_haste(knl::Frame& f, Run& run);
void spell_creation(knl::Frame& f, Run& run);
void witch_stats(knl::Frame& f, Run& run);
void radiant_beacon_slot(knl::Frame& f, Run& run);
void void_kings(knl::Frame& f, Run& run);
void land_value(knl::Frame& f, Run& run);

// Storage chests: the full special chests open (34), the ordinary ones' capacity (39).
void open_full_chest(knl::Frame& f, Run& run);
void chest_capacity(knl::Frame& f, Run& run);

// Stage 33: records and the jukebox; stage 41: the Temple of Rites.
void records_and_jukebox(knl::Frame& f, Run& run);
void temple_of_rites(knl::Frame& f, Run& run);

// Stage 44: the tutorial triggers.
void tutorial_triggers(knl::Frame& f, Run& run);

// Quests: the fated judge and return orders (42), the quest timer and fulfilment (46), and the
// quest time of every other card cleared.
void judge_and_orders(knl::Frame& f, Run& run);
void quest_cards(knl::Frame& f, Run& run);
void quest_timer_clear(knl::Frame& f, Run& run);
// A judgment quest key other than the previous one, from the draws given (at most 64 of them).
knl::Value draw_judgment_quest(const knl::Value& previous, knl::Value (*draw)());
// The draws of the Rite of the Hunt: an index of the city list (irandom of its last index) and a
// percentage roll (random(100)).
struct HuntDraws {
    knl::Value (*index)(const knl::Value& top);
    knl::Value (*percent)();
};
// The faerie city the Rite of the Hunt calls (its key, or -1), from the draws given; the globals
// of the last two cities move on when one is taken.
knl::Value hunt_city(const HuntDraws& draws);

// Stage 28: a city's friendship band, its colour and health, and the ancient empire's turns.
void city_friendship(knl::Frame& f, Run& run);
// Takes the card (self) out of its stack and destroys it; the stack's bottom card (or -1 when
// there is none) restacks what is left.
void leave_stack_and_go(knl::Frame& f, const knl::Value& bottom);

// The last stage: frees the card's two lists once its Destroy event asked for it.
void list_cleanup(knl::Frame& f, Run& run);

// Whether the card with this id is running its own step now (a card that destroys itself keeps
// its lists until the step's last stage).
bool stepping(double card_id);

} // namespace card_step
