// The card step's stages, shared between the step frame (step.cpp, which runs them in their
// fixed order) and the files of the stage groups that hold their rules.
#pragma once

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

// Per-frame upkeep the frame itself spells out.
void lift_timers(knl::Frame& f, Run& run);
void stack_spacing(knl::Frame& f, Run& run);
void slot_collapse_upkeep(knl::Frame& f, Run& run);
void timer_bar_position(knl::Frame& f, Run& run);
void scale_easing(knl::Frame& f, Run& run);

// Stages 9 to 12: the card among the others on the board.
bool push_apart_guard(knl::Frame& f, Run& run);
void push_apart(knl::Frame& f, Run& run);
bool placed_upkeep_guard(knl::Frame& f, Run& run);
void placed_upkeep(knl::Frame& f, Run& run);
bool loose_bounds_guard(knl::Frame& f, Run& run);
void loose_bounds(knl::Frame& f, Run& run);
void top_change(knl::Frame& f, Run& run);
// Whether the id names a live instance. The card rules keep -1 and noone for "none"; the
// language would take -1 as self, so a missing card or slot would read as the card itself.
bool exists(const knl::Value& instance);
// Small helpers the stage files share: a member's truth, whether a global array of card keys
// holds a key, an array's length (0 for what is no array), and a card sound through the sound
// limiter at a pitch drawn between 0.9 and 1.1.
bool truthy(const knl::Member& m);
// The card's sprite width or height as the rules measure it (self is the card).
knl::Value sprite_size(knl::Frame& f, bool height);
bool in_keys(const knl::Var& global_keys, const knl::Value& card_key);
int length(const knl::Value& array);
void play_pitched(const knl::Value& sound);
// Whether a card's building slot (or -1) leaves it free to move: no slot, or the slot of a
// village that is not being dragged.
bool slot_free(const knl::Value& slot);

// Stage 13: the hover test, the hovered card's lift and actions, and the lift reset.
bool hovered(knl::Frame& f, Run& run);
void hover_input(knl::Frame& f, Run& run);
void lift_reset(knl::Frame& f, Run& run);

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

// The last stage: frees the card's two lists once its Destroy event asked for it.
void list_cleanup(knl::Frame& f, Run& run);

// Whether the card with this id is running its own step now (a card that destroys itself keeps
// its lists until the step's last stage).
bool stepping(double card_id);

} // namespace card_step
